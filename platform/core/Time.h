// Tick counts and sleeping.
#pragma once

#include "platform/core/WinTypes.h"

// Milliseconds on a steady clock (never set back), wrapping to 0 after
// 2^32 ms like the Windows tick count; compare ticks by unsigned difference.
DWORD GetTickCount();
ULONGLONG GetTickCount64();
// Sleep(0) gives up the rest of the time slice.
void Sleep(DWORD ms);

namespace platform {

// The tick count as of the system's last timer tick (a few ms behind at
// most, never ahead of GetTickCount), for stamps taken by the thousand, such
// as the time of each posted message: it costs a read of memory instead of
// a reading of the clock.
DWORD GetCoarseTickCount();

}  // namespace platform
