// Cost of the message layer from a worker thread to a window on the Qt
// thread (where the programs' windows live), against Qt's own means in the
// same run, the two sides taking turns in rotating order:
//  - post latency: a post whose handler answers through a shared signal,
//    against a queued invokeMethod to an object on the Qt thread answering
//    the same way (goal: at most 1.10 at the median and p90 of the ratios);
//  - send latency: a cross-thread SendMessage against a blocking queued
//    invokeMethod (goal: the same);
//  - post rate: a burst of posts against a burst pushed through a
//    mutex-guarded queue with a notify per item (goal: at most 2); beside
//    it, for each side, what the scheduler did in a burst: the receiving
//    thread's wait for a processor, how often it slept and was preempted,
//    and the processor time of the receiving and of the posting thread.
// For scale, the same latencies to a headless window thread against
// condition-variable hand-offs, and the post rate's pairing with the same
// mutex-guarded queue on both sides: the spread the scheduler alone gives
// the ratio.
#include "BenchGoals.h"

#include "platform/core/Messages.h"
#include "platform/core/Wnd.h"
#include "platform/ui/UserInterface.h"

#include <QApplication>
#include <QMetaObject>
#include <QObject>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

namespace {

constexpr UINT WM_BENCH_POST = WM_APP + 1;
constexpr UINT WM_BENCH_SEND = WM_APP + 2;
constexpr int kBurst = 10000;

// The answer path shared by the measured and the baseline hand-offs.
class Signal {
public:
    void Raise(std::int64_t value)
    {
        {
            std::lock_guard lock(m_mutex);
            m_value = value;
        }
        m_changed.notify_one();
    }
    void WaitFor(std::int64_t value)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_value >= value; });
    }
    void Reset()
    {
        std::lock_guard lock(m_mutex);
        m_value = 0;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::int64_t m_value = 0;
};

Signal g_signal;

class CBenchWnd : public CWnd {
public:
    std::int64_t received = 0;

    LRESULT OnPost(WPARAM, LPARAM value)
    {
        ++received;
        if (value != 0)
            g_signal.Raise(value);
        return 0;
    }
    LRESULT OnSend(WPARAM value, LPARAM) { return static_cast<LRESULT>(value) + 1; }

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBenchWnd, CWnd)
    ON_MESSAGE(WM_BENCH_POST, &CBenchWnd::OnPost)
    ON_MESSAGE(WM_BENCH_SEND, &CBenchWnd::OnSend)
END_MESSAGE_MAP()

// A thread's processor time and its wait for a processor while it could run,
// so far, in us, and how often it went to sleep and was taken off a processor
// while it could run; zeros where the kernel keeps no such figures.
struct SchedTimes {
    double runUs = 0;
    double waitUs = 0;
    double sleeps = 0;
    double preemptions = 0;
};

SchedTimes ReadSchedTimes(pid_t tid)
{
    SchedTimes times;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/schedstat", static_cast<int>(tid));
    if (FILE* file = std::fopen(path, "r")) {
        unsigned long long run = 0;
        unsigned long long wait = 0;
        if (std::fscanf(file, "%llu %llu", &run, &wait) == 2) {
            times.runUs = static_cast<double>(run) / 1e3;
            times.waitUs = static_cast<double>(wait) / 1e3;
        }
        std::fclose(file);
    }
    std::snprintf(path, sizeof path, "/proc/self/task/%d/status", static_cast<int>(tid));
    if (FILE* file = std::fopen(path, "r")) {
        char line[256];
        unsigned long long count = 0;
        while (std::fgets(line, sizeof line, file)) {
            if (std::sscanf(line, "voluntary_ctxt_switches: %llu", &count) == 1)
                times.sleeps = static_cast<double>(count);
            else if (std::sscanf(line, "nonvoluntary_ctxt_switches: %llu", &count) == 1)
                times.preemptions = static_cast<double>(count);
        }
        std::fclose(file);
    }
    return times;
}

// The window's thread: its own message loop, headless.
class WindowThread {
public:
    WindowThread()
    {
        std::promise<HWND> created;
        std::future<HWND> hwnd = created.get_future();
        m_thread = std::thread([&created] {
            CBenchWnd wnd;
            const RECT rect{0, 0, 10, 10};
            wnd.CreateEx(0, AfxRegisterWndClass(0), u"", WS_OVERLAPPEDWINDOW, rect, nullptr, 0);
            created.set_value(wnd.m_hWnd);
            platform::RunMessageLoop();
            wnd.DestroyWindow();
        });
        m_hwnd = hwnd.get();
        m_threadId = GetWindowThreadProcessId(m_hwnd, nullptr);
    }
    ~WindowThread()
    {
        PostThreadMessageW(m_threadId, WM_QUIT, 0, 0);
        m_thread.join();
    }
    HWND Hwnd() const { return m_hwnd; }

private:
    std::thread m_thread;
    HWND m_hwnd;
    DWORD m_threadId = 0;
};

WindowThread* g_window = nullptr;
// A window of the same class on the Qt thread (the main thread).
HWND g_qtWindow = HWND();


// The baseline's other thread: takes values from a mutex-guarded queue.
class HandOffThread {
public:
    HandOffThread()
    {
        std::promise<pid_t> started;
        std::future<pid_t> tid = started.get_future();
        m_thread = std::thread([this, &started] {
            started.set_value(gettid());
            std::unique_lock lock(m_mutex);
            for (;;) {
                m_changed.wait(lock, [&] { return !m_items.empty(); });
                const std::int64_t value = m_items.front();
                m_items.pop_front();
                if (value < 0)
                    return;
                lock.unlock();
                ++m_received;
                if (value != 0)
                    g_signal.Raise(value);
                lock.lock();
            }
        });
        m_tid = tid.get();
    }
    ~HandOffThread()
    {
        Push(-1);
        m_thread.join();
    }
    void Push(std::int64_t value)
    {
        {
            std::lock_guard lock(m_mutex);
            m_items.push_back(value);
        }
        m_changed.notify_one();
    }
    pid_t Tid() const { return m_tid; }

private:
    std::thread m_thread;
    pid_t m_tid = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::int64_t> m_items;
    std::int64_t m_received = 0;
};

// The baseline of a send: a request and its reply through two condition
// variables.
class RequestThread {
public:
    RequestThread()
    {
        m_thread = std::thread([this] {
            std::unique_lock lock(m_mutex);
            for (;;) {
                m_changed.wait(lock, [&] { return m_hasRequest; });
                m_hasRequest = false;
                if (m_request < 0)
                    return;
                m_reply = m_request + 1;
                m_hasReply = true;
                m_replied.notify_one();
            }
        });
    }
    ~RequestThread() { Call(-1, false); }
    std::int64_t Call(std::int64_t request, bool wait = true)
    {
        std::unique_lock lock(m_mutex);
        m_request = request;
        m_hasRequest = true;
        m_changed.notify_one();
        if (!wait) {
            lock.unlock();
            m_thread.join();
            return 0;
        }
        m_replied.wait(lock, [&] { return m_hasReply; });
        m_hasReply = false;
        return m_reply;
    }

private:
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::condition_variable m_replied;
    std::int64_t m_request = 0;
    std::int64_t m_reply = 0;
    bool m_hasRequest = false;
    bool m_hasReply = false;
};

using BenchClock = std::chrono::steady_clock;

double Nanoseconds(BenchClock::duration d)
{
    return std::chrono::duration<double, std::nano>(d).count();
}

// A Qt object on the Qt thread: the baseline of the windows that live there.
QObject* g_qtObject = nullptr;
pid_t g_qtThread = 0;

// One turn of a latency side: kLatencyBatch round trips one after another,
// the mean time of one.
constexpr int kLatencyBatch = 50;
constexpr int kLatencyRounds = 400;
constexpr int kRateRounds = 15;

template <class RoundTrip>
std::function<double()> Batch(RoundTrip roundTrip)
{
    return [roundTrip]() mutable {
        const auto t0 = BenchClock::now();
        for (int i = 0; i < kLatencyBatch; ++i) roundTrip();
        return Nanoseconds(BenchClock::now() - t0) / kLatencyBatch;
    };
}

// A figure: per round, the message layer over its baseline.
struct Figure {
    std::vector<double> ratios;
    double message = 0;
    double baseline = 0;
};

std::map<std::string, Figure>& Figures()
{
    static std::map<std::string, Figure> figures;
    return figures;
}

void Keep(benchmark::State& state, const std::string& name, const std::vector<std::vector<double>>& sides)
{
    Figure& f = Figures()[name];
    f.ratios = bench::Ratios(sides[0], sides[1]);
    f.message = bench::Median(sides[0]);
    f.baseline = bench::Median(sides[1]);
    state.counters["message"] = f.message;
    state.counters["baseline"] = f.baseline;
    state.counters["ratio"] = bench::Median(f.ratios);
    state.counters["ratio_p90"] = bench::P90(f.ratios);
}

// A post to the window on the Qt thread answered through the shared signal,
// against Qt's own queued invokeMethod to an object on the same thread,
// answered the same way.
void PostLatency(benchmark::State& state)
{
    g_signal.Reset();
    std::int64_t seq = 0;
    for (auto _ : state) {
        Keep(state, "post latency / queued invokeMethod",
             bench::Rotate(kLatencyRounds, {Batch([&] {
                                                PostMessageW(g_qtWindow, WM_BENCH_POST, 0, static_cast<LPARAM>(++seq));
                                                g_signal.WaitFor(seq);
                                            }),
                                            Batch([&] {
                                                const std::int64_t value = ++seq;
                                                QMetaObject::invokeMethod(
                                                    g_qtObject, [value] { g_signal.Raise(value); }, Qt::QueuedConnection);
                                                g_signal.WaitFor(value);
                                            })}));
    }
}

// A send to the window on the Qt thread against a blocking queued invokeMethod.
void SendLatency(benchmark::State& state)
{
    std::int64_t value = 0;
    for (auto _ : state) {
        Keep(state, "send latency / blocking invokeMethod",
             bench::Rotate(kLatencyRounds, {Batch([&] {
                                                benchmark::DoNotOptimize(
                                                    SendMessageW(g_qtWindow, WM_BENCH_SEND, static_cast<WPARAM>(++value), 0));
                                            }),
                                            Batch([&] {
                                                const std::int64_t v = ++value;
                                                std::int64_t reply = 0;
                                                QMetaObject::invokeMethod(
                                                    g_qtObject, [v] { return v + 1; }, Qt::BlockingQueuedConnection, &reply);
                                                benchmark::DoNotOptimize(reply);
                                            })}));
    }
}

// Per burst of one side of the post rate: the receiving thread's wait for a
// processor and its processor time, the posting thread's processor time (us),
// and how often the receiving thread slept (each sleep ends in a wake-up,
// which may wait for a processor) and was preempted.
struct BurstSched {
    std::vector<double> receiverWait;
    std::vector<double> receiverRun;
    std::vector<double> posterRun;
    std::vector<double> receiverSleeps;
    std::vector<double> receiverPreemptions;
};

BurstSched g_burstSched[2];

// Times one burst and keeps what the scheduler did meanwhile, read outside
// the timed part.
template <class Burst>
double SchedBurst(BurstSched& sched, pid_t receiver, Burst burst)
{
    const pid_t poster = gettid();
    const SchedTimes receiver0 = ReadSchedTimes(receiver);
    const SchedTimes poster0 = ReadSchedTimes(poster);
    const double ns = burst();
    const SchedTimes receiver1 = ReadSchedTimes(receiver);
    const SchedTimes poster1 = ReadSchedTimes(poster);
    sched.receiverWait.push_back(receiver1.waitUs - receiver0.waitUs);
    sched.receiverRun.push_back(receiver1.runUs - receiver0.runUs);
    sched.posterRun.push_back(poster1.runUs - poster0.runUs);
    sched.receiverSleeps.push_back(receiver1.sleeps - receiver0.sleeps);
    sched.receiverPreemptions.push_back(receiver1.preemptions - receiver0.preemptions);
    return ns;
}

// A burst of posts to the window on the Qt thread against the same burst
// through a mutex-guarded queue with a notify per item.
void PostRate(benchmark::State& state)
{
    g_signal.Reset();
    HandOffThread other;
    std::int64_t seq = 0;
    for (auto _ : state) {
        Keep(state, "post rate, time of a burst / mutex-guarded queue",
             bench::Rotate(kRateRounds, {[&] {
                                             return SchedBurst(g_burstSched[0], g_qtThread, [&] {
                                                 const auto t0 = BenchClock::now();
                                                 for (int i = 1; i < kBurst; ++i)
                                                     PostMessageW(g_qtWindow, WM_BENCH_POST, 0, 0);
                                                 PostMessageW(g_qtWindow, WM_BENCH_POST, 0, static_cast<LPARAM>(++seq));
                                                 g_signal.WaitFor(seq);
                                                 return Nanoseconds(BenchClock::now() - t0);
                                             });
                                         },
                                         [&] {
                                             return SchedBurst(g_burstSched[1], other.Tid(), [&] {
                                                 const auto t0 = BenchClock::now();
                                                 for (int i = 1; i < kBurst; ++i) other.Push(0);
                                                 other.Push(++seq);
                                                 g_signal.WaitFor(seq);
                                                 return Nanoseconds(BenchClock::now() - t0);
                                             });
                                         }}));
    }
}

// For scale: the post rate's pairing with nothing of the message layer in
// it, a mutex-guarded queue against a second one of the same code. On a busy
// machine a burst's time rests mostly on when the receiver, once woken, gets
// a processor, which differs between two bursts of one round; the ratios of
// two equal sides show how far that alone spreads the figure.
void PostRateFloor(benchmark::State& state)
{
    g_signal.Reset();
    HandOffThread first;
    HandOffThread second;
    std::int64_t seq = 0;
    const auto burst = [&](HandOffThread& queue) {
        const auto t0 = BenchClock::now();
        for (int i = 1; i < kBurst; ++i) queue.Push(0);
        queue.Push(++seq);
        g_signal.WaitFor(seq);
        return Nanoseconds(BenchClock::now() - t0);
    };
    for (auto _ : state) {
        Keep(state, "floor: post rate's pairing, mutex-guarded queue / the same queue",
             bench::Rotate(kRateRounds, {[&] { return burst(first); }, [&] { return burst(second); }}));
    }
}

// For scale: the headless window thread (no Qt loop) against a
// condition-variable hand-off.
void HeadlessPostLatency(benchmark::State& state)
{
    g_signal.Reset();
    HandOffThread other;
    std::int64_t seq = 0;
    for (auto _ : state) {
        Keep(state, "headless post latency / condition variable",
             bench::Rotate(kLatencyRounds, {Batch([&] {
                                                PostMessageW(g_window->Hwnd(), WM_BENCH_POST, 0, static_cast<LPARAM>(++seq));
                                                g_signal.WaitFor(seq);
                                            }),
                                            Batch([&] {
                                                other.Push(++seq);
                                                g_signal.WaitFor(seq);
                                            })}));
    }
}

void HeadlessSendLatency(benchmark::State& state)
{
    RequestThread other;
    std::int64_t value = 0;
    for (auto _ : state) {
        Keep(state, "headless send latency / condition variables",
             bench::Rotate(kLatencyRounds,
                           {Batch([&] {
                                benchmark::DoNotOptimize(
                                    SendMessageW(g_window->Hwnd(), WM_BENCH_SEND, static_cast<WPARAM>(++value), 0));
                            }),
                            Batch([&] { benchmark::DoNotOptimize(other.Call(++value)); })}));
    }
}

BENCHMARK(PostLatency)->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SendLatency)->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PostRate)->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PostRateFloor)->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(HeadlessPostLatency)->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(HeadlessSendLatency)->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void PrintGoals()
{
    for (auto& [name, f] : Figures()) {
        const bool forScale = name.rfind("headless", 0) == 0 || name.rfind("floor", 0) == 0;
        const bool rate = name.rfind("post rate", 0) == 0;
        if (forScale) {
            bench::Scale("cross-thread messages", name, f.ratios);
        } else {
            bench::Goal("cross-thread messages", name, f.ratios, rate ? bench::AtMost(2.0, 2.0) : bench::AtMost(1.10, 1.10));
        }
    }
    const char* const sides[2] = {"posts to the Qt thread", "mutex-guarded queue"};
    for (int side = 0; side < 2; ++side) {
        const BurstSched& sched = g_burstSched[side];
        if (sched.receiverWait.empty())
            continue;
        const std::string prefix = std::string("post rate, ") + sides[side] + ", per burst: ";
        bench::Scale("cross-thread messages", prefix + "receiver's wait for a processor (us)", sched.receiverWait);
        bench::Scale("cross-thread messages", prefix + "receiver's processor time (us)", sched.receiverRun);
        bench::Scale("cross-thread messages", prefix + "poster's processor time (us)", sched.posterRun);
        bench::Scale("cross-thread messages", prefix + "receiver's sleeps", sched.receiverSleeps);
        bench::Scale("cross-thread messages", prefix + "receiver's preemptions", sched.receiverPreemptions);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    QApplication app(argc, argv);
    platform::UserInterface userInterface;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    WindowThread window;
    g_window = &window;
    CBenchWnd qtWindow;
    qtWindow.CreateEx(0, AfxRegisterWndClass(0), u"", WS_OVERLAPPEDWINDOW, RECT{0, 0, 10, 10}, nullptr, 0);
    g_qtWindow = qtWindow.m_hWnd;
    QObject qtObject;
    g_qtObject = &qtObject;
    g_qtThread = gettid();
    // The benchmarks run on a thread of their own while this one, the Qt
    // thread, runs its message loop.
    const DWORD uiThread = GetCurrentThreadId();
    std::thread runner([&] {
        benchmark::RunSpecifiedBenchmarks();
        PostThreadMessageW(uiThread, WM_QUIT, 0, 0);
    });
    platform::RunMessageLoop();
    runner.join();
    PrintGoals();
    benchmark::Shutdown();
    qtWindow.DestroyWindow();
    g_window = nullptr;
    return 0;
}
