// Small fixtures shared by the manager logic tests.
#pragma once

#include "platform/core/CString.h"
#include "platform/core/CodePage.h"
#include "platform/core/Module.h"
#include "platform/core/ResourceModule.h"
#include "tests/support/TestFiles.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>

// Failure messages show texts, not code units.
inline void PrintTo(const CString& text, std::ostream* os) { *os << '"' << text.ToUtf8() << '"'; }

namespace appfx {

using testsupport::TempDir;
using testsupport::Slurp;
using testsupport::ScopedEnv;

inline void Spit(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

class AnsiCodePageScope {
public:
    explicit AnsiCodePageScope(UINT codePage) : m_saved(platform::GetAnsiCodePage())
    {
        platform::SetAnsiCodePage(codePage);
    }
    ~AnsiCodePageScope() { platform::SetAnsiCodePage(m_saved); }
    AnsiCodePageScope(const AnsiCodePageScope&) = delete;
    AnsiCodePageScope& operator=(const AnsiCodePageScope&) = delete;

private:
    UINT m_saved;
};

// The manager's resource module in one language ("ja" or "en"), current for
// the scope, with the ANSI code page that goes with it.
class ManagerModule {
public:
    explicit ManagerModule(const char* lang = "en")
        : m_codePage(std::string(lang) == "ja" ? CP_SHIFT_JIS : CP_WESTERN)
    {
        ScopedEnv chosen("QV_LANG", lang);
        m_module = LoadLibraryW(u"resource.dll");
        if (m_module) m_current.emplace(m_module);
    }
    ~ManagerModule()
    {
        m_current.reset();
        if (m_module) FreeLibrary(m_module);
    }
    ManagerModule(const ManagerModule&) = delete;
    ManagerModule& operator=(const ManagerModule&) = delete;

    bool Loaded() const { return m_module != nullptr; }

private:
    AnsiCodePageScope m_codePage;
    HMODULE m_module = nullptr;
    std::optional<platform::ScopedResourceHandle> m_current;
};

inline CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

}  // namespace appfx
