#include "platform/ui/FreedMemory.h"

#include "platform/core/Messages.h"
#include "platform/core/ResourcePages.h"

#include <cstdint>
#include <malloc.h>
#include <unistd.h>

namespace platform {
namespace {

// Long enough for a new window's first paints to have come and gone.
constexpr UINT kQuietBeforeReleaseMs = 2000;
// Growth of the heap that counts as a burst of work.
constexpr std::uintptr_t kBurstBytes = 1 << 20;
thread_local UINT_PTR g_releaseTimer = 0;
// The heap's end at the last look (the allocator grows it in one piece);
// the user-interface thread's alone.
std::uintptr_t g_heapEnd = 0;

std::uintptr_t HeapEnd() { return reinterpret_cast<std::uintptr_t>(::sbrk(0)); }

void ReleaseFreedMemory(HWND, UINT, UINT_PTR id, DWORD)
{
    ::KillTimer(HWND(), id);
    if (id != g_releaseTimer) return;
    g_releaseTimer = 0;
    // Free pages anywhere in the heap, not only at its top.
    ::malloc_trim(0);
    ReleaseMappedResourcePages();
    g_heapEnd = HeapEnd();
}

}  // namespace

void ReleaseFreedMemoryWhenQuiet()
{
    if (g_releaseTimer) ::KillTimer(HWND(), g_releaseTimer);
    g_releaseTimer = ::SetTimer(HWND(), 0, kQuietBeforeReleaseMs, &ReleaseFreedMemory);
}

void CancelFreedMemoryRelease()
{
    if (g_releaseTimer) ::KillTimer(HWND(), g_releaseTimer);
    g_releaseTimer = 0;
}

void NoteHeapGrowth()
{
    const std::uintptr_t end = HeapEnd();
    if (end < g_heapEnd + kBurstBytes) return;
    g_heapEnd = end;
    ReleaseFreedMemoryWhenQuiet();
}

}  // namespace platform
