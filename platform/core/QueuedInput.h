// Whether anything was queued for the calling thread since a given moment.
#pragma once

#include <cstdint>

namespace platform {

// A number that changes whenever a message, a send, a timer's message or the
// quit is queued for the calling thread: a wait that keeps the thread from
// its messages for a while looks whether anything came meanwhile. The
// toolkit's own events are not counted.
std::uint64_t QueuedInputVersion();

}  // namespace platform
