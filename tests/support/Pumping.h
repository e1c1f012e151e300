// Bounded waits. Most keep the calling thread's messages flowing: a link's
// events, a worker's posted results and a waiting command's replies all come
// as messages, so a test that waits for them must pump. Eventually is for a
// wait on other threads alone, where the caller has no messages to keep.
#pragma once

#include "platform/core/Messages.h"

#include <chrono>
#include <thread>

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

// Looks every millisecond, without pumping, until done() or the patience
// runs out; false when it ran out.
template <class Done>
bool Eventually(Done done, std::chrono::milliseconds patience = kPatience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
