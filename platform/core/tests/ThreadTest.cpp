/*
 * Tests the platform's Win32-style thread calls: creation, suspend and resume counts, handles, ids
 * and mutex abandonment. The tests expect a suspended thread to park only on reaching a safe point
 * — ThreadSafePoint, SleepAtSafePoint, or its own SuspendThread call — and WaitUntilParked to
 * report when it has; they expect it to report true for an ended thread too. Worker and
 * WorkerThread provide a looping thread whose pass counter shows progress, with a destructor that
 * undoes any remaining suspends before stopping it. The other tests use one-off bodies that signal
 * through atomics and events.
 */
#include "platform/core/Synchronization.h"
#include "platform/core/Thread.h"
#include "platform/core/tests/RuntimeFolderScope.h"
#include "tests/support/Pumping.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A long bound for every blocking wait in milliseconds, so a loaded machine slows the tests
// without failing them.
constexpr DWORD kLongWaitMs = 10000;

using testsupport::Eventually;

// A worker loop of the kind the windows run: counts passes until told to stop,
// pausing at its safe point.
struct Worker {
    std::atomic<bool> stop{false};
    std::atomic<int> passes{0};
    // Set before the thread starts, so a plain bool is enough; stop and passes change while it
    // runs and are atomic.
    bool useSleep = true;

    // Each pass either sleeps 1 ms at a safe point or passes ThreadSafePoint and yields, so both
    // parking paths can be tested. It returns 42 once stop is seen.
    static DWORD WINAPI Run(LPVOID p)
    {
        auto* self = static_cast<Worker*>(p);
        while (!self->stop) {
            ++self->passes;
            if (self->useSleep) {
                platform::SleepAtSafePoint(1);
            } else {
                platform::ThreadSafePoint();
                std::this_thread::yield();
            }
        }
        return 42;
    }
};

// Stops a worker at the end of a test, whatever state it was left in.
class WorkerThread {
public:
    explicit WorkerThread(Worker& worker, DWORD flags = 0)
        : m_worker(worker), m_handle(CreateThread(nullptr, 0, Worker::Run, &worker, flags, &m_id))
    {
    }
    ~WorkerThread()
    {
        m_worker.stop = true;
        // ResumeThread returns the previous count, and the loop stops once that is 1 or -1 (an
        // error). Suspended twice, the calls return 2 then 1 and the thread runs again. The wait
        // then lets it see stop and end.
        DWORD previous = ResumeThread(m_handle);
        while (previous != static_cast<DWORD>(-1) && previous > 1) previous = ResumeThread(m_handle);
        WaitForSingleObject(m_handle, kLongWaitMs);
    }
    HANDLE handle() const { return m_handle; }
    DWORD id() const { return m_id; }

private:
    Worker& m_worker;
    // Declared before m_handle so it is initialized first; otherwise its default of 0 would
    // overwrite the id CreateThread writes through &m_id.
    DWORD m_id = 0;
    OwnedHandle m_handle;
};

TEST(Thread, CreatedSuspendedRunsOnlyAfterResume)
{
    Worker worker;
    WorkerThread thread(worker, CREATE_SUSPENDED);
    ASSERT_TRUE(thread.handle());
    EXPECT_NE(thread.id(), 0u);
    // A thread created suspended parks before its routine runs, so no pass is counted and the
    // handle stays unsignalled.
    EXPECT_TRUE(platform::WaitUntilParked(thread.handle(), kLongWaitMs));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(worker.passes.load(), 0);
    EXPECT_EQ(WaitForSingleObject(thread.handle(), 0), WAIT_TIMEOUT);

    // The 1 is the count left by CREATE_SUSPENDED.
    EXPECT_EQ(ResumeThread(thread.handle()), 1u);
    EXPECT_TRUE(Eventually([&] { return worker.passes.load() > 0; }));
    worker.stop = true;
    ASSERT_EQ(WaitForSingleObject(thread.handle(), kLongWaitMs), WAIT_OBJECT_0);
}

TEST(Thread, SuspendAndResumeReturnThePreviousCount)
{
    Worker worker;
    WorkerThread thread(worker, CREATE_SUSPENDED);
    struct Step {
        const char* name;
        DWORD (*call)(HANDLE);
        DWORD previous;
    };
    // The count starts at 1 from CREATE_SUSPENDED. A resume at 0 returns 0 and leaves the count at
    // 0, and a later suspend starts from 0 again.
    const Step steps[] = {
        {"suspend 1 to 2", SuspendThread, 1}, {"suspend 2 to 3", SuspendThread, 2},
        {"resume 3 to 2", ResumeThread, 3},   {"resume 2 to 1", ResumeThread, 2},
        {"resume 1 to 0", ResumeThread, 1},   {"resume at 0 stays 0", ResumeThread, 0},
        {"suspend 0 to 1", SuspendThread, 0}, {"resume 1 to 0 again", ResumeThread, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(step.call(thread.handle()), step.previous);
    }
    // A made-up handle fails with -1 and ERROR_INVALID_HANDLE.
    EXPECT_EQ(SuspendThread(HANDLE::Make(99999, 3)), static_cast<DWORD>(-1));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Thread, PausedAtItsSafePointMakesNoProgressUntilResumed)
{
    for (bool useSleep : {true, false}) {
        SCOPED_TRACE(useSleep ? "SleepAtSafePoint" : "ThreadSafePoint");
        Worker worker;
        worker.useSleep = useSleep;
        WorkerThread thread(worker);
        ASSERT_TRUE(Eventually([&] { return worker.passes.load() > 3; }));

        // Progress stops only once the thread has parked, so the pass count is read after
        // WaitUntilParked, not right after the suspend.
        EXPECT_EQ(SuspendThread(thread.handle()), 0u);
        ASSERT_TRUE(platform::WaitUntilParked(thread.handle(), kLongWaitMs));
        const int parkedAt = worker.passes.load();
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(worker.passes.load(), parkedAt);

        EXPECT_EQ(ResumeThread(thread.handle()), 1u);
        EXPECT_TRUE(Eventually([&] { return worker.passes.load() > parkedAt + 3; }));
    }
}

TEST(Thread, LongSleepAtSafePointParksAtOnce)
{
    struct Sleeper {
        static DWORD WINAPI Run(LPVOID p)
        {
            static_cast<std::atomic<bool>*>(p)->store(true);
            platform::SleepAtSafePoint(60000);
            return 7;
        }
    };
    // Suspended only once its routine runs: a thread suspended before it starts
    // parks there, and then sleeps its whole minute after the resume.
    std::atomic<bool> sleeping{false};
    OwnedHandle thread(CreateThread(nullptr, 0, Sleeper::Run, &sleeping, 0, nullptr));
    ASSERT_TRUE(Eventually([&] { return sleeping.load(); }));
    // Suspended during the minute-long SleepAtSafePoint; the thread parks inside the sleep.
    SuspendThread(thread);
    EXPECT_TRUE(platform::WaitUntilParked(thread, kLongWaitMs));
    ResumeThread(thread);
    // After the pause the sleep does not go on for its full minute.
    EXPECT_EQ(WaitForSingleObject(thread, kLongWaitMs), WAIT_OBJECT_0);
}

TEST(Thread, ThreadThatSuspendsItselfParksAtOnce)
{
    struct Body {
        std::atomic<int> phase{0};
        HANDLE own = nullptr;  // set before the thread runs
        static DWORD WINAPI Run(LPVOID p)
        {
            auto* self = static_cast<Body*>(p);
            self->phase = 1;
            // A thread that suspends itself parks inside this call, so phase stays 1 until the
            // test resumes it.
            SuspendThread(self->own);
            self->phase = 2;
            return 0;
        }
    } body;
    OwnedHandle thread(CreateThread(nullptr, 0, Body::Run, &body, CREATE_SUSPENDED, nullptr));
    ASSERT_TRUE(thread);
    // Set while the thread is still held by CREATE_SUSPENDED, so Run always sees the handle.
    body.own = thread;
    ASSERT_EQ(ResumeThread(thread), 1u);
    ASSERT_TRUE(Eventually([&] { return body.phase.load() == 1; }));
    EXPECT_TRUE(platform::WaitUntilParked(thread, kLongWaitMs));
    EXPECT_EQ(body.phase.load(), 1);
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_EQ(WaitForSingleObject(thread, kLongWaitMs), WAIT_OBJECT_0);
    EXPECT_EQ(body.phase.load(), 2);
}

TEST(Thread, SuspendResumedBeforeASafePointLeavesNothingPending)
{
    struct Gate {
        std::atomic<bool> open{false};
        std::atomic<bool> passed{false};
        static DWORD WINAPI Run(LPVOID p)
        {
            auto* self = static_cast<Gate*>(p);
            while (!self->open) std::this_thread::sleep_for(1ms);
            platform::ThreadSafePoint();
            self->passed = true;
            return 0;
        }
    } gate;
    OwnedHandle thread(CreateThread(nullptr, 0, Gate::Run, &gate, 0, nullptr));
    // The suspend and resume both happen before the thread reaches ThreadSafePoint. With the count
    // back at 0, the safe point must let it pass.
    EXPECT_EQ(SuspendThread(thread), 0u);
    EXPECT_EQ(ResumeThread(thread), 1u);
    gate.open = true;
    EXPECT_EQ(WaitForSingleObject(thread, kLongWaitMs), WAIT_OBJECT_0);
    EXPECT_TRUE(gate.passed.load());
}

TEST(Thread, SafePointDoesNotParkAThreadThatOwnsAMutex)
{
    struct Holder {
        HANDLE mutex = nullptr;
        HANDLE holding = nullptr;
        HANDLE suspendedNow = nullptr;
        std::atomic<bool> passedWhileOwning{false};
        static DWORD WINAPI Run(LPVOID p)
        {
            auto* self = static_cast<Holder*>(p);
            WaitForSingleObject(self->mutex, kLongWaitMs);
            SetEvent(self->holding);
            WaitForSingleObject(self->suspendedNow, kLongWaitMs);
            // The thread is suspended but still owns the mutex, so this safe point must let it
            // pass. Only the one after ReleaseMutex parks it.
            platform::ThreadSafePoint();
            self->passedWhileOwning = true;
            ReleaseMutex(self->mutex);
            platform::ThreadSafePoint();  // parks here
            return 0;
        }
    };
    Holder holder;
    OwnedHandle mutex(CreateMutexW(nullptr, FALSE, nullptr));
    OwnedHandle holding(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    OwnedHandle suspendedNow(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    holder.mutex = mutex;
    holder.holding = holding;
    holder.suspendedNow = suspendedNow;
    OwnedHandle thread(CreateThread(nullptr, 0, Holder::Run, &holder, 0, nullptr));
    ASSERT_EQ(WaitForSingleObject(holding, kLongWaitMs), WAIT_OBJECT_0);
    SuspendThread(thread);
    SetEvent(suspendedNow);
    EXPECT_TRUE(platform::WaitUntilParked(thread, kLongWaitMs));
    EXPECT_TRUE(holder.passedWhileOwning.load());
    // The zero-time wait succeeds and so takes ownership, which the ReleaseMutex below gives back.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // it was released before parking
    ReleaseMutex(mutex);
    ResumeThread(thread);
    EXPECT_EQ(WaitForSingleObject(thread, kLongWaitMs), WAIT_OBJECT_0);
}

TEST(Thread, EndedThreadStaysSignalledAndRefusesSuspend)
{
    struct Body {
        static DWORD WINAPI Returns(LPVOID) { return 1234; }
        static DWORD WINAPI Throws(LPVOID) { throw std::runtime_error("boom"); }
    };
    struct Row {
        const char* name;
        LPTHREAD_START_ROUTINE routine;
    };
    const Row rows[] = {
        {"returns", Body::Returns},
        {"throws", Body::Throws},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both a normal return and a throwing routine end the thread. SuspendThread then fails
        // with ERROR_ACCESS_DENIED, and WaitUntilParked is true even with a zero wait.
        OwnedHandle thread(CreateThread(nullptr, 0, row.routine, nullptr, 0, nullptr));
        ASSERT_EQ(WaitForSingleObject(thread, kLongWaitMs), WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);  // stays signalled
        EXPECT_EQ(SuspendThread(thread), static_cast<DWORD>(-1));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        EXPECT_TRUE(platform::WaitUntilParked(thread, 0));
    }
}

TEST(Thread, ClosingTheHandleDoesNotStopTheThread)
{
    struct Body {
        HANDLE go = nullptr;
        HANDLE done = nullptr;
        static DWORD WINAPI Run(LPVOID p)
        {
            auto* self = static_cast<Body*>(p);
            WaitForSingleObject(self->go, kLongWaitMs);
            SetEvent(self->done);
            return 0;
        }
    };
    OwnedHandle go(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    OwnedHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    Body body{go, done};
    // The handle is closed at once. body stays alive until done is signalled, which the thread can
    // only do after go.
    const HANDLE thread = CreateThread(nullptr, 0, Body::Run, &body, 0, nullptr);
    ASSERT_TRUE(CloseHandle(thread));
    SetEvent(go);
    EXPECT_EQ(WaitForSingleObject(done, kLongWaitMs), WAIT_OBJECT_0);
}

TEST(Thread, ThreadIds)
{
    const DWORD mine = GetCurrentThreadId();
    EXPECT_NE(mine, 0u);
    EXPECT_EQ(GetCurrentThreadId(), mine);
    DWORD other = 0;
    // The joined thread writes other before join returns, so reading it afterwards is ordered.
    std::thread([&] { other = GetCurrentThreadId(); }).join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, mine);
}

TEST(Thread, AbandonedMutexIsFreeOnceTheThreadHandleIsSignalled)
{
    struct Body {
        static DWORD WINAPI Run(LPVOID p)
        {
            // Takes the mutex with a zero wait and returns without releasing it. Once the thread's
            // handle is signalled, the test's wait gets WAIT_ABANDONED, which also grants
            // ownership and is why the release follows.
            WaitForSingleObject(*static_cast<HANDLE*>(p), 0);
            return 0;
        }
    };
    OwnedHandle mutex(CreateMutexW(nullptr, FALSE, nullptr));
    HANDLE m = mutex;
    OwnedHandle thread(CreateThread(nullptr, 0, Body::Run, &m, 0, nullptr));
    ASSERT_EQ(WaitForSingleObject(thread, kLongWaitMs), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_ABANDONED);
    ReleaseMutex(mutex);
}

}  // namespace
