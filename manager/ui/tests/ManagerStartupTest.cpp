// Starting and ending the manager as a person does: a fresh settings folder,
// the main window with its menus (commands of later work present and grey),
// a clean quit that leaves the settings behind, the required-file check, a
// second start that hands its data file to the first, and the start-up
// switches.
#include "manager/ui/tests/ManagerTestSupport.h"

#include "controller/ControllerData.h"
#include "manager/ui/InstanceChannel.h"
#include "platform/core/Paths.h"

#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

extern char** environ;

namespace {

using namespace mgrtest;

class ManagerStartupTest : public ::testing::Test {
protected:
    void TearDown() override { uitest::FlushDeletedWidgets(); }
};

TEST_F(ManagerStartupTest, StartsWithFreshSettingsShowsItsWindowAndQuitsCleanly)
{
    ManagerWorld world;
    ASSERT_TRUE(world.Start());
    CMainFrame& frame = world.Frame();
    EXPECT_TRUE(frame.IsWindowVisible());
    EXPECT_FALSE(world.App().IsSplashUp()) << "the main window shows once the splash has gone";
    EXPECT_NE(::GetMenu(world.FrameHwnd()), HMENU());
    EXPECT_EQ(world.ChildCount(), 0) << "nothing opens at start";
    // The commands of this window work; those that cannot run yet are present and grey.
    EXPECT_TRUE(world.Enabled(IDM_NEW_ONLINE));
    EXPECT_TRUE(world.Enabled(IDM_OPEN_DATA));
    EXPECT_TRUE(world.Enabled(IDM_CLOSE_ALL));
    EXPECT_TRUE(world.Enabled(IDM_ACCESS_CODE)) << "the access code is always offered";
    // The data-moving commands, the options and the watcher (a viewer of
    // saved traces without a controller) are offered at once.
    for (UINT command : {IDM_NEW_OFFLINE, IDM_WATCHER, IDM_ALARM_FILE, IDM_TRANSPORT_TO, IDM_TRANSPORT_FROM,
                         IDM_ALARM_TRANSPORT, IDM_GLOBAL_TRANSPORT, IDM_OPTIONS}) {
        SCOPED_TRACE(command);
        EXPECT_NE(::GetMenuState(::GetMenu(world.FrameHwnd()), command, MF_BYCOMMAND), static_cast<UINT>(-1))
            << "the command is in the menu";
        EXPECT_TRUE(world.Enabled(command));
    }
    // The generation transport is never offered; the controller initialisation only to level 1.
    EXPECT_EQ(::GetMenuState(::GetMenu(world.FrameHwnd()), IDM_GENERATION_TRANSPORT, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_EQ(::GetMenuState(::GetMenu(world.FrameHwnd()), IDM_CONTROLLER_INIT, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_TRUE(world.Grab("main-empty.png"));

    world.Quit();
    EXPECT_FALSE(world.FrameAlive());
    // The settings were written into the fresh folder.
    bool found = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(world.Folder() / "config")) found |= entry.is_regular_file();
    EXPECT_TRUE(found) << "the settings are kept at the end";
}

TEST_F(ManagerStartupTest, TheLevelOneSwitchPutsControllerInitialisationInTheMenu)
{
    ManagerWorld world;
    ASSERT_TRUE(world.Start({u"quorvane", u"/misplor"}));
    EXPECT_EQ(world.App().GetAccessLevel(), 1);
    EXPECT_NE(::GetMenuState(::GetMenu(world.FrameHwnd()), IDM_CONTROLLER_INIT, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_TRUE(world.Enabled(IDM_CONTROLLER_INIT));
}

TEST_F(ManagerStartupTest, AStartThatCannotGoOnSaysWhyAndMakesNoWindow)
{
    struct Row {
        const char* name;
        std::function<void(CQuorvaneApp&)> prepare;
        bool anotherRuns;
        const char16_t* message;
    };
    const Row rows[] = {
        {"a required file is missing",
         [](CQuorvaneApp& app) {
             app.SetRequiredFileLocator([](const RequiredFile& file) { return file.shownName != u"libHalvisk.so"; });
         },
         false, u"libHalvisk.so"},
        {"the resource module is missing",
         [](CQuorvaneApp& app) { app.SetResourceModuleName(u"no-such-resources.dll"); }, false,
         u"Failed to load resource.dll. This application has failed to start."},
        {"another manager runs and no file is handed over", [](CQuorvaneApp&) {}, true, u"already running"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ManagerWorld world;
        CSingleInstanceGuard first;
        if (row.anotherRuns) ASSERT_EQ(first.Acquire(u"Quorvane"), CSingleInstanceGuard::Result::First);
        CQuorvaneApp app;
        app.SetArguments({u"quorvane"});
        app.SetSplashMs(50);
        app.SetRequiredFileLocator([](const RequiredFile&) { return true; });
        row.prepare(app);
        ScriptedMessageBox& boxes = world.Boxes();
        boxes.Answer(IDOK, row.message);
        EXPECT_FALSE(app.InitInstance());
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].owner, HWND());
        EXPECT_NE(boxes.Shown()[0].type & MB_ICONERROR, 0u);
        EXPECT_EQ(app.MainFrame(), nullptr) << "no window is made";
        app.ExitInstance();
    }
}

// The start-up waits for the splash asleep; the window manager closing the
// splash (which the window layer hands to the window as SC_CLOSE, no
// message posted) ends that wait too, long before the splash's own time: a
// day here, so that a wait that missed the close would be a test that never
// ends.
TEST_F(ManagerStartupTest, TheSplashClosedByTheWindowManagerEndsTheWaitForIt)
{
    ManagerWorld world;
    CQuorvaneApp app;
    app.SetArguments({u"quorvane"});
    app.SetSplashMs(24 * 3600 * 1000);
    app.SetCheckRequiredFiles(false);
    app.SetLauncherAtStart(false);
    int closed = 0;
    // While the start-up waits, the splash is the one window shown.
    QTimer::singleShot(100, qApp, [&closed] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            const platform::ui::WidgetPeer* peer = platform::ui::WidgetPeer::FromWidget(top);
            if (!top->isVisible() || !peer) continue;
            ::SendMessage(peer->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
            ++closed;
        }
    });
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(app.IsSplashUp());
    ASSERT_NE(app.MainFrame(), nullptr);
    EXPECT_TRUE(app.MainFrame()->IsWindowVisible());
    app.MainFrame()->DestroyWindow();
    uitest::Pump(10);
    app.ExitInstance();
}

TEST_F(ManagerStartupTest, AMissingSimulatorOnlyWarns)
{
    ManagerWorld world;
    CQuorvaneApp app;
    app.SetArguments({u"quorvane"});
    app.SetSplashMs(50);
    app.SetRequiredFileLocator([](const RequiredFile& file) { return file.shownName != u"pellarun"; });
    app.SetLauncherAtStart(false);
    ScriptedMessageBox& boxes = world.Boxes();
    boxes.Answer(IDOK, u"simulator");
    EXPECT_TRUE(app.InitInstance());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].type & MB_ICONWARNING, 0u);
    if (CWnd* frame = app.MainFrame()) frame->DestroyWindow();
    uitest::Pump(10);
    app.ExitInstance();
}

// The program itself, started as a second manager with a data file.
int RunSecondStart(const std::string& program, const std::string& file, std::map<std::string, std::string> env,
                   const std::string& log)
{
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        if (!env.count(key)) entries.push_back(entry);
    }
    for (const auto& [key, value] : env) entries.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {program, file};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    // The first manager must go on handling messages meanwhile.
    int status = 0;
    const bool ended = uitest::WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 15000);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -2;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

TEST_F(ManagerStartupTest, ASecondStartHandsItsFileToTheFirst)
{
    ManagerWorld world;
    ASSERT_TRUE(world.Start());
    const CString file = WriteDataFile(world.Path("handed.yvekd"));
    const std::string program = platform::FromWide(std::u16string_view(platform::GetProgramFolder().GetString()), CP_UTF8) +
                                "/quorvane";
    ASSERT_TRUE(std::filesystem::exists(program));
    ScriptedMessageBox& boxes = world.Boxes();
    const int code = RunSecondStart(program, (world.Folder() / "handed.yvekd").string(),
                                    {{"QT_QPA_PLATFORM", "offscreen"},
                                     {"XDG_CONFIG_HOME", std::getenv("XDG_CONFIG_HOME")},
                                     {"XDG_RUNTIME_DIR", std::getenv("XDG_RUNTIME_DIR")}},
                                    (world.Folder() / "second.log").string());
    EXPECT_EQ(code, 1) << "the second start ends";
    ASSERT_TRUE(uitest::WaitUntil([&] { return world.ChildCount() == 1; }, 10000)) << "the first opened the file";
    EXPECT_EQ(world.Active()->DisplayName(), u"handed.yvekd");
    EXPECT_EQ(world.Active()->Document()->GetPathName(), file);
    EXPECT_TRUE(boxes.Shown().empty()) << "neither manager shows a message";
}

}  // namespace

// A window that takes the paths the channel hands over.
class PathReceiver : public CWnd {
public:
    PathReceiver() { CreateEx(0, AfxRegisterWndClass(0), u"", WS_OVERLAPPED, RECT{}, nullptr, 0); }
    ~PathReceiver() override { DestroyWindow(); }
    std::vector<CString> paths;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_APP) return CWnd::WindowProc(message, wParam, lParam);
        std::unique_ptr<CString> path(reinterpret_cast<CString*>(lParam));
        paths.push_back(*path);
        return 0;
    }
};

// The hand-over socket where another user could have put something first:
// the running manager refuses to listen there (leaving what it found alone),
// and a second start hands nothing over.
TEST_F(ManagerStartupTest, TheHandOverSocketIsRefusedWhereAnotherUserCouldHavePutIt)
{
    namespace fs = std::filesystem;
    const testsupport::TempDir shortFolder("qvch", "/tmp");
    const fs::path& root = shortFolder.Path();
    const bool rootUser = ::geteuid() == 0;
    constexpr uid_t kOtherUser = 65534;
    struct Row {
        const char* name;
        fs::perms folderMode;
        bool otherOwnsFolder;
        // What already has the socket's name: "" nothing, "file", "link", "socket".
        const char* planted;
        bool otherOwnsPlanted;
        bool listens;
    };
    const Row rows[] = {
        {"own private folder", fs::perms::owner_all, false, "", false, true},
        {"own stale socket is a dead manager's", fs::perms::owner_all, false, "socket", false, true},
        {"folder open to the group", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec, false, "",
         false, false},
        {"folder others may write to", fs::perms::all, false, "", false, false},
        {"a file has the socket's name", fs::perms::owner_all, false, "file", false, false},
        {"a link has the socket's name", fs::perms::owner_all, false, "link", false, false},
        {"folder of another user", fs::perms::owner_all, true, "", false, false},
        {"socket of another user", fs::perms::owner_all, false, "socket", true, false},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if ((row.otherOwnsFolder || row.otherOwnsPlanted) && !rootUser) continue;  // needs a second user
        const fs::path folder = root / ("case" + std::to_string(index++));
        fs::create_directories(folder);
        const std::string socketPath = (folder / "quorvane.sock").string();
        const std::string planted(row.planted);
        if (planted == "file") std::ofstream(socketPath) << "keep";
        if (planted == "link") fs::create_symlink(root / "elsewhere.sock", socketPath);
        if (planted == "socket") {
            const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
            ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
            ::close(s);
            if (row.otherOwnsPlanted) {
                ASSERT_EQ(::lchown(socketPath.c_str(), kOtherUser, kOtherUser), 0);
            }
        }
        fs::permissions(folder, row.folderMode, fs::perm_options::replace);
        if (row.otherOwnsFolder) {
            ASSERT_EQ(::chown(folder.c_str(), kOtherUser, kOtherUser), 0);
        }

        PathReceiver receiver;
        CInstanceChannel channel;
        const DWORD error = channel.Listen(socketPath, receiver.GetSafeHwnd(), WM_APP);
        EXPECT_EQ(error == ERROR_SUCCESS, row.listens) << error;
        EXPECT_EQ(CInstanceChannel::HandOver(socketPath, CString(u"/data/a.yvekd")), row.listens)
            << "a hand-over goes only to the user's own listener";
        channel.Stop();
        uitest::Pump(0);
        EXPECT_EQ(receiver.paths, row.listens ? std::vector<CString>{CString(u"/data/a.yvekd")} : std::vector<CString>{});
        const fs::file_status found = fs::symlink_status(socketPath);
        if (planted == "file") {
            EXPECT_TRUE(fs::is_regular_file(found)) << "what was found stays";
        } else if (planted == "link") {
            EXPECT_TRUE(fs::is_symlink(found)) << "what was found stays";
        } else if (row.otherOwnsPlanted) {
            EXPECT_TRUE(fs::is_socket(found)) << "what was found stays";
        }
    }
}

// A listener in the user's own folder that is not a process of the user (it
// dropped to another user after binding) gets nothing: the sender asks the
// kernel who listens before it writes.
TEST_F(ManagerStartupTest, TheHandOverGoesOnlyToAListenerOfTheSameUser)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs a second user";
    namespace fs = std::filesystem;
    const testsupport::TempDir shortFolder("qvch", "/tmp");
    const fs::path& folder = shortFolder.Path();
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    const std::string socketPath = (folder / "quorvane.sock").string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls from here: the test program has threads.
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) ::_exit(2);
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) ::_exit(3);
        if (::listen(s, 4) != 0) ::_exit(4);
        [[maybe_unused]] ssize_t n = ::write(ready[1], "r", 1);
        const int client = ::accept(s, nullptr, nullptr);
        char bytes[64];
        pollfd one{client, POLLIN, 0};
        long got = 0;
        if (::poll(&one, 1, 2000) > 0) got = ::read(client, bytes, sizeof(bytes));
        n = ::write(report[1], &got, sizeof(got));
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(report[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the other user's listener is up";
    EXPECT_FALSE(CInstanceChannel::HandOver(socketPath, CString(u"/home/user/secret.yvekd")));
    long received = -1;
    EXPECT_EQ(::read(report[0], &received, sizeof(received)), static_cast<ssize_t>(sizeof(received)));
    EXPECT_LE(received, 0) << "the other user received nothing";
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ::close(ready[0]);
    ::close(report[0]);
}

// A process of another user that reaches the listener all the same (it can
// still reach the user's files, as a program that dropped to another user
// after starting may) hands it nothing: the listener asks the kernel who is
// at the other end before it takes a path.
TEST_F(ManagerStartupTest, TheListenerTakesPathsOnlyFromTheSameUser)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs a second user";
    namespace fs = std::filesystem;
    const testsupport::TempDir shortFolder("qvch", "/tmp");
    const fs::path& folder = shortFolder.Path();
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    const std::string socketPath = (folder / "quorvane.sock").string();
    PathReceiver receiver;
    CInstanceChannel channel;
    ASSERT_EQ(channel.Listen(socketPath, receiver.GetSafeHwnd(), WM_APP), static_cast<DWORD>(ERROR_SUCCESS));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls from here: the test program has threads. Another
        // user to the kernel (the effective user, which the listener is told
        // of), still this user to the file system (saved user 0 allows that).
        if (::setresgid(65534, 65534, 0) != 0 || ::setresuid(65534, 65534, 0) != 0) ::_exit(2);
        ::setfsuid(0);
        ::setfsgid(0);
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (s < 0 || ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) ::_exit(3);
        const char line[] = "/home/other/planted.yvekd\n";
        // The listener may look at the peer and hang up before the line is
        // sent: a refused send is as good an answer as an empty one.
        long got = 0;
        if (::send(s, line, sizeof(line) - 1, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof(line) - 1)) {
            char answer = 0;
            pollfd one{s, POLLIN, 0};
            if (::poll(&one, 1, 2000) > 0 && ::read(s, &answer, 1) == 1) got = answer;
        }
        [[maybe_unused]] ssize_t n = ::write(report[1], &got, sizeof(got));
        ::_exit(0);
    }
    ::close(report[1]);
    long answer = -1;
    EXPECT_EQ(::read(report[0], &answer, sizeof(answer)), static_cast<ssize_t>(sizeof(answer)));
    EXPECT_EQ(answer, 0) << "the other user's process was not told its path was taken";
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ::close(report[0]);
    // The user's own start still gets through afterwards.
    EXPECT_TRUE(CInstanceChannel::HandOver(socketPath, CString(u"/data/own.yvekd")));
    channel.Stop();
    uitest::Pump(0);
    EXPECT_EQ(receiver.paths, std::vector<CString>{CString(u"/data/own.yvekd")}) << "only the user's own path";
}

// The program itself: a channel that cannot be made is told once the main
// window shows, naming its place, and the program goes on.
TEST_F(ManagerStartupTest, AHandOverChannelThatCannotBeMadeIsToldAndTheProgramGoesOn)
{
    namespace fs = std::filesystem;
    ManagerWorld world;
    const fs::path objects = world.Folder() / "runtime" / "qv-objects";
    fs::create_directories(objects);
    fs::permissions(objects, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace);
    world.Boxes().Answer(IDOK, u"cannot be handed to this window");
    ASSERT_TRUE(world.Start());
    EXPECT_TRUE(world.Frame().IsWindowVisible());
    ASSERT_EQ(world.Boxes().Shown().size(), 1u);
    EXPECT_GE(world.Boxes().Shown()[0].text.Find(W((objects / "quorvane.sock").string())), 0)
        << world.Boxes().Shown()[0].text.ToUtf8();
    EXPECT_NE(world.Boxes().Shown()[0].type & MB_ICONWARNING, 0u);
}
