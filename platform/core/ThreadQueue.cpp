#include "platform/core/ThreadQueue.h"

#include "platform/core/KernelObject.h"
#include "platform/core/ResourceModule.h"
#include "platform/core/Time.h"
#include "platform/core/WindowRegistry.h"

#include <linux/futex.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <thread>
#include <unordered_map>
#include <vector>

namespace platform::detail {

namespace {

// One thread for the process posts WM_TIMER when timers come due, so that
// neither the headless loop nor a toolkit's loop needs timers of its own.
class TimerService {
public:
    static TimerService& Instance()
    {
        // Never destroyed: its thread may still wait while statics are torn down.
        static auto* service = new TimerService;
        return *service;
    }

    void Schedule(Clock::time_point due, UINT periodMs, std::weak_ptr<ThreadQueue> queue, HWND hwnd, UINT_PTR id,
                  std::uint64_t serial)
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_started) {
                std::thread([this] { Run(); }).detach();
                m_started = true;
            }
            Push(Entry{due, m_order++, periodMs, std::move(queue), hwnd, id, serial});
        }
        m_changed.notify_one();
    }

    std::uint64_t NextSerial() { return m_serial.fetch_add(1) + 1; }

private:
    struct Entry {
        Clock::time_point when;
        std::uint64_t order;
        UINT periodMs;
        std::weak_ptr<ThreadQueue> queue;
        HWND hwnd;
        UINT_PTR id;
        std::uint64_t serial;
    };
    struct Later {
        bool operator()(const Entry& a, const Entry& b) const
        {
            return a.when != b.when ? a.when > b.when : a.order > b.order;
        }
    };

    // How long a timer that comes due may wait for others due just after it,
    // so that one wake-up serves them all: a quarter of its period, at most
    // 50 ms. The ones that waited keep the later time as their own, so that
    // from then on they come due together, each on its period; none fires
    // early.
    static Clock::duration Slack(const Entry& entry)
    {
        return std::min<Clock::duration>(std::chrono::milliseconds(entry.periodMs) / 4, std::chrono::milliseconds(50));
    }

    void Push(Entry entry)
    {
        m_heap.push_back(std::move(entry));
        std::push_heap(m_heap.begin(), m_heap.end(), Later{});
    }

    Entry Pop()
    {
        std::pop_heap(m_heap.begin(), m_heap.end(), Later{});
        Entry entry = std::move(m_heap.back());
        m_heap.pop_back();
        return entry;
    }

    // When the next round goes: the first timer's time, or a later one's
    // within the slack of every timer that would wait for it.
    Clock::time_point RoundTime()
    {
        const Entry& first = m_heap.front();
        m_near.clear();
        for (const Entry& other : m_heap)
            if (other.when <= first.when + Slack(first)) m_near.push_back(&other);
        std::sort(m_near.begin(), m_near.end(), [](const Entry* a, const Entry* b) { return Later{}(*b, *a); });
        Clock::time_point due = first.when;
        Clock::time_point limit = first.when + Slack(first);
        for (const Entry* entry : m_near) {
            if (entry->when > limit) break;
            due = std::max(due, entry->when);
            limit = std::min(limit, entry->when + Slack(*entry));
        }
        return due;
    }

    void Run()
    {
        std::unique_lock lock(m_mutex);
        std::vector<Entry> round;
        std::vector<std::shared_ptr<ThreadQueue>> posted;
        for (;;) {
            if (m_heap.empty()) {
                m_changed.wait(lock);
                continue;
            }
            const Clock::time_point due = RoundTime();
            if (Clock::now() < due) {
                m_changed.wait_until(lock, due);
                continue;
            }
            round.clear();
            while (!m_heap.empty() && m_heap.front().when <= due) {
                round.push_back(Pop());
                round.back().when = due;
            }
            lock.unlock();
            // Every timer of the round is posted before its thread is woken,
            // once: it finds them all in one pass.
            posted.clear();
            for (Entry& entry : round) {
                entry.periodMs = 0;
                if (std::shared_ptr<ThreadQueue> queue = entry.queue.lock()) {
                    bool queued = false;
                    entry.periodMs = queue->TimerDue(entry.hwnd, entry.id, entry.serial, &queued);
                    if (queued && std::find(posted.begin(), posted.end(), queue) == posted.end())
                        posted.push_back(std::move(queue));
                }
            }
            for (const std::shared_ptr<ThreadQueue>& queue : posted)
                queue->WakeForTimers();
            posted.clear();
            lock.lock();
            const Clock::time_point now = Clock::now();
            for (Entry& entry : round) {
                // A killed or replaced timer answers 0 and its entry ends here.
                if (entry.periodMs == 0)
                    continue;
                const auto period = std::chrono::milliseconds(entry.periodMs);
                Clock::time_point next = entry.when + period;
                // A late round does not make the timer catch up with a burst.
                if (next <= now)
                    next = now + period;
                entry.when = next;
                entry.order = m_order++;
                Push(std::move(entry));
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Entry> m_heap;  // a heap by Later: the next due at the front
    std::vector<const Entry*> m_near;  // RoundTime's room
    std::uint64_t m_order = 0;
    std::atomic<std::uint64_t> m_serial{0};
    bool m_started = false;
};

struct QueueDirectory {
    std::mutex mutex;
    std::unordered_map<DWORD, std::weak_ptr<ThreadQueue>> queues;
};

QueueDirectory& Directory()
{
    static auto* directory = new QueueDirectory;
    return *directory;
}

// Ends the thread's queue and its windows when the thread ends.
struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;

    ~QueueHolder()
    {
        if (!queue)
            return;
        std::vector<std::unique_ptr<IWindowPeer>> peers = WindowRegistry::Instance().RemoveAllOf(queue.get());
        queue->Shutdown();
        {
            QueueDirectory& directory = Directory();
            std::lock_guard lock(directory.mutex);
            auto it = directory.queues.find(queue->ThreadId());
            if (it != directory.queues.end() && it->second.lock() == queue)
                directory.queues.erase(it);
        }
        peers.clear();
        t_currentQueue = nullptr;
    }
};

thread_local QueueHolder t_holder;
thread_local int t_waitDepth = 0;

}  // namespace

DWORD TickNow()
{
    // Message times need no more than the system tick (the original's have
    // 10 to 16 ms steps), and a burst of posts reads it for each.
    return platform::GetCoarseTickCount();
}

namespace {

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// How many times a waiter for the post lock looks before it sleeps: far
// longer than a post holds it, far shorter than a sleep and a wake-up.
constexpr int kPostLockSpins = 256;

}  // namespace

void PostLock::LockSlow()
{
    for (int i = 0; i < kPostLockSpins; ++i) {
        CpuRelax();
        std::uint32_t state = m_state.load(std::memory_order_relaxed);
        if (state == kHeldWithSleepers)
            break;
        if (state == kFree &&
            m_state.compare_exchange_weak(state, kHeld, std::memory_order_acquire, std::memory_order_relaxed))
            return;
    }
    // Taken this way, it stays marked as slept on: its release wakes a
    // sleeper, if one is left.
    while (m_state.exchange(kHeldWithSleepers, std::memory_order_acquire) != kFree) {
        ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&m_state), FUTEX_WAIT_PRIVATE, kHeldWithSleepers, nullptr,
                  nullptr, 0);
    }
}

void PostLock::WakeOne()
{
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&m_state), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

ThreadQueue::ThreadQueue(DWORD threadId) : m_threadId(threadId) {}

namespace {

// An entry of the taken batch is dropped by another thread under m_mutex
// while the queue's thread may read it without; relaxed is enough, as
// nothing else is published through it: a drop that comes after the
// thread's look is as a purge that came after the message was taken.
bool IsDropped(bool& dropped)
{
    return std::atomic_ref<bool>(dropped).load(std::memory_order_relaxed);
}

void MarkDropped(bool& dropped)
{
    std::atomic_ref<bool>(dropped).store(true, std::memory_order_relaxed);
}

}  // namespace

void ThreadQueue::Wake()
{
    // Only the owning thread sleeps on the queue; it counts itself in under
    // m_mutex before it looks. A post changes the queue under m_inLock
    // alone, so the notification passes through m_mutex first: the sleeper
    // is either still to look (and sees the change) or asleep and reached.
    if (m_sleepers.load() > 0) {
        { std::lock_guard lock(m_mutex); }
        m_changed.notify_one();
    }
    if (m_handleWaiters.load() > 0) {
        // The waiter checks the queue under the wait lock and sleeps on it:
        // passing through the lock first means it is either still to check
        // or already asleep and reached by the notification.
        { std::lock_guard lock(platform::WaitLock()); }
        platform::WakeWaiterSlot(m_handleWaiter);
    }
    WakeDescriptorWaiter();
    WakeDispatcher();
}

void ThreadQueue::WakeDescriptorWaiter()
{
    // Made before the count is raised, and closed only with the queue.
    if (m_descriptorWaiters.load() > 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wakeDescriptor, &one, sizeof one);
    }
}

ThreadQueue::~ThreadQueue()
{
    if (m_wakeDescriptor >= 0) ::close(m_wakeDescriptor);
}

int ThreadQueue::BeginDescriptorWait()
{
    if (m_wakeDescriptor < 0) m_wakeDescriptor = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeDescriptor < 0) return -1;
    ++m_descriptorWaiters;
    return m_wakeDescriptor;
}

void ThreadQueue::EndDescriptorWait()
{
    // Not emptied here: most waits are never woken, and a wake-up left over
    // ends the next wait's first look at once, which then empties it.
    --m_descriptorWaiters;
}

void ThreadQueue::DrainWakeDescriptor()
{
    std::uint64_t value;
    [[maybe_unused]] const ssize_t n = ::read(m_wakeDescriptor, &value, sizeof value);
}

void ThreadQueue::WakeDispatcher()
{
    if (m_dispatcher.load() == nullptr)
        return;
    std::lock_guard lock(m_dispatcherMutex);
    if (IMessageDispatcher* dispatcher = m_dispatcher.load())
        dispatcher->Wake();
}

void ThreadQueue::BeginHandleWait(platform::ObjectWaiter& waiter)
{
    platform::SetWaiterSlot(m_handleWaiter, &waiter);
    ++m_handleWaiters;
}

void ThreadQueue::EndHandleWait()
{
    --m_handleWaiters;
    platform::SetWaiterSlot(m_handleWaiter, nullptr);
}

bool ThreadQueue::Post(const MSG& msg)
{
    bool first = false;
    {
        std::lock_guard lock(m_inLock);
        if (m_inClosed)
            return false;
        first = m_incoming.empty();
        m_incoming.push_back(Posted{msg, false});
        // Only the first post behind a look changes the version: the looks
        // take the incoming posts all at once, so a later one is seen with
        // it. QueuedInputVersion counts every post through m_postCount,
        // which only the posters write (under m_inLock): no locked
        // instruction and no line of the queue's thread for each post.
        if (first)
            m_version.fetch_add(1);
        m_postCount.store(m_postCount.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }
    // A post behind others not yet taken over needs no wake of its own: the
    // first of them wakes the thread, which takes them all at once; nor
    // does one that the thread awaits awake.
    if (first && !m_awaitingStream.load())
        Wake();
    else
        WakeDescriptorWaiter();  // it looks at every change, not only at the first post
    return true;
}

bool ThreadQueue::DrainLocked()
{
    std::lock_guard lock(m_inLock);
    if (m_incoming.empty())
        return false;
    m_posted.take_all(m_incoming);
    return true;
}

bool ThreadQueue::PostQuit(int exitCode)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_dead)
            return false;
        m_quit = true;
        m_quitCode = exitCode;
        ++m_version;
    }
    Wake();
    return true;
}

bool ThreadQueue::QueueSend(const std::shared_ptr<SendRequest>& request)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_dead)
            return false;
        m_sends.push_back(request);
        m_sendCount.store(m_sends.size());
        ++m_version;
    }
    Wake();
    return true;
}

bool ThreadQueue::WithdrawSend(const SendRequest& request)
{
    std::lock_guard lock(m_mutex);
    auto it = std::find_if(m_sends.begin(), m_sends.end(), [&](const auto& r) { return r.get() == &request; });
    if (it == m_sends.end())
        return false;
    m_sends.erase(it);
    m_sendCount.store(m_sends.size());
    return true;
}

void ThreadQueue::CompleteSend(SendRequest& request, LRESULT result)
{
    {
        std::lock_guard lock(m_mutex);
        request.result = result;
        request.state.store(SendRequest::kDone);
    }
    m_changed.notify_all();
}

void ThreadQueue::Answer(const std::shared_ptr<SendRequest>& request)
{
    const LRESULT result = DeliverToWindow(request->hwnd, request->message, request->wParam, request->lParam);
    request->sender->CompleteSend(*request, result);
}

ThreadQueue::Found ThreadQueue::TakeFromBatch(MSG* msg, HWND filter, UINT filterMin, UINT filterMax, bool remove,
                                              bool locked)
{
    for (std::size_t i = m_batchHead; i < m_batch.size(); ++i) {
        Posted& p = m_batch[i];
        if (IsDropped(p.dropped)) {
            if (i == m_batchHead)
                ++m_batchHead;
            continue;
        }
        if (!Matches(p.msg, filter, filterMin, filterMax))
            continue;
        if (remove && p.timer) {
            // Once its message is taken, the timer may post the next one.
            if (!locked)
                return Found::kNeedsLock;
            auto timer = m_timers.find(TimerKey{p.msg.hwnd.Value(), p.msg.wParam});
            if (timer != m_timers.end())
                timer->second.pending = false;
        }
        *msg = p.msg;
        if (remove) {
            if (i == m_batchHead)
                ++m_batchHead;
            else
                MarkDropped(p.dropped);
        }
        return Found::kMessage;
    }
    return Found::kNone;
}

bool ThreadQueue::RefillBatchLocked(std::uint64_t* seen)
{
    // Read before the incoming posts are looked at: a post that comes later
    // changes it, so a wait on it does not sleep.
    if (seen)
        *seen = m_version.load();
    DrainLocked();
    if (m_posted.size() == 0)
        return false;
    m_batch.clear();
    m_batchHead = 0;
    m_posted.move_all_to(m_batch);
    return true;
}

template <class Predicate>
std::size_t ThreadQueue::CountInBatch(Predicate predicate, std::size_t limit)
{
    std::size_t count = 0;
    for (std::size_t i = m_batchHead; i < m_batch.size() && count < limit; ++i) {
        if (!IsDropped(m_batch[i].dropped) && predicate(m_batch[i]))
            ++count;
    }
    return count;
}

template <class Predicate>
void ThreadQueue::DropFromBatchLocked(Predicate predicate)
{
    // The start of the batch is the queue's thread's own: the whole of it is
    // looked at, entries already handed out included (never read again).
    for (Posted& p : m_batch) {
        if (predicate(p))
            MarkDropped(p.dropped);
    }
}

bool ThreadQueue::AnswerOneSend()
{
    // Asked before every posted message; a send queued after this look is
    // answered at the next one, as if it had come a moment later.
    if (m_sendCount.load() == 0)
        return false;
    std::shared_ptr<SendRequest> request;
    {
        std::lock_guard lock(m_mutex);
        if (m_sends.empty())
            return false;
        request = std::move(m_sends.front());
        m_sends.pop_front();
        m_sendCount.store(m_sends.size());
        request->state.store(SendRequest::kRunning);
    }
    Answer(request);
    return true;
}

ThreadQueue::Next ThreadQueue::AnswerOrTake(MSG* msg, HWND filter, UINT filterMin, UINT filterMax,
                                            std::uint64_t* version)
{
    // A send is answered before any posted message; one queued after this
    // look is answered at the next one, as if it had come a moment later.
    if (m_sendCount.load() == 0 && TakeFromBatch(msg, filter, filterMin, filterMax, true, false) == Found::kMessage) {
        m_handedOut = true;
        return Next::kMessage;
    }
    std::shared_ptr<SendRequest> request;
    {
        std::lock_guard lock(m_mutex);
        if (m_sends.empty()) {
            if (TakeLocked(msg, filter, filterMin, filterMax, true, true, version)) {
                m_handedOut = true;
                return Next::kMessage;
            }
            return Next::kNothing;
        }
        request = std::move(m_sends.front());
        m_sends.pop_front();
        m_sendCount.store(m_sends.size());
        request->state.store(SendRequest::kRunning);
    }
    Answer(request);
    return Next::kAnsweredSend;
}

bool ThreadQueue::Take(MSG* msg, HWND filter, UINT filterMin, UINT filterMax, bool remove, bool includeQuit)
{
    if (TakeFromBatch(msg, filter, filterMin, filterMax, remove, false) == Found::kMessage)
        return true;
    std::lock_guard lock(m_mutex);
    return TakeLocked(msg, filter, filterMin, filterMax, remove, includeQuit);
}

bool ThreadQueue::TakeLocked(MSG* msg, HWND filter, UINT filterMin, UINT filterMax, bool remove, bool includeQuit,
                             std::uint64_t* seen)
{
    if (TakeFromBatch(msg, filter, filterMin, filterMax, remove, true) == Found::kMessage)
        return true;
    if (m_batchHead == m_batch.size()) {
        // The batch is used up: the next one is all that waits.
        if (RefillBatchLocked(seen) && TakeFromBatch(msg, filter, filterMin, filterMax, remove, true) == Found::kMessage)
            return true;
        return TakeQuitLocked(msg, remove, includeQuit);
    }
    // The incoming posts came after all that waits here: they are taken
    // over only when nothing here matches.
    std::size_t from = 0;
    for (bool drained = false;; drained = true) {
        for (auto it = m_posted.begin() + static_cast<std::ptrdiff_t>(from); it != m_posted.end(); ++it) {
            if (!Matches(it->msg, filter, filterMin, filterMax))
                continue;
            *msg = it->msg;
            if (remove) {
                if (it->timer) {
                    auto timer = m_timers.find(TimerKey{it->msg.hwnd.Value(), it->msg.wParam});
                    if (timer != m_timers.end())
                        timer->second.pending = false;
                }
                if (it == m_posted.begin())
                    m_posted.pop_front();
                else
                    m_posted.erase(it);
            }
            return true;
        }
        if (drained)
            break;
        // Read before the incoming posts are looked at: a post that comes
        // later changes it, so a wait on it does not sleep.
        if (seen)
            *seen = m_version.load();
        from = m_posted.size();
        if (!DrainLocked())
            break;
    }
    return TakeQuitLocked(msg, remove, includeQuit);
}

bool ThreadQueue::TakeQuitLocked(MSG* msg, bool remove, bool includeQuit)
{
    // The quit comes whatever the filter, once nothing else is left.
    if (includeQuit && m_quit) {
        *msg = MSG{};
        msg->message = WM_QUIT;
        msg->wParam = static_cast<WPARAM>(m_quitCode);
        msg->time = TickNow();
        if (remove)
            m_quit = false;
        return true;
    }
    return false;
}

bool ThreadQueue::TakeQuit(int* exitCode)
{
    std::lock_guard lock(m_mutex);
    if (!m_quit)
        return false;
    m_quit = false;
    if (exitCode)
        *exitCode = m_quitCode;
    return true;
}

bool ThreadQueue::HasInput(DWORD wakeMask)
{
    const bool posts = (wakeMask & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)) != 0;
    const bool timers = (wakeMask & QS_TIMER) != 0;
    const auto wanted = [&](const Posted& p) { return p.timer ? timers : posts; };
    std::lock_guard lock(m_mutex);
    if (posts && m_quit)
        return true;
    if (CountInBatch(wanted, 1) != 0 || std::any_of(m_posted.begin(), m_posted.end(), wanted))
        return true;
    const std::size_t from = m_posted.size();
    return DrainLocked() && std::any_of(m_posted.begin() + static_cast<std::ptrdiff_t>(from), m_posted.end(), wanted);
}

bool ThreadQueue::HasSends()
{
    return m_sendCount.load() != 0;
}

std::size_t ThreadQueue::PostedCount()
{
    std::lock_guard lock(m_mutex);
    DrainLocked();
    return CountInBatch([](const Posted&) { return true; }) + m_posted.size();
}

bool ThreadQueue::QuitPending()
{
    std::lock_guard lock(m_mutex);
    return m_quit;
}

std::uint64_t ThreadQueue::Version()
{
    return m_version.load();
}

std::uint64_t ThreadQueue::InputVersion()
{
    return m_version.load() + m_postCount.load();
}

namespace {

// How long AwaitStream looks for a post before it gives its processor away:
// a poster that runs meanwhile posts again within a microsecond.
constexpr auto kStreamLook = std::chrono::microseconds(10);
// A sleep this short means posts were streaming in.
constexpr auto kShortSleep = std::chrono::milliseconds(1);

}  // namespace

bool ThreadQueue::AwaitStream(std::uint64_t seen)
{
    if (!m_handedOut || !m_sleptShort)
        return false;
    m_handedOut = false;
    const auto came = [&] { return m_version.load(std::memory_order_relaxed) != seen; };
    m_awaitingStream.store(true);
    const Clock::time_point until = Clock::now() + kStreamLook;
    bool found = false;
    do {
        for (int i = 0; i < 32 && !found; ++i) {
            CpuRelax();
            found = came();
        }
    } while (!found && Clock::now() < until);
    if (!found) {
        // Sharing one processor with the poster, the look above saw nothing:
        // the poster gets it now, and its posts wait for this thread's turn
        // instead of taking it away one by one.
        sched_yield();
    }
    m_awaitingStream.store(false);
    // A post that found the flag still set raised the version before.
    return m_version.load() != seen;
}

void ThreadQueue::NoteSleep(Clock::duration slept)
{
    m_handedOut = false;
    m_sleptShort = slept < kShortSleep;
}

void ThreadQueue::WaitForChange(std::uint64_t seen, std::optional<Clock::time_point> deadline)
{
    std::unique_lock lock(m_mutex);
    const auto changed = [&] { return m_version != seen; };
    ++m_sleepers;
    if (deadline)
        m_changed.wait_until(lock, *deadline, changed);
    else
        m_changed.wait(lock, changed);
    --m_sleepers;
}

void ThreadQueue::WaitForReply(const SendRequest& request, std::optional<Clock::time_point> deadline)
{
    std::unique_lock lock(m_mutex);
    const auto ready = [&] { return request.state.load() == SendRequest::kDone || !m_sends.empty(); };
    ++m_sleepers;
    if (deadline)
        m_changed.wait_until(lock, *deadline, ready);
    else
        m_changed.wait(lock, ready);
    --m_sleepers;
}

UINT_PTR ThreadQueue::SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc)
{
    const UINT periodMs = std::clamp(elapseMs, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    TimerService& service = TimerService::Instance();
    const std::uint64_t serial = service.NextSerial();
    {
        std::lock_guard lock(m_mutex);
        if (m_dead)
            return 0;
        // A new thread timer gets an id of its own, unused among the thread's
        // timers; the id of a live one resets it.
        if (!hwnd && (id == 0 || m_timers.count(TimerKey{0, id}) == 0)) {
            do {
                id = ++m_nextThreadTimerId;
            } while (id == 0 || m_timers.count(TimerKey{0, id}) != 0);
        }
        Timer& timer = m_timers[TimerKey{hwnd.Value(), id}];
        timer.periodMs = periodMs;
        timer.serial = serial;
        timer.proc = proc;
    }
    service.Schedule(Clock::now() + std::chrono::milliseconds(periodMs), periodMs, weak_from_this(), hwnd, id, serial);
    return id != 0 ? id : 1;
}

bool ThreadQueue::KillTimer(HWND hwnd, UINT_PTR id)
{
    std::lock_guard lock(m_mutex);
    if (m_timers.erase(TimerKey{hwnd.Value(), id}) == 0)
        return false;
    // A WM_TIMER already queued for it goes too.
    const auto ofTimer = [&](const Posted& p) { return p.timer && p.msg.hwnd == hwnd && p.msg.wParam == id; };
    m_posted.erase_if(ofTimer);
    DropFromBatchLocked(ofTimer);
    return true;
}

bool ThreadQueue::HasTimerProc(HWND hwnd, UINT_PTR id, TIMERPROC proc)
{
    std::lock_guard lock(m_mutex);
    auto it = m_timers.find(TimerKey{hwnd.Value(), id});
    return proc != nullptr && it != m_timers.end() && it->second.proc == proc;
}

UINT ThreadQueue::TimerDue(HWND hwnd, UINT_PTR id, std::uint64_t serial, bool* queued)
{
    UINT periodMs = 0;
    bool posted = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_dead)
            return 0;
        auto it = m_timers.find(TimerKey{hwnd.Value(), id});
        if (it == m_timers.end() || it->second.serial != serial)
            return 0;
        Timer& timer = it->second;
        periodMs = timer.periodMs;
        if (!timer.pending) {
            // Behind the posts that came before it.
            DrainLocked();
            MSG msg;
            msg.hwnd = hwnd;
            msg.message = WM_TIMER;
            msg.wParam = id;
            msg.lParam = reinterpret_cast<LPARAM>(timer.proc);
            msg.time = TickNow();
            m_posted.push_back(Posted{msg, true});
            timer.pending = true;
            ++m_version;
            posted = true;
        }
    }
    if (queued)
        *queued = posted;
    else if (posted)
        Wake();
    return periodMs;
}

void ThreadQueue::PurgeWindow(HWND hwnd)
{
    std::vector<std::shared_ptr<SendRequest>> orphans;
    {
        std::lock_guard lock(m_mutex);
        DrainLocked();
        const auto ofWindow = [&](const Posted& p) { return p.msg.hwnd == hwnd; };
        m_posted.erase_if(ofWindow);
        DropFromBatchLocked(ofWindow);
        std::erase_if(m_timers, [&](const auto& entry) { return entry.first.hwnd == hwnd.Value(); });
        for (auto it = m_sends.begin(); it != m_sends.end();) {
            if ((*it)->hwnd == hwnd) {
                orphans.push_back(std::move(*it));
                it = m_sends.erase(it);
            } else {
                ++it;
            }
        }
        m_sendCount.store(m_sends.size());
    }
    for (const auto& request : orphans)
        request->sender->CompleteSend(*request, 0);
}

void ThreadQueue::Shutdown()
{
    std::deque<std::shared_ptr<SendRequest>> orphans;
    {
        std::lock_guard lock(m_mutex);
        m_dead = true;
        m_posted.clear();
        m_batch.clear();
        m_batchHead = 0;
        std::lock_guard in(m_inLock);
        m_inClosed = true;
        m_incoming.clear();
        m_timers.clear();
        m_quit = false;
        orphans.swap(m_sends);
        m_sendCount.store(0);
    }
    {
        std::lock_guard lock(m_dispatcherMutex);
        m_dispatcher = nullptr;
    }
    for (const auto& request : orphans)
        request->sender->CompleteSend(*request, 0);
}

IMessageDispatcher* ThreadQueue::SetDispatcher(IMessageDispatcher* dispatcher)
{
    // Under the lock, so no Wake still runs on a dispatcher that was replaced.
    std::lock_guard lock(m_dispatcherMutex);
    return m_dispatcher.exchange(dispatcher);
}

IMessageDispatcher* ThreadQueue::Dispatcher()
{
    return m_dispatcher.load();
}

thread_local constinit ThreadQueue* t_currentQueue = nullptr;

namespace {

[[gnu::noinline]] const std::shared_ptr<ThreadQueue>& MakeCurrentQueue()
{
    if (!t_holder.queue) {
        auto queue = std::make_shared<ThreadQueue>(GetCurrentThreadId());
        QueueDirectory& directory = Directory();
        std::lock_guard lock(directory.mutex);
        directory.queues[queue->ThreadId()] = queue;
        t_holder.queue = std::move(queue);
        t_currentQueue = t_holder.queue.get();
    }
    return t_holder.queue;
}

}  // namespace

const std::shared_ptr<ThreadQueue>& CurrentQueue()
{
    // The made queue is asked for at every message: the making (and the
    // registration of the holder's end) stays out of this path.
    if (t_currentQueue)
        return t_holder.queue;
    return MakeCurrentQueue();
}

std::shared_ptr<ThreadQueue> QueueOfThread(DWORD threadId)
{
    QueueDirectory& directory = Directory();
    std::lock_guard lock(directory.mutex);
    auto it = directory.queues.find(threadId);
    return it != directory.queues.end() ? it->second.lock() : nullptr;
}

void ProcessNativeEvents(ThreadQueue& queue, DWORD waitMs)
{
    IMessageDispatcher* dispatcher = queue.Dispatcher();
    if (!dispatcher)
        return;
    struct Depth {
        Depth() { ++t_waitDepth; }
        ~Depth() { --t_waitDepth; }
    } depth;
    // What the toolkit runs for no window of this layer is the program's own,
    // whichever library's loop pumps; a window's handler runs in its own scope.
    const ResourceScope scope{HMODULE()};
    try {
        dispatcher->ProcessNativeEvents(waitMs);
    } catch (...) {
        std::fprintf(stderr, "native event loop: exception stopped\n");
    }
}

}  // namespace platform::detail

namespace platform {

IMessageDispatcher* SetThreadDispatcher(IMessageDispatcher* dispatcher)
{
    return detail::CurrentQueue()->SetDispatcher(dispatcher);
}

bool IsInsideMessageWait()
{
    return detail::t_waitDepth > 0;
}

NativeLoopScope::NativeLoopScope() : m_savedDepth(detail::t_waitDepth)
{
    detail::t_waitDepth = 0;
}

NativeLoopScope::~NativeLoopScope()
{
    detail::t_waitDepth = m_savedDepth;
}

}  // namespace platform
