// Mutexes and events, unnamed or named.
//
// A name is known within this process only, unless it begins with "Global\":
// such a mutex is shared with every process of the same user (the
// single-instance guards, the locks of the shared-memory blocks). A shared
// mutex is held with flock on a file of the object folder (ObjectFolder.h),
// so a holder that dies frees it; the next owner then gets WAIT_ABANDONED.
// Events cannot be shared between processes: a "Global\" event is refused
// with ERROR_NOT_SUPPORTED.
//
// Creating a name that exists returns the existing object with
// ERROR_ALREADY_EXISTS (initial owner and initial state are then ignored); a
// name that exists as another kind of object gives ERROR_INVALID_HANDLE.
// Security attributes and access rights are accepted and ignored.
#pragma once

#include "platform/core/KernelObject.h"

#include <string_view>

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);
// ERROR_FILE_NOT_FOUND when no process has the mutex open.
HANDLE OpenMutexW(DWORD access, BOOL inheritHandle, LPCWSTR name);
// Only the owner may release; each successful wait (and an initial
// ownership) counts once. ERROR_NOT_OWNER otherwise.
BOOL ReleaseMutex(HANDLE mutex);

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
HANDLE OpenEventW(DWORD access, BOOL inheritHandle, LPCWSTR name);
// A manual-reset event releases every waiter and stays set; an auto-reset
// event releases exactly one waiter and resets itself.
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

namespace platform {

// Names with this prefix are shared with the user's other processes.
inline constexpr std::u16string_view kSharedNamePrefix = u"Global\\";
bool IsSharedName(std::u16string_view name);

// A mutex's handle with its object looked up once, for a lock taken and
// given back many times a second (a link's buffer locks): Wait and Release
// do what WaitForSingleObject and ReleaseMutex do with the handle, and fail
// as they do once it is closed, without a look in the handle table. A
// handle that named no mutex when it was looked up goes the plain way.
class MutexHandle {
public:
    MutexHandle() = default;
    explicit MutexHandle(HANDLE handle);

    HANDLE Get() const { return m_handle; }
    DWORD Wait(DWORD timeoutMs) const;
    BOOL Release() const;

private:
    HANDLE m_handle;
    std::shared_ptr<KernelObject> m_mutex;
};

// Whether the calling thread owns any mutex (a safe point never parks it then).
bool ThreadOwnsMutexes();
// Leaves every mutex the calling thread owns abandoned; done when a thread ends.
void AbandonThreadMutexes();

}  // namespace platform
