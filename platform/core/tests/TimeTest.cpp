/*
 * Tests the platform's tick-count functions and its multimedia timer calls. The tick tests use
 * TickOffsetScope, built on the get/set pair for the tick offset, to shift the raw count so that
 * the 32-bit value wraps during the test. They then check that unsigned differences and the coarse
 * count stay consistent across the wrap. The timer tests pass a Probe as the user value of
 * timeSetEvent; its callback counts calls, can kill its own timer and signals an event. Those
 * tests cover one-shot and periodic timers, killing from inside the callback, a kill that waits
 * for a running callback, and refused arguments.
 */
#include "platform/core/MultimediaTimer.h"
#include "platform/core/Synchronization.h"
#include "platform/core/Time.h"
#include "platform/core/tests/RuntimeFolderScope.h"
#include "tests/support/Pumping.h"
#include "tests/support/ScopedValue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Upper bound for waiting on an event that must fire; reaching it fails the test.
constexpr DWORD kLongWaitMs = 10000;

using TickOffsetScope = testsupport::ScopedValue<&platform::GetTickCountOffset, &platform::SetTickCountOffset>;

// Sleeps across the 32-bit wrap and checks that wrapped differences still equal elapsed time.
TEST(TickCount, WrapsLikeWindowsAndDifferencesStayRight)
{
    // Raw count without the current offset, so the new offset can be computed from it.
    const ULONGLONG base = GetTickCount64() - platform::GetTickCountOffset();
    // Put the 32-bit count 30 ms before its wrap.
    const ULONGLONG offset = (0x100000000ULL - 30 - (base & 0xFFFFFFFFULL)) & 0xFFFFFFFFULL;
    // Places the low 32 bits 30 ms before the wrap. Example: raw low part 0x1000 gives 0xFFFFFFE2
    // - 0x1000 = 0xFFFFEFE2, and raw plus offset is 0xFFFFFFE2.
    TickOffsetScope scope(offset);
    const DWORD before = GetTickCount();
    const ULONGLONG before64 = GetTickCount64();
    // 100 ms is longer than the 30 ms left before the wrap, so the 32-bit count must roll over.
    Sleep(100);
    const ULONGLONG after64 = GetTickCount64();
    const DWORD after = GetTickCount();
    const ULONGLONG later64 = GetTickCount64();
    EXPECT_LT(after, before);  // wrapped
    // Modular difference, e.g. after 0x48 minus before 0xFFFFFFE2 is 0x66, which is 102 ms.
    EXPECT_GE(static_cast<DWORD>(after - before), 100u);
    EXPECT_LT(static_cast<DWORD>(after - before), 10000u);
    EXPECT_GE(after64 - before64, 100u);
    // The 32-bit count is the low part of the 64-bit one, read between two reads of it
    // (the clock may tick between them).
    EXPECT_LE(static_cast<DWORD>(after - static_cast<DWORD>(after64)), later64 - after64);
}

TEST(TickCount, CoarseCountIsNeverAheadAndOnlyATickBehind)
{
    // Near the wrap too: the two counts must agree across it.
    const ULONGLONG base = GetTickCount64() - platform::GetTickCountOffset();
    // Starts 5 ms before the wrap so the 200 iterations and their sleeps cross it.
    TickOffsetScope scope((0x100000000ULL - 5 - (base & 0xFFFFFFFFULL)) & 0xFFFFFFFFULL);
    for (int i = 0; i < 200; ++i) {
        const DWORD before = GetTickCount();
        const DWORD coarse = platform::GetCoarseTickCount();
        const DWORD after = GetTickCount();
        // Unsigned differences: "coarse <= after" and "before - coarse" small,
        // across the wrap as well. A system tick is 10 ms at the longest.
        EXPECT_LT(static_cast<DWORD>(after - coarse), 0x80000000u) << "ahead of the fine count";
        // Positive when coarse lags before; it is wrapped-negative when the coarse read, taken
        // after before, has moved past it.
        const DWORD behind = static_cast<DWORD>(before - coarse);
        // 20 ms allows two ticks of at most 10 ms each.
        EXPECT_TRUE(behind <= 20u || behind >= 0x80000000u) << "behind by " << behind << " ms";
        // Short sleeps let the loop span real time, and so the wrap, rather than finishing in one
        // tick.
        if (i % 50 == 0) Sleep(3);
    }
}

// Counts the callbacks of one timer; optionally kills it from inside.
struct Probe {
    // Incremented on the timer thread, so atomic; the test thread reads it.
    std::atomic<int> calls{0};
    std::atomic<UINT> id{0};
    // Call number on which the callback kills its own timer; 0 never matches because calls starts
    // at 1.
    int killOnCall = 0;
    // 0xFFFF marks that no kill has been made yet; the kill test waits for it to change.
    std::atomic<MMRESULT> killResult{0xFFFF};
    // Optional event set on every call, so a test can block until the first call.
    HANDLE fired = nullptr;

    // The user value is the Probe's address, cast back here; the timer id comes from the system,
    // so the kill targets the timer being run.
    static void CALLBACK Callback(UINT timerId, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
    {
        auto* self = reinterpret_cast<Probe*>(user);
        const int n = ++self->calls;
        if (n == self->killOnCall) self->killResult = timeKillEvent(timerId);
        if (self->fired) SetEvent(self->fired);
    }
};

using testsupport::Eventually;

TEST(MultimediaTimer, OneShotFiresOnce)
{
    OwnedHandle fired(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    Probe probe;
    probe.fired = fired;
    // Raises timer resolution for this test; it is paired with timeEndPeriod(10) at the end, and
    // both must succeed.
    EXPECT_EQ(timeBeginPeriod(10), TIMERR_NOERROR);
    const auto start = std::chrono::steady_clock::now();
    const UINT id = timeSetEvent(20, 0, Probe::Callback, reinterpret_cast<DWORD_PTR>(&probe), TIME_ONESHOT);
    ASSERT_NE(id, 0u);
    ASSERT_EQ(WaitForSingleObject(fired, kLongWaitMs), WAIT_OBJECT_0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms);
    // Long enough for a second firing of a 20 ms timer to show up in the count.
    std::this_thread::sleep_for(80ms);  // room for a wrongful second call
    EXPECT_EQ(probe.calls.load(), 1);
    // A one-shot timer's id is released after it fires, so killing it again is refused.
    EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);  // gone once fired
    EXPECT_EQ(timeEndPeriod(10), TIMERR_NOERROR);
}

TEST(MultimediaTimer, PeriodicRepeatsUntilKilled)
{
    Probe probe;
    const UINT id = timeSetEvent(5, 0, Probe::Callback, reinterpret_cast<DWORD_PTR>(&probe), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    // Eventually polls the condition until it holds or gives up.
    ASSERT_TRUE(Eventually([&] { return probe.calls.load() >= 5; }));
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    const int atKill = probe.calls.load();
    // After timeKillEvent returns, no further call may arrive; 50 ms is ten periods.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(probe.calls.load(), atKill);
    EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
}

// Each row has the callback kill its own timer on a given call and checks that it was the last
// call.
TEST(MultimediaTimer, KilledFromItsOwnCallback)
{
    struct Row {
        const char* name;
        UINT flags;
        int killOnCall;
    };
    const Row rows[] = {
        {"periodic, third call", TIME_PERIODIC, 3},
        {"one-shot, its only call", TIME_ONESHOT, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Probe probe;
        probe.killOnCall = row.killOnCall;
        const UINT id = timeSetEvent(2, 0, Probe::Callback, reinterpret_cast<DWORD_PTR>(&probe), row.flags);
        ASSERT_NE(id, 0u);
        // The callback stores the kill result, so its change from 0xFFFF means the kill has run.
        ASSERT_TRUE(Eventually([&] { return probe.killResult.load() != 0xFFFF; }));
        EXPECT_EQ(probe.killResult.load(), TIMERR_NOERROR);
        std::this_thread::sleep_for(30ms);
        // Exactly killOnCall calls: nothing runs after the self-kill, even though the period is 2
        // ms.
        EXPECT_EQ(probe.calls.load(), row.killOnCall);
        EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
    }
}

// timeKillEvent must block until a callback in progress returns.
TEST(MultimediaTimer, KillWaitsForARunningCallback)
{
    struct Slow {
        HANDLE entered = nullptr;
        std::atomic<bool> finished{false};
        static void CALLBACK Callback(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
        {
            auto* self = reinterpret_cast<Slow*>(user);
            SetEvent(self->entered);
            // Keeps the callback running well after the test thread has seen entered.
            std::this_thread::sleep_for(150ms);
            self->finished = true;
        }
    };
    OwnedHandle entered(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    Slow slow;
    slow.entered = entered;
    const UINT id = timeSetEvent(1, 0, Slow::Callback, reinterpret_cast<DWORD_PTR>(&slow), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    ASSERT_EQ(WaitForSingleObject(entered, kLongWaitMs), WAIT_OBJECT_0);
    // The kill starts while the callback sleeps; finished being true right after it returns shows
    // that it waited.
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    EXPECT_TRUE(slow.finished.load());
}

// Each row must be refused with id 0, and no callback may ever run for them.
TEST(MultimediaTimer, RefusesWhatItCannotRun)
{
    Probe probe;
    const auto user = reinterpret_cast<DWORD_PTR>(&probe);
    struct Row {
        const char* name;
        UINT delayMs;
        LPTIMECALLBACK callback;
        UINT flags;
    };
    const Row rows[] = {
        {"zero delay", 0, Probe::Callback, TIME_ONESHOT},
        {"delay above the maximum", 1000001, Probe::Callback, TIME_ONESHOT},
        {"no callback", 10, nullptr, TIME_PERIODIC},
        {"event callback kind", 10, Probe::Callback, TIME_ONESHOT | TIME_CALLBACK_EVENT_SET},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(timeSetEvent(row.delayMs, 0, row.callback, user, row.flags), 0u);
    }
    // Neither id 0 nor an id never handed out names a timer.
    EXPECT_EQ(timeKillEvent(0), MMSYSERR_INVALPARAM);
    EXPECT_EQ(timeKillEvent(0xFFFFFFF0u), MMSYSERR_INVALPARAM);
    EXPECT_EQ(timeBeginPeriod(0), TIMERR_NOCANDO);
    std::this_thread::sleep_for(20ms);
    // Had any refused row still been scheduled, 20 ms would be enough for its callback to count.
    EXPECT_EQ(probe.calls.load(), 0);
}

}  // namespace
