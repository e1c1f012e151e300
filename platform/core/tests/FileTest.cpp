/*
 * Tests the file layer: CFile, CStdioFile and the free functions ReadTextLines, ReadWholeFile and
 * TemporaryPathBeside. The areas covered are code-page text written with CRLF, lines read whole
 * across buffer boundaries and up to a reader's limit, and atomic saves that keep the old file
 * until Close. Other tests check that anything but a regular file is refused, that file modes
 * follow the umask, that saves through symbolic links work, and how temporary files are named and
 * cleaned up. Each test works in its own TempDir and expects failures as false returns or
 * FileFault codes. PipeRescuer runs a helper thread beside one test, so that an open blocking on a
 * FIFO shows up as a failure.
 */
#include "platform/core/File.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using testsupport::Slurp;

using testsupport::TempDir;
using testsupport::UmaskScope;

TEST(TextFile, WritesCrLfAndReadsBothLineEnds)
{
    TempDir dir;
    {
        // The text is encoded in CP_SHIFT_JIS, and typeText turns each \n into \r\n, as the
        // expected bytes show.
        CStdioFile f(CP_SHIFT_JIS);
        ASSERT_TRUE(f.Open(dir.File("a.txt"), CFile::modeCreate | CFile::modeWrite | CFile::typeText));
        f.WriteString(u"CONT=軸\n");
        f.WriteString(u"PNT1=100\n");
        EXPECT_TRUE(f.Close());
    }
    EXPECT_EQ(Slurp(dir.Native("a.txt")), "CONT=\x8E\xB2\r\nPNT1=100\r\n");

    // Mixes LF, CRLF, an empty line and a last line with no end; four lines come back with their
    // ends stripped, the empty one included.
    std::ofstream(dir.Native("b.txt"), std::ios::binary) << "one\ntwo\r\n\nlast";
    std::vector<CString> lines;
    ASSERT_TRUE(platform::ReadTextLines(dir.File("b.txt"), lines, CP_UTF8));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], u"one");
    EXPECT_EQ(lines[1], u"two");
    EXPECT_EQ(lines[2], u"");
    EXPECT_EQ(lines[3], u"last");
}

// Lines come whole however they lie against the stream's buffer: longer than
// it, with a NUL byte inside, a CR alone, a last line without its end.
TEST(TextFile, ReadsLinesWholeAcrossTheBuffer)
{
    TempDir dir;
    const std::string longLine(200000, 'x');
    std::string bytes = longLine + "\r\n";
    bytes += std::string("a\0b", 3) + "\n";
    // A lone CR is kept as text inside the line; only LF or CRLF ends a line.
    bytes += "cr\rinside\r\n";
    bytes += "\r\n";
    bytes += "end";
    std::ofstream(dir.Native("d.txt"), std::ios::binary) << bytes;

    CStdioFile f(CP_UTF8);
    ASSERT_TRUE(f.Open(dir.File("d.txt"), CFile::modeRead | CFile::typeText));
    CString line;
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_EQ(line.GetLength(), static_cast<int>(longLine.size()));
    ASSERT_TRUE(f.ReadString(line));
    // Built with an explicit length of 3, so the NUL stays inside the expected string instead of
    // ending it.
    EXPECT_EQ(line, CString(std::u16string(u"a\0b", 3)));
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_EQ(line, u"cr\rinside");
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_EQ(line, u"");
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_EQ(line, u"end");
    // At end of file ReadString returns false and empties line, yet Failed stays false: reaching
    // the end is not a failure.
    EXPECT_FALSE(f.ReadString(line));
    EXPECT_TRUE(line.IsEmpty());
    EXPECT_FALSE(f.Failed());

    f.Close();
}

TEST(TextFile, AtomicWriteKeepsOldFileUntilClose)
{
    TempDir dir;
    ASSERT_TRUE(CFile::WriteAll(dir.File("c.txt"), "old\r\n"));
    {
        CStdioFile f;
        // With modeAtomic the data goes elsewhere until Close, so destroying f unclosed must leave
        // c.txt holding its old bytes.
        ASSERT_TRUE(f.Open(dir.File("c.txt"), CFile::modeCreate | CFile::modeWrite | CFile::modeAtomic));
        f.WriteString(u"new\n");
        // Abandoned without Close: as if the program died mid-save.
    }
    EXPECT_EQ(Slurp(dir.Native("c.txt")), "old\r\n");
    // A count of one shows that no temporary file was left beside c.txt.
    EXPECT_EQ(dir.Count(), 1u);

    ASSERT_TRUE(CFile::WriteAll(dir.File("c.txt"), "new\r\n"));
    EXPECT_EQ(Slurp(dir.Native("c.txt")), "new\r\n");
}

TEST(TextFile, FailuresAreResults)
{
    CStdioFile f;
    // Neither a read open nor an atomic write open succeeds in a missing folder; f then stays
    // unopened, so ReadString also returns false.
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
    // The thread polls every 50 ms. A non-blocking write open of a FIFO succeeds only while some
    // reader has it open, so success means code under test is waiting to read; the attempt is
    // counted and closed, which releases that reader. A non-blocking read open of a FIFO does not
    // wait, and holding it for 5 ms lets a writer blocked in its open complete.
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
    // Sets m_done and then joins, so the thread finishes its current round before the members it
    // reads are destroyed.
    ~PipeRescuer()
    {
        m_done = true;
        m_thread.join();
    }
    bool Rescued() const { return m_rescued; }

private:
    std::filesystem::path m_pipe;
    std::atomic<bool> m_done{false};
    // Set only by the thread, and only when a write open succeeded, meaning someone was waiting to
    // read.
    std::atomic<bool> m_rescued{false};
    // Declared last, so the thread starts only after m_pipe and both flags it reads are
    // constructed.
    std::thread m_thread;
};

// A whole file in one read: its length at the open is only where the read
// may stop, never what it takes on trust.
TEST(WholeFile, ReadsToTheEndWhateverTheLengthSaid)
{
    TempDir dir;
    std::string big(70000, 'b');
    // Every 97th byte gets a letter, so a read that dropped, repeated or reordered a block would
    // no longer match.
    for (std::size_t i = 0; i < big.size(); i += 97) big[i] = static_cast<char>('a' + i % 26);
    std::ofstream(dir.Native("big.bin"), std::ios::binary) << big;
    std::ofstream(dir.Native("empty.bin"), std::ios::binary);
    std::ofstream(dir.Native("one.bin"), std::ios::binary) << "x";

    const struct {
        const char* name;
        std::string expected;
    } cases[] = {{"big.bin", big}, {"empty.bin", ""}, {"one.bin", "x"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The output and fault are preset to other values, so each successful read is seen to
        // replace both.
        std::string bytes = "left over";
        FileFault fault = FileFault::kFailed;
        EXPECT_EQ(platform::ReadWholeFile(dir.File(c.name), bytes, 1 << 20, fault), platform::WholeFileRead::kRead);
        EXPECT_EQ(fault, FileFault::kNone);
        EXPECT_EQ(bytes, c.expected);
    }

    // A regular file whose length says 0 yet holds lines: read to its end.
    std::string status;
    FileFault fault = FileFault::kFailed;
    ASSERT_EQ(platform::ReadWholeFile(u"/proc/self/status", status, 1 << 20, fault), platform::WholeFileRead::kRead);
    EXPECT_NE(status.find("\nPid:"), std::string::npos);
    // The trailing newline shows the read went to the true end rather than stopping at the
    // reported length.
    EXPECT_EQ(status.back(), '\n');

    // Longer than the caller takes whole: nothing read, and no fault.
    std::string bytes = "left over";
    fault = FileFault::kFailed;
    // A limit one byte short (69999) gives kTooLarge with an empty string and kNone; a limit equal
    // to the size (70000) then reads it whole, so the limit is inclusive.
    EXPECT_EQ(platform::ReadWholeFile(dir.File("big.bin"), bytes, big.size() - 1, fault),
              platform::WholeFileRead::kTooLarge);
    EXPECT_EQ(fault, FileFault::kNone);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(platform::ReadWholeFile(dir.File("big.bin"), bytes, big.size(), fault), platform::WholeFileRead::kRead);
    EXPECT_EQ(bytes, big);

    bytes = "left over";
    // A missing file gives kFailed with kMissing, and the output is cleared even then.
    EXPECT_EQ(platform::ReadWholeFile(dir.File("missing.bin"), bytes, 1 << 20, fault), platform::WholeFileRead::kFailed);
    EXPECT_EQ(fault, FileFault::kMissing);
    EXPECT_TRUE(bytes.empty());
}

TEST(TextFile, OnlyRegularFilesAreOpened)
{
    TempDir dir;
    // Three entries that are not regular files: a FIFO, a symbolic link to /dev/zero (a character
    // device that never ends when read) and a directory.
    ASSERT_EQ(::mkfifo(dir.Native("pipe.yvekd").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir.Native("zero.yvekd"));
    std::filesystem::create_directory(dir.Native("folder.yvekd"));
    // Started before any open, so an open that blocks on the FIFO is released and recorded instead
    // of hanging the test.
    PipeRescuer rescuer(dir.Native("pipe.yvekd"));

    for (const char* name : {"pipe.yvekd", "zero.yvekd", "folder.yvekd"}) {
        SCOPED_TRACE(name);
        const CString path = dir.File(name);
        CStdioFile f;
        EXPECT_FALSE(f.Open(path, CFile::modeRead | CFile::typeText));
        // Every read path must report kNotRegular and clear its output, including on the FIFO,
        // whose blocking read open would otherwise wait for a writer.
        EXPECT_EQ(f.GetFault(), FileFault::kNotRegular);
        EXPECT_FALSE(f.IsOpen());

        std::string bytes = "left over";
        FileFault fault = FileFault::kNone;
        EXPECT_FALSE(CFile::ReadAll(path, bytes, &fault));
        EXPECT_EQ(fault, FileFault::kNotRegular);
        EXPECT_TRUE(bytes.empty());

        bytes = "left over";
        fault = FileFault::kNone;
        EXPECT_EQ(platform::ReadWholeFile(path, bytes, 1 << 20, fault), platform::WholeFileRead::kFailed);
        EXPECT_EQ(fault, FileFault::kNotRegular);
        EXPECT_TRUE(bytes.empty());

        std::vector<CString> lines;
        fault = FileFault::kNone;
        EXPECT_FALSE(platform::ReadTextLines(path, lines, CP_UTF8, CStdioFile::kDefaultLineLimit, &fault));
        EXPECT_EQ(fault, FileFault::kNotRegular);

        // Nor is one written into or replaced by a file of its own.
        EXPECT_FALSE(f.Open(path, CFile::modeCreate | CFile::modeWrite));
        EXPECT_EQ(f.GetFault(), FileFault::kNotRegular);
        // Adding modeNoTruncate makes no difference: the open is still refused.
        EXPECT_FALSE(f.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::modeNoTruncate));
        EXPECT_FALSE(CFile::WriteAll(path, "data"));
    }
    // Rescued is set only if some open waited on the FIFO as a reader.
    EXPECT_FALSE(rescuer.Rescued()) << "a reader waited on the pipe";
    // lstat rather than stat examines the link itself: each entry must still be the kind it was,
    // not replaced by a regular file.
    struct stat st {};
    ASSERT_EQ(::lstat(dir.Native("pipe.yvekd").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(::lstat(dir.Native("zero.yvekd").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_TRUE(std::filesystem::is_directory(dir.Native("folder.yvekd")));

    // A path that does not exist gives a different fault, kMissing, rather than kNotRegular.
    CFile missing;
    EXPECT_FALSE(missing.Open(dir.File("none.yvekd"), CFile::modeRead));
    EXPECT_EQ(missing.GetFault(), FileFault::kMissing);
}

TEST(TextFile, LinesAreBoundedByTheReadersLimit)
{
    TempDir dir;
    constexpr std::size_t kLimit = 64;
    const std::string fits(kLimit, 'a');
    // Three lines of exactly kLimit characters, ending in CRLF, LF and nothing; all three fit, so
    // the line end does not count toward the limit.
    std::ofstream(dir.Native("fits.txt"), std::ios::binary) << fits << "\r\n" << fits << "\n" << fits;
    // The second line has kLimit + 1 characters, one more than allowed.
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
        // The too-long line fails with kLineTooLong, and the reader stays failed, so the line
        // "last" after it is never returned.
        EXPECT_FALSE(f.ReadString(line));
        EXPECT_TRUE(f.Failed());
        EXPECT_EQ(f.GetFault(), FileFault::kLineTooLong);
        EXPECT_FALSE(f.ReadString(line)) << "nothing after the failure";
        EXPECT_TRUE(line.IsEmpty());
    }
    std::vector<CString> lines;
    FileFault fault = FileFault::kNone;
    // An 8 MiB file with no line end: ReadTextLines fails with kLineTooLong and keeps none of the
    // text.
    EXPECT_FALSE(platform::ReadTextLines(dir.File("huge.txt"), lines, CP_UTF8, CStdioFile::kDefaultLineLimit, &fault));
    EXPECT_EQ(fault, FileFault::kLineTooLong);
    EXPECT_TRUE(lines.empty());
}


// Returns the permission bits of p, with the file type masked off by 07777; a failed stat is
// recorded as a test failure and gives 0 from the zeroed struct.
mode_t ModeOf(const std::filesystem::path& p)
{
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

TEST(FileModes, NewFilesFollowTheUmaskAndReplacedFilesKeepTheirMode)
{
    const struct {
        const char* name;
        mode_t umask;
        mode_t created;
    } cases[] = {{"private", 077, 0600}, {"group", 027, 0640}, {"usual", 022, 0644}, {"open", 002, 0664}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        UmaskScope mask(c.umask);
        ASSERT_TRUE(CFile::WriteAll(dir.File("atomic.yvekd"), "new"));
        EXPECT_EQ(ModeOf(dir.Native("atomic.yvekd")), c.created);
        CStdioFile lines;
        ASSERT_TRUE(lines.Open(dir.File("lines.txt"), CFile::modeCreate | CFile::modeWrite | CFile::modeAtomic | CFile::typeText));
        lines.WriteString(u"x\n");
        ASSERT_TRUE(lines.Close());
        EXPECT_EQ(ModeOf(dir.Native("lines.txt")), c.created);
        CStdioFile plain;
        ASSERT_TRUE(plain.Open(dir.File("plain.txt"), CFile::modeCreate | CFile::modeWrite | CFile::modeNoTruncate));
        EXPECT_TRUE(plain.Close());
        EXPECT_EQ(ModeOf(dir.Native("plain.txt")), c.created);

        // A file that exists keeps the mode its owner gave it.
        ::chmod(dir.Native("atomic.yvekd").c_str(), 0604);
        ASSERT_TRUE(CFile::WriteAll(dir.File("atomic.yvekd"), "newer"));
        EXPECT_EQ(ModeOf(dir.Native("atomic.yvekd")), 0604u);
        EXPECT_EQ(Slurp(dir.Native("atomic.yvekd")), "newer");
    }
}

TEST(FileLinks, SavingThroughALinkWritesItsTargetAndKeepsTheLink)
{
    TempDir dir;
    std::filesystem::create_directories(dir.Native("store/deeper"));
    std::ofstream(dir.Native("store/deeper/real.yvekd"), std::ios::binary) << "old";
    ::chmod(dir.Native("store/deeper/real.yvekd").c_str(), 0640);
    // A relative link into another folder, and a link to that link.
    std::filesystem::create_symlink("store/deeper/real.yvekd", dir.Native("link.yvekd"));
    std::filesystem::create_symlink("link.yvekd", dir.Native("chain.yvekd"));
    // A link whose target does not exist yet.
    std::filesystem::create_symlink("store/later.yvekd", dir.Native("dangling.yvekd"));

    // The link's relative target is resolved from the link's own folder; the write lands there,
    // link.yvekd stays a link, and the target keeps its 0640.
    ASSERT_TRUE(CFile::WriteAll(dir.File("link.yvekd"), "through the link"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Native("link.yvekd")));
    EXPECT_EQ(Slurp(dir.Native("store/deeper/real.yvekd")), "through the link");
    EXPECT_EQ(ModeOf(dir.Native("store/deeper/real.yvekd")), 0640u);

    CStdioFile chained(CP_UTF8);
    // Two links deep, from chain.yvekd to link.yvekd to the real file; neither link may be
    // replaced.
    ASSERT_TRUE(chained.Open(dir.File("chain.yvekd"), CFile::modeCreate | CFile::modeWrite | CFile::modeAtomic | CFile::typeText));
    chained.WriteString(u"chained\n");
    ASSERT_TRUE(chained.Close());
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Native("chain.yvekd")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Native("link.yvekd")));
    EXPECT_EQ(Slurp(dir.Native("store/deeper/real.yvekd")), "chained\r\n");

    // A dangling link's target is created at the path the link names, and the link remains.
    ASSERT_TRUE(CFile::WriteAll(dir.File("dangling.yvekd"), "made"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Native("dangling.yvekd")));
    EXPECT_EQ(Slurp(dir.Native("store/later.yvekd")), "made");

    // An abandoned save through a link leaves both as they were, and no
    // temporary file anywhere.
    {
        CFile f;
        ASSERT_TRUE(f.Open(dir.File("link.yvekd"), CFile::modeCreate | CFile::modeWrite | CFile::modeAtomic));
        f.Write("lost", 4);
    }
    EXPECT_EQ(Slurp(dir.Native("store/deeper/real.yvekd")), "chained\r\n");
    // These exact listings leave no room for a temporary file, either in the top folder or beside
    // the target.
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"chain.yvekd", "dangling.yvekd", "link.yvekd", "store"}));
    EXPECT_EQ(dir.Names("store"), (std::vector<std::string>{"deeper", "later.yvekd"}));
    EXPECT_EQ(dir.Names("store/deeper"), (std::vector<std::string>{"real.yvekd"}));
}

// The number of a process that has ended.
pid_t EndedProcessId()
{
    // The child exits at once, and waitpid reaps it, so its number belongs to no running process
    // when returned.
    const pid_t child = ::fork();
    // _exit rather than exit, so the child runs none of the atexit handlers inherited from the
    // test process.
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

void MakeOld(const std::filesystem::path& p)
{
    // Sets both access and modification time to one fixed past moment, older than this process;
    // lutimes acts on a link itself rather than its target.
    const struct timeval past[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::lutimes(p.c_str(), past), 0) << p;
}

TEST(TemporaryFiles, OneSchemeAndStaleOnesAreRemovedByTheNextSave)
{
    TempDir dir;
    const std::string target = dir.Native("data.yvekd").string();
    // Temporary names have the form .<target name>.tmp-<pid>-<suffix>, placed beside the target
    // and hidden by the leading dot.
    const std::string name = std::filesystem::path(platform::TemporaryPathBeside(target)).filename();
    EXPECT_EQ(name.rfind(".data.yvekd.tmp-" + std::to_string(::getpid()) + "-", 0), 0u) << name;
    // Two calls give different names, so the suffix varies from call to call.
    EXPECT_NE(platform::TemporaryPathBeside(target), platform::TemporaryPathBeside(target));
    // A name at the length limit still leaves room for the scheme.
    const std::string longName(250, 'n');
    // A 250-character name plus the scheme's prefix, pid and suffix would pass 255 characters, yet
    // the result must stay within 255, and a save under that name must still succeed.
    EXPECT_LE(std::filesystem::path(platform::TemporaryPathBeside(dir.Native(longName.c_str()).string())).filename().string().size(), 255u);
    ASSERT_TRUE(CFile::WriteAll(dir.File(longName.c_str()), "long"));

    const std::string dead = std::to_string(EndedProcessId());
    const std::string self = std::to_string(::getpid());
    const std::string parent = std::to_string(::getppid());
    struct Leftover {
        std::string name;
        bool old;
        bool stays;
        const char* why;
    };
    // A leftover is removed only when the name fits the scheme exactly (leading dot, numeric pid,
    // six-character suffix), its process has ended and the file is older than this process. The
    // target's name does not matter, as the .other.trd row shows.
    const Leftover leftovers[] = {
        {".data.yvekd.tmp-" + dead + "-a1B2c3", true, false, "a killed save"},
        {".other.trd.tmp-" + dead + "-zzzzzz", true, false, "another file's killed save"},
        {".data.yvekd.tmp-" + dead + "-q9q9q9", false, true, "newer than this process"},
        {".data.yvekd.tmp-" + parent + "-abcdef", true, true, "its writer still runs"},
        {".data.yvekd.tmp-" + self + "-abcdef", true, true, "this process's own"},
        {"data.yvekd.tmp-" + dead + "-a1B2c3", true, true, "not hidden: not of the scheme"},
        {".data.yvekd.tmp-" + dead + "-a1B2c", true, true, "five letters: not of the scheme"},
        {".data.yvekd.tmp-x" + dead + "-a1B2c3", true, true, "no number: not of the scheme"},
        {"notes.txt", true, true, "a file of the user's"},
    };
    for (const Leftover& l : leftovers) {
        std::ofstream(dir.Native(l.name.c_str()), std::ios::binary) << "partial";
        if (l.old) MakeOld(dir.Native(l.name.c_str()));
    }
    // Someone else's leftover is not ours to remove.
    const std::string foreign = ".data.yvekd.tmp-" + dead + "-f0f0f0";
    std::ofstream(dir.Native(foreign.c_str()), std::ios::binary) << "theirs";
    // Changing the owner needs root. Without it, the foreign file is removed again so it cannot
    // affect the save, and its check below is skipped.
    const bool canChown = ::geteuid() == 0 && ::chown(dir.Native(foreign.c_str()).c_str(), 65534, 65534) == 0;
    MakeOld(dir.Native(foreign.c_str()));
    if (!canChown) std::filesystem::remove(dir.Native(foreign.c_str()));

    // A single save in dir is what triggers the clean-up checked below.
    ASSERT_TRUE(CFile::WriteAll(dir.File("data.yvekd"), "saved"));
    for (const Leftover& l : leftovers) {
        SCOPED_TRACE(l.why);
        EXPECT_EQ(std::filesystem::exists(dir.Native(l.name.c_str())), l.stays) << l.name;
    }
    if (canChown) EXPECT_TRUE(std::filesystem::exists(dir.Native(foreign.c_str())));
    EXPECT_EQ(Slurp(dir.Native("data.yvekd")), "saved");

    // A save into another folder leaves this one alone.
    TempDir elsewhere;
    const std::string stale = ".data.yvekd.tmp-" + dead + "-zzzzzz";
    std::ofstream(dir.Native(stale.c_str()), std::ios::binary) << "partial";
    MakeOld(dir.Native(stale.c_str()));
    // A save in another folder must leave this folder's stale file in place.
    ASSERT_TRUE(CFile::WriteAll(elsewhere.File("data.yvekd"), "saved"));
    EXPECT_TRUE(std::filesystem::exists(dir.Native(stale.c_str())));
}

}  // namespace
