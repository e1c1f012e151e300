// Binary and text files.
//
// CStdioFile reads and writes text line by line in one code page (the ANSI
// code page unless told otherwise): lines are written with CR LF and read with
// CR LF or LF. A file opened with modeAtomic is written to a temporary file
// beside it and renamed over the old one by Close(), so a failed or abandoned
// write never leaves a half-written file; a file that is destroyed without
// Close() is discarded. A new file gets the mode the user's umask gives, a
// replaced one keeps its own, and a save to a symbolic link replaces the
// link's target (beside the target), so the link stays. Temporary files
// follow one naming scheme, and those a killed save left in a folder are
// removed by the next save there. Nothing here throws: failures are results, and
// GetFault() tells why, so that the window that asked can say it.
//
// Only regular files are opened: a pipe, a device or a folder is refused
// before anything could block on it or grow without end, and a text line
// longer than the reader's limit ends the read as a failure.
#pragma once

#include "platform/core/CString.h"
#include "platform/core/CodePage.h"

#include <cstdio>
#include <string>
#include <vector>

// Why the last open or read of a CFile failed.
enum class FileFault {
    kNone,
    kMissing,      // no such file or folder
    kDenied,       // no permission
    kNotRegular,   // a pipe, a device, a socket or a folder
    kLineTooLong,  // a text line beyond the reader's limit
    kFailed,       // anything else (a read or write error, a full disk)
};

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareDenyNone = 0x0040,
        shareDenyWrite = 0x0020,
        shareExclusive = 0x0010,
        modeNoTruncate = 0x2000,
        modeCreate = 0x1000,
        typeText = 0x4000,
        typeBinary = 0x8000,
        // Write to a temporary file and rename it over the target on Close().
        modeAtomic = 0x100000,
    };

    CFile() = default;
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    virtual BOOL Open(const char16_t* path, UINT flags);
    // Closes the file; for modeAtomic, commits it. FALSE when anything written
    // could not be stored (the target is then unchanged for modeAtomic).
    virtual BOOL Close();
    // Drops the file; for modeAtomic the target stays as it was.
    void Abort();

    UINT Read(void* buffer, UINT count);
    BOOL Write(const void* buffer, UINT count);
    ULONGLONG GetLength() const;
    BOOL Flush();

    bool IsOpen() const { return m_file != nullptr; }
    // True once any read or write failed since Open.
    bool Failed() const { return m_failed; }
    // Why Open or the last read failed; kNone while all went well.
    FileFault GetFault() const { return m_fault; }

    // Whole-file helpers. WriteAll replaces the file atomically.
    static bool ReadAll(const char16_t* path, std::string& bytes, FileFault* fault = nullptr);
    static bool WriteAll(const char16_t* path, const std::string& bytes);

protected:
    void Fail(FileFault fault)
    {
        m_failed = true;
        if (m_fault == FileFault::kNone) m_fault = fault;
    }

    std::FILE* m_file = nullptr;
    bool m_failed = false;
    FileFault m_fault = FileFault::kNone;

private:
    CString m_path;
    std::string m_tempPath;  // set while writing atomically
    std::string m_targetPath;
};

class CStdioFile : public CFile {
public:
    // Longest line (in bytes, without its line end) read unless a reader
    // sets its own: far beyond any text file of the system, yet bounded.
    static constexpr std::size_t kDefaultLineLimit = 1024 * 1024;

    CStdioFile() = default;
    explicit CStdioFile(UINT codePage) : m_codePage(codePage) {}

    BOOL Open(const char16_t* path, UINT flags) override;
    BOOL Open(const char16_t* path, UINT flags, UINT codePage);

    // Reads the next line without its line end; FALSE at the end of the file
    // when nothing was read. A multi-byte character is never split. A line
    // longer than the limit is a failure (fault kLineTooLong): FALSE, now
    // and for every later call.
    BOOL ReadString(CString& line);
    // The longest line a reader of this format accepts, in bytes.
    void SetLineLimit(std::size_t bytes) { m_lineLimit = bytes; }
    // Writes the text; each "\n" is written as CR LF.
    void WriteString(const char16_t* text);

    void SetCodePage(UINT codePage) { m_codePage = codePage; }

private:
    UINT m_codePage = CP_ACP;
    std::size_t m_lineLimit = kDefaultLineLimit;
};

namespace platform {

// How a whole-file read ended.
enum class WholeFileRead {
    kRead,
    kTooLarge,  // longer than the caller takes whole: nothing read
    kFailed,    // not opened or not read: bytes empty, the reason in fault
};
// Reads the regular file at path whole into bytes when it holds at most
// maxBytes as it is opened (to its end, should it grow meanwhile).
WholeFileRead ReadWholeFile(const char16_t* path, std::string& bytes, std::size_t maxBytes, FileFault& fault);

// Reads a whole text file in a code page into lines (CR LF or LF), each at
// most lineLimit bytes; the reason of a failure goes to fault when given.
bool ReadTextLines(const char16_t* path, std::vector<CString>& lines, UINT codePage = CP_ACP,
                   std::size_t lineLimit = CStdioFile::kDefaultLineLimit, FileFault* fault = nullptr);

// File-system helpers on paths with either separator.
bool FileExists(const char16_t* path);
bool DirectoryExists(const char16_t* path);
bool DeleteFilePath(const char16_t* path);
// Native (UTF-8, '/' separated) form of a path for the C library.
std::string NativePath(const char16_t* path);

// Temporary files written beside a target and then renamed over it or
// removed all follow one naming scheme, so that those a killed process left
// behind can be told from everything else and removed.
// A new name of the scheme for a temporary file beside target (native).
std::string TemporaryPathBeside(const std::string& target);
// Begins replacing the file at path (native) as an atomic write does: the
// file really replaced (the end of path's chain of symbolic links, so that
// the links stay) goes to target, and a new temporary file beside it, with
// the mode of the file it replaces (the umask's for a new one), is opened
// for writing; its descriptor is returned and its name goes to temporary.
// Renaming temporary over target ends the write. -1, with the fault, when
// target is not a regular file or nothing can be made beside it.
int CreateReplacementFor(const std::string& path, std::string& target, std::string& temporary, FileFault& fault);
// Removes the temporary files of the scheme in the folder of target that
// this user owns, that are older than this process and whose process is
// gone; the next save into a folder tidies what a killed one left there.
void RemoveStaleTemporaries(const std::string& target);

}  // namespace platform
