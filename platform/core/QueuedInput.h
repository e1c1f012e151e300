// Whether anything was queued for the calling thread since a given moment.
#pragma once

#include <cstdint>

namespace platform {

// A number that changes whenever a message, a send, a timer's message or the
// quit is queued for the calling thread: a wait that keeps the thread from
// its messages for a while looks whether anything came meanwhile. The
// toolkit's own events are not counted.
std::uint64_t QueuedInputVersion();

// While it lives, a descriptor that turns readable when anything is queued
// for the calling thread (as QueuedInputVersion counts it): a thread that
// waits on a socket (poll) wakes for its messages at once, without waking
// every few milliseconds to look. Descriptor() is -1 when none could be made.
// It may be readable from the start (a post that came as an earlier one
// ended): a wait woken with nothing queued clears it and waits on.
// On the thread that made it only.
class QueuedInputWake {
public:
    QueuedInputWake();
    ~QueuedInputWake();
    QueuedInputWake(const QueuedInputWake&) = delete;
    QueuedInputWake& operator=(const QueuedInputWake&) = delete;

    int Descriptor() const { return m_descriptor; }
    // Empties the descriptor once it was found readable; what was queued
    // stays queued.
    void Clear();

private:
    int m_descriptor;
};

}  // namespace platform
