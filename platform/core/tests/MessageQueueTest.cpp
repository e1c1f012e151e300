#include "platform/core/MessageDispatcher.h"
#include "platform/core/QueuedInput.h"
#include "platform/core/Synchronization.h"
#include "platform/core/ThreadQueue.h"
#include "platform/core/Wnd.h"
#include "platform/core/tests/MessageTestSupport.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <array>
#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

using msgtest::DispatcherScope;
using msgtest::kPatience;
using msgtest::kSmallRect;
using msgtest::LoopThread;
using msgtest::PumpUntil;
using msgtest::Ready;
using namespace std::chrono_literals;

constexpr UINT WM_SEQ = WM_APP + 1;
constexpr UINT WM_DOUBLE = WM_APP + 2;
constexpr UINT WM_FORWARD = WM_APP + 3;
constexpr UINT WM_LAST = WM_APP + 4;

// Handles the messages of these tests; may live on any thread.
class CWorkWnd : public CWnd {
public:
    std::mutex mutex;
    std::map<WPARAM, std::vector<LPARAM>> sequences;
    std::atomic<int> doubles{0};
    std::atomic<bool> sawLast{false};
    std::atomic<int> timers{0};
    // WM_FORWARD sends WM_DOUBLE to this window and adds 1 to its answer.
    HWND forwardTo;
    // Runs inside WM_DOUBLE before it answers.
    std::function<void()> duringDouble;
    // Runs inside WM_SEQ after it is recorded.
    std::function<void(LPARAM)> duringSeq;

    bool Create() { return CreateEx(0, AfxRegisterWndClass(0), u"", WS_OVERLAPPEDWINDOW, kSmallRect, nullptr, 0); }

    LRESULT OnSeq(WPARAM sender, LPARAM seq)
    {
        {
            std::lock_guard lock(mutex);
            sequences[sender].push_back(seq);
        }
        if (duringSeq)
            duringSeq(seq);
        return 0;
    }
    LRESULT OnDouble(WPARAM value, LPARAM)
    {
        if (duringDouble)
            duringDouble();
        ++doubles;
        return static_cast<LRESULT>(value) * 2;
    }
    LRESULT OnForward(WPARAM value, LPARAM) { return SendMessageW(forwardTo, WM_DOUBLE, value, 0) + 1; }
    LRESULT OnLast(WPARAM, LPARAM)
    {
        sawLast = true;
        return 0;
    }
    void OnTimer(UINT_PTR) { ++timers; }

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CWorkWnd, CWnd)
    ON_MESSAGE(WM_SEQ, &CWorkWnd::OnSeq)
    ON_MESSAGE(WM_DOUBLE, &CWorkWnd::OnDouble)
    ON_MESSAGE(WM_FORWARD, &CWorkWnd::OnForward)
    ON_MESSAGE(WM_LAST, &CWorkWnd::OnLast)
    ON_WM_TIMER()
END_MESSAGE_MAP()

// Two windows of the calling thread.
struct WindowPair {
    CWorkWnd a;
    CWorkWnd b;
    HWND ha;
    HWND hb;
    WindowPair()
    {
        EXPECT_TRUE(a.Create());
        EXPECT_TRUE(b.Create());
        ha = a.m_hWnd;
        hb = b.m_hWnd;
    }
};

TEST(MessageQueue, PostsFromSeveralThreadsArriveInTheirOrder)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    LoopThread windowThread;
    CWorkWnd wnd;
    windowThread.Call([&] { ASSERT_TRUE(wnd.Create()); });
    const HWND hwnd = wnd.m_hWnd;

    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([hwnd, t] {
            for (int i = 0; i < kPerThread; ++i)
                PostMessageW(hwnd, WM_SEQ, static_cast<WPARAM>(t), i);
        });
    }
    for (std::thread& poster : posters)
        poster.join();
    ASSERT_TRUE(PostMessageW(hwnd, WM_LAST, 0, 0));
    ASSERT_TRUE(PumpUntil([&] { return wnd.sawLast.load(); }));

    std::lock_guard lock(wnd.mutex);
    ASSERT_EQ(wnd.sequences.size(), static_cast<std::size_t>(kThreads));
    for (const auto& [sender, seq] : wnd.sequences) {
        SCOPED_TRACE("poster " + std::to_string(sender));
        ASSERT_EQ(seq.size(), static_cast<std::size_t>(kPerThread));
        for (int i = 0; i < kPerThread; ++i)
            ASSERT_EQ(seq[i], i);
    }
    windowThread.Call([&] { wnd.DestroyWindow(); });
}

// Posts from other threads wait in an incoming list that the queue's thread
// takes over whole when it looks; a filtered look takes it over too, and the
// order of everything stays the order of posting.
TEST(MessageQueue, FilteredLooksKeepThePostedOrderAcrossTakeOvers)
{
    WindowPair windows;
    CWorkWnd& a = windows.a;
    const HWND ha = windows.ha;
    const HWND hb = windows.hb;
    const auto postElsewhere = [](std::vector<std::pair<HWND, LPARAM>> posts) {
        std::thread([&posts] {
            for (const auto& [hwnd, seq] : posts) PostMessageW(hwnd, WM_SEQ, 0, seq);
        }).join();
    };
    MSG msg;
    postElsewhere({{ha, 1}, {hb, 2}, {ha, 3}});
    ASSERT_TRUE(PeekMessageW(&msg, hb, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.lParam, 2);
    postElsewhere({{hb, 4}, {ha, 5}});
    ASSERT_TRUE(PostMessageW(ha, WM_SEQ, 0, 6)) << "from the queue's own thread";
    ASSERT_TRUE(PeekMessageW(&msg, hb, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.lParam, 4);
    ASSERT_TRUE(PeekMessageW(&msg, {}, WM_SEQ, WM_SEQ, PM_NOREMOVE));
    EXPECT_EQ(msg.lParam, 1) << "the oldest first";
    postElsewhere({{hb, 7}});
    std::vector<LPARAM> order;
    while (PeekMessageW(&msg, {}, 0, 0, PM_REMOVE)) order.push_back(msg.lParam);
    EXPECT_EQ(order, (std::vector<LPARAM>{1, 3, 4, 5, 6, 7}));

    // A destroyed window's posts go, taken over or not yet.
    postElsewhere({{ha, 8}, {hb, 9}});
    ASSERT_TRUE(PeekMessageW(&msg, {}, 0, 0, PM_NOREMOVE));
    postElsewhere({{ha, 10}, {hb, 11}});
    ASSERT_TRUE(a.DestroyWindow());
    order.clear();
    while (PeekMessageW(&msg, {}, 0, 0, PM_REMOVE)) {
        EXPECT_EQ(msg.hwnd, hb);
        order.push_back(msg.lParam);
    }
    EXPECT_EQ(order, (std::vector<LPARAM>{9, 11}));

    // The quit comes after the posts that came before it from elsewhere.
    postElsewhere({{hb, 12}});
    PostQuitMessage(2);
    ASSERT_EQ(GetMessageW(&msg, {}, 0, 0), TRUE);
    EXPECT_EQ(msg.lParam, 12);
    EXPECT_EQ(GetMessageW(&msg, {}, 0, 0), FALSE);
}

// The queue's thread takes what waits over in one go and hands it out one
// message at a time; what the handlers do meanwhile acts on the messages
// still to come as on a queue taken one by one: a send from another thread
// comes before them, a destroyed window's and a killed timer's go (from this
// thread or another), and a loop started from a handler sees them next, in
// order.
TEST(MessageQueue, HandlersActOnTheMessagesStillToComeOfATakenRun)
{
    enum class Loop { kGetMessage, kPumpPending, kPeekLoop };
    const std::pair<const char*, Loop> loops[] = {
        {"GetMessage loop", Loop::kGetMessage},
        {"PumpPendingMessages", Loop::kPumpPending},
        {"PeekMessage loop", Loop::kPeekLoop},
    };
    constexpr LPARAM kAnswered = -1;
    for (const auto& [name, loop] : loops) {
        SCOPED_TRACE(name);
        WindowPair windows;
        CWorkWnd& a = windows.a;
        CWorkWnd& b = windows.b;
        const HWND ha = windows.ha;
        const HWND hb = windows.hb;
        std::vector<LPARAM> order;
        std::vector<LPARAM> nested;
        bool nestedLookSawTheLast = false;
        std::future<LRESULT> sender;
        a.duringDouble = [&] { order.push_back(kAnswered); };
        bool inNestedLoop = false;
        a.duringSeq = [&](LPARAM seq) {
            if (inNestedLoop) {
                nested.push_back(seq);
                return;
            }
            order.push_back(seq);
            if (seq == 1) {
                std::thread([ha] { EXPECT_TRUE(KillTimer(ha, 1)); }).join();
                ASSERT_TRUE(b.DestroyWindow());
                sender = std::async(std::launch::async, [ha] { return SendMessageW(ha, WM_DOUBLE, 4, 0); });
                const auto deadline = std::chrono::steady_clock::now() + kPatience;
                while (!platform::detail::CurrentQueue()->HasSends() && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(1ms);
            } else if (seq == 3) {
                inNestedLoop = true;
                MSG msg;
                nestedLookSawTheLast = PeekMessageW(&msg, ha, WM_LAST, WM_LAST, PM_NOREMOVE) && msg.message == WM_LAST;
                while (PeekMessageW(&msg, {}, 0, 0, PM_REMOVE))
                    DispatchMessageW(&msg);
                inNestedLoop = false;
            }
        };

        // 1, a timer's message, then the rest, all waiting before the loop
        // looks.
        std::thread([ha] { PostMessageW(ha, WM_SEQ, 0, 1); }).join();
        ASSERT_EQ(SetTimer(ha, 1, 10, nullptr), 1u);
        MSG msg;
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!platform::detail::CurrentQueue()->HasInput(QS_TIMER) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        std::thread([ha, hb] {
            PostMessageW(hb, WM_SEQ, 1, 2);
            PostMessageW(ha, WM_SEQ, 0, 3);
            PostMessageW(hb, WM_SEQ, 1, 4);
            PostMessageW(ha, WM_SEQ, 0, 5);
            PostMessageW(ha, WM_LAST, 0, 0);
        }).join();

        switch (loop) {
        case Loop::kGetMessage:
            while (!a.sawLast && GetMessageW(&msg, {}, 0, 0) > 0)
                DispatchMessageW(&msg);
            break;
        case Loop::kPumpPending:
            EXPECT_TRUE(platform::PumpPendingMessages());
            break;
        case Loop::kPeekLoop:
            while (PeekMessageW(&msg, {}, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            break;
        }
        ASSERT_TRUE(sender.valid());
        ASSERT_TRUE(Ready(sender));
        EXPECT_EQ(sender.get(), 8);
        EXPECT_EQ(order, (std::vector<LPARAM>{1, kAnswered, 3}));
        EXPECT_EQ(nested, (std::vector<LPARAM>{5}));
        EXPECT_TRUE(nestedLookSawTheLast);
        EXPECT_TRUE(a.sawLast);
        EXPECT_EQ(a.timers.load(), 0);
        EXPECT_TRUE(b.sequences.empty()) << "the destroyed window got its messages";
        EXPECT_FALSE(PeekMessageW(&msg, {}, 0, 0, PM_REMOVE));
        a.DestroyWindow();
    }
}

TEST(MessageQueue, SendFromWorkerIsAnsweredInsideEveryPumpingWait)
{
    enum class Wait { kMsgWait, kPeekLoop, kPumpOne, kPumpPending, kGetMessage, kOwnSend };
    struct Row {
        const char* name;
        Wait wait;
    };
    const Row rows[] = {
        {"MsgWaitForMultipleObjects", Wait::kMsgWait},
        {"PeekMessage loop", Wait::kPeekLoop},
        {"PumpOneMessage loop", Wait::kPumpOne},
        {"PumpPendingMessages loop", Wait::kPumpPending},
        {"GetMessage", Wait::kGetMessage},
        {"waiting for its own send to another thread", Wait::kOwnSend},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CWorkWnd wnd;
        ASSERT_TRUE(wnd.Create());
        const HWND hwnd = wnd.m_hWnd;

        // For kOwnSend: a window of another thread that answers only after the
        // worker's send to this thread has been answered.
        LoopThread other;
        CWorkWnd otherWnd;
        other.Call([&] { ASSERT_TRUE(otherWnd.Create()); });
        std::promise<void> workerAnswered;
        std::shared_future<void> answered = workerAnswered.get_future().share();
        otherWnd.duringDouble = [answered] { answered.wait_for(kPatience); };

        auto worker = std::async(std::launch::async, [hwnd, &workerAnswered] {
            const LRESULT r = SendMessageW(hwnd, WM_DOUBLE, 21, 0);
            workerAnswered.set_value();
            return r;
        });

        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        const auto done = [&] { return answered.wait_for(0s) == std::future_status::ready; };
        MSG msg;
        switch (row.wait) {
        case Wait::kMsgWait:
            while (!done() && std::chrono::steady_clock::now() < deadline)
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            break;
        case Wait::kPeekLoop:
            while (!done() && std::chrono::steady_clock::now() < deadline) {
                PeekMessageW(&msg, {}, 0, 0, PM_NOREMOVE);
                std::this_thread::sleep_for(1ms);
            }
            break;
        case Wait::kPumpOne:
            while (!done() && std::chrono::steady_clock::now() < deadline) {
                platform::PumpOneMessage();
                std::this_thread::sleep_for(1ms);
            }
            break;
        case Wait::kPumpPending:
            while (!done() && std::chrono::steady_clock::now() < deadline) {
                platform::PumpPendingMessages();
                std::this_thread::sleep_for(1ms);
            }
            break;
        case Wait::kGetMessage: {
            // The worker's send is answered inside GetMessage; a post after it
            // lets GetMessage return.
            std::thread poke([&] {
                answered.wait_for(kPatience);
                PostMessageW(hwnd, WM_LAST, 0, 0);
            });
            EXPECT_GT(GetMessageW(&msg, {}, 0, 0), 0);
            EXPECT_EQ(msg.message, WM_LAST);
            poke.join();
            break;
        }
        case Wait::kOwnSend:
            // Only a send wait that answers the sends made to its thread gets
            // both through before the patience runs out.
            EXPECT_EQ(SendMessageW(otherWnd.m_hWnd, WM_DOUBLE, 5, 0), 10);
            break;
        }
        ASSERT_TRUE(Ready(worker));
        EXPECT_EQ(worker.get(), 42);
        EXPECT_EQ(wnd.doubles.load(), 1);
        other.Call([&] { otherWnd.DestroyWindow(); });
    }
}

TEST(MessageQueue, ThreadsSendingToEachOtherDoNotDeadlock)
{
    LoopThread a;
    LoopThread b;
    CWorkWnd wa;
    CWorkWnd wb;
    a.Call([&] { ASSERT_TRUE(wa.Create()); });
    b.Call([&] { ASSERT_TRUE(wb.Create()); });
    wa.forwardTo = wb.m_hWnd;
    wb.forwardTo = wa.m_hWnd;

    // Nested: a's handler sends to b while this thread waits for a.
    EXPECT_EQ(SendMessageW(wa.m_hWnd, WM_FORWARD, 10, 0), 21);

    // Crossed: both threads send to each other at the same moment, many times.
    // They meet before each round, pumping while they wait for each other.
    constexpr int kRounds = 200;
    std::atomic<int> arrivals{0};
    std::atomic<int> wrong{0};
    auto cross = [&](HWND to) {
        return [to, &arrivals, &wrong] {
            for (int i = 0; i < kRounds; ++i) {
                ++arrivals;
                if (!PumpUntil([&] { return arrivals.load() >= 2 * (i + 1); }))
                    ++wrong;
                if (SendMessageW(to, WM_DOUBLE, static_cast<WPARAM>(i), 0) != 2 * i)
                    ++wrong;
            }
        };
    };
    std::function<void()> fromA = cross(wb.m_hWnd);
    std::function<void()> fromB = cross(wa.m_hWnd);
    auto doneA = std::async(std::launch::async, [&] { a.Call(fromA); });
    auto doneB = std::async(std::launch::async, [&] { b.Call(fromB); });
    ASSERT_TRUE(Ready(doneA));
    ASSERT_TRUE(Ready(doneB));
    EXPECT_EQ(wrong.load(), 0);

    a.Call([&] { wa.DestroyWindow(); });
    b.Call([&] { wb.DestroyWindow(); });
}

TEST(MessageQueue, SendToWindowOfEndedThreadReturnsPromptly)
{
    CWorkWnd wnd;
    std::thread([&] { ASSERT_TRUE(wnd.Create()); }).join();
    const HWND hwnd = wnd.m_hWnd;
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(SendMessageW(hwnd, WM_DOUBLE, 1, 0), 0);
    EXPECT_FALSE(PostMessageW(hwnd, WM_DOUBLE, 1, 0));
}

TEST(MessageQueue, SendWaitingWhenTheThreadEndsIsAnsweredWithZero)
{
    // The window's thread never pumps and then ends: the send must not wait
    // for the long send bound.
    std::promise<HWND> created;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    CWorkWnd wnd;
    std::thread owner([&] {
        ASSERT_TRUE(wnd.Create());
        created.set_value(wnd.m_hWnd);
        released.wait_for(kPatience);
    });
    std::future<HWND> hwndFuture = created.get_future();
    ASSERT_TRUE(Ready(hwndFuture));
    const HWND hwnd = hwndFuture.get();

    auto sender = std::async(std::launch::async, [hwnd] { return SendMessageW(hwnd, WM_DOUBLE, 3, 0); });
    EXPECT_EQ(sender.wait_for(100ms), std::future_status::timeout) << "not answered by a thread that does not pump";
    release.set_value();
    owner.join();
    ASSERT_TRUE(Ready(sender));
    EXPECT_EQ(sender.get(), 0);
    EXPECT_EQ(wnd.doubles.load(), 0);
}

TEST(MessageQueue, SendWaitingWhenTheWindowGoesIsAnsweredWithZero)
{
    std::promise<HWND> created;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    CWorkWnd wnd;
    std::thread owner([&] {
        ASSERT_TRUE(wnd.Create());
        created.set_value(wnd.m_hWnd);
        released.wait_for(kPatience);
        // Destroyed before its thread looks at the waiting send.
        wnd.DestroyWindow();
        platform::PumpPendingMessages();
    });
    std::future<HWND> hwndFuture = created.get_future();
    ASSERT_TRUE(Ready(hwndFuture));
    const HWND hwnd = hwndFuture.get();

    auto sender = std::async(std::launch::async, [hwnd] { return SendMessageW(hwnd, WM_DOUBLE, 3, 0); });
    EXPECT_EQ(sender.wait_for(100ms), std::future_status::timeout);
    release.set_value();
    ASSERT_TRUE(Ready(sender));
    EXPECT_EQ(sender.get(), 0);
    owner.join();
    EXPECT_EQ(wnd.doubles.load(), 0);
}

TEST(MessageQueue, TimedOutSendIsWithdrawnAndNeverHandled)
{
    std::promise<void> created;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> pumped{false};
    CWorkWnd wnd;
    std::thread owner([&] {
        ASSERT_TRUE(wnd.Create());
        created.set_value();
        released.wait_for(kPatience);
        platform::PumpPendingMessages();
        pumped = true;
        wnd.DestroyWindow();
    });
    created.get_future().wait();

    LRESULT result = 99;
    EXPECT_FALSE(platform::detail::SendMessageWithin(wnd.m_hWnd, WM_DOUBLE, 4, 0, 50, result));
    EXPECT_EQ(result, 0);
    release.set_value();
    owner.join();
    EXPECT_TRUE(pumped);
    EXPECT_EQ(wnd.doubles.load(), 0) << "a withdrawn send must not run later with a dead sender's parameters";
}

TEST(MessageQueue, ThreadMessagesAndQuit)
{
    EXPECT_FALSE(PostThreadMessageW(0, WM_NULL, 0, 0)) << "no such thread";

    // Thread messages on this thread, then the quit, in order.
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_SEQ, 1, 0));
    ASSERT_TRUE(PostMessageW({}, WM_SEQ, 2, 0));
    PostQuitMessage(3);
    MSG msg;
    EXPECT_FALSE(platform::PumpOneMessage()) << "quit pending";
    EXPECT_FALSE(platform::PumpPendingMessages()) << "the quit stays for the outer loop";
    EXPECT_EQ(GetMessageW(&msg, {}, 0, 0), FALSE);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(PeekMessageW(&msg, {}, 0, 0, PM_REMOVE)) << "retrieved once";
}

TEST(MessageQueue, PeekFiltersByWindowAndRange)
{
    CWorkWnd a;
    CWorkWnd b;
    ASSERT_TRUE(a.Create());
    ASSERT_TRUE(b.Create());
    a.PostMessage(WM_SEQ, 1, 0);
    b.PostMessage(WM_DOUBLE, 2, 0);
    a.PostMessage(WM_LAST, 3, 0);

    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, b.m_hWnd, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.wParam, 2u);
    ASSERT_TRUE(PeekMessageW(&msg, {}, WM_LAST, WM_LAST, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);
    ASSERT_TRUE(PeekMessageW(&msg, {}, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 1u);
    ASSERT_TRUE(PeekMessageW(&msg, {}, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 2u) << "the peek without removal left it";
    EXPECT_FALSE(PeekMessageW(&msg, {}, 0, 0, PM_REMOVE));
}

TEST(MessageQueue, MsgWaitWakesForAMessageAndTimesOutWithout)
{
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 30, QS_ALLINPUT), WAIT_TIMEOUT);

    const DWORD self = GetCurrentThreadId();
    std::thread poster([self] {
        std::this_thread::sleep_for(20ms);
        PostThreadMessageW(self, WM_SEQ, 0, 0);
    });
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(kPatience.count()), QS_ALLINPUT),
              WAIT_OBJECT_0);
    poster.join();
    // Already in the queue: the wait returns at once, seen before or not.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_TIMER), WAIT_TIMEOUT) << "not a timer";
    MSG msg;
    EXPECT_TRUE(PeekMessageW(&msg, {}, 0, 0, PM_REMOVE));
}

// Closes a kernel handle at the end of a test.
struct Handle {
    HANDLE h;
    ~Handle() { CloseHandle(h); }
};

TEST(MessageQueue, MsgWaitOnHandlesEndsForAHandleOrAMessage)
{
    Handle stop{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    Handle autoEvent{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    ASSERT_TRUE(stop.h);
    ASSERT_TRUE(autoEvent.h);
    const HANDLE both[] = {stop.h, autoEvent.h};
    const DWORD patienceMs = static_cast<DWORD>(kPatience.count());

    EXPECT_EQ(MsgWaitForMultipleObjects(2, both, FALSE, 20, QS_ALLINPUT), WAIT_TIMEOUT);

    // Set by another thread while this one sleeps in the wait.
    std::thread setter([&] {
        std::this_thread::sleep_for(20ms);
        SetEvent(autoEvent.h);
    });
    EXPECT_EQ(MsgWaitForMultipleObjects(2, both, FALSE, patienceMs, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    setter.join();
    EXPECT_EQ(WaitForSingleObject(autoEvent.h, 0), WAIT_TIMEOUT) << "the wait took the auto-reset event";

    // A message posted by another thread while this one sleeps.
    const DWORD self = GetCurrentThreadId();
    std::thread poster([self] {
        std::this_thread::sleep_for(20ms);
        PostThreadMessageW(self, WM_SEQ, 0, 0);
    });
    // Generous: only a wait that is not woken by the message reaches this.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(MsgWaitForMultipleObjects(2, both, FALSE, patienceMs, QS_ALLINPUT), WAIT_OBJECT_0 + 2);
    EXPECT_LT(std::chrono::steady_clock::now() - started, kPatience / 2) << "woken by its time-out, not the message";
    poster.join();
    // A signalled handle comes before a queued message.
    SetEvent(stop.h);
    EXPECT_EQ(MsgWaitForMultipleObjects(2, both, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0);
    // All of them: the message wins while the auto-reset event is not set.
    EXPECT_EQ(MsgWaitForMultipleObjects(2, both, TRUE, 0, QS_ALLINPUT), WAIT_OBJECT_0 + 2);
    SetEvent(autoEvent.h);
    EXPECT_EQ(MsgWaitForMultipleObjects(2, both, TRUE, 0, QS_ALLINPUT), WAIT_OBJECT_0);
    MSG msg;
    EXPECT_TRUE(PeekMessageW(&msg, {}, 0, 0, PM_REMOVE));

    const HANDLE twice[] = {stop.h, stop.h};
    EXPECT_EQ(MsgWaitForMultipleObjects(2, twice, FALSE, 0, QS_ALLINPUT), WAIT_FAILED);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, nullptr, FALSE, 0, QS_ALLINPUT), WAIT_FAILED);
    const HANDLE closed = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    CloseHandle(closed);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &closed, FALSE, 0, QS_ALLINPUT), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(MessageQueue, SendIsAnsweredWhileWaitingOnHandles)
{
    CWorkWnd wnd;
    ASSERT_TRUE(wnd.Create());
    Handle done{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    const HWND hwnd = wnd.m_hWnd;
    auto worker = std::async(std::launch::async, [&] {
        const LRESULT r = SendMessageW(hwnd, WM_DOUBLE, 8, 0);
        SetEvent(done.h);
        return r;
    });
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &done.h, FALSE, static_cast<DWORD>(kPatience.count()), QS_ALLINPUT),
              WAIT_OBJECT_0);
    ASSERT_TRUE(Ready(worker));
    EXPECT_EQ(worker.get(), 16);
}

TEST(MessageQueue, TimerFiresRepeatedlyAndStopsWhenKilled)
{
    CWorkWnd wnd;
    ASSERT_TRUE(wnd.Create());
    ASSERT_EQ(wnd.SetTimer(1, 10), 1u);
    ASSERT_TRUE(PumpUntil([&] { return wnd.timers >= 3; }));
    EXPECT_TRUE(wnd.KillTimer(1));
    const int fired = wnd.timers;
    msgtest::PumpFor(80ms);
    EXPECT_EQ(wnd.timers.load(), fired);
    EXPECT_FALSE(wnd.KillTimer(1));
}

TEST(MessageQueue, TimerMessagesCoalesceWhileNobodyPumps)
{
    CWorkWnd wnd;
    ASSERT_TRUE(wnd.Create());
    ASSERT_NE(wnd.SetTimer(1, 10), 0u);
    std::this_thread::sleep_for(150ms);
    // Messages come in order: the timer messages before the marker are the
    // ones that piled up while nobody pumped.
    wnd.PostMessage(WM_LAST);
    int queued = 0;
    MSG msg;
    while (PeekMessageW(&msg, wnd.m_hWnd, 0, 0, PM_REMOVE) && msg.message != WM_LAST)
        queued += msg.message == WM_TIMER ? 1 : 0;
    EXPECT_EQ(msg.message, WM_LAST);
    EXPECT_EQ(queued, 1);

    // Killing the timer takes its pending message away too.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!PeekMessageW(&msg, wnd.m_hWnd, WM_TIMER, WM_TIMER, PM_NOREMOVE) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(msg.message, WM_TIMER);
    EXPECT_TRUE(wnd.KillTimer(1));
    EXPECT_FALSE(PeekMessageW(&msg, wnd.m_hWnd, WM_TIMER, WM_TIMER, PM_REMOVE));
}

void CALLBACK_Count(HWND, UINT, UINT_PTR, DWORD);
std::atomic<int> g_procCalls{0};
void CALLBACK_Count(HWND, UINT message, UINT_PTR, DWORD)
{
    if (message == WM_TIMER)
        ++g_procCalls;
}

TEST(MessageQueue, ThreadTimerCallsItsProcedure)
{
    g_procCalls = 0;
    const UINT_PTR id = SetTimer({}, 0, 10, &CALLBACK_Count);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(PumpUntil([] { return g_procCalls >= 2; }));
    EXPECT_EQ(SetTimer({}, id, 10, &CALLBACK_Count), id) << "the id of a live thread timer resets it";
    const UINT_PTR other = SetTimer({}, id + 1000, 10, &CALLBACK_Count);
    EXPECT_NE(other, id + 1000) << "an unknown id is not taken";
    EXPECT_TRUE(KillTimer({}, other));
    EXPECT_TRUE(KillTimer({}, id));

    // A made-up timer message does not call an arbitrary procedure.
    MSG forged;
    forged.message = WM_TIMER;
    forged.wParam = id;
    forged.lParam = reinterpret_cast<LPARAM>(&CALLBACK_Count);
    const int before = g_procCalls;
    DispatchMessageW(&forged);
    EXPECT_EQ(g_procCalls.load(), before);
}

// Two timers of a thread due a few milliseconds apart come due together: the
// first waits for the second, so that one wake-up serves both, and keeps its
// time from then on. Neither fires before its time.
std::mutex g_firedLock;
std::map<UINT_PTR, std::vector<std::chrono::steady_clock::time_point>> g_fired;
void CALLBACK_Record(HWND, UINT, UINT_PTR id, DWORD)
{
    std::lock_guard lock(g_firedLock);
    g_fired[id].push_back(std::chrono::steady_clock::now());
}

TEST(MessageQueue, TimersDueAFewMillisecondsApartComeTogether)
{
    using Clock = std::chrono::steady_clock;
    constexpr auto kPeriod = 200ms;
    for (int attempt = 0; attempt < 5; ++attempt) {
        {
            std::lock_guard lock(g_firedLock);
            g_fired.clear();
        }
        const Clock::time_point firstSet = Clock::now();
        const UINT_PTR first = SetTimer({}, 0, 200, &CALLBACK_Record);
        std::this_thread::sleep_for(4ms);
        const Clock::time_point secondSet = Clock::now();
        const UINT_PTR second = SetTimer({}, 0, 200, &CALLBACK_Record);
        ASSERT_NE(first, 0u);
        ASSERT_NE(second, 0u);
        const bool gathered = PumpUntil([&] {
            std::lock_guard lock(g_firedLock);
            return g_fired[first].size() >= 3 && g_fired[second].size() >= 3;
        });
        KillTimer({}, first);
        KillTimer({}, second);
        ASSERT_TRUE(gathered);
        // A machine too busy to set them close enough has shown nothing.
        if (secondSet - firstSet > 12ms) continue;
        std::lock_guard lock(g_firedLock);
        for (size_t round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            const auto nth = static_cast<int>(round) + 1;
            EXPECT_GE(g_fired[first][round], secondSet + nth * kPeriod) << "the first waits for the second";
            EXPECT_GE(g_fired[second][round], secondSet + nth * kPeriod);
        }
        return;
    }
    GTEST_SKIP() << "the machine never set two timers within 12 ms";
}

// A dispatcher of the kind a toolkit installs; its "native loop" is a list of
// callbacks that ProcessNativeEvents runs.
class FakeDispatcher : public platform::IMessageDispatcher {
public:
    std::atomic<int> wakes{0};
    std::atomic<int> processed{0};
    std::function<void()> nativeEvent;

    void Wake() override
    {
        ++wakes;
        std::lock_guard lock(m_mutex);
        m_woken = true;
        m_changed.notify_all();
    }
    // A Wake is a native event whose handler is nativeEvent.
    void ProcessNativeEvents(DWORD waitMs) override
    {
        ++processed;
        bool woken;
        {
            std::unique_lock lock(m_mutex);
            if (waitMs != 0) {
                const auto wait = waitMs == INFINITE ? kPatience : std::chrono::milliseconds(waitMs);
                m_changed.wait_for(lock, wait, [&] { return m_woken; });
            }
            woken = m_woken;
            m_woken = false;
        }
        if (woken && nativeEvent)
            nativeEvent();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_woken = false;
};

TEST(MessageDispatcher, WakeComesForEveryQueuedThingAndWaitsUseTheNativeLoop)
{
    FakeDispatcher dispatcher;
    DispatcherScope scope(&dispatcher);
    CWorkWnd wnd;
    ASSERT_TRUE(wnd.Create());

    std::thread([&] { wnd.PostMessage(WM_SEQ, 0, 1); }).join();
    EXPECT_GE(dispatcher.wakes.load(), 1);

    // A blocking wait sleeps in the native loop and wakes on a post.
    const HWND hwnd = wnd.m_hWnd;
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, {}, 0, 0, PM_REMOVE));
    std::thread poster([hwnd] {
        std::this_thread::sleep_for(20ms);
        PostMessageW(hwnd, WM_LAST, 0, 0);
    });
    const int before = dispatcher.processed;
    EXPECT_GT(GetMessageW(&msg, {}, 0, 0), 0);
    EXPECT_EQ(msg.message, WM_LAST);
    EXPECT_GT(dispatcher.processed.load(), before);
    poster.join();
}

TEST(MessageDispatcher, NativeWakeDispatchesUnlessAPumpingWaitRetrievesItself)
{
    FakeDispatcher dispatcher;
    DispatcherScope scope(&dispatcher);
    CWorkWnd wnd;
    ASSERT_TRUE(wnd.Create());

    // In the native loop (no wait of the message layer running): dispatched.
    wnd.PostMessage(WM_SEQ, 9, 1);
    EXPECT_FALSE(platform::IsInsideMessageWait());
    EXPECT_TRUE(platform::DispatchPendingMessages());
    EXPECT_EQ(wnd.sequences[9].size(), 1u);

    // A Wake handled while GetMessage runs the native loop leaves the message
    // for GetMessage, which can look at it.
    bool insideWait = false;
    dispatcher.nativeEvent = [&] {
        insideWait = platform::IsInsideMessageWait();
        platform::DispatchPendingMessages();
    };
    const HWND hwnd = wnd.m_hWnd;
    std::thread poster([hwnd] {
        std::this_thread::sleep_for(20ms);
        PostMessageW(hwnd, WM_SEQ, 9, 2);
    });
    MSG msg;
    ASSERT_GT(GetMessageW(&msg, {}, 0, 0), 0);
    poster.join();
    EXPECT_TRUE(insideWait);
    EXPECT_EQ(msg.lParam, 2);
    EXPECT_EQ(wnd.sequences[9].size(), 1u) << "GetMessage got it, nobody dispatched it";

    // A nested native loop (a modal dialog) inside the wait dispatches again.
    dispatcher.nativeEvent = [&] {
        platform::NativeLoopScope modal;
        platform::DispatchPendingMessages();
    };
    wnd.PostMessage(WM_SEQ, 9, 3);
    wnd.PostMessage(WM_LAST, 0, 0);
    EXPECT_FALSE(PeekMessageW(&msg, {}, 0, 0, PM_REMOVE)) << "dispatched inside the nested loop";
    EXPECT_EQ(wnd.sequences[9].size(), 2u);
    EXPECT_TRUE(wnd.sawLast);
    dispatcher.nativeEvent = nullptr;

    // The native loop learns of the quit.
    PostQuitMessage(5);
    int exitCode = 0;
    EXPECT_FALSE(platform::DispatchPendingMessages(&exitCode));
    EXPECT_EQ(exitCode, 5);
}

// Only the first post of a run that the queue's thread has not taken over
// yet wakes it, and only that one changes the version a wait compares: every
// shape of a hand-over (one post, a few, many; from one thread or from
// several at once) must still reach a thread that sleeps between them,
// headless or in a native loop, in GetMessage or in MsgWaitForMultipleObjects,
// and each poster's messages come in its order.
TEST(MessageQueue, BurstsOfPostsAlwaysWakeTheSleepingThread)
{
    struct Case {
        const char* name;
        bool native;
        int posters;
        bool msgWait;  // waits in MsgWaitForMultipleObjects, takes with PeekMessage
    };
    for (const Case& c : {Case{"headless", false, 1, false}, Case{"native loop", true, 1, false},
                          Case{"headless, four posters", false, 4, false},
                          Case{"native loop, four posters", true, 4, false},
                          Case{"headless, MsgWait, four posters", false, 4, true},
                          Case{"native loop, MsgWait, four posters", true, 4, true}}) {
        SCOPED_TRACE(c.name);
        // Shared with the receiver, which is left behind if a wake went astray.
        struct State {
            std::array<std::atomic<long>, 4> handled{};
            std::atomic<bool> outOfOrder{false};
            std::promise<DWORD> started;
            std::promise<void> ended;
        };
        auto state = std::make_shared<State>();
        std::future<DWORD> started = state->started.get_future();
        std::future<void> ended = state->ended.get_future();
        std::thread receiver([state, native = c.native, msgWait = c.msgWait] {
            FakeDispatcher dispatcher;
            std::optional<DispatcherScope> scope;
            if (native) scope.emplace(&dispatcher);
            MSG msg;
            PeekMessageW(&msg, {}, 0, 0, PM_NOREMOVE);
            state->started.set_value(GetCurrentThreadId());
            const auto next = [&] {
                if (!msgWait) return GetMessageW(&msg, {}, 0, 0) > 0;
                while (!PeekMessageW(&msg, {}, 0, 0, PM_REMOVE))
                    MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
                return msg.message != WM_QUIT;
            };
            while (next()) {
                std::atomic<long>& handled = state->handled[msg.wParam];
                if (msg.lParam != handled.load() + 1) state->outOfOrder = true;
                handled.store(msg.lParam);
            }
            scope.reset();
            state->ended.set_value();
        });
        const DWORD id = started.get();
        std::atomic<int> lostAt{-1};
        std::vector<std::thread> posters;
        for (int p = 0; p < c.posters; ++p) {
            posters.emplace_back([&, p] {
                long posted = 0;
                for (int round = 0; round < 600 && lostAt.load() < 0; ++round) {
                    const int burst = (round + p) % 3 == 0 ? 1 : (round + p) % 3 == 1 ? 3 : 40;
                    for (int i = 0; i < burst; ++i) PostThreadMessageW(id, WM_SEQ, static_cast<WPARAM>(p), ++posted);
                    // The fake native loop sleeps as long as the patience
                    // when no wake comes: a lost one shows as a round that
                    // outlasts half of it.
                    const auto deadline = std::chrono::steady_clock::now() + kPatience / 2;
                    while (state->handled[p].load() != posted && lostAt.load() < 0) {
                        if (std::chrono::steady_clock::now() > deadline) lostAt = round;
                        if (round % 2 == 0) std::this_thread::yield();
                    }
                }
            });
        }
        for (std::thread& poster : posters) poster.join();
        EXPECT_EQ(lostAt.load(), -1) << "a post was not seen in this round";
        EXPECT_FALSE(state->outOfOrder.load()) << "a poster's messages came out of its order";
        PostThreadMessageW(id, WM_QUIT, 0, 0);
        if (ended.wait_for(kPatience) == std::future_status::ready) {
            receiver.join();
        } else {
            ADD_FAILURE() << "the quit did not reach the receiver";
            receiver.detach();
        }
    }
}

// A thread that waits on a socket wakes through the descriptor for whatever
// is queued for it, a post behind others not yet taken included, and a wake
// left over from an earlier wait is cleared without losing anything.
TEST(MessageQueue, AQueuedInputDescriptorWakesTheWaitForEveryQueuedThing)
{
    CWorkWnd window;
    ASSERT_TRUE(window.Create());
    const HWND target = window.m_hWnd;
    const DWORD self = GetCurrentThreadId();
    const auto readable = [](int fd, std::chrono::milliseconds patience) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, static_cast<int>(patience.count())) == 1;
    };
    const auto drain = [] {
        MSG msg;
        while (PeekMessageW(&msg, {}, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    };
    struct Case {
        const char* name;
        bool behindAnother;  // an earlier post is still queued, not taken
        bool send;           // the other thread waits for the answer
        std::function<void()> fromOtherThread;
    };
    const Case cases[] = {
        {"a post", false, false, [&] { PostMessageW(target, WM_SEQ, 1, 1); }},
        {"a post behind another", true, false, [&] { PostMessageW(target, WM_SEQ, 1, 2); }},
        {"a thread message", false, false, [&] { PostThreadMessageW(self, WM_SEQ, 2, 1); }},
        {"a send", false, true, [&] { SendMessageW(target, WM_DOUBLE, 4, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drain();
        if (c.behindAnother) PostMessageW(target, WM_SEQ, 1, 0);
        platform::QueuedInputWake wake;
        ASSERT_GE(wake.Descriptor(), 0);
        // A wake of an earlier wait may be left: cleared, it no longer shows.
        wake.Clear();
        const std::uint64_t before = platform::QueuedInputVersion();
        EXPECT_FALSE(readable(wake.Descriptor(), 0ms));
        std::thread other(c.fromOtherThread);
        EXPECT_TRUE(readable(wake.Descriptor(), kPatience));
        EXPECT_NE(platform::QueuedInputVersion(), before);
        // A send is answered while its sender waits.
        const auto until = std::chrono::steady_clock::now() + kPatience;
        while (c.send && window.doubles.load() == 0 && std::chrono::steady_clock::now() < until) drain();
        other.join();
        drain();
    }
    EXPECT_EQ(window.doubles.load(), 1);
    {
        std::lock_guard lock(window.mutex);
        EXPECT_EQ(window.sequences[1], (std::vector<LPARAM>{1, 0, 2}));
    }
    // Nobody waits: a post reaches the queue as ever, the descriptor untouched.
    {
        platform::QueuedInputWake earlier;
        earlier.Clear();
    }
    std::thread([&] { PostMessageW(target, WM_SEQ, 3, 1); }).join();
    platform::QueuedInputWake later;
    EXPECT_FALSE(readable(later.Descriptor(), 0ms));
    drain();
    std::lock_guard lock(window.mutex);
    EXPECT_EQ(window.sequences[3], (std::vector<LPARAM>{1}));
}

// The lock of the incoming posts lets one thread in at a time, however the
// others wait for it: looking while the holder is quick, asleep when the
// holder keeps it (switched out), each woken when it is given back.
TEST(PostLock, LetsOneThreadInAndWakesTheOnesThatSlept)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    platform::detail::PostLock lock;
    long counter = 0;  // plain: a second thread inside shows as a lost count
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                std::lock_guard guard(lock);
                if (inside.fetch_add(1) != 0) overlapped = true;
                ++counter;
                // Now and then the holder keeps the lock long enough that the
                // others stop looking and sleep.
                if (i % 400 == t) std::this_thread::sleep_for(2ms);
                inside.fetch_sub(1);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_FALSE(overlapped.load());
    EXPECT_EQ(counter, long{kThreads} * kRounds);
}

}  // namespace
