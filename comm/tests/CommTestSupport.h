// Helpers of the link tests: a private settings folder, files in it, and a
// code-page setting restored at the end of a scope.
#pragma once

#include "platform/core/CString.h"
#include "tests/support/LanguageScopes.h"
#include "tests/support/TestFiles.h"

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

// The settings in a folder of the test's own, with the link's file in it.
class ScopedSettingsFolder : public testsupport::ScopedSettingsFolder {
public:
    ScopedSettingsFolder() : testsupport::ScopedSettingsFolder("qv-comm") {}

    std::string Path() const { return testsupport::ScopedSettingsFolder::Path().string(); }
    // Where the link keeps "CommMan.ini".
    std::string CommIniPath() const { return Path() + "/Velbrook/Quorvane/CommMan.ini"; }

    void WriteCommIni(const std::string& contents) const
    {
        std::filesystem::create_directories(Path() + "/Velbrook/Quorvane");
        std::ofstream(CommIniPath(), std::ios::binary) << contents;
    }
    std::string ReadCommIni() const { return testsupport::Slurp(CommIniPath()); }
};

using testsupport::AnsiCodePageScope;

inline CString Wide(const char* utf8) { return CString::FromUtf8(utf8); }

// Failures show texts, not bytes.
inline void PrintTo(const CString& text, std::ostream* os) { *os << '"' << text.ToUtf8() << '"'; }
