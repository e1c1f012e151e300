#include "platform/core/Thread.h"

#include "platform/core/Synchronization.h"
#include "platform/core/Time.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {
namespace {

std::atomic<DWORD> g_nextThreadId{1};
thread_local DWORD t_threadId = 0;

DWORD NewThreadId()
{
    DWORD id = g_nextThreadId.fetch_add(1, std::memory_order_relaxed);
    if (id == 0) id = g_nextThreadId.fetch_add(1, std::memory_order_relaxed);
    return id;
}

// Everything but the routine and the id lives under the wait lock.
class ThreadObject : public KernelObject {
public:
    ThreadObject(LPTHREAD_START_ROUTINE routine, LPVOID parameter, DWORD suspendCount)
        : routine(routine), parameter(parameter), id(NewThreadId()), suspendCount(suspendCount)
    {
    }

    bool IsWaitable() const override { return true; }
    AcquireResult TryAcquire(DWORD /*threadId*/) override
    {
        return finished ? AcquireResult::Acquired : AcquireResult::NotReady;
    }

    bool IsHeld() const { return suspendCount > 0 && (parked || !started); }

    // Parks while suspended; the caller holds the wait lock through `lock`.
    void Park(std::unique_lock<std::mutex>& lock)
    {
        if (suspendCount == 0) return;
        parked = true;
        NotifyWaiters();  // for WaitUntilParked
        while (suspendCount > 0) WaitForChange(lock);
        parked = false;
    }

    const LPTHREAD_START_ROUTINE routine;
    const LPVOID parameter;
    const DWORD id;
    DWORD suspendCount;
    // Changed under the wait lock when a suspend arrives. A thread asleep in
    // SleepAtSafePoint waits on this word alone, not on the wait lock's
    // condition: waking from that takes the lock back marked as contended,
    // so its release costs a wake call though no one waits, once a poll cycle.
    std::atomic<std::uint32_t> wakeWord{0};
    bool started = false;
    bool parked = false;
    bool finished = false;
};

// Sleeps until word differs from seen or the deadline (steady clock) has
// passed; it may return early (a signal), so the caller looks again.
void WaitOnWord(std::atomic<std::uint32_t>& word, std::uint32_t seen, std::chrono::steady_clock::time_point deadline)
{
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
    const auto sinceEpoch = deadline.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
    timespec until{};
    until.tv_sec = static_cast<time_t>(seconds.count());
    until.tv_nsec = static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch - seconds).count());
    // The steady clock is the monotonic one, which a bitset wait measures its
    // absolute deadline by.
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_BITSET_PRIVATE, seen, &until, nullptr,
              FUTEX_BITSET_MATCH_ANY);
}

void WakeWord(std::atomic<std::uint32_t>& word)
{
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

// The object of the calling thread when CreateThread made it.
thread_local ThreadObject* t_self = nullptr;

// The thread object behind a handle.
std::shared_ptr<ThreadObject> FindThread(HANDLE handle)
{
    return GetKernelObjectAs<ThreadObject>(handle);
}

void* ThreadMain(void* argument)
{
    std::shared_ptr<ThreadObject> self(std::move(*static_cast<std::shared_ptr<ThreadObject>*>(argument)));
    delete static_cast<std::shared_ptr<ThreadObject>*>(argument);
    t_threadId = self->id;
    t_self = self.get();
    {
        std::unique_lock<std::mutex> lock(WaitLock());
        self->Park(lock);
        self->started = true;
    }

    try {
        self->routine(self->parameter);
    } catch (...) {
        std::fprintf(stderr, "thread %u ended by an exception\n", static_cast<unsigned>(self->id));
    }

    // Abandoned before the handle is signalled, so a waiter on the thread sees
    // its mutexes free.
    AbandonThreadMutexes();
    {
        std::lock_guard<std::mutex> lock(WaitLock());
        self->finished = true;
    }
    NotifyWaiters();
    t_self = nullptr;
    return nullptr;
}

}  // namespace

void ThreadSafePoint()
{
    ThreadObject* self = t_self;
    if (!self || ThreadOwnsMutexes()) return;
    std::unique_lock<std::mutex> lock(WaitLock());
    self->Park(lock);
}

void SleepAtSafePoint(DWORD ms)
{
    ThreadObject* self = t_self;
    if (!self || ThreadOwnsMutexes()) {
        Sleep(ms);
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        std::uint32_t seen = 0;
        {
            std::unique_lock<std::mutex> lock(WaitLock());
            if (self->suspendCount > 0) {
                self->Park(lock);
                return;
            }
            // Read under the lock: a suspend after it changes the word.
            seen = self->wakeWord.load();
        }
        if (std::chrono::steady_clock::now() >= deadline) return;
        WaitOnWord(self->wakeWord, seen, deadline);
    }
}

bool WaitUntilParked(HANDLE handle, DWORD timeoutMs)
{
    auto thread = FindThread(handle);
    if (!thread) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> lock(WaitLock());
    for (;;) {
        if (thread->finished || thread->IsHeld()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        WaitForChangeUntil(lock, deadline);
    }
}

}  // namespace platform

HANDLE CreateThread(LPSECURITY_ATTRIBUTES /*attributes*/, SIZE_T stackSize, LPTHREAD_START_ROUTINE startRoutine,
                    LPVOID parameter, DWORD creationFlags, LPDWORD threadId)
{
    using platform::ThreadObject;
    if (startRoutine == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto thread = std::make_shared<ThreadObject>(startRoutine, parameter, (creationFlags & CREATE_SUSPENDED) ? 1u : 0u);
    const HANDLE handle = platform::AddKernelObject(thread, THREAD_ALL_ACCESS);
    if (!handle) return nullptr;

    pthread_attr_t attr;
    ::pthread_attr_init(&attr);
    ::pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    std::size_t defaultStack = 0;
    ::pthread_attr_getstacksize(&attr, &defaultStack);
    if (stackSize > defaultStack) {
        const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        ::pthread_attr_setstacksize(&attr, (stackSize + page - 1) / page * page);
    }
    auto* argument = new std::shared_ptr<ThreadObject>(thread);
    pthread_t tid {};
    const int rc = ::pthread_create(&tid, &attr, platform::ThreadMain, argument);
    ::pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete argument;
        CloseHandle(handle);
        SetLastError(rc == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : platform::ErrorFromErrno(rc));
        return nullptr;
    }
    if (threadId) *threadId = thread->id;
    return handle;
}

DWORD GetCurrentThreadId()
{
    if (platform::t_threadId == 0) platform::t_threadId = platform::NewThreadId();
    return platform::t_threadId;
}

DWORD SuspendThread(HANDLE handle)
{
    auto thread = platform::FindThread(handle);
    if (!thread) return static_cast<DWORD>(-1);
    DWORD previous = 0;
    {
        std::lock_guard<std::mutex> lock(platform::WaitLock());
        if (thread->finished) {
            SetLastError(ERROR_ACCESS_DENIED);
            return static_cast<DWORD>(-1);
        }
        if (thread->suspendCount >= MAXIMUM_SUSPEND_COUNT) {
            SetLastError(ERROR_SIGNAL_REFUSED);
            return static_cast<DWORD>(-1);
        }
        previous = thread->suspendCount++;
        thread->wakeWord.fetch_add(1);
    }
    // A thread in SleepAtSafePoint parks at once.
    platform::WakeWord(thread->wakeWord);
    platform::NotifyWaiters();
    // A thread that suspends itself has chosen this point as safe.
    if (thread.get() == platform::t_self) platform::ThreadSafePoint();
    return previous;
}

DWORD ResumeThread(HANDLE handle)
{
    auto thread = platform::FindThread(handle);
    if (!thread) return static_cast<DWORD>(-1);
    DWORD previous = 0;
    {
        std::lock_guard<std::mutex> lock(platform::WaitLock());
        previous = thread->suspendCount;
        if (thread->suspendCount > 0) --thread->suspendCount;
    }
    if (previous == 1) platform::NotifyWaiters();
    return previous;
}
