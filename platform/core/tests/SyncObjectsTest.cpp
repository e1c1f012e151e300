/*
 * Exercises the platform's Win32-style synchronization objects by calling the API directly from
 * gtest cases: handle validity, per-thread last error, the shared object namespace, recursive and
 * abandoned mutexes, auto- and manual-reset events, and waits on one or several objects. Most
 * objects are held in OwnedHandle so they close when the test's scope ends. Before each call whose
 * error is checked, the tests set last error to ERROR_SUCCESS so a leftover value cannot pass the
 * check. Extra threads act as other owners, waiters or setters. Cross-thread progress is awaited
 * with Eventually or kLongWaitMs bounds, and short sleeps are used only to give a wrong extra
 * release time to show.
 */
#include "platform/core/Messages.h"
#include "platform/core/Synchronization.h"
#include "platform/core/Thread.h"
#include "platform/core/tests/RuntimeFolderScope.h"
#include "tests/support/Pumping.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Generous: the machine may be loaded.
constexpr DWORD kLongWaitMs = 10000;

using testsupport::Eventually;

// A wait on handles alone, as the code waits on several objects.
DWORD WaitForHandles(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs)
{
    // A wake mask of 0 means no message input can end the wait, so the result depends only on the
    // handles: WAIT_OBJECT_0 + i, WAIT_ABANDONED_0 + i, WAIT_TIMEOUT or WAIT_FAILED.
    return MsgWaitForMultipleObjects(count, handles, waitAll, timeoutMs, 0);
}

TEST(Handles, ClosedStaleAndWrongHandlesAreRefused)
{
    const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(event);
    ASSERT_TRUE(CloseHandle(event));
    // New objects take the freed slot sooner or later; the old handle must stay dead.
    std::vector<OwnedHandle> fresh;
    // The events are created signalled and manual-reset. If a call on the stale handle reached a
    // reused slot and closed it, the final wait on that event would fail instead of returning
    // WAIT_OBJECT_0.
    for (int i = 0; i < 64; ++i) fresh.emplace_back(CreateEventW(nullptr, TRUE, TRUE, nullptr));
    const OwnedHandle mutex(CreateMutexW(nullptr, FALSE, nullptr));

    struct Row {
        const char* name;
        BOOL (*call)(HANDLE);
        HANDLE handle;
    };
    // Each row is one call that must return FALSE with ERROR_INVALID_HANDLE. The rows cover a
    // closed handle, null, INVALID_HANDLE_VALUE, a handle of the wrong kind and a never-issued
    // handle.
    const Row rows[] = {
        {"close a closed handle", CloseHandle, event},
        {"set a closed event", SetEvent, event},
        {"close null", CloseHandle, nullptr},
        {"close INVALID_HANDLE_VALUE", CloseHandle, INVALID_HANDLE_VALUE},
        {"release an event as a mutex", ReleaseMutex, fresh[0]},
        {"set a mutex as an event", SetEvent, mutex},
        {"made-up handle", CloseHandle, HANDLE::Make(123456, 7)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(row.call(row.handle));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
    SetLastError(ERROR_SUCCESS);
    // A wait on the stale handle fails outright rather than timing out.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    for (const auto& h : fresh) EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
}

TEST(Handles, LastErrorBelongsToEachThread)
{
    SetLastError(ERROR_ACCESS_DENIED);
    // The value starts nonzero, so the check below passes only if the thread really read
    // ERROR_SUCCESS.
    DWORD seenByOther = 1;
    std::thread([&] {
        seenByOther = GetLastError();
        SetLastError(ERROR_TIMEOUT);
    }).join();
    EXPECT_EQ(seenByOther, ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(Names, SameNameIsSameObjectUntilTheLastHandleCloses)
{
    {
        const OwnedHandle first(CreateEventW(nullptr, TRUE, FALSE, u"NamesTest.Event"));
        ASSERT_TRUE(first);
        // A fresh create reports ERROR_SUCCESS, so the ERROR_ALREADY_EXISTS below is caused by the
        // name alone.
        EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
        // The second create keeps the first's kind and state.
        const OwnedHandle second(CreateEventW(nullptr, FALSE, TRUE, u"NamesTest.Event"));
        ASSERT_TRUE(second);
        EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
        // The result is still the first object, an unsignalled manual-reset event, even though
        // this call asked for an auto-reset event that starts signalled.
        EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_TIMEOUT);
        const OwnedHandle opened(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"NamesTest.Event"));
        ASSERT_TRUE(opened);
        ASSERT_TRUE(SetEvent(opened));
        EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);  // manual reset: still set

        // One namespace for every kind.
        EXPECT_FALSE(CreateMutexW(nullptr, FALSE, u"NamesTest.Event"));
        // A name held by another kind fails with ERROR_INVALID_HANDLE, on create and on open
        // alike.
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_FALSE(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, u"NamesTest.Event"));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
    // All three handles closed at the end of the block, so the name no longer resolves.
    EXPECT_FALSE(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"NamesTest.Event"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // Recreating the name gives a new object: it is unsignalled despite the earlier SetEvent, and
    // the call reports ERROR_SUCCESS rather than ERROR_ALREADY_EXISTS.
    const OwnedHandle again(CreateEventW(nullptr, TRUE, FALSE, u"NamesTest.Event"));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_TIMEOUT);
}

TEST(Names, BadNamesGetClearErrors)
{
    struct Row {
        const char* name;
        HANDLE (*make)();
        DWORD error;
    };
    // Each maker must return a null handle and set exactly the error in its row.
    const Row rows[] = {
        {"open a mutex nobody made", [] { return OpenMutexW(MUTEX_ALL_ACCESS, FALSE, u"NamesTest.Nobody"); },
         ERROR_FILE_NOT_FOUND},
        {"open without a name", [] { return OpenEventW(EVENT_ALL_ACCESS, FALSE, nullptr); }, ERROR_INVALID_PARAMETER},
        {"events are never shared between processes",
         [] { return CreateEventW(nullptr, TRUE, FALSE, u"Global\\NamesTest.Event"); }, ERROR_NOT_SUPPORTED},
        {"name longer than MAX_PATH",
         [] { return CreateMutexW(nullptr, FALSE, std::u16string(MAX_PATH + 1, u'x').c_str()); },
         ERROR_FILENAME_EXCED_RANGE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(row.make());
        EXPECT_EQ(GetLastError(), row.error);
    }
}

TEST(Mutex, RecursiveOwnershipCountsAndOnlyTheOwnerReleases)
{
    // Creating the mutex with initial ownership and then waiting on it from the same thread makes
    // the recursion count 2.
    const OwnedHandle mutex(CreateMutexW(nullptr, TRUE, nullptr));
    ASSERT_TRUE(mutex);
    ASSERT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // owned twice now

    // Runs on a new thread. A release there must fail with ERROR_NOT_OWNER. A zero-timeout wait
    // then shows whether the mutex is free, and if that thread took it, it releases it so the
    // mutex is not left abandoned.
    auto otherThreadTakes = [&] {
        DWORD result = 0;
        BOOL released = TRUE;
        DWORD error = 0;
        std::thread([&] {
            released = ReleaseMutex(mutex);
            error = GetLastError();
            result = WaitForSingleObject(mutex, 0);
            if (result == WAIT_OBJECT_0) ReleaseMutex(mutex);
        }).join();
        EXPECT_FALSE(released);
        EXPECT_EQ(error, ERROR_NOT_OWNER);
        return result;
    };
    // Trace of the count: at 2 the other thread times out, at 1 it still times out, and at 0 it
    // takes the mutex and gives it back.
    EXPECT_EQ(otherThreadTakes(), WAIT_TIMEOUT);
    ASSERT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(otherThreadTakes(), WAIT_TIMEOUT);  // one level still held
    ASSERT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(otherThreadTakes(), WAIT_OBJECT_0);
    // This thread no longer owns the mutex, so its own extra release fails as well.
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
}

TEST(Mutex, OwnerThatEndsLeavesItAbandonedOnce)
{
    RuntimeFolderScope folder;
    // The same checks run unnamed, with a local name and with a cross-process name.
    const char16_t* names[] = {nullptr, u"MutexTest.Abandoned", u"Global\\MutexTest.Abandoned"};
    for (const char16_t* name : names) {
        SCOPED_TRACE(name ? "named" : "unnamed");
        const OwnedHandle mutex(CreateMutexW(nullptr, FALSE, name));
        ASSERT_TRUE(mutex);
        // The thread takes the mutex and ends without releasing it.
        std::thread([&] { ASSERT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); }).join();
        // The first wait after the owner ends returns WAIT_ABANDONED and grants ownership. After
        // the release, the next wait returns plain WAIT_OBJECT_0, so abandonment is reported only
        // once.
        EXPECT_EQ(WaitForSingleObject(mutex, kLongWaitMs), WAIT_ABANDONED);
        EXPECT_TRUE(ReleaseMutex(mutex));  // the abandoned mutex was taken all the same
        EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
        EXPECT_TRUE(ReleaseMutex(mutex));
    }
}

TEST(Mutex, ExcludesThreadsOfThisProcess)
{
    RuntimeFolderScope folder;
    // A handle looked up once (a link's buffer locks) is the same lock as the
    // handle itself: threads that take it either way exclude one another.
    enum class Way { Handle, LookedUp, Both };
    const std::pair<const char*, Way> ways[] = {
        {"by its handle", Way::Handle}, {"looked up once", Way::LookedUp}, {"half each way", Way::Both}};
    const char16_t* names[] = {nullptr, u"Global\\MutexTest.Exclusion"};
    for (const char16_t* name : names) {
        for (const auto& [wayName, way] : ways) {
            SCOPED_TRACE(std::string(name ? "shared with other processes, " : "unnamed, ") + wayName);
            const OwnedHandle mutex(CreateMutexW(nullptr, FALSE, name));
            ASSERT_TRUE(mutex);
            // Wait and Release through this object must act on the same mutex as the raw handle.
            const platform::MutexHandle looked(mutex);
            constexpr int kThreads = 4;
            constexpr int kRounds = 200;
            int counter = 0;  // deliberately not atomic: the mutex guards it
            std::atomic<int> inside{0};
            std::atomic<int> overlaps{0};
            std::atomic<int> failures{0};
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t) {
                // In Both mode, threads 0 and 2 use the looked-up object and threads 1 and 3 use
                // the raw handle, so both paths contend at once.
                const bool byLookUp = way == Way::LookedUp || (way == Way::Both && t % 2 == 0);
                threads.emplace_back([&, byLookUp] {
                    for (int i = 0; i < kRounds; ++i) {
                        const DWORD taken = byLookUp ? looked.Wait(kLongWaitMs) : WaitForSingleObject(mutex, kLongWaitMs);
                        // A failed or timed-out wait ends that thread early and is counted, so the
                        // test fails instead of hanging.
                        if (taken != WAIT_OBJECT_0) {
                            ++failures;
                            return;
                        }
                        // inside counts the threads in the critical section. A nonzero value
                        // before this increment means two threads hold the lock at once.
                        if (inside.fetch_add(1) != 0) ++overlaps;
                        // The read, yield and write are split on purpose: without exclusion,
                        // another thread can run between the read and the write, an increment is
                        // lost, and counter ends below 4 * 200 = 800.
                        const int seen = counter;
                        std::this_thread::yield();
                        counter = seen + 1;
                        inside.fetch_sub(1);
                        if (byLookUp) {
                            looked.Release();
                        } else {
                            ReleaseMutex(mutex);
                        }
                    }
                });
            }
            for (auto& t : threads) t.join();
            EXPECT_EQ(failures.load(), 0);
            EXPECT_EQ(overlaps.load(), 0);
            EXPECT_EQ(counter, kThreads * kRounds);
        }
    }
}

// A looked-up handle gives back what its handle took and the other way round,
// and tells an abandoned mutex as the handle does.
TEST(Mutex, LookedUpHandleOwnsAsItsHandleOwns)
{
    RuntimeFolderScope folder;
    const char16_t* names[] = {nullptr, u"Global\\MutexTest.LookedUp"};
    for (const char16_t* name : names) {
        SCOPED_TRACE(name ? "shared with other processes" : "unnamed");
        const OwnedHandle mutex(CreateMutexW(nullptr, FALSE, name));
        ASSERT_TRUE(mutex);
        const platform::MutexHandle looked(mutex);
        // Get returns exactly the handle the object was built from.
        ASSERT_EQ(looked.Get(), HANDLE(mutex));

        ASSERT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
        // One level is taken through the raw handle and one through the looked-up object, so
        // ownership is counted across both paths.
        ASSERT_EQ(looked.Wait(0), WAIT_OBJECT_0);  // owned twice now
        EXPECT_TRUE(looked.Release());
        std::thread([&] { EXPECT_EQ(looked.Wait(0), WAIT_TIMEOUT) << "one level is still held"; }).join();
        EXPECT_TRUE(ReleaseMutex(mutex));
        // Both levels are released now, so a further release through the looked-up object fails
        // with ERROR_NOT_OWNER.
        EXPECT_FALSE(looked.Release());
        EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);

        // The thread ends while holding the mutex. The looked-up wait then reports WAIT_ABANDONED
        // and takes ownership, and after its release the raw handle can take the mutex again.
        std::thread([&] { ASSERT_EQ(looked.Wait(0), WAIT_OBJECT_0); }).join();
        EXPECT_EQ(looked.Wait(kLongWaitMs), WAIT_ABANDONED);
        EXPECT_TRUE(looked.Release());
        EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
        EXPECT_TRUE(ReleaseMutex(mutex));
    }
}

// Looked up once, a handle still fails as every closed handle fails, even
// once its slot holds another mutex; a handle of another kind, or none,
// goes the plain way and fails there as it would.
TEST(Mutex, LookedUpHandleFailsOnceClosedAndOnWhatIsNoMutex)
{
    const HANDLE closed = CreateMutexW(nullptr, FALSE, nullptr);
    ASSERT_TRUE(closed);
    // The object is looked up and used while the handle is still alive, so the close below happens
    // after the lookup.
    const platform::MutexHandle lookedClosed(closed);
    ASSERT_EQ(lookedClosed.Wait(0), WAIT_OBJECT_0);
    ASSERT_TRUE(lookedClosed.Release());
    ASSERT_TRUE(CloseHandle(closed));
    // New objects take the freed slot sooner or later; the old handle must stay dead.
    std::vector<OwnedHandle> fresh;
    // Unowned mutexes that may reuse the freed slot. The last loop checks that none of them was
    // released or taken through the closed handle.
    for (int i = 0; i < 64; ++i) fresh.emplace_back(CreateMutexW(nullptr, FALSE, nullptr));
    const OwnedHandle event(CreateEventW(nullptr, TRUE, TRUE, nullptr));
    const platform::MutexHandle lookedEvent(event);
    const platform::MutexHandle lookedNothing(HANDLE::Make(123456, 7));

    struct Row {
        const char* name;
        const platform::MutexHandle& handle;
        DWORD waited;
        DWORD waitError;
        DWORD releaseError;
    };
    // A closed or never-issued handle fails both calls with ERROR_INVALID_HANDLE. An event goes
    // the plain way: waiting on it succeeds because it is signalled and leaves last error
    // untouched, but releasing it as a mutex fails.
    const Row rows[] = {
        {"closed", lookedClosed, WAIT_FAILED, ERROR_INVALID_HANDLE, ERROR_INVALID_HANDLE},
        {"an event", lookedEvent, WAIT_OBJECT_0, ERROR_SUCCESS, ERROR_INVALID_HANDLE},
        {"made-up", lookedNothing, WAIT_FAILED, ERROR_INVALID_HANDLE, ERROR_INVALID_HANDLE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(row.handle.Wait(0), row.waited);
        EXPECT_EQ(GetLastError(), row.waitError);
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(row.handle.Release());
        EXPECT_EQ(GetLastError(), row.releaseError);
    }
    for (const auto& h : fresh) {
        EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0) << "a closed handle's release freed another mutex";
        // Each check took the mutex, so it is released again here.
        ReleaseMutex(h);
    }
}

// Starts count threads. Each waits up to kLongWaitMs on the event and increments released if the
// wait succeeds. The destructor joins them, so leaving scope blocks until every waiter is released
// or times out.
class EventWaiters {
public:
    EventWaiters(HANDLE event, int count)
    {
        for (int i = 0; i < count; ++i) {
            m_threads.emplace_back([this, event] {
                if (WaitForSingleObject(event, kLongWaitMs) == WAIT_OBJECT_0) ++released;
            });
        }
    }
    ~EventWaiters()
    {
        for (auto& t : m_threads) t.join();
    }
    // Public and atomic so the test can poll it while the waiters are still running.
    std::atomic<int> released{0};

private:
    std::vector<std::thread> m_threads;
};

TEST(Event, AutoResetReleasesOneWaiterPerSet)
{
    const OwnedHandle event(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    EventWaiters waiters(event, 3);
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(SetEvent(event));
        // Waits until the k-th waiter is out, then the sleep below gives an extra release time to
        // appear before the count must equal k exactly.
        ASSERT_TRUE(Eventually([&] { return waiters.released.load() >= k; }));
        std::this_thread::sleep_for(30ms);  // room for a second, wrongful release to show
        EXPECT_EQ(waiters.released.load(), k);
    }
    // Each set was used up by one waiter, so nothing is left signalled.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
}

TEST(Event, ManualResetReleasesEveryWaiterAndStaysSet)
{
    const OwnedHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    {
        EventWaiters waiters(event, 3);
        ASSERT_TRUE(SetEvent(event));
        ASSERT_TRUE(Eventually([&] { return waiters.released.load() == 3; }));
    }
    // With manual reset, waits do not use up the signal, so both waits succeed until ResetEvent.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    ASSERT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
}

TEST(Wait, AnyGivesTheLowestSignalledIndexAndTakesOnlyThatOne)
{
    const OwnedHandle a(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    const OwnedHandle b(CreateEventW(nullptr, FALSE, TRUE, nullptr));
    const OwnedHandle c(CreateEventW(nullptr, FALSE, TRUE, nullptr));
    const HANDLE handles[] = {a, b, c};
    // b at index 1 is the lowest signalled object, and being auto-reset, only b is used up. The
    // next wait therefore returns c at index 2, and the one after that times out.
    EXPECT_EQ(WaitForHandles(3, handles, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForHandles(3, handles, FALSE, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForHandles(3, handles, FALSE, 0), WAIT_TIMEOUT);

    std::thread setter([&] {
        std::this_thread::sleep_for(20ms);
        SetEvent(c);
    });
    // Only c is set, after about 20ms, so the wait returns its index, 2.
    EXPECT_EQ(WaitForHandles(3, handles, FALSE, kLongWaitMs), WAIT_OBJECT_0 + 2);
    setter.join();
}

TEST(Wait, AllTakesNothingUntilEveryObjectIsReady)
{
    const OwnedHandle event(CreateEventW(nullptr, FALSE, TRUE, nullptr));
    const OwnedHandle mutex(CreateMutexW(nullptr, FALSE, nullptr));
    const HANDLE handles[] = {event, mutex};

    std::atomic<bool> holding{false};
    std::atomic<bool> letGo{false};
    // The holder takes the mutex and keeps it until letGo is set, which makes wait-all unable to
    // complete.
    std::thread holder([&] {
        WaitForSingleObject(mutex, 0);
        holding = true;
        while (!letGo) std::this_thread::sleep_for(1ms);
        ReleaseMutex(mutex);
    });
    ASSERT_TRUE(Eventually([&] { return holding.load(); }));
    // The event is set but the mutex is held, so wait-all times out after 50ms.
    EXPECT_EQ(WaitForHandles(2, handles, TRUE, 50), WAIT_TIMEOUT);
    // The auto-reset event was not consumed by the failed wait.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    // The check above used up the auto-reset event, so it is set again before the real wait-all.
    ASSERT_TRUE(SetEvent(event));
    letGo = true;
    // Once the holder releases the mutex, wait-all takes the event and the mutex together.
    EXPECT_EQ(WaitForHandles(2, handles, TRUE, kLongWaitMs), WAIT_OBJECT_0);
    holder.join();
    // Both were taken together.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    // This thread owns the mutex through the wait-all.
    EXPECT_TRUE(ReleaseMutex(mutex));
}

TEST(Wait, AbandonedMutexIsReportedWithItsIndex)
{
    const OwnedHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const OwnedHandle mutex(CreateMutexW(nullptr, FALSE, nullptr));
    // The thread takes the mutex and exits without releasing it.
    std::thread([&] { WaitForSingleObject(mutex, 0); }).join();
    const HANDLE handles[] = {event, mutex};
    // The event at index 0 is unsignalled, so the abandoned mutex at index 1 gives
    // WAIT_ABANDONED_0 + 1, and this thread now owns it.
    EXPECT_EQ(WaitForHandles(2, handles, FALSE, kLongWaitMs), WAIT_ABANDONED_0 + 1);
    EXPECT_TRUE(ReleaseMutex(mutex));
}

TEST(Wait, BadArgumentsFail)
{
    const OwnedHandle event(CreateEventW(nullptr, TRUE, TRUE, nullptr));
    // One handle more than MAXIMUM_WAIT_OBJECTS allows.
    std::vector<HANDLE> tooMany(MAXIMUM_WAIT_OBJECTS + 1, event.get());
    const HANDLE sameTwice[] = {event, event};
    struct Row {
        const char* name;
        DWORD count;
        const HANDLE* handles;
    };
    const Row rows[] = {
        {"more than 64", MAXIMUM_WAIT_OBJECTS + 1, tooMany.data()},
        {"the same object twice", 2, sameTwice},
        {"null array", 1, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each bad argument must be refused with ERROR_INVALID_PARAMETER in both wait-any and
        // wait-all modes.
        for (BOOL all : {FALSE, TRUE}) {
            SetLastError(ERROR_SUCCESS);
            EXPECT_EQ(WaitForHandles(row.count, row.handles, all, 0), WAIT_FAILED);
            EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        }
    }
}

TEST(Wait, TimeOutComesAfterItsTimeAndNotMuchLater)
{
    const OwnedHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(event, 100), WAIT_TIMEOUT);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The wait may not end early. The 5s upper bound is loose so that a loaded machine does not
    // fail the test.
    EXPECT_GE(elapsed, 100ms);
    EXPECT_LT(elapsed, 5s);
}

TEST(Wait, InfiniteWaitEndsWhenSignalled)
{
    const OwnedHandle event(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    std::thread setter([&] {
        std::this_thread::sleep_for(20ms);
        SetEvent(event);
    });
    // The setter signals the event after about 20ms, so the INFINITE wait returns WAIT_OBJECT_0.
    EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
    setter.join();
}

}  // namespace
