// How a second start of the manager hands its data file to the one that
// runs: the running manager listens on a local socket of the user; a second
// start connects, sends the path and ends. The listener is a worker thread:
// it only posts each path to the main window, which opens it.
//
// The socket lives in the user's private objects folder (the one that holds
// the shared mutexes and mappings: the user's own, mode 0700), so no other
// user can put a socket of theirs in its place; and each side still asks the
// kernel who is at the other end and talks only to the same user.
#pragma once

#include "platform/core/CString.h"
#include "platform/core/WinTypes.h"

#include <string>
#include <thread>

class CInstanceChannel {
public:
    // The socket of the user's manager, "quorvane.sock" in the private
    // objects folder; ERROR_SUCCESS, or the reason the folder is unusable
    // (someone else's, or open to others; the path is still named).
    static DWORD SocketPath(std::string& path);

    CInstanceChannel() = default;
    ~CInstanceChannel();
    CInstanceChannel(const CInstanceChannel&) = delete;
    CInstanceChannel& operator=(const CInstanceChannel&) = delete;

    // Listens; each path received from a process of the same user is posted
    // to target as message with a heap CString in lParam. ERROR_SUCCESS, or
    // why the socket cannot be made: the folder is unusable, or the socket's
    // name is taken by something that is not a socket of the user.
    DWORD Listen(HWND target, UINT message);
    DWORD Listen(const std::string& socketPath, HWND target, UINT message);
    void Stop();

    // From a second start: hands the path to the running manager; false when
    // none listens, the listener is not a process of this user, or it does
    // not take the path within a second.
    static bool HandOver(const CString& path);
    static bool HandOver(const std::string& socketPath, const CString& path);

private:
    void Run();

    int m_socket = -1;
    int m_wake[2] = {-1, -1};
    std::string m_path;
    HWND m_target;
    UINT m_message = 0;
    std::thread m_thread;
};
