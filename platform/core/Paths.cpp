/*
 * Path helpers for the running program and the user. The program's own path is read from
 * /proc/self/exe, and its configuration folder comes from the XDG or home settings. Every name
 * helper passes its input through NormalizePath first, so backslashes split a path the same way
 * slashes do. CreateFolderPath makes each missing folder along a native path in turn.
 */
#include "platform/core/Paths.h"

#include "platform/core/File.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

CString ReadProgramPath()
{
    char buf[PATH_MAX + 1];
    // readlink writes no terminator, so n alone bounds the text; a result of 0 or -1 gives an
    // empty path.
    const ssize_t n = ::readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0) return CString();
    return CString(ToWide(std::string_view(buf, static_cast<std::size_t>(n)), CP_UTF8));
}

}  // namespace

CString GetProgramPath()
{
    // Read once: a start asks some ten times (modules, resources, version
    // records), and the path the program started from stays its path even
    // if the file is replaced meanwhile. A failed read is tried again.
    static const CString read = ReadProgramPath();
    return read.IsEmpty() ? ReadProgramPath() : read;
}

CString GetProgramFolder() { return FolderOf(GetProgramPath()); }

CString GetAppDataFolder()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute XDG_CONFIG_HOME is taken; a relative one falls back to HOME.
    if (xdg && *xdg == '/') return CString(ToWide(xdg, CP_UTF8));
    const char* home = std::getenv("HOME");
    std::string base;
    if (home && *home) {
        base = home;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
        base = pw->pw_dir;
    } else {
        return CString();
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return CString(ToWide(base + "/.config", CP_UTF8));
}

CString NormalizePath(const CString& path)
{
    CString p(path);
    p.Replace(u'\\', u'/');
    return p;
}

CString JoinPath(const CString& folder, const CString& name)
{
    CString a = NormalizePath(folder);
    CString b = NormalizePath(name);
    if (a.IsEmpty()) return b;
    a.TrimRight(u'/');
    b.TrimLeft(u'/');
    return a + u"/" + b;
}

CString FolderOf(const CString& path)
{
    const CString p = NormalizePath(path);
    const int slash = p.ReverseFind(u'/');
    // The folder keeps its trailing slash: "a/b.txt" gives "a/", and a bare name gives an empty
    // folder.
    return slash < 0 ? CString() : p.Left(slash + 1);
}

CString FileNameOf(const CString& path)
{
    const CString p = NormalizePath(path);
    return p.Mid(p.ReverseFind(u'/') + 1);
}

CString StemOf(const CString& path)
{
    const CString name = FileNameOf(path);
    const int dot = name.ReverseFind(u'.');
    // A dot at index 0 does not count as an extension: ".profile" is its own stem, and "a.tar.gz"
    // has stem "a.tar".
    return dot <= 0 ? name : name.Left(dot);
}

CString ExtensionOf(const CString& path)
{
    const CString name = FileNameOf(path);
    const int dot = name.ReverseFind(u'.');
    // The extension keeps its dot: "a.tar.gz" gives ".gz".
    return dot <= 0 ? CString() : name.Mid(dot);
}

bool CreateFolderPath(const CString& path)
{
    const std::string native = NativePath(path);
    if (native.empty()) return false;
    std::string prefix;
    std::size_t pos = 0;
    // Each prefix before a slash is visited, then the whole path. For "/a/b" the prefixes are "",
    // which is skipped, then "/a", then "/a/b".
    while (pos <= native.size()) {
        const std::size_t slash = native.find('/', pos);
        prefix = native.substr(0, slash == std::string::npos ? native.size() : slash);
        if (!prefix.empty()) {
            struct stat st {};
            if (::stat(prefix.c_str(), &st) != 0) {
                // EEXIST is accepted when another process makes the folder between the stat and
                // the mkdir.
                if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return false;
            } else if (!S_ISDIR(st.st_mode)) {
                return false;
            }
        }
        if (slash == std::string::npos) break;
        pos = slash + 1;
    }
    return true;
}

}  // namespace platform
