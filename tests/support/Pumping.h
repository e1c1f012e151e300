// Bounded waits that keep the calling thread's messages flowing: a link's
// events, a worker's posted results and a waiting command's replies all come
// as messages, so a test that waits for them must pump.
#pragma once

#include "platform/core/Messages.h"

#include <chrono>

namespace testsupport {

// Generous: the machine may be loaded; only a fault makes a wait this long.
inline constexpr std::chrono::milliseconds kPatience{15000};

// Pumps until done() or the patience runs out; false when it ran out.
template <class Done>
bool PumpUntil(Done done, std::chrono::milliseconds patience = kPatience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
        platform::PumpPendingMessages();
    }
    return true;
}

// Pumps for a while (to show that something does not happen).
inline void PumpFor(std::chrono::milliseconds duration)
{
    const auto deadline = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < deadline) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        platform::PumpPendingMessages();
    }
}

}  // namespace testsupport
