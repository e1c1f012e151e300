/*
 * Tests StatusCells for torn snapshots and for change notices, its LinkHandshake, and
 * OpenWindowEntry's key matching. A writer thread stores uniform snapshots while the test thread
 * reads them, so any read mixing two writes shows up. Notices are counted by a
 * testsupport::MessageCounter window, and testsupport::PumpFor must pump after TellChanges for the
 * message to be seen. The handshake tests run a poll thread against holds, counting any moment
 * both are inside their region at once.
 */
#include "manager/core/OpenWindowEntry.h"
#include "manager/core/StatusCells.h"

#include "platform/core/Messages.h"
#include "platform/core/Time.h"
#include "tests/support/MessageCounter.h"
#include "tests/support/Pumping.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <string_view>
#include <vector>

namespace {

// Every cell of one write carries the same number, so a mixed read shows.
StatusSnapshot Uniform(std::uint16_t n)
{
    StatusSnapshot s;
    s.inputs = n;
    s.outputs = n;
    s.wideIo.fill(n);
    s.options = n;
    s.status.d0 = n;
    s.status.d15 = n;
    s.status.d2 = static_cast<std::int16_t>(n);
    return s;
}

bool IsUniform(const StatusSnapshot& s)
{
    // The snapshot is rebuilt from its inputs cell and compared whole, so a single cell from
    // another write makes it differ.
    return s == Uniform(s.inputs);
}

TEST(StatusCells, ASnapshotIsNeverMixedFromTwoWrites)
{
    StatusCells cells;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        // n wraps from 65535 to 0, and each snapshot stays uniform.
        for (std::uint16_t n = 1; !done.load(); ++n) cells.Store(Uniform(n));
    });
    int mixed = 0;
    for (int i = 0; i < 20000; ++i) {
        if (!IsUniform(cells.Snapshot())) ++mixed;
    }
    done = true;
    writer.join();
    EXPECT_EQ(mixed, 0);
}

// Counts the notices that come within a short pump.
int NoticesAfter(StatusCells& cells, const testsupport::MessageCounter& counter)
{
    const int before = counter.Count();
    cells.TellChanges();
    testsupport::PumpFor(std::chrono::milliseconds(20));
    return counter.Count() - before;
}

TEST(StatusCells, WatchersHearOnceOfACycleThatChangedAValueAndNeverOfOneThatChangedNone)
{
    StatusCells cells;
    testsupport::MessageCounter counter(WM_APP + 7);
    cells.WatchChanges(counter.GetSafeHwnd(), counter.Message());
    struct Row {
        const char* name;
        std::function<void(StatusCells&, int)> store;
    };
    const Row rows[] = {
        {"IN word", [](StatusCells& c, int n) { c.SetInputs(static_cast<WORD>(n)); }},
        {"OUT word", [](StatusCells& c, int n) { c.SetOutputs(static_cast<WORD>(n)); }},
        {"WIO block", [](StatusCells& c, int n) { WideIoBlock b{}; b[3] = static_cast<WORD>(n); c.SetWideIo(b); }},
        {"OPT value", [](StatusCells& c, int n) { c.SetOptions(static_cast<DWORD>(n)); }},
        {"status record", [](StatusCells& c, int n) { ControllerStatus s; s.d0 = n; c.SetStatus(s); }},
        {"status source", [](StatusCells& c, int n) { c.SetStatus(ControllerStatus{}, StatusSource{nullptr, n}); }},
        {"whole snapshot", [](StatusCells& c, int n) { c.Store(Uniform(static_cast<std::uint16_t>(n))); }},
        {"a value beside the cells", [](StatusCells& c, int) { c.MarkChanged(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts by storing an empty snapshot and closing that cycle with a short pump,
        // so its notice is not counted for the row.
        cells.Store(StatusSnapshot{});
        cells.TellChanges();
        testsupport::PumpFor(std::chrono::milliseconds(5));
        // Storing 5 then 6 changes the value twice within one cycle. The "status source" row keeps
        // the status record the same, so only its source changes, and that still counts as a
        // change.
        row.store(cells, 5);
        row.store(cells, 6);
        EXPECT_EQ(NoticesAfter(cells, counter), 1) << "two changes in a cycle, one notice";
        // MarkChanged has no value to repeat, so the same-value check is skipped for that row.
        if (std::string_view(row.name) != "a value beside the cells") {
            row.store(cells, 6);
            EXPECT_EQ(NoticesAfter(cells, counter), 0) << "the same value again";
        }
        EXPECT_EQ(NoticesAfter(cells, counter), 0) << "a cycle that stored nothing";
    }
    // After StopWatching, a real change of inputs brings no notice.
    cells.StopWatching(counter.GetSafeHwnd());
    cells.SetInputs(77);
    EXPECT_EQ(NoticesAfter(cells, counter), 0) << "no longer watching";
}

TEST(LinkHandshake, AHoldAndAPollQueryNeverOverlap)
{
    StatusCells cells;
    LinkHandshake& handshake = cells.Handshake();
    std::atomic<bool> done{false};
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> pollQueries{0};

    std::thread poll([&] {
        while (!done.load()) {
            // A failed TryBeginPoll means a hold is raised; the thread simply tries again.
            if (!handshake.TryBeginPoll()) continue;
            if (inside.fetch_add(1) != 0) ++overlaps;
            ++pollQueries;
            std::this_thread::yield();
            inside.fetch_sub(1);
            handshake.EndPoll();
        }
    });
    // Every so often the holds pause until the poll has had a turn, so that
    // the two interleave however the machine schedules the threads.
    bool pollHadTurns = true;
    // Every 100 holds the loop waits until the poll has finished another query. If that wait
    // fails, the loop stops and the final check reports it.
    for (int i = 0; i < 2000 && pollHadTurns; ++i) {
        if (i % 100 == 0) {
            const int before = pollQueries.load();
            pollHadTurns = testsupport::Eventually([&] { return pollQueries.load() != before; });
        }
        ASSERT_TRUE(handshake.Hold());
        if (inside.fetch_add(1) != 0) ++overlaps;
        std::this_thread::yield();
        inside.fetch_sub(1);
        handshake.Release();
    }
    done = true;
    poll.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_TRUE(pollHadTurns) << "the poll got its turns between the holds";
    EXPECT_FALSE(handshake.IsHeld());
}

TEST(LinkHandshake, HoldsAreCountedAndAReleaseWithoutHoldChangesNothing)
{
    LinkHandshake handshake;
    // A release with no hold leaves the count at 0 and does not clear a poll that has begun.
    handshake.Release();
    EXPECT_EQ(handshake.HoldCount(), 0);
    EXPECT_TRUE(handshake.TryBeginPoll());
    handshake.Release();
    EXPECT_TRUE(handshake.IsPollBusy()) << "a stray release does not touch the poll's mark";
    handshake.EndPoll();

    ASSERT_TRUE(handshake.Hold());
    {
        // The lease takes a second hold and converts to true. Ending its scope releases only that
        // hold, so the poll stays refused until the first hold is released too.
        LinkHoldLease second(handshake);
        ASSERT_TRUE(second);
        EXPECT_EQ(handshake.HoldCount(), 2);
    }
    EXPECT_TRUE(handshake.IsHeld()) << "one window's release leaves the other's hold";
    EXPECT_FALSE(handshake.TryBeginPoll());
    handshake.Release();
    EXPECT_TRUE(handshake.TryBeginPoll());
    handshake.EndPoll();
}

TEST(LinkHandshake, AHoldThatWaitsTooLongForThePollIsWithdrawn)
{
    LinkHandshake handshake;
    ASSERT_TRUE(handshake.TryBeginPoll());
    const DWORD start = GetTickCount();
    // While a poll is busy, Hold(50) fails after at least 50 ticks and leaves no hold behind, so
    // the poll can begin again once it has ended. Unsigned subtraction keeps the elapsed time
    // right across a tick wrap.
    EXPECT_FALSE(handshake.Hold(50));
    EXPECT_GE(GetTickCount() - start, 50u);
    EXPECT_FALSE(handshake.IsHeld());
    handshake.EndPoll();
    EXPECT_TRUE(handshake.TryBeginPoll()) << "nothing was left raised";
    handshake.EndPoll();
}

TEST(OpenWindowEntry, TheKeyIsKindNamePortAndAddressButNotTheFrame)
{
    OpenWindowEntry key;
    key.kind = kOpenWindowSerial;
    key.comPort = 3;
    struct Row {
        const char* name;
        OpenWindowEntry entry;
        bool matches;
    } rows[] = {
        {"same link, another frame", {kOpenWindowSerial, reinterpret_cast<CWnd*>(0x10), u"", 3, 0}, true},
        {"other port", {kOpenWindowSerial, nullptr, u"", 4, 0}, false},
        {"other kind", {kOpenWindowTcp, nullptr, u"", 3, 0}, false},
        {"a name", {kOpenWindowSerial, nullptr, u"x", 3, 0}, false},
        {"an address", {kOpenWindowSerial, nullptr, u"", 3, 1}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.entry.MatchesKey(key), row.matches);
    }
    OpenWindowEntry file{kOpenWindowOffline, nullptr, u"/data/a.txt", 0, 0};
    OpenWindowEntry otherCase{kOpenWindowOffline, nullptr, u"/data/A.txt", 0, 0};
    EXPECT_FALSE(file.MatchesKey(otherCase)) << "names compare exactly";
}

}  // namespace
