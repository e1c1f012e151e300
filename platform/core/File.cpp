#include "platform/core/File.h"
#include "platform/core/FileBytes.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <new>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileFault FaultOfErrno(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR: return FileFault::kMissing;
    case EACCES:
    case EPERM:
    case EROFS: return FileFault::kDenied;
    case EISDIR:
    case ENXIO:
    case ENODEV: return FileFault::kNotRegular;
    default: return FileFault::kFailed;
    }
}

// Opens a regular file, never anything else: a pipe, a device or a folder
// is refused by its type before it is opened (opening some devices has
// effects of its own), and again after, in case the name was swapped
// between the two looks. The open itself cannot wait: a pipe that appeared
// in between would otherwise block until a writer came. The file's status
// goes to opened when asked.
enum class Blocking { kRestore, kLeaveNonBlocking };
int OpenRegularFile(const std::string& native, int flags, FileFault& fault, struct stat* opened = nullptr,
                    Blocking blocking = Blocking::kRestore)
{
    struct stat st {};
    if (::stat(native.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            fault = FileFault::kNotRegular;
            return -1;
        }
    } else if (errno != ENOENT || !(flags & O_CREAT)) {
        fault = FaultOfErrno(errno);
        return -1;
    }
    const int fd = ::open(native.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) {
        fault = FaultOfErrno(errno);
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        fault = FileFault::kNotRegular;
        return -1;
    }
    // A regular file never blocks; the flag only guarded the open. A reader
    // of its own that knows so may leave it (two calls fewer).
    if (blocking == Blocking::kRestore) {
        const int status = ::fcntl(fd, F_GETFL);
        if (status != -1) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    }
    fault = FileFault::kNone;
    if (opened) *opened = st;
    return fd;
}

// When this process began, on the clock of file times: a temporary file
// older than this is none of its own saves.
const struct timespec g_processStart = [] {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}();

bool IsBefore(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

constexpr char kTemporaryMark[] = ".tmp-";
constexpr std::size_t kTemporaryRandomChars = 6;
// Room for the scheme's own characters within a file name's 255 bytes.
constexpr std::size_t kTemporaryBaseLimit = 200;

std::string FolderOfNative(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// "." + name + ".tmp-" + process id + "-" + six letters or digits; the
// process id lets a later save tell whether the writer is still alive.
bool IsTemporaryName(const std::string& name, pid_t& pid)
{
    if (name.size() < 2 || name[0] != '.') return false;
    const std::size_t dash = name.rfind('-');
    if (dash == std::string::npos || name.size() - dash - 1 != kTemporaryRandomChars) return false;
    for (std::size_t i = dash + 1; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    }
    const std::size_t mark = name.rfind(kTemporaryMark, dash);
    if (mark == std::string::npos || mark == 0) return false;
    const std::size_t digits = mark + sizeof kTemporaryMark - 1;
    if (digits >= dash || dash - digits > 9) return false;
    long value = 0;
    for (std::size_t i = digits; i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
        value = value * 10 + (name[i] - '0');
    }
    if (value <= 0) return false;
    pid = static_cast<pid_t>(value);
    return true;
}

// The file a save to path really replaces: the end of its chain of
// symbolic links, so that the link stays a link and its target gets the
// new content. A path that is no link is itself.
std::string ResolveLinks(const std::string& path)
{
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(current.c_str(), buffer, sizeof buffer);
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return current;
        std::string next(buffer, static_cast<std::size_t>(n));
        if (next[0] != '/' && current.find('/') != std::string::npos) next = FolderOfNative(current) + "/" + next;
        current = next;
    }
    return current;
}

// Creates a new temporary file of the scheme beside target with the mode
// a new file gets under the user's umask; -1 with errno when it cannot.
int CreateTemporaryBeside(const std::string& target, std::string& path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = platform::TemporaryPathBeside(target);
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

namespace platform {

std::string TemporaryPathBeside(const std::string& target)
{
    const std::size_t slash = target.rfind('/');
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (base.size() > kTemporaryBaseLimit) {
        std::size_t cut = kTemporaryBaseLimit;
        // Never half a UTF-8 character.
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
        base.resize(cut);
    }
    static constexpr char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    unsigned char random[kTemporaryRandomChars] = {};
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        // Without the kernel's randomness a clock still makes clashes rare;
        // the caller's exclusive create catches the rest.
        struct timespec now {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        unsigned long long mix = static_cast<unsigned long long>(now.tv_nsec) * 6364136223846793005ULL + now.tv_sec;
        for (unsigned char& byte : random) {
            mix = mix * 6364136223846793005ULL + 1442695040888963407ULL;
            byte = static_cast<unsigned char>(mix >> 56);
        }
    }
    std::string name = "." + base + kTemporaryMark + std::to_string(::getpid()) + "-";
    for (unsigned char byte : random) name.push_back(kLetters[byte % (sizeof kLetters - 1)]);
    return slash == std::string::npos ? name : target.substr(0, slash + 1) + name;
}

int CreateReplacementFor(const std::string& path, std::string& target, std::string& temporary, FileFault& fault)
{
    // A link keeps being a link: its target is what gets replaced.
    target = ResolveLinks(path);
    // A pipe, a device or a folder of that name is not replaced by a file.
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        fault = FileFault::kNotRegular;
        return -1;
    }
    RemoveStaleTemporaries(target);
    const int fd = CreateTemporaryBeside(target, temporary);
    if (fd < 0) {
        fault = FaultOfErrno(errno);
        return -1;
    }
    // A new file has the mode the umask gives (the create did that); one
    // replaced keeps its own.
    if (exists) ::fchmod(fd, old.st_mode & 07777);
    fault = FileFault::kNone;
    return fd;
}

void RemoveStaleTemporaries(const std::string& target)
{
    DIR* dir = ::opendir(FolderOfNative(target).c_str());
    if (!dir) return;
    const int folder = ::dirfd(dir);
    const uid_t me = ::geteuid();
    const pid_t self = ::getpid();
    while (const struct dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        pid_t writer = 0;
        if (!IsTemporaryName(name, writer) || writer == self) continue;
        struct stat st {};
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != me || !IsBefore(st.st_mtim, g_processStart)) continue;
        // A writer still running may yet rename it; a reused number only
        // leaves the file for a later save.
        if (::kill(writer, 0) == 0 || errno == EPERM) continue;
        ::unlinkat(folder, name.c_str(), 0);
    }
    ::closedir(dir);
}

std::string NativePath(const char16_t* path)
{
    std::string native = FromWide(path ? std::u16string_view(path) : std::u16string_view(), CP_UTF8);
    for (char& c : native) {
        if (c == '\\') c = '/';
    }
    return native;
}

bool FileExists(const char16_t* path)
{
    struct stat st {};
    return ::stat(NativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const char16_t* path)
{
    struct stat st {};
    return ::stat(NativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DeleteFilePath(const char16_t* path) { return ::unlink(NativePath(path).c_str()) == 0; }

WholeFileRead ReadWholeFile(const char16_t* path, std::string& bytes, std::size_t maxBytes, FileFault& fault)
{
    bytes.clear();
    const std::string native = NativePath(path);
    if (native.empty()) {
        fault = FileFault::kMissing;
        return WholeFileRead::kFailed;
    }
    // The descriptor alone, no stream: a file of a few kilobytes is then
    // opened, sized, read and closed in six calls to the system, not twelve.
    struct stat st {};
    const int fd = OpenRegularFile(native, O_RDONLY, fault, &st, Blocking::kLeaveNonBlocking);
    if (fd < 0) return WholeFileRead::kFailed;
    const auto length = static_cast<std::uint64_t>(st.st_size);
    if (length > maxBytes) {
        ::close(fd);
        return WholeFileRead::kTooLarge;
    }
    bool ok = true;
    try {
        // A byte of room beyond the length: a read that fills it has found
        // the file grown, and the rest is read all the same. A read that
        // ends with the length found at the open, a byte short of what was
        // asked, has met the end the file had then: no call more to see it
        // (a short read before it goes on reading).
        std::size_t size = 0;
        bytes.resize(static_cast<std::size_t>(length) + 1);
        for (;;) {
            if (size == bytes.size()) bytes.resize(bytes.size() + std::max<std::size_t>(bytes.size() / 2, 4096));
            const ssize_t n = ::read(fd, bytes.data() + size, bytes.size() - size);
            if (n == 0) break;
            if (n < 0) {
                if (errno == EINTR) continue;
                // A file system that does honour the flag waits like any other.
                if (errno == EAGAIN) {
                    const int status = ::fcntl(fd, F_GETFL);
                    if (status != -1 && (status & O_NONBLOCK) && ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == 0)
                        continue;
                }
                ok = false;
                break;
            }
            size += static_cast<std::size_t>(n);
            if (size == length) break;
        }
        bytes.resize(size);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    ::close(fd);
    if (!ok) {
        bytes.clear();
        bytes.shrink_to_fit();
        fault = FileFault::kFailed;
        return WholeFileRead::kFailed;
    }
    fault = FileFault::kNone;
    return WholeFileRead::kRead;
}

bool ReadTextLines(const char16_t* path, std::vector<CString>& lines, UINT codePage, std::size_t lineLimit,
                   FileFault* fault)
{
    CStdioFile file(codePage);
    file.SetLineLimit(lineLimit);
    const bool opened = file.Open(path, CFile::modeRead | CFile::typeText) != FALSE;
    lines.clear();
    CString line;
    while (opened && file.ReadString(line)) lines.push_back(line);
    const bool ok = opened && !file.Failed();
    if (fault) *fault = file.GetFault();
    file.Close();
    if (!ok) lines.clear();
    return ok;
}

}  // namespace platform

CFile::~CFile()
{
    // An atomic file that was not closed explicitly is abandoned, never committed.
    Abort();
}

BOOL CFile::Open(const char16_t* path, UINT flags)
{
    Abort();
    m_failed = false;
    m_fault = FileFault::kNone;
    m_path = path ? path : u"";
    const std::string native = platform::NativePath(path);
    if (native.empty()) {
        m_fault = FileFault::kMissing;
        return FALSE;
    }

    const UINT access = flags & 3;
    const bool create = (flags & modeCreate) != 0;
    const bool keep = (flags & modeNoTruncate) != 0;
    const bool atomic = (flags & modeAtomic) != 0 && access != modeRead;

    if (atomic) {
        std::string real;
        std::string tmpl;
        FileFault fault = FileFault::kNone;
        const int fd = platform::CreateReplacementFor(native, real, tmpl, fault);
        if (fd < 0) {
            m_fault = fault;
            return FALSE;
        }
        m_file = ::fdopen(fd, access == modeReadWrite ? "w+b" : "wb");
        if (!m_file) {
            ::close(fd);
            ::unlink(tmpl.c_str());
            m_fault = FileFault::kFailed;
            return FALSE;
        }
        if (keep) {
            // Start from the old content so that an append behaves as expected.
            FileFault fault = FileFault::kNone;
            const int oldFd = OpenRegularFile(real, O_RDONLY, fault);
            if (oldFd >= 0) {
                char buf[8192];
                ssize_t n;
                while ((n = ::read(oldFd, buf, sizeof buf)) != 0) {
                    if (n < 0 && errno == EINTR) continue;
                    if (n < 0 || std::fwrite(buf, 1, static_cast<std::size_t>(n), m_file) != static_cast<std::size_t>(n)) {
                        Fail(FileFault::kFailed);
                        break;
                    }
                }
                ::close(oldFd);
            }
        }
        m_tempPath = tmpl;
        m_targetPath = real;
        return TRUE;
    }

    // Read, write or both, as fopen's modes would, but only on a regular file.
    int openFlags = O_RDONLY;
    const char* mode = "rb";
    if (access == modeRead) {
        openFlags = O_RDONLY;
        mode = "rb";
    } else if (create && !keep) {
        openFlags = (access == modeReadWrite ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        mode = access == modeReadWrite ? "w+b" : "wb";
    } else {
        // Write into an existing file, creating it when asked.
        openFlags = O_RDWR | (create ? O_CREAT : 0);
        mode = "r+b";
    }
    FileFault fault = FileFault::kNone;
    const int fd = OpenRegularFile(native, openFlags, fault);
    if (fd < 0) {
        m_fault = fault;
        return FALSE;
    }
    m_file = ::fdopen(fd, mode);
    if (!m_file) {
        ::close(fd);
        m_fault = FileFault::kFailed;
        return FALSE;
    }
    if ((flags & modeNoTruncate) && access != modeRead) std::fseek(m_file, 0, SEEK_END);
    return TRUE;
}

BOOL CFile::Close()
{
    if (!m_file) return FALSE;
    bool ok = !m_failed;
    if (std::fflush(m_file) != 0) {
        ok = false;
        Fail(FileFault::kFailed);
    }
    if (!m_tempPath.empty()) {
        if (ok && ::fsync(::fileno(m_file)) != 0) ok = false;
        if (std::fclose(m_file) != 0) ok = false;
        m_file = nullptr;
        if (ok && ::rename(m_tempPath.c_str(), m_targetPath.c_str()) != 0) ok = false;
        if (!ok) {
            ::unlink(m_tempPath.c_str());
            Fail(FileFault::kFailed);
        }
        m_tempPath.clear();
        m_targetPath.clear();
        return ok ? TRUE : FALSE;
    }
    if (std::fclose(m_file) != 0) ok = false;
    m_file = nullptr;
    return ok ? TRUE : FALSE;
}

void CFile::Abort()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
        m_targetPath.clear();
    }
}

UINT CFile::Read(void* buffer, UINT count)
{
    if (!m_file || !buffer) return 0;
    const std::size_t n = std::fread(buffer, 1, count, m_file);
    if (n < count && std::ferror(m_file)) Fail(FileFault::kFailed);
    return static_cast<UINT>(n);
}

BOOL CFile::Write(const void* buffer, UINT count)
{
    if (!m_file) return FALSE;
    if (count == 0) return TRUE;
    if (!buffer || std::fwrite(buffer, 1, count, m_file) != count) {
        Fail(FileFault::kFailed);
        return FALSE;
    }
    return TRUE;
}

ULONGLONG CFile::GetLength() const
{
    if (!m_file) return 0;
    std::fflush(m_file);
    struct stat st {};
    if (::fstat(::fileno(m_file), &st) != 0) return 0;
    return static_cast<ULONGLONG>(st.st_size);
}

BOOL CFile::Flush()
{
    if (!m_file) return FALSE;
    if (std::fflush(m_file) != 0) {
        Fail(FileFault::kFailed);
        return FALSE;
    }
    return TRUE;
}

bool CFile::ReadAll(const char16_t* path, std::string& bytes, FileFault* fault)
{
    FileFault why = FileFault::kNone;
    const bool ok = platform::ReadWholeFile(path, bytes, SIZE_MAX, why) == platform::WholeFileRead::kRead;
    if (fault) *fault = why;
    return ok;
}

bool CFile::WriteAll(const char16_t* path, const std::string& bytes)
{
    CFile file;
    if (!file.Open(path, modeCreate | modeWrite | modeAtomic)) return false;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    return file.Close() != FALSE;
}

BOOL CStdioFile::Open(const char16_t* path, UINT flags) { return CFile::Open(path, flags); }

BOOL CStdioFile::Open(const char16_t* path, UINT flags, UINT codePage)
{
    m_codePage = codePage;
    return CFile::Open(path, flags);
}

BOOL CStdioFile::ReadString(CString& line)
{
    line.Empty();
    // After a failure the place in the file means nothing: no more lines.
    if (!m_file || m_failed) return FALSE;
    std::string bytes;
    bool any = false;
    try {
        // Byte by byte from the stream's buffer without taking its lock, so
        // that a line longer than the limit stops the read at the limit
        // instead of being collected whole first.
        int c;
        while ((c = getc_unlocked(m_file)) != EOF) {
            any = true;
            if (c == '\n') break;
            // One byte of room for the CR of a CR LF line end.
            if (bytes.size() > m_lineLimit) {
                Fail(FileFault::kLineTooLong);
                return FALSE;
            }
            bytes.push_back(static_cast<char>(c));
        }
    } catch (const std::bad_alloc&) {
        // Short of memory: the file was not read whole.
        Fail(FileFault::kFailed);
        return FALSE;
    }
    if (std::ferror(m_file)) {
        Fail(FileFault::kFailed);
        return FALSE;
    }
    if (!any) return FALSE;
    if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
    if (bytes.size() > m_lineLimit) {
        Fail(FileFault::kLineTooLong);
        return FALSE;
    }
    line = CString(platform::ToWide(bytes, m_codePage));
    return TRUE;
}

void CStdioFile::WriteString(const char16_t* text)
{
    if (!m_file || !text) return;
    std::u16string expanded;
    for (const char16_t* p = text; *p; ++p) {
        if (*p == u'\n') expanded.push_back(u'\r');
        expanded.push_back(*p);
    }
    const std::string bytes = platform::FromWide(expanded, m_codePage);
    Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

namespace platform::detail {

ReadResult ReadFileBytes(const std::string& native, std::string& bytes)
{
    bytes.clear();
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ReadResult::Failed;
    }
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return ReadResult::Failed;
        }
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ReadResult::Ok;
}

}  // namespace platform::detail
