/*
 * Tests platform::Process and the splitting and joining of command lines, using this same test
 * binary as the child. A static initializer runs ActAsChild before any test. Given the marker as
 * its first argument, the process performs the named role and leaves through _exit; otherwise it
 * returns and the tests run. Children report to the parent through files in a TempDir, and the
 * parent reads them with Slurp and checks exit codes.
 */
#include "platform/core/Paths.h"
#include "platform/core/Process.h"
#include "tests/support/Pumping.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using testsupport::TempDir;

constexpr const char* kChildMarker = "--qv-process-child";

std::vector<std::string> OwnArguments()
{
    // /proc/self/cmdline holds every argument followed by a NUL. For example "prog\0exit\03\0"
    // splits into prog, exit and 3, and the final NUL ends the loop because start then reaches the
    // size.
    const std::string all = testsupport::Slurp("/proc/self/cmdline");
    std::vector<std::string> args;
    std::size_t start = 0;
    while (start < all.size()) {
        const std::size_t end = all.find('\0', start);
        args.push_back(all.substr(start, end - start));
        // If the last argument has no NUL, find gives npos, substr takes the rest, and start jumps
        // to the end.
        start = end == std::string::npos ? all.size() : end + 1;
    }
    return args;
}

// This test program plays the child too: started with the marker it acts out
// the role named next and ends before the tests run.
//   exit CODE            ends with CODE
//   echo FILE ARGS...    writes ARGS to FILE, each followed by a NUL
//   cwd FILE             writes its working folder to FILE
//   fds FILE             writes the numbers of its open descriptors to FILE
//   pid FILE             writes its process id to FILE, then sleeps long
int ActAsChild()
{
    const std::vector<std::string> args = OwnArguments();
    // args[0] is the program, args[1] the marker and args[2] the role. In a normal test run this
    // returns 0.
    if (args.size() < 3 || args[1] != kChildMarker) return 0;
    const std::string& role = args[2];
    // _exit ends the child at once with the given code, skipping static destructors and the test
    // framework.
    if (role == "exit" && args.size() > 3) ::_exit(std::atoi(args[3].c_str()));
    // The child ends with 101 if writing failed, which the parent's exit-code check catches.
    if (role == "echo" && args.size() > 3) {
        std::ofstream out(args[3], std::ios::binary);
        for (std::size_t i = 4; i < args.size(); ++i) out << args[i] << '\0';
        out.close();
        ::_exit(out ? 0 : 101);
    }
    if (role == "cwd" && args.size() > 3) {
        std::ofstream(args[3], std::ios::binary) << std::filesystem::current_path().string();
        ::_exit(0);
    }
    if (role == "fds" && args.size() > 3) {
        std::string fds;
        for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) fds += e.path().filename().string() + " ";
        std::ofstream(args[3], std::ios::binary) << fds;
        ::_exit(0);
    }
    if (role == "pid" && args.size() > 3) {
        // The id is written to a side file and then renamed, so a reader never sees a partly
        // written number. The child then sleeps for ten minutes, which leaves the tests time to
        // kill it.
        std::ofstream(args[3] + ".part", std::ios::binary) << ::getpid();
        std::filesystem::rename(args[3] + ".part", args[3]);
        std::this_thread::sleep_for(std::chrono::minutes(10));
        ::_exit(0);
    }
    ::_exit(100);
}
// Initializing this constant runs ActAsChild during static initialization, before the tests.
const int kActedAsChild = ActAsChild();

std::vector<CString> ChildArgs(std::initializer_list<CString> rest)
{
    // Prepends the marker. The program path is passed to Start separately, and the child finds the
    // marker at args[1].
    std::vector<CString> args{CString::FromUtf8(kChildMarker)};
    args.insert(args.end(), rest);
    return args;
}

// The id a child started in the pid role wrote, once it is there (-1 when it never came).
pid_t ChildId(const std::string& file)
{
    // Polls every 5 ms for up to 60 s. Because the file appears only by rename, the first
    // successful read is the whole id.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(file);
        pid_t pid = -1;
        if (in >> pid) return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
}

// Generous bounds: the machine may be loaded and the children run under the sanitizers.
constexpr DWORD kChildEndsMs = 60000;

bool IsGone(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    // Only a reaped process has lost its /proc entry, so this is true for a zombie only after it
    // has been reaped.
    return !stat;  // a zombie keeps its entry until it is reaped
}

TEST(Process, ExitCodesComeBack)
{
    // 255 is the largest exit status a process can return.
    const std::vector<int> codes = {0, 1, 6, 7, 255};
    for (int code : codes) {
        SCOPED_TRACE(code);
        platform::Process p;
        ASSERT_TRUE(p.Start(platform::GetProgramPath(), ChildArgs({u"exit", CString::FromUtf8(std::to_string(code))})));
        ASSERT_EQ(p.Wait(kChildEndsMs), WAIT_OBJECT_0);
        DWORD exitCode = 0;
        EXPECT_TRUE(p.GetExitCode(&exitCode));
        EXPECT_EQ(exitCode, static_cast<DWORD>(code));
        EXPECT_FALSE(p.IsRunning());
    }
}

TEST(Process, ArgumentsArriveIntact)
{
    TempDir dir;
    // The arguments include quotes, a trailing backslash, an empty string, a non-BMP character and
    // shell metacharacters. Any quoting or shell expansion on the way would change one of them.
    const std::vector<CString> sent = {
        u"/ES",
        u"/TITLE",
        u"Axis 1 \"left\" side",
        u"C:\\Velbrook\\dir\\",
        u"  leading and trailing  ",
        u"",
        u"軸テスト é ü \U0001F600",
        u"$HOME `ls` ; | & *",
        u"-dash",
    };
    std::vector<CString> args = ChildArgs({u"echo", dir.File("echo.bin")});
    args.insert(args.end(), sent.begin(), sent.end());
    platform::Process p;
    ASSERT_TRUE(p.Start(platform::GetProgramPath(), args));
    ASSERT_EQ(p.Wait(kChildEndsMs), WAIT_OBJECT_0);
    DWORD code = 1;
    ASSERT_TRUE(p.GetExitCode(&code));
    ASSERT_EQ(code, 0u);

    const std::string all = testsupport::Slurp(dir.Native("echo.bin"));
    std::vector<CString> received;
    // Every argument was written with a NUL after it, so an empty argument still yields its own
    // empty piece.
    for (std::size_t start = 0; start < all.size();) {
        const std::size_t end = all.find('\0', start);
        received.push_back(CString::FromUtf8(all.substr(start, end - start)));
        start = end + 1;
    }
    ASSERT_EQ(received.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(received[i].ToUtf8(), sent[i].ToUtf8());
    }
}

TEST(Process, WorkingFolderAndStartFailures)
{
    TempDir dir;
    platform::Process p;
    ASSERT_TRUE(p.Start(platform::GetProgramPath(), ChildArgs({u"cwd", dir.File("cwd.txt")}), dir.Folder()));
    ASSERT_EQ(p.Wait(kChildEndsMs), WAIT_OBJECT_0);
    const std::string cwd = testsupport::Slurp(dir.Native("cwd.txt"));
    // Both sides are made canonical because the temporary folder's path may pass through symlinks.
    EXPECT_EQ(std::filesystem::canonical(cwd), std::filesystem::canonical(dir.Native("")));

    struct Row {
        const char* what;
        CString program;
        CString folder;
    };
    const Row rows[] = {
        {"missing program", dir.File("no-such-program"), CString()},
        {"a name is looked for beside this program only, never on PATH", u"sh", CString()},
        {"missing working folder", platform::GetProgramPath(), dir.File("no-such-folder")},
        {"not executable", dir.File("cwd.txt"), CString()},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        platform::Process failed;
        // Each failed start leaves no child, so reading an exit code fails and any wait returns
        // WAIT_FAILED.
        EXPECT_FALSE(failed.Start(r.program, ChildArgs({u"exit", u"0"}), r.folder));
        DWORD code = 0;
        EXPECT_FALSE(failed.GetExitCode(&code));
        EXPECT_EQ(failed.Wait(10), WAIT_FAILED);
    }
}

TEST(Process, ChildGetsNoDescriptorsButTheStandardOnes)
{
    TempDir dir;
    // A descriptor without close-on-exec, as a serial port opened elsewhere might be.
    constexpr int kHighFd = 77;
    // open without O_CLOEXEC, and dup2's copy at 77 does not carry close-on-exec either, so only
    // Process itself can keep it from the child.
    const int fd = ::open(dir.Native("held").c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::dup2(fd, kHighFd), kHighFd);
    ::close(fd);
    platform::Process p;
    ASSERT_TRUE(p.Start(platform::GetProgramPath(), ChildArgs({u"fds", dir.File("fds.txt")})));
    ASSERT_EQ(p.Wait(kChildEndsMs), WAIT_OBJECT_0);
    ::close(kHighFd);
    const std::string fds = testsupport::Slurp(dir.Native("fds.txt"));
    // The child must still have its standard input.
    EXPECT_NE(fds.find("0 "), std::string::npos);
    // Padding with a space means " 77 " matches only the whole number, not for example "177 ".
    EXPECT_EQ((" " + fds).find(" 77 "), std::string::npos) << fds;
}

TEST(Process, SleepingChildCanBeWaitedForAndKilled)
{
    TempDir dir;
    platform::Process p;
    ASSERT_TRUE(p.Start(platform::GetProgramPath(), ChildArgs({u"pid", dir.File("pid.txt")})));
    const pid_t pid = ChildId(dir.Native("pid.txt"));
    ASSERT_GT(pid, 0);
    // A 50 ms wait times out because the child is sleeping.
    EXPECT_EQ(p.Wait(50), WAIT_TIMEOUT);
    DWORD code = 0;
    EXPECT_TRUE(p.GetExitCode(&code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_TRUE(p.IsRunning());
    // An infinite wait on a running child is refused with WAIT_FAILED rather than blocking.
    EXPECT_EQ(p.Wait(INFINITE), WAIT_FAILED);
    EXPECT_FALSE(p.Start(platform::GetProgramPath(), ChildArgs({u"exit", u"0"})));  // one child at a time

    EXPECT_TRUE(p.Kill());
    ASSERT_EQ(p.Wait(kChildEndsMs), WAIT_OBJECT_0);
    EXPECT_TRUE(p.GetExitCode(&code));
    // Death by a signal is reported as kSignalExitBase plus the signal number.
    EXPECT_EQ(code, platform::kSignalExitBase + SIGKILL);
    EXPECT_TRUE(IsGone(pid));
    // With the child already gone, a second kill reports failure.
    EXPECT_FALSE(p.Kill());
}

TEST(Process, DestroyedWhileRunningLeavesNoZombie)
{
    TempDir dir;
    pid_t pid = -1;
    {
        platform::Process p;
        ASSERT_TRUE(p.Start(platform::GetProgramPath(), ChildArgs({u"pid", dir.File("pid.txt")})));
        pid = ChildId(dir.Native("pid.txt"));
        ASSERT_GT(pid, 0);
    }
    // The child outlives the object...
    ASSERT_FALSE(IsGone(pid));
    // Destroying the object neither killed the child nor left it unkillable. The test kills it
    // directly, and the check below shows that the ended child is reaped even though no object
    // waits for it.
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    // ...and once it ends nothing of it stays behind.
    EXPECT_TRUE(testsupport::Eventually([&] { return IsGone(pid); }, std::chrono::seconds(60)));
}

TEST(CommandLine, SplitsByWindowsRules)
{
    struct Row {
        const char16_t* line;
        bool firstIsProgram;
        std::vector<CString> expected;
    };
    // A backslash is literal unless it comes before a quote. 2n backslashes before a quote give n
    // backslashes and the quote toggles quoting; 2n+1 give n backslashes and a literal quote. A
    // doubled quote inside quotes gives one quote, and "x\"y z\"w" joins into one argument.
    const Row rows[] = {
        {u"a b\t\tc  ", false, {u"a", u"b", u"c"}},
        {u"   ", false, {}},
        {u"\"a b\" c", false, {u"a b", u"c"}},
        {u"\"\" x", false, {u"", u"x"}},
        {u"a\\\\b\\c", false, {u"a\\\\b\\c"}},
        {u"a\\\"b", false, {u"a\"b"}},
        {u"a\\\\\"b c\"", false, {u"a\\b c"}},
        {u"a\\\\\\\"b", false, {u"a\\\"b"}},
        {u"\"a\"\"b\"", false, {u"a\"b"}},
        {u"x\"y z\"w", false, {u"xy zw"}},
        {u"Pellarun /ES /ONLINE /TITLE \"Axis 1 (COM3)\" /PW=2", true,
         {u"Pellarun", u"/ES", u"/ONLINE", u"/TITLE", u"Axis 1 (COM3)", u"/PW=2"}},
        {u"\"C:\\Program Files\\dir\\\" arg", true, {u"C:\\Program Files\\dir\\", u"arg"}},
        {u"\"C:\\Program Files\\dir\\\" arg", false, {u"C:\\Program Files\\dir\" arg"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(CString(r.line).ToUtf8());
        EXPECT_EQ(platform::SplitCommandLine(r.line, r.firstIsProgram), r.expected);
    }
}

TEST(CommandLine, JoinedLinesSplitBack)
{
    const std::vector<std::vector<CString>> cases = {
        {u"/ES", u"/ONLINE", u"/TITLE", u"Axis \"1\" left", u"/PW=3"},
        {u"", u"a b", u"trailing\\", u"both \\\" kinds\\\\", u"\t"},
        {u"plain", u"C:\\dir\\file.txt", u"\"", u"\\\\server\\share\\"},
        {u"軸 1", u"x\"\"y"},
    };
    for (const auto& args : cases) {
        // JoinCommandLine quotes and escapes only where needed, so splitting must return the exact
        // list. For example {"a", "b c"} gives a "b c".
        const CString line = platform::JoinCommandLine(args);
        SCOPED_TRACE(line.ToUtf8());
        EXPECT_EQ(platform::SplitCommandLine(line), args);
    }
    EXPECT_EQ(platform::JoinCommandLine({u"a", u"b c"}), u"a \"b c\"");
}

}  // namespace
