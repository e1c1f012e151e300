// The manager at rest with one online controller window whose status is
// polled from the controller emulator (a separate process on a
// pseudo-terminal mapped to a COM number), beside two minimal pollers: each a
// thread sending the same six queries in the same cycle (the link's 5 ms
// pause after each line, 100 ms of sleep after each cycle) to an emulator of
// its own. All run in the same seconds (which pairs them under the same load
// more closely than turns could), and the pollers' mean is the baseline.
// Each window of 5 s gives one ratio: the manager's processor time a poll
// cycle (the process's less the pollers' and the sampling thread's, all read
// at one instant) over the baseline's. A cycle's time, not a second's: under
// load the 5 ms pauses and the emulators' answers stretch, the sides run 4 to
// 7 cycles a second and one side up to 15 % more than the other in a run,
// and the goal is the cost of the same poll.
//
// Why windows of 5 s and two pollers: a cycle's own work is a few thousand
// instructions a wake-up, but on a loaded machine each wake-up of either side
// costs some 75 to 300 us of processor time (the kernel's and the
// hypervisor's part of each sleep, switch and system call, and interrupts
// that land while the thread runs), and that price moves threefold from one
// second to the next and differs between processors for tens of seconds. So
// one second's 1 to 3 ms of each side is mostly the price, not the work: two
// identical minimal pollers side by side read 0.4 to 2.4 of each other per
// second, and a ratio to such a noisy figure also leans high (a small
// denominator weighs more than a large one). The goal is the manager's cost
// against a minimal poll's: the mean of two pollers halves the baseline's
// scatter, a window of 5 s holds some 250 wake-ups a side, and beside the
// goal are printed the per-second ratio, the whole run's, and the floor: the
// two pollers' ratio to each other, window by window, which reads about 1.1
// to 1.9 at p90 beside 8 busy loops (what the goal's figure can read where
// both sides do the same work). Goals:
// at most 2 at the median and p90; at most 120 wake-ups a second; at most
// 45 MB resident. For scale, the manager with its main window alone, and the
// same under the application's own message loop. Also the start-up: the
// processor time over the 3 s splash (goal: at most 30 ms: the wait sleeps)
// and the start-up's own work with the splash only flashed, less the sleep
// waiting for it to go (goal: p90 at most 25 ms, and on a busy machine at
// most 25 ms of plain work's in the same rounds).
#include "BenchGoals.h"

#include "manager/core/DataManager.h"
#include "manager/ui/ChildFrm.h"
#include "manager/ui/LeftpaneTreeView.h"
#include "manager/ui/MainFrm.h"
#include "manager/ui/ManagerMessages.h"
#include "manager/ui/QuorvaneApp.h"
#include "platform/core/CodePage.h"
#include "platform/core/ComPortNames.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Paths.h"
#include "platform/ui/UserInterface.h"
#include "platform/ui/WinApp.h"
#include "tests/support/TestFiles.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <poll.h>
#include <pthread.h>
#include <termios.h>
#include <time.h>
#include <thread>
#include <fcntl.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kSeconds = 10;
// The manager beside the minimal pollers: 50 s in windows of 5 s.
constexpr int kPairSeconds = 50;
constexpr int kWindowSeconds = 5;
constexpr int kCom = 9;

double CpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

// Pages the process touched for the first time (all threads): on this kind
// of machine each costs as much as some thousand instructions.
long PageFaults()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// Times a thread of the process went to sleep (all threads): the wake-ups,
// which cost much the same whatever else the machine does.
long VoluntarySwitches()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw;
}

double ResidentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Lets the application's loop run for a second; the seconds it took.
double RunOneSecond()
{
    QElapsedTimer wall;
    wall.start();
    // The toolkit's loop carries the window layer's messages and timers;
    // the application's idle round runs once a second, as after a poll's update.
    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
    platform::RunAppIdle();
    return static_cast<double>(wall.elapsed()) / 1000.0;
}

// Lets the application's loop run for a while; the share of a core each second took.
std::vector<double> RunFor(int seconds)
{
    std::vector<double> shares;
    for (int s = 0; s < seconds; ++s) {
        const double cpu = CpuSeconds();
        const double elapsed = RunOneSecond();
        shares.push_back(100.0 * (CpuSeconds() - cpu) / elapsed);
    }
    return shares;
}

// The same, with the application's own message loop as the program runs it.
std::vector<double> RunAppLoopFor(int seconds)
{
    std::vector<double> shares;
    for (int s = 0; s < seconds; ++s) {
        const double cpu = CpuSeconds();
        QElapsedTimer wall;
        wall.start();
        const UINT_PTR stop = ::SetTimer(HWND(), 0, 1000, [](HWND, UINT, UINT_PTR id, DWORD) {
            ::KillTimer(HWND(), id);
            ::PostQuitMessage(0);
        });
        AfxGetApp()->RunMessageLoop();
        ::KillTimer(HWND(), stop);
        shares.push_back(100.0 * (CpuSeconds() - cpu) / (static_cast<double>(wall.elapsed()) / 1000.0));
    }
    return shares;
}

// Processor time of each thread of the process, in clock ticks, by thread id.
std::map<std::string, long> ThreadTicks()
{
    std::map<std::string, long> ticks;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        const std::string text = testsupport::Slurp(entry.path() / "stat");
        const std::size_t close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 2));
        std::string field;
        long user = 0, system = 0;
        for (int i = 0; i < 13 && rest >> field; ++i) {
            if (i == 11) user = std::stol(field);
            if (i == 12) system = std::stol(field);
        }
        ticks[entry.path().filename().string()] = user + system;
    }
    return ticks;
}

// Voluntary switches (wake-ups) of each thread of the process, by thread id
// with its name.
std::map<std::string, long> ThreadWakeups()
{
    std::map<std::string, long> wakeups;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream status(entry.path() / "status");
        std::string line, name;
        long switches = 0;
        while (std::getline(status, line)) {
            if (line.rfind("Name:", 0) == 0) name = line.substr(line.find_first_not_of(" \t", 5));
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) switches = std::stol(line.substr(24));
        }
        wakeups[entry.path().filename().string() + " " + name] = switches;
    }
    return wakeups;
}

void PrintThreadWakeups(const std::map<std::string, long>& before, const std::map<std::string, long>& after,
                        double seconds)
{
    std::printf("  wake-ups per second by thread:");
    for (const auto& [id, n] : after) {
        const auto was = before.find(id);
        const long woke = n - (was == before.end() ? 0 : was->second);
        if (woke > 0) std::printf(" [%s] %.0f", id.c_str(), static_cast<double>(woke) / seconds);
    }
    std::printf("\n");
}

// Which threads took the time between two readings (share of one core).
void PrintThreadShares(const std::map<std::string, long>& before, const std::map<std::string, long>& after,
                       double seconds)
{
    const double hz = static_cast<double>(::sysconf(_SC_CLK_TCK));
    std::printf("  by thread (%% of one core):");
    for (const auto& [id, t] : after) {
        const auto was = before.find(id);
        const long spent = t - (was == before.end() ? 0 : was->second);
        if (spent > 0) std::printf(" %s%s %.2f", id.c_str(), id == std::to_string(::getpid()) ? " (ui)" : "",
                                   100.0 * static_cast<double>(spent) / hz / seconds);
    }
    std::printf("\n");
}

// Processor time of each thread of the process in ns (the scheduler's own
// count, finer than the clock ticks), by thread id with its name.
std::map<std::string, double> ThreadRunNs()
{
    std::map<std::string, double> run;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream schedstat(entry.path() / "schedstat");
        std::ifstream comm(entry.path() / "comm");
        double ns = 0;
        std::string name;
        if (!(schedstat >> ns)) continue;
        std::getline(comm, name);
        run[entry.path().filename().string() + " " + name] = ns;
    }
    return run;
}

// One start's processor time by thread (ms), the largest first.
std::string ThreadRunShares(const std::map<std::string, double>& before, const std::map<std::string, double>& after)
{
    std::vector<std::pair<double, std::string>> spent;
    for (const auto& [id, ns] : after) {
        const auto was = before.find(id);
        const double ms = (ns - (was == before.end() ? 0 : was->second)) / 1e6;
        if (ms >= 0.05) spent.emplace_back(ms, id);
    }
    std::sort(spent.rbegin(), spent.rend());
    std::string text;
    char one[96];
    for (const auto& [ms, id] : spent) {
        std::snprintf(one, sizeof one, " [%s] %.2f", id.c_str(), ms);
        text += one;
    }
    return text;
}

double Percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5));
    return values[index];
}

// The controller emulator as a program of its own; the terminal it serves.
struct EmulatorProcess {
    pid_t pid = 0;
    std::string pty;
    ~EmulatorProcess()
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

// The benchmark's own settings and runtime folders, named by the
// environment, in a temporary folder removed with all it holds at the end of
// the scope.
class BenchFolders {
public:
    explicit BenchFolders(const char* stem) : m_folder(stem)
    {
        std::filesystem::create_directories(m_folder.Native("runtime"));
        std::filesystem::permissions(m_folder.Native("runtime"), std::filesystem::perms::owner_all);
        m_config.emplace("XDG_CONFIG_HOME", m_folder.Native("config").c_str());
        m_runtime.emplace("XDG_RUNTIME_DIR", m_folder.Native("runtime").c_str());
    }

    const std::filesystem::path& Path() const { return m_folder.Path(); }
    std::filesystem::path Native(const char* name) const { return m_folder.Native(name); }

private:
    testsupport::TempDir m_folder;
    std::optional<testsupport::ScopedEnv> m_config;
    std::optional<testsupport::ScopedEnv> m_runtime;
};

bool StartEmulator(EmulatorProcess& emulator, const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    // K80 (the field-bus setting) 1: the manager's poll asks for the OUT word
    // too, so that it sends the minimal poller's six queries, no fewer.
    std::ofstream(folder / "controller.txt") << "NODE=1\nTYPE=Q05\nCONT=KX-Q05\nROBOT=SA4-L06\nK72=2\nK80=1\nD0=1250\nOPT=800\n";
    const std::string program = std::string(platform::FromWide(
        std::u16string_view(platform::GetProgramFolder().GetString()), CP_UTF8)) + "controller-emulator";
    const std::string log = (folder / "emulator.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> args = {program, "--pty", "--quiet", "--state", (folder / "controller.txt").string()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int spawned = ::posix_spawn(&emulator.pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    for (int i = 0; i < 200 && emulator.pty.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(log);
        std::string word;
        std::string path;
        if (in >> word >> path && word == "pty") emulator.pty = path;
    }
    return !emulator.pty.empty();
}

// Message boxes of the run (the scan's list) are answered at once.
class AnswerAll final : public platform::IMessageBoxService {
public:
    AnswerAll() : m_previous(platform::SetMessageBoxService(this)) {}
    ~AnswerAll() override { platform::SetMessageBoxService(m_previous); }
    int Show(const platform::MessageBoxRequest&) override { return IDOK; }

private:
    platform::IMessageBoxService* m_previous;
};

// The least a status poll can do: a thread of its own on a terminal of a
// second emulator, sending the same six queries as the manager's poll cycle
// and reading each reply to its last line. Its cycle is the manager's, so
// that both run as many cycles a second: after each line the pause the link
// keeps by default (its DelayPerLine of 5 ms), in which the reply comes, and
// 100 ms of sleep after each cycle. It does nothing else: its processor time
// and wake-ups are read from outside, at the instants the process's are.
class MinimalPoller {
public:
    explicit MinimalPoller(const std::string& pty)
    {
        m_fd = ::open(pty.c_str(), O_RDWR | O_NOCTTY);
        termios settings{};
        if (m_fd >= 0 && ::tcgetattr(m_fd, &settings) == 0) {
            ::cfmakeraw(&settings);
            ::tcsetattr(m_fd, TCSANOW, &settings);
        }
        if (m_fd < 0) return;
        m_thread = std::thread([this] { Run(); });
        if (::pthread_getcpuclockid(m_thread.native_handle(), &m_clock) != 0) m_clock = -1;
        while (m_tid.load() == 0) std::this_thread::yield();
    }
    ~MinimalPoller()
    {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_fd >= 0) ::close(m_fd);
    }
    MinimalPoller(const MinimalPoller&) = delete;
    MinimalPoller& operator=(const MinimalPoller&) = delete;

    bool Ok() const { return m_fd >= 0 && m_clock != -1; }
    // Processor seconds and voluntary switches of the poller's thread so far,
    // read by any thread while it runs.
    double CpuSeconds() const
    {
        timespec t{};
        ::clock_gettime(m_clock, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
    }
    long Switches() const
    {
        std::ifstream status("/proc/self/task/" + std::to_string(m_tid.load()) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
        }
        return 0;
    }
    long Cycles() const { return m_cycles.load(); }

private:
    void Run()
    {
        m_tid = static_cast<pid_t>(::syscall(SYS_gettid));
        static const char* const kQueries[] = {"@?IN1.1", "@?OUT1.1", "@?OPT0.1", "@?D0-10.1", "@?D11-20.1", "@?ALM1.1"};
        while (!m_stop.load()) {
            for (const char* query : kQueries) {
                const std::string line = std::string(query) + "\r\n";
                if (::write(m_fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                if (!ReadReply()) break;
            }
            ++m_cycles;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    // Up to a last line "OK..." or "NG...".
    bool ReadReply()
    {
        std::string reply;
        char buffer[1024];
        for (;;) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0) return false;
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0) return false;
            reply.append(buffer, static_cast<std::size_t>(n));
            if (reply.size() < 2 || reply.compare(reply.size() - 2, 2, "\r\n") != 0) continue;
            const std::size_t start = reply.rfind("\r\n", reply.size() - 3);
            const std::string last = reply.substr(start == std::string::npos ? 0 : start + 2);
            if (last.rfind("OK", 0) == 0 || last.rfind("NG", 0) == 0) return true;
        }
    }

    int m_fd = -1;
    std::thread m_thread;
    clockid_t m_clock = -1;
    std::atomic<pid_t> m_tid{0};
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_cycles{0};
};

// Per second: the process's share of a core and wake-ups, with each
// poller's part.
struct Second {
    double processPct = 0;
    std::array<double, 2> pollerPct{};
    long processSwitches = 0;
    std::array<long, 2> pollerSwitches{};
    double managerCycles = 0;  // poll cycles a second
    std::array<double, 2> pollerCycles{};
};

// One reading of the counters, all taken at one instant by the sampling thread.
struct Reading {
    std::chrono::steady_clock::time_point at;
    double processCpu = 0;
    long processSwitches = 0;
    std::array<double, 2> pollerCpu{};
    std::array<long, 2> pollerSwitches{};
    double ownCpu = 0;  // the sampling thread's, which is the bench's and not the manager's
    long ownSwitches = 0;
    std::uint64_t managerCycles = 0;
    std::array<long, 2> pollerCycles{};
};

double ClockSeconds(clockid_t clock)
{
    timespec t{};
    ::clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The manager runs its own loop undisturbed for the whole time: no timer of
// the bench wakes its user-interface thread each second and no idle round is
// forced on it (a still controller makes the program post nothing, so its
// loop never runs one). A thread of the bench reads the counters once a
// second instead, the pollers' at the same instant as the process's, and its
// own processor time and wake-ups are taken out of the process's.
std::vector<Second> RunBesidePollers(int seconds, const std::array<const MinimalPoller*, 2>& pollers)
{
    std::vector<Reading> readings(static_cast<std::size_t>(seconds) + 1);
    std::thread sampler([&] {
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < readings.size(); ++i) {
            std::this_thread::sleep_until(start + std::chrono::seconds(i));
            Reading& r = readings[i];
            r.at = std::chrono::steady_clock::now();
            r.processCpu = ClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
            for (std::size_t k = 0; k < pollers.size(); ++k) r.pollerCpu[k] = pollers[k]->CpuSeconds();
            r.managerCycles = CDataManager::PollCycleCount();
            for (std::size_t k = 0; k < pollers.size(); ++k) r.pollerCycles[k] = pollers[k]->Cycles();
            r.processSwitches = VoluntarySwitches();
            for (std::size_t k = 0; k < pollers.size(); ++k) r.pollerSwitches[k] = pollers[k]->Switches();
            rusage own{};
            ::getrusage(RUSAGE_THREAD, &own);
            r.ownSwitches = own.ru_nvcsw;
            r.ownCpu = ClockSeconds(CLOCK_THREAD_CPUTIME_ID);
        }
    });
    // The loop ends once the last reading is taken; the timer that ends it
    // fires after that, out of every measured second.
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000 + 500, &loop, &QEventLoop::quit);
    loop.exec();
    sampler.join();

    std::vector<Second> result;
    for (std::size_t i = 1; i < readings.size(); ++i) {
        const Reading& a = readings[i - 1];
        const Reading& b = readings[i];
        const double elapsed = std::chrono::duration<double>(b.at - a.at).count();
        Second second;
        second.processPct = 100.0 * ((b.processCpu - a.processCpu) - (b.ownCpu - a.ownCpu)) / elapsed;
        second.processSwitches = (b.processSwitches - a.processSwitches) - (b.ownSwitches - a.ownSwitches);
        for (std::size_t k = 0; k < pollers.size(); ++k) {
            second.pollerPct[k] = 100.0 * (b.pollerCpu[k] - a.pollerCpu[k]) / elapsed;
            second.pollerSwitches[k] = b.pollerSwitches[k] - a.pollerSwitches[k];
            second.pollerCycles[k] = static_cast<double>(b.pollerCycles[k] - a.pollerCycles[k]) / elapsed;
        }
        second.managerCycles = static_cast<double>(b.managerCycles - a.managerCycles) / elapsed;
        result.push_back(second);
    }
    return result;
}

struct IdleFigures {
    // ratio: per window, the manager's processor time a cycle over the
    // minimal pollers' mean; floor: the same, one minimal poller over the
    // other. secondRatio: each second's processor time, the manager over the
    // pollers' mean.
    std::vector<double> ratio, secondRatio, floor, managerPct, pollerPct, managerWakeups, pollerWakeups,
        managerCycles, pollerCycles;
    double wholeRatio = 0;
    double residentMb = 0;
};

IdleFigures& Idle()
{
    static IdleFigures figures;
    return figures;
}

void BM_ManagerIdleWithOnlineWindow(benchmark::State& state)
{
    const BenchFolders folders("qv-idle-bench");
    EmulatorProcess emulator;
    std::array<EmulatorProcess, 2> pollerEmulators;
    if (!StartEmulator(emulator, folders.Path()) || !StartEmulator(pollerEmulators[0], folders.Native("poller")) ||
        !StartEmulator(pollerEmulators[1], folders.Native("poller2"))) {
        state.SkipWithError("the controller emulator did not start");
        return;
    }
    std::ofstream(folders.Native("ports.ini")) << "[Ports]\nCOM" << kCom << "=" << emulator.pty << "\n";
    const testsupport::ScopedEnv ports(platform::kPortsFileVariable, folders.Native("ports.ini").c_str());

    AnswerAll boxes;
    for (auto _ : state) {
        CQuorvaneApp app;
        app.SetArguments({u"quorvane"});
        app.SetCheckRequiredFiles(false);
        app.SetSplashMs(10);
        // Idle means no window of its own: the launcher stays away.
        app.SetLauncherAtStart(false);
        if (!app.InitInstance()) {
            state.SkipWithError("the manager did not start");
            return;
        }
        RunFor(2);  // settles
        const std::vector<double> baseline = RunFor(kSeconds);
        app.Pending() = MakeSerialRequest(kCom, u"Bench");
        if (app.OpenPendingConnection() != OpenOutcome::Opened) {
            state.SkipWithError("the online window did not open");
            return;
        }
        RunFor(2);
        {
            // The manager's window and two minimal pollers in the same
            // seconds; the pollers' mean is the baseline. Each window of
            // kWindowSeconds gives one ratio: the manager's processor time
            // (the process's less the pollers') over the baseline's.
            MinimalPoller first(pollerEmulators[0].pty);
            MinimalPoller second(pollerEmulators[1].pty);
            if (!first.Ok() || !second.Ok()) {
                state.SkipWithError("a minimal poller could not open its terminal");
                return;
            }
            RunFor(1);
            IdleFigures& idle = Idle();
            const std::vector<Second> seconds = RunBesidePollers(kPairSeconds, {&first, &second});
            // Processor time and cycles of a window: the manager's, and each poller's.
            struct Part {
                double cpu = 0, cycles = 0;
                // Processor time a cycle (any unit).
                double PerCycle() const { return cycles > 0 ? cpu / cycles : 0; }
            };
            Part manager, pollerParts[2], wholeManager, wholePollers[2];
            for (std::size_t i = 0; i < seconds.size(); ++i) {
                const Second& one = seconds[i];
                const double managerPct = one.processPct - one.pollerPct[0] - one.pollerPct[1];
                const double pollers = (one.pollerPct[0] + one.pollerPct[1]) / 2;
                idle.managerPct.push_back(managerPct);
                idle.pollerPct.push_back(pollers);
                if (pollers > 0) idle.secondRatio.push_back(managerPct / pollers);
                for (Part* part : {&manager, &wholeManager}) {
                    part->cpu += managerPct;
                    part->cycles += one.managerCycles;
                }
                for (int k = 0; k < 2; ++k) {
                    for (Part* part : {&pollerParts[k], &wholePollers[k]}) {
                        part->cpu += one.pollerPct[k];
                        part->cycles += one.pollerCycles[k];
                    }
                }
                if ((i + 1) % kWindowSeconds == 0) {
                    const double baseline = (pollerParts[0].PerCycle() + pollerParts[1].PerCycle()) / 2;
                    if (baseline > 0) idle.ratio.push_back(manager.PerCycle() / baseline);
                    if (pollerParts[1].PerCycle() > 0)
                        idle.floor.push_back(pollerParts[0].PerCycle() / pollerParts[1].PerCycle());
                    manager = pollerParts[0] = pollerParts[1] = Part{};
                }
                // QV_IDLE_SECONDS set: each second's figures, to see how far they scatter.
                if (std::getenv("QV_IDLE_SECONDS")) {
                    std::printf("  a second: manager %.3f %%, pollers %.3f %% and %.3f %%, cycles %.1f / %.1f\n",
                                managerPct, one.pollerPct[0], one.pollerPct[1], one.managerCycles, one.pollerCycles[0]);
                }
                idle.managerWakeups.push_back(
                    static_cast<double>(one.processSwitches - one.pollerSwitches[0] - one.pollerSwitches[1]));
                idle.pollerWakeups.push_back(static_cast<double>(one.pollerSwitches[0]));
                idle.managerCycles.push_back(one.managerCycles);
                idle.pollerCycles.push_back(one.pollerCycles[0]);
            }
            const double wholeBaseline = (wholePollers[0].PerCycle() + wholePollers[1].PerCycle()) / 2;
            if (wholeBaseline > 0) idle.wholeRatio = wholeManager.PerCycle() / wholeBaseline;
            for (const MinimalPoller* poller : {&first, &second}) {
                if (poller->Cycles() < kPairSeconds * 5) std::printf("  a minimal poller ran only %ld cycles\n", poller->Cycles());
            }
        }
        const auto threadsBefore = ThreadTicks();
        const auto wakeupsBefore = ThreadWakeups();
        const long switchesBefore = VoluntarySwitches();
        const std::vector<double> online = RunFor(kSeconds);
        const long switchesOnline = VoluntarySwitches() - switchesBefore;
        const auto threadsAfter = ThreadTicks();
        const auto wakeupsAfter = ThreadWakeups();
        const double resident = ResidentMegabytes();
        Idle().residentMb = resident;
        const long switchesBeforeOwn = VoluntarySwitches();
        const std::vector<double> ownLoop = RunAppLoopFor(kSeconds);
        const long switchesOwn = VoluntarySwitches() - switchesBeforeOwn;
        double total = 0;
        for (double v : online) total += v;
        state.counters["online_cpu_pct_mean"] = total / static_cast<double>(online.size());
        state.counters["online_cpu_pct_median"] = Percentile(online, 0.5);
        state.counters["online_cpu_pct_p90"] = Percentile(online, 0.9);
        state.counters["baseline_cpu_pct_median"] = Percentile(baseline, 0.5);
        state.counters["baseline_cpu_pct_p90"] = Percentile(baseline, 0.9);
        state.counters["resident_mb"] = resident;
        std::printf("manager idle, one online window polling: CPU %.2f %% of a core (median %.2f, p90 %.2f; "
                    "main window alone: median %.2f, p90 %.2f); resident %.1f MB\n",
                    total / static_cast<double>(online.size()), Percentile(online, 0.5), Percentile(online, 0.9),
                    Percentile(baseline, 0.5), Percentile(baseline, 0.9), resident);
        PrintThreadShares(threadsBefore, threadsAfter, kSeconds);
        PrintThreadWakeups(wakeupsBefore, wakeupsAfter, kSeconds);
        state.counters["own_loop_cpu_pct_median"] = Percentile(ownLoop, 0.5);
        state.counters["own_loop_cpu_pct_p90"] = Percentile(ownLoop, 0.9);
        std::printf("  the same under the application's own message loop: median %.2f, p90 %.2f\n",
                    Percentile(ownLoop, 0.5), Percentile(ownLoop, 0.9));
        state.counters["online_wakeups_per_s"] = static_cast<double>(switchesOnline) / kSeconds;
        state.counters["own_loop_wakeups_per_s"] = static_cast<double>(switchesOwn) / kSeconds;
        std::printf("  thread wake-ups per second: %.0f (own message loop: %.0f)\n",
                    static_cast<double>(switchesOnline) / kSeconds, static_cast<double>(switchesOwn) / kSeconds);
        if (CWnd* main = app.m_pMainWnd) {
            for (CMDIChildWnd* child : static_cast<CMainFrame*>(main)->MDIGetChildren()) child->SendMessage(UM_CLOSEFRAME);
            main->DestroyWindow();
        }
        RunFor(1);
        app.ExitInstance();
    }
}

std::vector<double>& StartUpCpuMs()
{
    static std::vector<double> samples;
    return samples;
}

std::vector<double>& StartUpOwnMs()
{
    static std::vector<double> samples;
    return samples;
}

// The same starts: their whole time with the splash flashed, and the UI
// thread's processor time in them.
std::vector<double>& StartUpFlashedMs()
{
    static std::vector<double> samples;
    return samples;
}

std::vector<double>& StartUpThreadCpuMs()
{
    static std::vector<double> samples;
    return samples;
}

// Plain work as long as the goal allows a start (25 ms of the processor),
// a turn beside each start: its wall time is what the machine does to a task
// of that length in the same seconds.
constexpr double kStartUpGoalMs = 25;

std::vector<double>& StartUpPlainWallMs()
{
    static std::vector<double> samples;
    return samples;
}

// Start-up: from a new application object to InitInstance's return with the
// main window shown (goal: under 1 s in a Release build). Each repetition is
// one start in a fresh settings folder. Argument 0: the splash keeps its own
// display time, which the main window waits for; 1: the splash only flashes
// (its shortest time, 10 ms, from the timer's minimum), and the start-up's
// own work is its time less the sleep waiting for the splash to go: the
// flash outlasts a start that works less than 10 ms.
void BM_StartUpToMainWindow(benchmark::State& state)
{
    const BenchFolders folders("qv-start-bench");
    AnswerAll boxes;
    static const std::uint64_t plainSteps = bench::PlainStepsFor(kStartUpGoalMs);
    static int round = 0;
    static int starts = 0;
    volatile std::uint64_t plainSink = 0;
    for (auto _ : state) {
        CQuorvaneApp app;
        app.SetArguments({u"quorvane"});
        app.SetCheckRequiredFiles(false);
        if (state.range(0) == 1) app.SetSplashMs(10);
        // The plain work takes its turn before the start in every other round.
        const auto plainTurn = [&] {
            const auto p0 = std::chrono::steady_clock::now();
            plainSink = plainSink + bench::PlainWork(plainSteps);
            StartUpPlainWallMs().push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - p0).count());
        };
        const bool plainFirst = state.range(0) == 1 && round++ % 2 == 0;
        if (plainFirst) plainTurn();
        // Read before the processor times: the reading costs some itself.
        const auto threads0 = ThreadRunNs();
        const long switches0 = VoluntarySwitches();
        const long faults0 = PageFaults();
        const double cpu0 = CpuSeconds();
        const double threadCpu0 = bench::ThreadCpuMs();
        const auto t0 = std::chrono::steady_clock::now();
        const bool started = app.InitInstance() && app.m_pMainWnd && app.m_pMainWnd->IsWindowVisible();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double processMs = (CpuSeconds() - cpu0) * 1000;
        const double threadMs = bench::ThreadCpuMs() - threadCpu0;
        const long switches = VoluntarySwitches() - switches0;
        const long faults = PageFaults() - faults0;
        state.SetIterationTime(wall);
        // Each start on a line of its own: which one was slow, and in which thread.
        std::printf("  start %d (splash %s): wall %.1f ms, process %.2f ms, ui thread %.2f ms, wake-ups %ld, page faults %ld;%s\n",
                    ++starts, state.range(0) == 0 ? "3 s" : "flashed", wall * 1000, processMs, threadMs, switches, faults,
                    ThreadRunShares(threads0, ThreadRunNs()).c_str());
        if (state.range(0) == 0) {
            StartUpCpuMs().push_back(processMs);
        } else {
            const double slept = std::chrono::duration<double>(app.SplashWaitTime()).count();
            StartUpOwnMs().push_back((wall - slept) * 1000);
            StartUpFlashedMs().push_back(wall * 1000);
            StartUpThreadCpuMs().push_back(threadMs);
            if (!plainFirst) plainTurn();
        }
        if (!started) {
            state.SkipWithError("the manager did not start");
            break;
        }
        state.PauseTiming();
        if (CWnd* main = app.m_pMainWnd) main->DestroyWindow();
        RunFor(1);
        app.ExitInstance();
        state.ResumeTiming();
    }
}

}  // namespace

// The 3 s splash seven times; the flashed one eleven times, so that its 90th
// percentile is not simply the slowest start (nor the plain work's).
BENCHMARK(BM_StartUpToMainWindow)
    ->ArgName("splash_flash")
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(7)
    ->ComputeStatistics("p90", [](const std::vector<double>& v) { return Percentile(v, 0.9); })
    ->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_StartUpToMainWindow)
    ->ArgName("splash_flash")
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(11)
    ->ComputeStatistics("p90", [](const std::vector<double>& v) { return Percentile(v, 0.9); })
    ->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ManagerIdleWithOnlineWindow)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qt(argc, argv);
    int code = 0;
    {
        platform::UserInterface ui;
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    if (!StartUpCpuMs().empty())
        bench::Goal("start-up", "processor time over the 3 s splash (ms)", StartUpCpuMs(), bench::AtMost(30, 30));
    if (!StartUpOwnMs().empty()) {
        bench::Goal("start-up", "own work to the main window, less the sleep for the splash (ms)", StartUpOwnMs(),
                    bench::P90AtMost(25));
        const std::vector<double>& plain = StartUpPlainWallMs();
        bench::Goal("start-up", "own work / 25 ms of plain work in the same rounds, quantile by quantile",
                    bench::Median(StartUpOwnMs()) / bench::Median(plain), bench::P90(StartUpOwnMs()) / bench::P90(plain),
                    bench::P90AtMost(1.0));
        bench::Scale("start-up", "25 ms of plain work beside each start, wall (ms)", plain);
        bench::Scale("start-up", "the same starts whole, splash flashed (ms)", StartUpFlashedMs());
        bench::Scale("start-up", "the same starts, the UI thread's processor time (ms)", StartUpThreadCpuMs());
    }
    const IdleFigures& idle = Idle();
    if (!idle.ratio.empty()) {
        bench::Goal("manager idle, one online window polling", "CPU a poll cycle, manager / minimal poller (per 5 s)", idle.ratio,
                    bench::AtMost(2, 2));
        bench::Scale("manager idle, one online window polling", "CPU, manager / minimal poller (per second)",
                     idle.secondRatio);
        bench::Scale("manager idle, one online window polling", "CPU a poll cycle, manager / minimal poller (the whole 50 s)",
                     {idle.wholeRatio});
        // What the pairing reads where both sides do the same work.
        bench::Scale("manager idle, one online window polling", "floor: CPU a poll cycle, a minimal poller / the other (per 5 s)",
                     idle.floor);
        bench::Scale("manager idle, one online window polling", "CPU, manager (% of a core)", idle.managerPct);
        bench::Scale("manager idle, one online window polling", "CPU, minimal pollers' mean (% of a core)", idle.pollerPct);
        bench::Goal("manager idle, one online window polling", "manager's wake-ups per second", idle.managerWakeups,
                    bench::AtMost(120, 120));
        bench::Scale("manager idle, one online window polling", "minimal poller's wake-ups per second", idle.pollerWakeups);
        // A fair peer runs as many cycles a second as the manager.
        bench::Scale("manager idle, one online window polling", "poll cycles per second, manager", idle.managerCycles);
        bench::Scale("manager idle, one online window polling", "poll cycles per second, minimal poller",
                     idle.pollerCycles);
        bench::Goal("manager idle, one online window polling", "resident (MB)", idle.residentMb, idle.residentMb,
                    bench::AtMost(45, 45));
    }
    return code;
}
