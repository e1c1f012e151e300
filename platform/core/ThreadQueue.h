// Internal to the message layer: the message queue of one thread.
//
// Posted messages wait in order; sends from other threads wait in a list of
// their own that is answered before any posted message. A window timer lives
// in the queue of the window's thread; one service thread for the process
// posts WM_TIMER when a timer is due and none of it is pending.
//
// A post from any thread goes to an incoming list under a lock of its own,
// which the queue's thread takes over whole, in one swap, when it looks for
// messages: a burst of posts and its handling meet at one lock once per
// batch instead of once per message. The queue's thread then hands the batch
// out one message at a time without any lock.
#pragma once

#include "platform/core/KernelObject.h"
#include "platform/core/MessageDispatcher.h"
#include "platform/core/Messages.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace platform::detail {

using Clock = std::chrono::steady_clock;

class ThreadQueue;

// A message sent from one thread to a window of another.
struct SendRequest {
    enum State : int { kQueued, kRunning, kDone };

    HWND hwnd;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::shared_ptr<ThreadQueue> sender;
    // Queued -> Running under the target queue's lock, -> Done under the
    // sender queue's lock.
    std::atomic<int> state{kQueued};
    LRESULT result = 0;
};

// Message times: the tick count.
DWORD TickNow();

// The lock of a queue's incoming posts. A post holds it for a few stores,
// and the queue's thread takes it once per batch, mostly while a post holds
// it: a waiter watches it with plain reads until it looks free (an exchange
// would pull its line from the holder each time, whose release would then
// wait to get it back), and sleeps in the kernel only when it stays held
// (the holder was switched out).
class PostLock {
public:
    void lock()
    {
        std::uint32_t free = kFree;
        if (!m_state.compare_exchange_strong(free, kHeld, std::memory_order_acquire, std::memory_order_relaxed))
            LockSlow();
    }
    void unlock()
    {
        if (m_state.exchange(kFree, std::memory_order_release) == kHeldWithSleepers)
            WakeOne();
    }

private:
    enum : std::uint32_t { kFree, kHeld, kHeldWithSleepers };
    void LockSlow();
    void WakeOne();
    std::atomic<std::uint32_t> m_state{kFree};
};

class ThreadQueue : public std::enable_shared_from_this<ThreadQueue> {
public:
    explicit ThreadQueue(DWORD threadId);
    ~ThreadQueue();
    ThreadQueue(const ThreadQueue&) = delete;
    ThreadQueue& operator=(const ThreadQueue&) = delete;

    DWORD ThreadId() const { return m_threadId; }

    // Any thread. False once the queue's thread has ended.
    bool Post(const MSG& msg);
    bool PostQuit(int exitCode);
    bool QueueSend(const std::shared_ptr<SendRequest>& request);
    // Withdraws a send that has not begun; false when it has begun or ended.
    bool WithdrawSend(const SendRequest& request);
    // Called by the handling thread on the sender's queue.
    void CompleteSend(SendRequest& request, LRESULT result);

    // Owning thread only.
    // Answers one waiting send; false when there was none.
    bool AnswerOneSend();
    // One step of a blocking wait, under one lock: answers a waiting send, or
    // takes the first matching message (the quit included), or tells the
    // version to wait on.
    enum class Next { kNothing, kAnsweredSend, kMessage };
    Next AnswerOrTake(MSG* msg, HWND filter, UINT filterMin, UINT filterMax, std::uint64_t* version);
    // The first matching posted message, else the pending quit when
    // includeQuit is set (as WM_QUIT with the exit code).
    bool Take(MSG* msg, HWND filter, UINT filterMin, UINT filterMax, bool remove, bool includeQuit);
    bool TakeQuit(int* exitCode);
    // The next message of the taken batch when it can be handed out as it
    // is: no send waits, no filter, and it is a plain post (not a timer's,
    // not dropped). False sends the caller to the full look (Take,
    // AnswerOrTake), which then decides; a loop's way round the general one
    // for each message of a run.
    bool TakeNextPost(MSG* msg)
    {
        Posted* const p = m_batch.data() + m_batchHead;
        if (p == m_batch.data() + m_batch.size() || m_sendCount.load(std::memory_order_relaxed) != 0)
            return false;
        if (p->timer || std::atomic_ref<bool>(p->dropped).load(std::memory_order_relaxed))
            return false;
        *msg = p->msg;
        ++m_batchHead;
        return true;
    }
    // A blocking wait handed a message out (AwaitStream's view).
    void NoteHandedOut() { m_handedOut = true; }
    bool HasInput(DWORD wakeMask);
    bool HasSends();
    std::size_t PostedCount();
    bool QuitPending();
    // A counter that changes whenever something is queued where nothing
    // waited since the last look at the posts: a send, the quit, a timer's
    // message, the first post behind a look. Read before a look that takes
    // the incoming posts, it tells whether anything came after the look.
    std::uint64_t Version();
    // A counter that changes whenever anything is queued, each post too.
    std::uint64_t InputVersion();
    // In a wait of a dispatcher's thread that found nothing queued (seen:
    // the version it read). While posts stream in, a sleep in the toolkit's
    // loop costs a wake-up of it for every few posts; so, when the last look
    // handed messages out and the last sleep was short, the thread first
    // looks again for a few microseconds (the poster runs on another
    // processor), then gives its processor away once (the poster was waiting
    // for it). Posts meanwhile do not wake it. True when something came.
    // A thread at rest never gets here: its sleeps are long.
    bool AwaitStream(std::uint64_t seen);
    // How long the dispatcher's wait just slept.
    void NoteSleep(Clock::duration slept);
    // Sleeps until the version differs from seen or the deadline passes.
    void WaitForChange(std::uint64_t seen, std::optional<Clock::time_point> deadline);
    // Sleeps until the request is done, a send arrives, or the deadline passes.
    void WaitForReply(const SendRequest& request, std::optional<Clock::time_point> deadline);

    UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
    bool KillTimer(HWND hwnd, UINT_PTR id);
    bool HasTimerProc(HWND hwnd, UINT_PTR id, TIMERPROC proc);
    // Timer service: posts WM_TIMER unless one is pending; returns the period
    // for the next round, 0 when the timer is gone. With queued given, the
    // thread is not woken: *queued tells whether WakeForTimers is owed.
    UINT TimerDue(HWND hwnd, UINT_PTR id, std::uint64_t serial, bool* queued = nullptr);
    void WakeForTimers() { Wake(); }

    // Drops everything of a destroyed window: posts, timers, and sends (which
    // are answered with 0).
    void PurgeWindow(HWND hwnd);
    // The thread ended: everything waiting is dropped or answered with 0.
    void Shutdown();

    IMessageDispatcher* SetDispatcher(IMessageDispatcher* dispatcher);
    IMessageDispatcher* Dispatcher();

    // While the owning thread waits on kernel objects and messages together,
    // whatever is queued also wakes that wait.
    void BeginHandleWait(platform::ObjectWaiter& waiter);
    void EndHandleWait();
    // Any thread: wakes the dispatcher's thread (an object it waits on changed).
    void WakeDispatcher();
    // While the owning thread waits on descriptors of its own (a socket),
    // whatever is queued also makes the queue's descriptor readable; -1 when
    // it cannot be made. The descriptor is the queue's, so a post that comes
    // late never writes to a closed one.
    int BeginDescriptorWait();
    // Ends the wait; the descriptor may stay readable from a late post.
    void EndDescriptorWait();
    // Empties the descriptor during the wait (it was found readable).
    void DrainWakeDescriptor();

private:
    void WakeDescriptorWaiter();

    struct Posted {
        MSG msg;
        bool timer = false;
        // In the taken batch only: removed out of turn (a filtered take, a
        // purged window, a killed timer). Read and written through
        // std::atomic_ref there, as the queue's thread reads it unlocked.
        bool dropped = false;
    };
    // What a look at the taken batch found.
    enum class Found { kNone, kMessage, kNeedsLock };
    struct TimerKey {
        std::uint64_t hwnd;
        UINT_PTR id;
        friend auto operator<=>(const TimerKey&, const TimerKey&) = default;
    };
    struct Timer {
        UINT periodMs = 0;
        std::uint64_t serial = 0;
        TIMERPROC proc = nullptr;
        bool pending = false;
    };

    // Called after something was queued, without m_mutex held.
    void Wake();
    // Moves the incoming posts behind the posted ones (false: there were
    // none); m_mutex held.
    bool DrainLocked();
    // *seen (when given): the version before the incoming posts were looked at.
    bool TakeLocked(MSG* msg, HWND filter, UINT filterMin, UINT filterMax, bool remove, bool includeQuit,
                    std::uint64_t* seen = nullptr);
    // The first matching message of the taken batch; owning thread only.
    // Unlocked, a timer's message is not removed (kNeedsLock): its timer is
    // m_mutex's.
    Found TakeFromBatch(MSG* msg, HWND filter, UINT filterMin, UINT filterMax, bool remove, bool locked);
    bool TakeQuitLocked(MSG* msg, bool remove, bool includeQuit);
    // The batch is used up: takes over all that waits (the incoming posts
    // too) as the next one; false when nothing waits. m_mutex held.
    bool RefillBatchLocked(std::uint64_t* seen);
    // Counts the batch's live messages that match, up to limit; owning
    // thread only.
    template <class Predicate>
    std::size_t CountInBatch(Predicate predicate, std::size_t limit = SIZE_MAX);
    // Drops the batch's messages that match; m_mutex held, any thread.
    template <class Predicate>
    void DropFromBatchLocked(Predicate predicate);
    void Answer(const std::shared_ptr<SendRequest>& request);
    static bool Matches(const MSG& msg, HWND filter, UINT filterMin, UINT filterMax)
    {
        if (filter && msg.hwnd != filter)
            return false;
        return (filterMin == 0 && filterMax == 0) || (msg.message >= filterMin && msg.message <= filterMax);
    }

    const DWORD m_threadId;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // The posted messages in order: a vector whose front is taken by moving
    // a start, so that a queue that has grown allocates nothing more under
    // its lock (a deque takes a block every few messages).
    class PostedList {
    public:
        using iterator = std::vector<Posted>::iterator;
        iterator begin() { return m_items.begin() + static_cast<std::ptrdiff_t>(m_head); }
        iterator end() { return m_items.end(); }
        std::size_t size() const { return m_items.size() - m_head; }
        void push_back(const Posted& p) { m_items.push_back(p); }
        // Appends the incoming list and leaves it empty; a swap when
        // nothing waits here, so the two vectors trade their storage and
        // a steady stream of posts allocates nothing.
        void take_all(std::vector<Posted>& incoming)
        {
            if (size() == 0) {
                clear();
                m_items.swap(incoming);
            } else {
                m_items.insert(m_items.end(), incoming.begin(), incoming.end());
                incoming.clear();
            }
        }
        void pop_front()
        {
            if (++m_head == m_items.size()) {
                clear();
            } else if (m_head >= kCompactAt && m_head * 2 >= m_items.size()) {
                m_items.erase(m_items.begin(), begin());
                m_head = 0;
            }
        }
        void erase(iterator it) { m_items.erase(it); }
        // Moves everything to out (empty), trading storage when it can.
        void move_all_to(std::vector<Posted>& out)
        {
            if (m_head == 0)
                m_items.swap(out);
            else
                out.assign(begin(), end());
            clear();
        }
        template <class Predicate>
        void erase_if(Predicate predicate)
        {
            m_items.erase(std::remove_if(begin(), end(), predicate), end());
            if (m_head == m_items.size())
                clear();
        }
        void clear()
        {
            m_items.clear();
            m_head = 0;
        }

    private:
        // The taken front is moved out once it is this long and at least
        // half of the whole: each message is moved at most once on average.
        static constexpr std::size_t kCompactAt = 64;
        std::vector<Posted> m_items;
        std::size_t m_head = 0;
    };
    PostedList m_posted;
    // The batch the queue's thread hands out, taken from m_posted in one go;
    // it comes before m_posted. Its storage changes only on the queue's
    // thread under m_mutex, which lets another thread, under m_mutex, drop
    // entries while the queue's thread reads it unlocked. m_batchHead, the
    // next entry to hand out, is the queue's thread's alone.
    std::vector<Posted> m_batch;
    std::size_t m_batchHead = 0;
    // AwaitStream's view, the queue's thread's alone: messages were handed
    // out since the last sleep; the last sleep was short.
    bool m_handedOut = false;
    bool m_sleptShort = false;
    std::deque<std::shared_ptr<SendRequest>> m_sends;
    // m_sends' size, for a look without the lock (set under it).
    std::atomic<std::size_t> m_sendCount{0};
    // Waits of the owning thread on m_changed (counted under m_mutex): a
    // thread that never sleeps there (a toolkit's loop sleeps in its own
    // wait) is not signalled for each message.
    std::atomic<int> m_sleepers{0};
    std::map<TimerKey, Timer> m_timers;
    UINT_PTR m_nextThreadTimerId = 0x7F00;
    bool m_quit = false;
    int m_quitCode = 0;
    bool m_dead = false;

    // What the posting threads write, on cache lines of its own, so that a
    // burst of posts does not pull the lines of the queue's thread away.
    // Posts not yet taken over by the queue's thread (they come after
    // m_posted) are guarded by m_inLock alone, which is taken after m_mutex
    // when both are held. m_inClosed: the thread has ended, posts are refused.
    alignas(64) PostLock m_inLock;
    std::vector<Posted> m_incoming;
    bool m_inClosed = false;
    // Posts so far; written under m_inLock.
    std::atomic<std::uint64_t> m_postCount{0};

    // Read by the queue's thread at every look, written by a poster only at
    // the first post behind a look: a line of its own.
    // Changed under m_mutex or m_inLock; a sleeper reads it under m_mutex.
    alignas(64) std::atomic<std::uint64_t> m_version{0};
    // Set while the queue's thread awaits the next post in AwaitStream: a
    // post does not wake it. The thread clears it before its last look at
    // m_version; a post reads it after raising m_version; both sequentially
    // consistent, so one of the two sees the other: no post goes unseen.
    std::atomic<bool> m_awaitingStream{false};

    alignas(64) std::mutex m_dispatcherMutex;
    // Read without the lock first, so a thread without one pays nothing.
    std::atomic<IMessageDispatcher*> m_dispatcher{nullptr};
    std::atomic<int> m_handleWaiters{0};
    platform::ObjectWaiter* m_handleWaiter = nullptr;
    // An eventfd made on the first descriptor wait, written by Wake while
    // m_descriptorWaiters is non-zero.
    std::atomic<int> m_descriptorWaiters{0};
    int m_wakeDescriptor = -1;
};

// The calling thread's queue, created on first use; it lives until the thread
// ends (the reference is the thread's own, so using it costs no count).
const std::shared_ptr<ThreadQueue>& CurrentQueue();
// The calling thread's queue while it has one: a plain pointer, read without
// the initialisation check of the owning reference.
extern thread_local constinit ThreadQueue* t_currentQueue;
// The calling thread's queue when it has one.
inline ThreadQueue* CurrentQueueIfAny()
{
    return t_currentQueue;
}
// The calling thread's queue, created on first use.
inline ThreadQueue& CurrentQueueRef()
{
    if (ThreadQueue* queue = t_currentQueue)
        return *queue;
    return *CurrentQueue();
}
std::shared_ptr<ThreadQueue> QueueOfThread(DWORD threadId);

// Calls the window of the calling thread (handle checked); 0 when it is gone.
// time is the message's time; 0 for a sent message, which takes the time of
// the last message retrieved.
LRESULT DeliverToWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD time = 0);

// Lets the thread's dispatcher process native events for a pumping wait;
// a Wake that arrives meanwhile dispatches nothing (the wait retrieves the
// messages itself).
void ProcessNativeEvents(ThreadQueue& queue, DWORD waitMs);

// Like SendMessageW, but a send to another thread gives up after timeoutMs
// when that thread has not begun to handle it (the message is then withdrawn
// and never handled) and says nothing of it: false on a time-out or an
// invalid window, with result 0; else result is the handler's.
bool SendMessageWithin(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, UINT timeoutMs, LRESULT& result);

// PreTranslateMessage of the message's window and its parents; true when one
// of them took the message.
bool PreTranslateChain(MSG* msg);

// What a message loop does with a message it took: PreTranslateChain, then
// hook (when given), and unless one of them took it, DispatchMessageW. The
// window is looked up once for both while no window changes meanwhile.
void PreTranslateAndDispatch(MSG& msg, BOOL (*hook)(MSG*) = nullptr);

}  // namespace platform::detail
