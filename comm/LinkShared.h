// What a manager and its port objects share beyond the record.
#pragma once

#include "platform/core/WinTypes.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace comm {

// The link's number, carried in wParam of every link event so that late
// events of an earlier link are recognised, and whether text waits in the
// out buffer. A writer thread sleeps until text is queued or it is told to
// stop: an idle link wakes nobody.
struct LinkShared {
    std::atomic<WPARAM> linkId{0};
    std::atomic<bool> outPending{false};
    // Read events posted to the manager's thread and not yet handled: text
    // that has come in but waits for that thread to read it. Any thread may
    // ask (a command waiting for its reply on another thread).
    std::atomic<int> readsAnnounced{0};
    // Posts a read event through post (a callable returning whether it was
    // posted), counted until the manager has handled it.
    template <class Post>
    bool AnnounceRead(Post&& post)
    {
        ++readsAnnounced;
        if (post()) return true;
        --readsAnnounced;
        return false;
    }

    // The send delay after a line that the thread holding the line wrote
    // runs without a timer: it ends at this time (steady clock), and that
    // thread writes what follows once it has ended; a write of any other
    // thread before then turns the rest into a timed delay. 0: none.
    std::atomic<std::int64_t> lazyHoldEnds{0};
    void HoldLazily(DWORD ms)
    {
        lazyHoldEnds = (std::chrono::steady_clock::now() + std::chrono::milliseconds(ms)).time_since_epoch().count();
    }
    // A delay found over is cleared (unless a new one began meanwhile): the
    // holder asks several times a command, and only a running delay needs
    // the clock.
    DWORD LazyHoldLeftMs()
    {
        std::int64_t ends = lazyHoldEnds.load();
        if (ends == 0) return 0;
        const auto left = std::chrono::steady_clock::duration(ends) - std::chrono::steady_clock::now().time_since_epoch();
        if (left.count() > 0) return static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
        lazyHoldEnds.compare_exchange_strong(ends, 0);
        return 0;
    }

    // The line may be held by one thread at a time: a thread that waits for
    // a reply reads it off the line itself, and the port's reader keeps out of
    // the way until the line is given back. A read event on its way (or
    // unhandled) keeps the line from being held, and none is announced while
    // it is: the two never read the same text.
    bool HoldLine(DWORD thread)
    {
        // Only the holder gives its line back: a thread that finds it holds
        // the line needs no lock to know.
        if (m_lineHolder.load(std::memory_order_relaxed) == thread) return true;
        std::lock_guard guard(m_lineLock);
        if (m_lineHolder != 0 || readsAnnounced.load() > 0) return false;
        m_lineHolder = thread;
        return true;
    }
    // False when the thread did not hold the line.
    bool GiveLineBack(DWORD thread)
    {
        {
            std::lock_guard guard(m_lineLock);
            if (m_lineHolder != thread) return false;
            m_lineHolder = 0;
        }
        m_lineGiven.notify_all();
        return true;
    }
    DWORD LineHolder() const { return m_lineHolder.load(); }
    // The reader's announcement of a read, unless another thread holds the
    // line (held tells which, the announcement is then left to the holder).
    template <class Post>
    bool AnnounceReadUnlessHeld(Post&& post, bool& held)
    {
        {
            std::lock_guard guard(m_lineLock);
            held = m_lineHolder != 0;
            if (held) return false;
            ++readsAnnounced;
        }
        if (post()) return true;
        --readsAnnounced;
        return false;
    }
    // The reader waits while another thread holds the line, or until running
    // has become false (and WakeWriters was called).
    void WaitForLine(const std::atomic<bool>& running)
    {
        std::unique_lock lock(m_lineLock);
        m_lineGiven.wait(lock, [&] { return m_lineHolder == 0 || !running.load(); });
    }

    // A read the socket's watcher may take off the line itself instead of
    // announcing it (set by the manager while its thread sleeps for a
    // reply): true when it did. The lock is held through the read, so
    // clearing the slot waits for a read in progress, and the manager's
    // choice of attached window never changes in the middle of one.
    std::mutex watcherReadLock;
    std::function<bool()> watcherRead;
    bool ReadOnWatcher()
    {
        std::lock_guard guard(watcherReadLock);
        return watcherRead && watcherRead();
    }

    // On the manager's thread only: port calls that pump messages and are
    // running. A handler inside one of them may destroy the manager; the
    // port then stays here until the outermost such call has returned.
    int portBusy = 0;
    bool managerGone = false;
    std::shared_ptr<void> orphanPort;

    // A port whose write turns may also be handed out without its writer
    // thread sets how a write event is posted. While the writer sleeps with
    // nothing to do, whoever queues text posts the turn itself (or, during a
    // send delay, the end of the delay does), and the turn's end wakes the
    // writer only when text is left that it must see to. A polled link so
    // wakes its writer not at all. Cleared (nullptr) before the port stops.
    void SetWritePoster(std::function<bool()> post)
    {
        {
            std::lock_guard guard(m_outLock);
            m_postWrite = std::move(post);
            if (m_postWrite || m_turn == Turn::kWriter) return;
            m_turn = Turn::kWriter;
        }
        m_outQueued.notify_all();
    }

    // Wakes the writer threads as soon as text is queued.
    void SetOutPending(bool pending)
    {
        {
            std::lock_guard guard(m_outLock);
            outPending = pending;
            if (!pending || HandOutTurnLocked()) return;
        }
        m_outQueued.notify_all();
    }
    // On the manager's thread at the end of a write turn: true when the turn
    // was one handed out without the writer thread (which then is not
    // waiting for its end); text still queued goes on as the writer would
    // go on with it.
    // With restStaysHere the thread that ended the turn writes what is left
    // itself (it holds the line and keeps its send delay without a timer).
    bool EndHandedOutTurn(bool restStaysHere = false)
    {
        {
            std::lock_guard guard(m_outLock);
            if (m_turn != Turn::kPosted) return false;
            m_turn = Turn::kWriter;
            if (!outPending.load() || restStaysHere) return true;
            // A send delay holds the rest: the delay's end posts the next turn.
            if (m_writesHeld && m_postWrite) {
                m_turn = Turn::kOwedAtHoldEnd;
                return true;
            }
        }
        // The driver did not take it all: the writer thread tries again.
        m_outQueued.notify_all();
        return true;
    }
    // Waits until text is queued or running has become false (and
    // WakeWriters was called); true when text is waiting.
    bool WaitForOut(const std::atomic<bool>& running)
    {
        std::unique_lock lock(m_outLock);
        ++m_writersWaiting;
        m_outQueued.wait(lock, [&] { return (outPending.load() && m_turn == Turn::kWriter) || !running.load(); });
        --m_writersWaiting;
        return outPending.load();
    }
    // A send delay holds further writes; the writer thread sleeps through it
    // and is woken when it ends.
    void HoldWrites(bool held)
    {
        bool wakeWriter = false;
        {
            std::lock_guard guard(m_outLock);
            m_writesHeld = held;
            if (!held && m_turn == Turn::kOwedAtHoldEnd) {
                m_turn = Turn::kWriter;
                wakeWriter = outPending.load() && !HandOutTurnLocked();
            }
        }
        // Only a writer that waits for the hold to end is woken: one asleep
        // for text has nothing to do when a delay ends with nothing queued.
        if (!held) m_holdEnded.notify_all();
        if (wakeWriter) m_outQueued.notify_all();
    }
    // Writer threads asleep for lack of text.
    int WritersAsleep()
    {
        std::lock_guard guard(m_outLock);
        return m_writersWaiting;
    }
    bool WritesHeld()
    {
        std::lock_guard guard(m_outLock);
        return m_writesHeld;
    }
    // Waits until no send delay holds writes or running has become false.
    void WaitWhileWritesHeld(const std::atomic<bool>& running)
    {
        std::unique_lock lock(m_outLock);
        m_holdEnded.wait(lock, [&] { return !m_writesHeld || !running.load(); });
    }
    // Wakes every writer thread so it looks at its running flag again; call
    // after clearing the flag. Taking the lock first means a writer is either
    // still to look or already asleep and reached by the notification.
    void WakeWriters()
    {
        { std::lock_guard guard(m_outLock); }
        m_outQueued.notify_all();
        m_holdEnded.notify_all();
        { std::lock_guard guard(m_lineLock); }
        m_lineGiven.notify_all();
    }
    // With text queued, the thread that queued it may write it at once
    // (under the out-buffer lock, as every writer does); false while a send
    // delay holds writes. With the writer thread asleep for lack of text this
    // is a handed-out turn, which the thread ends with EndHandedOutTurn; a
    // turn already given to another thread (the window's, which may be busy
    // elsewhere for a while) finds less to write when it comes to it.
    bool TakeTurnHere()
    {
        std::lock_guard guard(m_outLock);
        if (!outPending.load() || m_writesHeld) return false;
        if (m_turn == Turn::kWriter && m_writersWaiting > 0) m_turn = Turn::kPosted;
        return true;
    }

private:
    // Who gives the next write turn: the writer thread, a posted turn not
    // yet ended, or the end of the running send delay.
    enum class Turn { kWriter, kPosted, kOwedAtHoldEnd };

    // With text queued and the writer asleep for lack of it: posts the turn
    // (or leaves it to the delay's end). False when the writer must be woken.
    bool HandOutTurnLocked()
    {
        if (!m_postWrite || m_writersWaiting == 0 || m_turn != Turn::kWriter) return m_turn != Turn::kWriter;
        if (m_writesHeld) {
            m_turn = Turn::kOwedAtHoldEnd;
            return true;
        }
        m_turn = Turn::kPosted;
        if (m_postWrite()) return true;
        m_turn = Turn::kWriter;
        return false;
    }

    std::mutex m_outLock;
    std::condition_variable m_outQueued;
    std::condition_variable m_holdEnded;
    bool m_writesHeld = false;
    Turn m_turn = Turn::kWriter;
    int m_writersWaiting = 0;
    std::function<bool()> m_postWrite;
    std::mutex m_lineLock;
    std::condition_variable m_lineGiven;
    // Changed under m_lineLock (the waits on m_lineGiven see it there), read
    // without it.
    std::atomic<DWORD> m_lineHolder{0};
};

}  // namespace comm
