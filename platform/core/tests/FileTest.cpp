#include "platform/core/File.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

class TempDir {
public:
    TempDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qv-file-XXXXXX").string();
        m_path = ::mkdtemp(tmpl.data());
    }
    ~TempDir() { std::filesystem::remove_all(m_path); }
    CString File(const char* name) const { return CString::FromUtf8((m_path / name).string()); }
    std::filesystem::path Native(const char* name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

std::string Slurp(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(TextFile, WritesCrLfAndReadsBothLineEnds)
{
    TempDir dir;
    {
        CStdioFile f(CP_SHIFT_JIS);
        ASSERT_TRUE(f.Open(dir.File("a.txt"), CFile::modeCreate | CFile::modeWrite | CFile::typeText));
        f.WriteString(u"CONT=軸\n");
        f.WriteString(u"PNT1=100\n");
        EXPECT_TRUE(f.Close());
    }
    EXPECT_EQ(Slurp(dir.Native("a.txt")), "CONT=\x8E\xB2\r\nPNT1=100\r\n");

    std::ofstream(dir.Native("b.txt"), std::ios::binary) << "one\ntwo\r\n\nlast";
    std::vector<CString> lines;
    ASSERT_TRUE(platform::ReadTextLines(dir.File("b.txt"), lines, CP_UTF8));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], u"one");
    EXPECT_EQ(lines[1], u"two");
    EXPECT_EQ(lines[2], u"");
    EXPECT_EQ(lines[3], u"last");
}

TEST(TextFile, AtomicWriteKeepsOldFileUntilClose)
{
    TempDir dir;
    ASSERT_TRUE(platform::WriteTextLines(dir.File("c.txt"), {CString(u"old")}));
    {
        CStdioFile f;
        ASSERT_TRUE(f.Open(dir.File("c.txt"), CFile::modeCreate | CFile::modeWrite | CFile::modeAtomic));
        f.WriteString(u"new\n");
        // Abandoned without Close: as if the program died mid-save.
    }
    EXPECT_EQ(Slurp(dir.Native("c.txt")), "old\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Native("")), {}), 1);

    ASSERT_TRUE(platform::WriteTextLines(dir.File("c.txt"), {CString(u"new")}));
    EXPECT_EQ(Slurp(dir.Native("c.txt")), "new\r\n");
}

TEST(TextFile, FailuresAreResults)
{
    CStdioFile f;
    EXPECT_FALSE(f.Open(u"/nonexistent-folder/x.txt", CFile::modeRead));
    EXPECT_FALSE(f.Open(u"/nonexistent-folder/x.txt", CFile::modeCreate | CFile::modeWrite | CFile::modeAtomic));
    CString line;
    EXPECT_FALSE(f.ReadString(line));
    std::string bytes;
    EXPECT_FALSE(CFile::ReadAll(u"/nonexistent-folder/x.txt", bytes));
}

// Unblocks whoever waits to open the pipe, so that code that wrongly blocks
// on it makes the test fail instead of hanging it: a waiting reader is
// released by a writer (and counted), a waiting writer by a reader.
class PipeRescuer {
public:
    explicit PipeRescuer(std::filesystem::path pipe)
        : m_pipe(std::move(pipe)), m_thread([this] {
              while (!m_done) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
                  const int writer = ::open(m_pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (writer >= 0) {
                      m_rescued = true;
                      ::close(writer);
                  }
                  const int reader = ::open(m_pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                  if (reader >= 0) {
                      std::this_thread::sleep_for(std::chrono::milliseconds(5));
                      ::close(reader);
                  }
              }
          })
    {
    }
    ~PipeRescuer()
    {
        m_done = true;
        m_thread.join();
    }
    bool Rescued() const { return m_rescued; }

private:
    std::filesystem::path m_pipe;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_rescued{false};
    std::thread m_thread;
};

TEST(TextFile, OnlyRegularFilesAreOpened)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.Native("pipe.yvekd").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir.Native("zero.yvekd"));
    std::filesystem::create_directory(dir.Native("folder.yvekd"));
    PipeRescuer rescuer(dir.Native("pipe.yvekd"));

    for (const char* name : {"pipe.yvekd", "zero.yvekd", "folder.yvekd"}) {
        SCOPED_TRACE(name);
        const CString path = dir.File(name);
        CStdioFile f;
        EXPECT_FALSE(f.Open(path, CFile::modeRead | CFile::typeText));
        EXPECT_EQ(f.GetFault(), FileFault::kNotRegular);
        EXPECT_FALSE(f.IsOpen());

        std::string bytes = "left over";
        FileFault fault = FileFault::kNone;
        EXPECT_FALSE(CFile::ReadAll(path, bytes, &fault));
        EXPECT_EQ(fault, FileFault::kNotRegular);
        EXPECT_TRUE(bytes.empty());

        std::vector<CString> lines;
        fault = FileFault::kNone;
        EXPECT_FALSE(platform::ReadTextLines(path, lines, CP_UTF8, CStdioFile::kDefaultLineLimit, &fault));
        EXPECT_EQ(fault, FileFault::kNotRegular);

        // Nor is one written into or replaced by a file of its own.
        EXPECT_FALSE(f.Open(path, CFile::modeCreate | CFile::modeWrite));
        EXPECT_EQ(f.GetFault(), FileFault::kNotRegular);
        EXPECT_FALSE(f.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::modeNoTruncate));
        EXPECT_FALSE(CFile::WriteAll(path, "data"));
    }
    EXPECT_FALSE(rescuer.Rescued()) << "a reader waited on the pipe";
    struct stat st {};
    ASSERT_EQ(::lstat(dir.Native("pipe.yvekd").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(::lstat(dir.Native("zero.yvekd").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_TRUE(std::filesystem::is_directory(dir.Native("folder.yvekd")));

    CFile missing;
    EXPECT_FALSE(missing.Open(dir.File("none.yvekd"), CFile::modeRead));
    EXPECT_EQ(missing.GetFault(), FileFault::kMissing);
}

TEST(TextFile, LinesAreBoundedByTheReadersLimit)
{
    TempDir dir;
    constexpr std::size_t kLimit = 64;
    const std::string fits(kLimit, 'a');
    std::ofstream(dir.Native("fits.txt"), std::ios::binary) << fits << "\r\n" << fits << "\n" << fits;
    std::ofstream(dir.Native("long.txt"), std::ios::binary) << "first\r\n" << fits << "b\r\nlast\r\n";
    // Far beyond any limit: the read stops at the limit, not at the line's end.
    std::ofstream(dir.Native("huge.txt"), std::ios::binary) << std::string(8 * 1024 * 1024, 'x');

    {
        CStdioFile f(CP_UTF8);
        f.SetLineLimit(kLimit);
        ASSERT_TRUE(f.Open(dir.File("fits.txt"), CFile::modeRead));
        CString line;
        int count = 0;
        while (f.ReadString(line)) {
            EXPECT_EQ(line.GetLength(), static_cast<int>(kLimit));
            ++count;
        }
        EXPECT_EQ(count, 3);
        EXPECT_FALSE(f.Failed());
        EXPECT_EQ(f.GetFault(), FileFault::kNone);
    }
    {
        CStdioFile f(CP_UTF8);
        f.SetLineLimit(kLimit);
        ASSERT_TRUE(f.Open(dir.File("long.txt"), CFile::modeRead));
        CString line;
        ASSERT_TRUE(f.ReadString(line));
        EXPECT_EQ(line, u"first");
        EXPECT_FALSE(f.ReadString(line));
        EXPECT_TRUE(f.Failed());
        EXPECT_EQ(f.GetFault(), FileFault::kLineTooLong);
        EXPECT_FALSE(f.ReadString(line)) << "nothing after the failure";
        EXPECT_TRUE(line.IsEmpty());
    }
    std::vector<CString> lines;
    FileFault fault = FileFault::kNone;
    EXPECT_FALSE(platform::ReadTextLines(dir.File("huge.txt"), lines, CP_UTF8, CStdioFile::kDefaultLineLimit, &fault));
    EXPECT_EQ(fault, FileFault::kLineTooLong);
    EXPECT_TRUE(lines.empty());
}


}  // namespace
