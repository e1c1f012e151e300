/*
 * Reads the monotonic clock, precise or coarse, as milliseconds, and sleeps either by yielding the
 * time slice or for a whole span.
 */
#include "platform/core/Time.h"

#include <chrono>
#include <sched.h>
#include <thread>
#include <time.h>

ULONGLONG GetTickCount64()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // Whole seconds scaled plus nanoseconds cut down to milliseconds, never rounded up: 2 s and
    // 999999999 ns give 2999.
    const auto ms = static_cast<ULONGLONG>(now.tv_sec) * 1000u + static_cast<ULONGLONG>(now.tv_nsec) / 1000000u;
    return ms;
}

DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

void Sleep(DWORD ms)
{
    if (ms == 0) {
        ::sched_yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

namespace platform {

DWORD GetCoarseTickCount()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    const auto ms = static_cast<ULONGLONG>(now.tv_sec) * 1000u + static_cast<ULONGLONG>(now.tv_nsec) / 1000000u;
    // Cut to 32 bits the same way as GetTickCount, so both wrap at the same point.
    return static_cast<DWORD>(ms);
}

}  // namespace platform
