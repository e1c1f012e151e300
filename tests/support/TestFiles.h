// Files and environment for one test: a temporary folder removed at the end,
// an environment variable set (or cleared) for a scope, the settings folder
// and the registry store moved to temporary ones, a file read whole, a disk
// that fills up.
#pragma once

#include "platform/core/CString.h"
#include "platform/core/Registry.h"
#include "tests/support/ScopedValue.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace testsupport {

// A fresh folder under the system's temporary folder; removed with all it
// holds, even where a test took the owner's rights away.
class TempDir {
public:
    explicit TempDir(const char* stem = "qv-test") : TempDir(stem, std::filesystem::temp_directory_path()) {}
    // Under another folder: "/tmp" for a socket, whose address holds little
    // more than 100 bytes.
    TempDir(const char* stem, const std::filesystem::path& parent)
    {
        std::string pattern = (parent / (std::string(stem) + "-XXXXXX")).string();
        if (const char* made = ::mkdtemp(pattern.data())) m_path = made;
    }
    ~TempDir()
    {
        if (m_path.empty()) return;
        std::error_code ignored;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path Native(const std::filesystem::path& name) const { return m_path / name; }
    // The name as the program's own file calls take it.
    CString File(const char* name) const { return CString::FromUtf8((m_path / name).string()); }
    CString Folder() const { return CString::FromUtf8(m_path.string()); }
    // Entries directly in the folder.
    std::size_t Count() const
    {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(m_path), {}));
    }
    // The names of the entries directly in the folder, or in a folder of it,
    // sorted.
    std::vector<std::string> Names(const std::filesystem::path& folder = {}) const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_path / folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path m_path;
};

// Sets an environment variable for one scope (a null value or nullopt
// clears it) and puts the old value, or its absence, back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ScopedEnv(const char* name, const std::optional<std::string>& value)
        : ScopedEnv(name, value ? value->c_str() : nullptr)
    {
    }
    ~ScopedEnv()
    {
        if (m_old) ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else ::unsetenv(m_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// The language the programs and their libraries speak (QV_LANG) for a scope.
class ScopedLanguage : public ScopedEnv {
public:
    explicit ScopedLanguage(const char* lang) : ScopedEnv("QV_LANG", lang) {}
};

// An environment variable that names a fresh temporary folder for a scope
// (the settings folder, the runtime folder, ...); the folder goes with it.
class ScopedFolderVariable {
public:
    ScopedFolderVariable(const char* name, const char* stem)
        : m_folder(stem), m_environment(name, m_folder.Path().string().c_str())
    {
    }

    const std::filesystem::path& Path() const { return m_folder.Path(); }

private:
    TempDir m_folder;
    ScopedEnv m_environment;
};

// The program's settings ("CommMan.ini" and the rest) in a folder of the
// scope's own, not the user's.
class ScopedSettingsFolder : public ScopedFolderVariable {
public:
    explicit ScopedSettingsFolder(const char* stem = "qv-settings") : ScopedFolderVariable("XDG_CONFIG_HOME", stem) {}
};

// A fresh temporary folder whose "registry.ini" is the registry store for
// the scope; the default store again at its end.
class ScopedRegistryStore : public TempDir {
public:
    explicit ScopedRegistryStore(const char* stem = "qv-registry") : TempDir(stem) { Use("registry.ini"); }
    ~ScopedRegistryStore() { platform::SetRegistryStorePath(CString()); }

    // Another file of the folder as the store.
    void Use(const char* name) const { platform::SetRegistryStorePath(File(name)); }
};

// Writes past a file size fail for a scope, as on a full disk: the write
// returns short instead of raising a signal. The limit before comes back.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_savedHandler)(int) = SIG_DFL;
};

// The process's file mode mask for a scope.
using UmaskScope = ScopedExchange<&::umask>;

// The whole file as bytes; empty when it cannot be read.
inline std::string Slurp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes the bytes as the whole file, replacing what was there.
inline void Spit(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace testsupport
