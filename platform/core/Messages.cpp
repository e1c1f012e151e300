/*
 * Implements Win32-style message calls over per-thread ThreadQueue objects and the WindowRegistry.
 * Posts go to the queue of the window's thread. Sends either run the window procedure at once when
 * the target is this thread's queue, or queue a SendRequest and wait, answering sends addressed to
 * this thread meanwhile. Get, peek, pump and wait calls first answer pending sends. Then they
 * either sleep on the queue itself (headless thread) or run the toolkit's events through
 * ProcessNativeEvents when the queue has a Dispatcher. MsgWaitForMultipleObjects joins
 * kernel-object acquisition under WaitLock with these input checks.
 */
#include "platform/core/Messages.h"
#include "platform/core/QueuedInput.h"

#include "platform/core/CString.h"
#include "platform/core/KernelObject.h"
#include "platform/core/ResourceModule.h"
#include "platform/core/ThreadQueue.h"
#include "platform/core/Time.h"
#include "platform/core/WindowRegistry.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using platform::detail::Clock;
using platform::detail::CurrentQueue;
using platform::detail::SendRequest;
using platform::detail::ThreadQueue;
using platform::detail::WindowRegistry;

namespace {

// On a thread driven by a toolkit's loop, the longest time between two looks
// at the handles of MsgWaitForMultipleObjects. A change of them wakes the
// loop at once; this only bounds a wake-up that went astray.
constexpr auto kHandlePollSlice = std::chrono::milliseconds(100);

MSG MakeMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg;
    msg.hwnd = hWnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    // Only the window, message, parameters and time are filled; the time is the current tick
    // count.
    msg.time = platform::detail::TickNow();
    return msg;
}

// The objects of a wait on handles; refused: a bad count, a dead or
// unwaitable handle, an object twice.
bool ResolveWaitObjects(DWORD count, const HANDLE* handles, std::vector<std::shared_ptr<platform::KernelObject>>* objects)
{
    // A count of zero is refused here; MsgWaitForMultipleObjects skips this call for zero and
    // waits on input alone.
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    for (DWORD i = 0; i < count; ++i) {
        std::shared_ptr<platform::KernelObject> object = platform::GetKernelObject(handles[i]);
        if (!object)
            return false;
        if (!object->IsWaitable()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        // Duplicates are found by comparing the resolved objects, not the handle values.
        if (std::find(objects->begin(), objects->end(), object) != objects->end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        objects->push_back(std::move(object));
    }
    return true;
}

// Takes the objects when they are ready, with the wait lock held:
// WAIT_OBJECT_0 + i, WAIT_ABANDONED_0 + i, or WAIT_TIMEOUT.
DWORD TryTakeObjects(const std::vector<std::shared_ptr<platform::KernelObject>>& objects, bool waitAll, DWORD self)
{
    using platform::AcquireResult;
    // Wait-any takes the first ready object in array order, so the lowest index wins: with objects
    // 1 and 2 both ready the result is WAIT_OBJECT_0 + 1, and object 2 is not touched.
    if (!waitAll) {
        for (std::size_t i = 0; i < objects.size(); ++i) {
            const AcquireResult r = objects[i]->TryAcquire(self);
            if (r == AcquireResult::Acquired)
                return WAIT_OBJECT_0 + static_cast<DWORD>(i);
            if (r == AcquireResult::Abandoned)
                return WAIT_ABANDONED_0 + static_cast<DWORD>(i);
        }
        return WAIT_TIMEOUT;
    }
    // Wait-all is all or nothing: either every object is acquired, or each one taken so far is
    // given back.
    std::vector<AcquireResult> taken;
    for (const auto& object : objects) {
        taken.push_back(object->TryAcquire(self));
        if (taken.back() == AcquireResult::NotReady) {
            taken.pop_back();
            while (!taken.empty()) {
                // After the pop, taken.size() - 1 is the index of the object whose result is
                // taken.back(). For example, if objects 0 and 1 were taken and object 2 was not
                // ready, object 1 is undone first, then object 0, each with the result it
                // returned.
                objects[taken.size() - 1]->UndoAcquire(self, taken.back());
                taken.pop_back();
            }
            return WAIT_TIMEOUT;
        }
    }
    // Everything is now held; the first abandoned object's index is reported, and all objects stay
    // acquired.
    for (std::size_t i = 0; i < taken.size(); ++i) {
        if (taken[i] == AcquireResult::Abandoned)
            return WAIT_ABANDONED_0 + static_cast<DWORD>(i);
    }
    return WAIT_OBJECT_0;
}

// A wait for kernel objects and messages together. The wait registers with
// its objects and with the queue, so a change of either ends the sleep at
// once: a headless thread sleeps on its own condition, a thread of a
// toolkit's loop is woken through its dispatcher.
DWORD WaitForObjectsOrInput(ThreadQueue& queue, const std::vector<std::shared_ptr<platform::KernelObject>>& objects,
                            bool waitAll, std::optional<Clock::time_point> deadline, DWORD wakeMask)
{
    const DWORD self = GetCurrentThreadId();
    const DWORD count = static_cast<DWORD>(objects.size());
    // The smallest nonzero PollIntervalMs of the objects: intervals 0, 50 and 20 give 20. A result
    // of 0 means no object asks for polling.
    DWORD pollMs = 0;
    for (const auto& object : objects) {
        const DWORD p = object->PollIntervalMs();
        if (p != 0 && (pollMs == 0 || p < pollMs))
            pollMs = p;
    }
    // With a dispatcher, the waiter records the queue so that a change can reach this thread
    // through the toolkit's loop instead of the condition.
    const bool native = queue.Dispatcher() != nullptr;
    platform::ObjectWaiter waiter;
    waiter.native = native ? &queue : nullptr;
    // Scoped registration: every return from the loop below ends the handle wait and unregisters
    // from the objects, in the reverse order of registering.
    struct Registration {
        ThreadQueue& queue;
        platform::ObjectWaiter& waiter;
        const std::vector<std::shared_ptr<platform::KernelObject>>& objects;
        Registration(ThreadQueue& q, platform::ObjectWaiter& w, const std::vector<std::shared_ptr<platform::KernelObject>>& o)
            : queue(q), waiter(w), objects(o)
        {
            platform::RegisterObjectWaiter(waiter, objects);
            queue.BeginHandleWait(waiter);
        }
        ~Registration()
        {
            queue.EndHandleWait();
            platform::UnregisterObjectWaiter(waiter, objects);
        }
    } registration(queue, waiter, objects);

    for (;;) {
        // Sends are answered before WaitLock is taken, on every round, so a thread sending to this
        // one is never held for the whole wait.
        while (queue.AnswerOneSend()) {
        }
        Clock::time_point now;
        {
            std::unique_lock lock(platform::WaitLock());
            // Objects are tried before input, so when both are ready the object's index is
            // returned rather than WAIT_OBJECT_0 + count.
            const DWORD state = TryTakeObjects(objects, waitAll, self);
            if (state != WAIT_TIMEOUT)
                return state;
            if (queue.HasInput(wakeMask))
                return WAIT_OBJECT_0 + count;
            // A send that came in after the answering loop restarts the round instead of sleeping
            // on it.
            if (queue.HasSends())
                continue;
            now = Clock::now();
            if (deadline && now >= *deadline)
                return WAIT_TIMEOUT;
            // Headless thread: it sleeps until the deadline or the next poll, whichever is sooner.
            // The condition wait gives up WaitLock while asleep and takes it again before the
            // objects are retried.
            if (!native) {
                std::optional<Clock::time_point> until = deadline;
                if (pollMs != 0) {
                    const Clock::time_point poll = now + std::chrono::milliseconds(pollMs);
                    if (!until || poll < *until)
                        until = poll;
                }
                if (until)
                    waiter.changed.wait_until(lock, *until);
                else
                    waiter.changed.wait(lock);
                continue;
            }
        }
        // Toolkit thread: native events run for one slice, which is kHandlePollSlice cut to pollMs
        // and to the time left, but never below 1 ms. For example, a 100 ms slice with pollMs 30
        // and 12.4 ms left gives min(100, 30) = 30, then ceil 13 clamped to 13.
        DWORD sliceMs = static_cast<DWORD>(kHandlePollSlice.count());
        if (pollMs != 0)
            sliceMs = std::min(sliceMs, pollMs);
        if (deadline) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now).count();
            sliceMs = static_cast<DWORD>(std::clamp<std::int64_t>(left, 1, sliceMs));
        }
        platform::detail::ProcessNativeEvents(queue, sliceMs);
    }
}

// The queue of a live window's thread. The one this thread last asked for is
// kept while no window has gone since (the registry's epoch): a run of posts
// or sends to one window looks it up once, and leaves the table's lock to
// the window's thread.
// The queue stays kept for this thread until its next look-up: a caller
// that may look up another window meanwhile (a send that pumps) keeps its own
// reference.
const std::shared_ptr<ThreadQueue>* QueueOfWindow(HWND hWnd)
{
    // The cache is per thread; its epoch starts at all ones so a fresh entry never matches the
    // registry's epoch.
    struct Target {
        HWND hwnd;
        std::uint64_t epoch = ~std::uint64_t{0};
        std::shared_ptr<ThreadQueue> queue;
    };
    thread_local Target t_target;
    WindowRegistry& registry = WindowRegistry::Instance();
    const std::uint64_t epoch = registry.Epoch();
    // Looks up again when the window differs, when a window has gone since (the epoch moved), or
    // when nothing is cached.
    if (t_target.hwnd != hWnd || t_target.epoch != epoch || !t_target.queue) {
        std::shared_ptr<ThreadQueue> found;
        if (!registry.Find(hWnd, nullptr, &found)) {
            // A failed look-up clears the cache, so a stale queue is not handed out on the next
            // call.
            t_target = Target{};
            return nullptr;
        }
        t_target = Target{hWnd, epoch, std::move(found)};
    }
    // The pointer points into this thread's cache and is good only until this thread's next call.
    return &t_target.queue;
}

enum class SendOutcome { kDone, kInvalidWindow, kTimedOut };

SendOutcome Send(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, std::optional<UINT> timeoutMs,
                 LRESULT* result)
{
    *result = 0;
    const std::shared_ptr<ThreadQueue>* found = QueueOfWindow(hWnd);
    if (!found)
        return SendOutcome::kInvalidWindow;
    // Copied, because answering sends below may look up another window and replace the cached
    // queue.
    const std::shared_ptr<ThreadQueue> target = *found;
    // Same thread: the procedure runs directly, without queueing, so the timeout does not apply.
    if (target.get() == platform::detail::CurrentQueueIfAny()) {
        *result = platform::detail::DeliverToWindow(hWnd, message, wParam, lParam);
        return SendOutcome::kDone;
    }

    const std::shared_ptr<ThreadQueue>& self = CurrentQueue();
    auto request = std::make_shared<SendRequest>();
    request->hwnd = hWnd;
    request->message = message;
    request->wParam = wParam;
    request->lParam = lParam;
    request->sender = self;
    // A queue that refuses the request counts as a dead window.
    if (!target->QueueSend(request))
        return SendOutcome::kInvalidWindow;

    std::optional<Clock::time_point> deadline;
    if (timeoutMs)
        deadline = Clock::now() + std::chrono::milliseconds(*timeoutMs);
    for (;;) {
        if (request->state.load() == SendRequest::kDone) {
            *result = request->result;
            return SendOutcome::kDone;
        }
        // Sends to this thread are answered while it waits, so two threads
        // that send to each other both get through.
        if (self->AnswerOneSend())
            continue;
        // The timeout only applies while the request is still queued. If the window's thread took
        // it in the meantime, WithdrawSend fails and the loop reads the state again.
        const bool queued = request->state.load() == SendRequest::kQueued;
        if (queued && deadline && Clock::now() >= *deadline) {
            if (target->WithdrawSend(*request))
                return SendOutcome::kTimedOut;
            continue;
        }
        // Once the window has begun, its handler may use memory the sender
        // lent it through the parameters, so the sender waits for the end.
        self->WaitForReply(*request, queued ? deadline : std::nullopt);
    }
}

void DispatchOne(MSG& msg)
{
    platform::detail::PreTranslateAndDispatch(msg);
}

// Handles the posted messages that are queued now; false at a WM_QUIT, whose
// exit code goes to *exitCode.
bool DispatchQueued(ThreadQueue& queue, int* exitCode)
{
    // The count is fixed at the start, so posts made by the handlers during this pass wait for the
    // next call, and the loop always ends.
    const std::size_t count = queue.PostedCount();
    for (std::size_t i = 0; i < count; ++i) {
        while (queue.AnswerOneSend()) {
        }
        MSG msg;
        // Falls back to the general Take with no window or range filter, removing the message;
        // nothing left ends the pass early.
        if (!queue.TakeNextPost(&msg) && !queue.Take(&msg, {}, 0, 0, true, false))
            break;
        if (msg.message == WM_QUIT) {
            *exitCode = static_cast<int>(msg.wParam);
            return false;
        }
        DispatchOne(msg);
    }
    return true;
}

}  // namespace

BOOL IsWindow(HWND hWnd)
{
    return WindowRegistry::Instance().IsValid(hWnd) ? TRUE : FALSE;
}

LRESULT SendMessageW(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // If the send times out, the call reports it on stderr and returns 0, because Send cleared the
    // result before trying.
    if (Send(hWnd, message, wParam, lParam, platform::kSendMessageTimeoutMs, &result) == SendOutcome::kTimedOut) {
        std::fprintf(stderr, "SendMessage: message 0x%04X was not taken by the window's thread within %u ms\n",
                     message, platform::kSendMessageTimeoutMs);
    }
    return result;
}

BOOL PostMessageW(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A null window posts to the calling thread's own queue as a thread message.
    if (!hWnd)
        return CurrentQueue()->Post(MakeMessage({}, message, wParam, lParam)) ? TRUE : FALSE;
    const std::shared_ptr<ThreadQueue>* queue = QueueOfWindow(hWnd);
    if (!queue)
        return FALSE;
    return (*queue)->Post(MakeMessage(hWnd, message, wParam, lParam)) ? TRUE : FALSE;
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<ThreadQueue> queue = platform::detail::QueueOfThread(threadId);
    if (!queue)
        return FALSE;
    return queue->Post(MakeMessage({}, message, wParam, lParam)) ? TRUE : FALSE;
}

void PostQuitMessage(int exitCode)
{
    CurrentQueue()->PostQuit(exitCode);
}

BOOL PeekMessageW(MSG* msg, HWND hWnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (!msg)
        return FALSE;
    const std::shared_ptr<ThreadQueue>& queue = CurrentQueue();
    // Toolkit events are processed without waiting, so their input is queued before the look.
    platform::detail::ProcessNativeEvents(*queue, 0);
    while (queue->AnswerOneSend()) {
    }
    // Only PM_REMOVE in removeFlags decides whether the message leaves the queue.
    return queue->Take(msg, hWnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0, true) ? TRUE : FALSE;
}

namespace {

// GetMessageW's general look, and its wait.
[[gnu::noinline]] BOOL GetMessageWaiting(MSG* msg, HWND hWnd, UINT filterMin, UINT filterMax)
{
    // A window that is no longer valid gives -1, as GetMessage reports errors.
    if (hWnd && !IsWindow(hWnd))
        return -1;
    ThreadQueue& queue = platform::detail::CurrentQueueRef();
    for (;;) {
        std::uint64_t seen = 0;
        // Each round answers at most one send, or takes a message, or finds nothing and records in
        // seen what the look saw.
        const ThreadQueue::Next next = queue.AnswerOrTake(msg, hWnd, filterMin, filterMax, &seen);
        if (next == ThreadQueue::Next::kAnsweredSend)
            continue;
        if (next == ThreadQueue::Next::kMessage)
            return msg->message == WM_QUIT ? FALSE : TRUE;
        if (queue.Dispatcher()) {
            if (queue.AwaitStream(seen))
                continue;
            const Clock::time_point asleep = Clock::now();
            // Blocks in the toolkit's loop until something arrives; the time asleep is then
            // reported to the queue.
            platform::detail::ProcessNativeEvents(queue, INFINITE);
            queue.NoteSleep(Clock::now() - asleep);
        } else {
            // Headless thread: the wait is given the value seen by the look, so a change made
            // after the look ends it.
            queue.WaitForChange(seen, std::nullopt);
        }
    }
}

// Calls the procedure of a timer's message.
[[gnu::noinline]] LRESULT CallTimerProc(const MSG& msg)
{
    // The procedure is called only when it is the one of a live timer, so a
    // made-up message cannot jump to an arbitrary address.
    const auto proc = reinterpret_cast<TIMERPROC>(msg.lParam);
    ThreadQueue* queue = platform::detail::CurrentQueueIfAny();
    if (queue && queue->HasTimerProc(msg.hwnd, msg.wParam, proc)) {
        // A procedure runs in the resource scope of its window, else in none.
        platform::detail::WindowAttributes attributes;
        // With no window, or one that is gone, the attributes stay default and the procedure runs
        // in their resource scope.
        if (msg.hwnd) WindowRegistry::Instance().Attributes(msg.hwnd, &attributes);
        const platform::ResourceScope scope(attributes.resources);
        try {
            // The fourth argument is the current tick count. An exception is caught here so that
            // it does not leave DispatchMessage.
            proc(msg.hwnd, WM_TIMER, msg.wParam, GetTickCount());
        } catch (...) {
            std::fprintf(stderr, "timer procedure: exception stopped\n");
        }
    }
    return 0;
}

}  // namespace

BOOL GetMessageW(MSG* msg, HWND hWnd, UINT filterMin, UINT filterMax)
{
    if (!msg)
        return -1;
    // The next of a run of posts, without the general look.
    ThreadQueue* queue = platform::detail::CurrentQueueIfAny();
    // The fast path is used only for an unfiltered get on all windows; any filter goes through the
    // general look.
    if (queue && !hWnd && filterMin == 0 && filterMax == 0 && queue->TakeNextPost(msg)) {
        queue->NoteHandedOut();
        return msg->message == WM_QUIT ? FALSE : TRUE;
    }
    return GetMessageWaiting(msg, hWnd, filterMin, filterMax);
}

BOOL TranslateMessage(const MSG*)
{
    // Key messages come from the user-interface toolkit already translated.
    return FALSE;
}

LRESULT DispatchMessageW(const MSG* msg)
{
    if (!msg)
        return 0;
    // A timer message with a procedure in lParam is handled even without a window; otherwise a
    // message without a window is dropped with result 0.
    if (msg->message == WM_TIMER && msg->lParam != 0)
        return CallTimerProc(*msg);
    if (!msg->hwnd)
        return 0;
    return platform::detail::DeliverToWindow(msg->hwnd, msg->message, msg->wParam, msg->lParam, msg->time);
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask)
{
    std::vector<std::shared_ptr<platform::KernelObject>> objects;
    // With a count of zero the handles are never read, and only input is waited for.
    if (count > 0 && !ResolveWaitObjects(count, handles, &objects))
        return WAIT_FAILED;
    const std::shared_ptr<ThreadQueue>& queue = CurrentQueue();
    std::optional<Clock::time_point> deadline;
    if (milliseconds != INFINITE)
        deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    if (count > 0)
        return WaitForObjectsOrInput(*queue, objects, waitAll != FALSE, deadline, wakeMask);

    for (;;) {
        // The version is read before the sends are answered and input is checked, so a change in
        // between makes WaitForChange return at once.
        const std::uint64_t seen = queue->Version();
        while (queue->AnswerOneSend()) {
        }
        if (queue->HasInput(wakeMask))
            return WAIT_OBJECT_0;
        const Clock::time_point now = Clock::now();
        if (deadline && now >= *deadline)
            return WAIT_TIMEOUT;
        if (queue->Dispatcher()) {
            DWORD waitMs = INFINITE;
            if (deadline) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now);
                // Never below 1 ms: with 0.3 ms left, ceil gives 1, so a short remainder does not
                // become a wait of 0.
                waitMs = static_cast<DWORD>(std::max<std::int64_t>(1, left.count()));
            }
            platform::detail::ProcessNativeEvents(*queue, waitMs);
        } else {
            queue->WaitForChange(seen, deadline);
        }
    }
}

LRESULT DefWindowProcW(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The window's peer gets the first chance; the cases below apply only when it leaves the
    // message to them.
    if (platform::IWindowPeer* peer = WindowRegistry::Instance().Peer(hWnd)) {
        LRESULT result = 0;
        if (peer->DefaultProc(hWnd, message, wParam, lParam, result))
            return result;
    }
    switch (message) {
    // TRUE lets window creation go on.
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are masked: SC_CLOSE | 3 still closes the window.
        if ((wParam & 0xFFF0) == SC_CLOSE)
            SendMessageW(hWnd, WM_CLOSE, 0, 0);
        return 0;
    case WM_HELP:
        // A child's help request goes to its parent (the dialog that knows
        // the control's help).
        if ((static_cast<DWORD>(GetWindowLongPtrW(hWnd, GWL_STYLE)) & WS_CHILD) != 0) {
            if (const HWND parent = GetParent(hWnd))
                return SendMessageW(parent, WM_HELP, wParam, lParam);
        }
        return 0;
    default:
        return 0;
    }
}

HWND GetParent(HWND hWnd)
{
    platform::detail::WindowAttributes attributes;
    if (!WindowRegistry::Instance().Attributes(hWnd, &attributes))
        return {};
    return attributes.parent;
}

HWND GetDlgItem(HWND hDlg, int nIDDlgItem)
{
    if (!hDlg)
        return {};
    // Returns the first child, in the registry's order, whose id matches.
    for (HWND child : WindowRegistry::Instance().Children(hDlg)) {
        if (GetDlgCtrlID(child) == nIDDlgItem)
            return child;
    }
    return {};
}

int GetDlgCtrlID(HWND hWnd)
{
    platform::detail::WindowAttributes attributes;
    if (!WindowRegistry::Instance().Attributes(hWnd, &attributes))
        return 0;
    return static_cast<int>(attributes.id);
}

LONG_PTR GetWindowLongPtrW(HWND hWnd, int index)
{
    platform::detail::WindowAttributes a;
    if (!WindowRegistry::Instance().Attributes(hWnd, &a))
        return 0;
    switch (index) {
    case GWL_STYLE:
        return static_cast<LONG_PTR>(a.style);
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(a.exStyle);
    case GWLP_ID:
        return static_cast<LONG_PTR>(a.id);
    case GWLP_USERDATA:
        return a.userData;
    // Unknown indexes, like unknown windows, give 0.
    default:
        return 0;
    }
}

LONG_PTR SetWindowLongPtrW(HWND hWnd, int index, LONG_PTR value)
{
    LONG_PTR previous = 0;
    // A failed set also gives 0, so it cannot be told apart from a previous value of 0.
    if (!WindowRegistry::Instance().SetAttribute(hWnd, index, value, &previous))
        return 0;
    return previous;
}

DWORD GetWindowThreadProcessId(HWND hWnd, DWORD* processId)
{
    std::shared_ptr<ThreadQueue> queue;
    if (!WindowRegistry::Instance().Find(hWnd, nullptr, &queue))
        return 0;
    // Every registered window belongs to this process, so its id is getpid().
    if (processId)
        *processId = static_cast<DWORD>(::getpid());
    return queue->ThreadId();
}

UINT_PTR SetTimer(HWND hWnd, UINT_PTR idEvent, UINT elapseMs, TIMERPROC timerProc)
{
    // A timer without a window belongs to the calling thread; a window's timer is set on the queue
    // of the window's thread.
    if (!hWnd)
        return CurrentQueue()->SetTimer({}, idEvent, elapseMs, timerProc);
    std::shared_ptr<ThreadQueue> queue;
    if (!WindowRegistry::Instance().Find(hWnd, nullptr, &queue))
        return 0;
    return queue->SetTimer(hWnd, idEvent, elapseMs, timerProc);
}

BOOL KillTimer(HWND hWnd, UINT_PTR idEvent)
{
    if (!hWnd)
        return CurrentQueue()->KillTimer({}, idEvent) ? TRUE : FALSE;
    std::shared_ptr<ThreadQueue> queue;
    if (!WindowRegistry::Instance().Find(hWnd, nullptr, &queue))
        return FALSE;
    return queue->KillTimer(hWnd, idEvent) ? TRUE : FALSE;
}

namespace platform {

namespace detail {

bool SendMessageWithin(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, UINT timeoutMs, LRESULT& result)
{
    result = 0;
    return Send(hWnd, message, wParam, lParam, timeoutMs, &result) == SendOutcome::kDone;
}

}  // namespace detail

bool PumpOneMessage()
{
    const std::shared_ptr<ThreadQueue>& queue = CurrentQueue();
    detail::ProcessNativeEvents(*queue, 0);
    while (queue->AnswerOneSend()) {
    }
    MSG msg;
    if (queue->Take(&msg, {}, 0, 0, true, false)) {
        if (msg.message == WM_QUIT) {
            // The WM_QUIT is posted again, so an outer GetMessage loop still sees it and ends.
            queue->PostQuit(static_cast<int>(msg.wParam));
            return false;
        }
        DispatchOne(msg);
    }
    // Returns false while a quit is pending, even when a message was dispatched.
    return !queue->QuitPending();
}

bool PumpPendingMessages()
{
    const std::shared_ptr<ThreadQueue>& queue = CurrentQueue();
    detail::ProcessNativeEvents(*queue, 0);
    int exitCode = 0;
    // A WM_QUIT found among the posts is posted again for the outer loop, as in PumpOneMessage.
    if (!DispatchQueued(*queue, &exitCode)) {
        queue->PostQuit(exitCode);
        return false;
    }
    while (queue->AnswerOneSend()) {
    }
    return !queue->QuitPending();
}

std::uint64_t QueuedInputVersion()
{
    return CurrentQueue()->InputVersion();
}

// A negative descriptor means no descriptor wait was begun; the destructor and Clear then do
// nothing.
QueuedInputWake::QueuedInputWake() : m_descriptor(CurrentQueue()->BeginDescriptorWait()) {}

QueuedInputWake::~QueuedInputWake()
{
    if (m_descriptor >= 0) CurrentQueue()->EndDescriptorWait();
}

void QueuedInputWake::Clear()
{
    if (m_descriptor >= 0) CurrentQueue()->DrainWakeDescriptor();
}

int RunMessageLoop()
{
    MSG msg;
    for (;;) {
        const BOOL got = GetMessageW(&msg, {}, 0, 0);
        // Ends on WM_QUIT (0) or on an error (-1); the returned wParam is WM_QUIT's exit code.
        if (got == 0 || got == -1)
            break;
        DispatchOne(msg);
    }
    return static_cast<int>(msg.wParam);
}

bool DispatchPendingMessages(int* exitCode)
{
    // Inside a message wait nothing is dispatched, and the call reports that the loop should go
    // on.
    if (IsInsideMessageWait())
        return true;
    const std::shared_ptr<ThreadQueue>& queue = detail::CurrentQueue();
    int code = 0;
    // Here a quit is consumed and reported, not posted again: it is either met among the posts or
    // already pending.
    if (!DispatchQueued(*queue, &code) || queue->TakeQuit(&code)) {
        if (exitCode)
            *exitCode = code;
        return false;
    }
    while (queue->AnswerOneSend()) {
    }
    return true;
}

}  // namespace platform
