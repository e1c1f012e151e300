#include "manager/ui/InstanceChannel.h"

#include "platform/core/CodePage.h"
#include "platform/core/LastError.h"
#include "platform/core/Messages.h"
#include "platform/core/ObjectFolder.h"
#include "platform/core/WinError.h"

#include <fcntl.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr int kHandOverTimeoutMs = 1000;
constexpr size_t kMaxPathBytes = 8192;
constexpr char kSocketName[] = "quorvane.sock";

// Where the socket lives: its folder, held open while the socket is used,
// and the address that reaches it. The folder must be the user's own and
// closed to everyone else, so nobody else can put a socket or a link there.
class SocketPlace {
public:
    ~SocketPlace()
    {
        if (m_folder >= 0) ::close(m_folder);
    }
    DWORD Open(const std::string& socketPath)
    {
        const size_t slash = socketPath.rfind('/');
        if (slash == std::string::npos || slash + 1 == socketPath.size()) return ERROR_FILENAME_EXCED_RANGE;
        m_name = socketPath.substr(slash + 1);
        const std::string folder = slash == 0 ? "/" : socketPath.substr(0, slash);
        m_folder = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (m_folder < 0) return platform::ErrorFromErrno(errno);
        struct stat st {};
        if (::fstat(m_folder, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
            return ERROR_ACCESS_DENIED;
        // A deep folder does not fit a socket address: the folder is then
        // reached through its open descriptor.
        std::string address = socketPath;
        if (address.size() >= sizeof(m_address.sun_path))
            address = "/proc/self/fd/" + std::to_string(m_folder) + "/" + m_name;
        if (address.size() >= sizeof(m_address.sun_path)) return ERROR_FILENAME_EXCED_RANGE;
        std::memset(&m_address, 0, sizeof(m_address));
        m_address.sun_family = AF_UNIX;
        std::memcpy(m_address.sun_path, address.c_str(), address.size() + 1);
        return ERROR_SUCCESS;
    }
    // What has the socket's name: 1 a socket of the user's, 0 nothing, -1
    // anything else (a file, a link, someone else's socket).
    int Existing() const
    {
        struct stat st {};
        if (::fstatat(m_folder, m_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : -1;
        return S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid() ? 1 : -1;
    }
    void Remove() const { ::unlinkat(m_folder, m_name.c_str(), 0); }
    void Protect() const { ::fchmodat(m_folder, m_name.c_str(), 0600, 0); }
    const sockaddr* Address() const { return reinterpret_cast<const sockaddr*>(&m_address); }
    socklen_t AddressSize() const { return sizeof(m_address); }

private:
    int m_folder = -1;
    std::string m_name;
    sockaddr_un m_address{};
};

// The kernel's word on who is at the other end of a connected socket.
bool PeerIsThisUser(int fd)
{
    ucred peer{};
    socklen_t size = sizeof(peer);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof(peer) &&
           peer.uid == ::geteuid();
}

}  // namespace

DWORD CInstanceChannel::SocketPath(std::string& path)
{
    std::string folder;
    const DWORD error = platform::detail::GetObjectFolder(folder);
    path = folder + "/" + kSocketName;
    return error;
}

CInstanceChannel::~CInstanceChannel() { Stop(); }

DWORD CInstanceChannel::Listen(HWND target, UINT message)
{
    std::string path;
    if (const DWORD error = SocketPath(path); error != ERROR_SUCCESS) return error;
    return Listen(path, target, message);
}

DWORD CInstanceChannel::Listen(const std::string& socketPath, HWND target, UINT message)
{
    Stop();
    SocketPlace place;
    if (const DWORD error = place.Open(socketPath); error != ERROR_SUCCESS) return error;
    // Only the running manager holds the single-instance guard, so a socket
    // of the user's left behind is a dead one's. Anything else under that
    // name is not ours to remove.
    switch (place.Existing()) {
    case 1: place.Remove(); break;
    case 0: break;
    default: return ERROR_ACCESS_DENIED;
    }
    m_socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0) return platform::ErrorFromErrno(errno);
    if (::bind(m_socket, place.Address(), place.AddressSize()) != 0) {
        const DWORD error = platform::ErrorFromErrno(errno);
        Stop();
        return error;
    }
    m_path = socketPath;
    place.Protect();
    if (::listen(m_socket, 4) != 0 || ::pipe2(m_wake, O_CLOEXEC) != 0) {
        const DWORD error = platform::ErrorFromErrno(errno);
        Stop();
        return error;
    }
    m_target = target;
    m_message = message;
    m_thread = std::thread([this] { Run(); });
    return ERROR_SUCCESS;
}

void CInstanceChannel::Stop()
{
    if (m_thread.joinable()) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &byte, 1);
        m_thread.join();
    }
    for (int* fd : {&m_socket, &m_wake[0], &m_wake[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    if (!m_path.empty()) ::unlink(m_path.c_str());
    m_path.clear();
}

void CInstanceChannel::Run()
{
    for (;;) {
        pollfd fds[2] = {{m_socket, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        const int client = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        // Paths come only from the user's own processes.
        if (!PeerIsThisUser(client)) {
            ::close(client);
            continue;
        }
        std::string bytes;
        char buffer[512];
        for (;;) {
            pollfd one{client, POLLIN, 0};
            if (::poll(&one, 1, kHandOverTimeoutMs) <= 0) break;
            const ssize_t n = ::read(client, buffer, sizeof(buffer));
            if (n <= 0) break;
            bytes.append(buffer, static_cast<size_t>(n));
            if (bytes.size() > kMaxPathBytes || bytes.find('\n') != std::string::npos) break;
        }
        const size_t end = bytes.find('\n');
        if (end != std::string::npos) {
            // Taken only when the window will have it (and free it).
            auto* path = new CString(platform::ToWide(bytes.substr(0, end), CP_UTF8).c_str());
            if (::IsWindow(m_target) && ::PostMessageW(m_target, m_message, 0, reinterpret_cast<LPARAM>(path))) {
                // A sender that has gone must not end this process (SIGPIPE).
                const char ok = '+';
                [[maybe_unused]] const ssize_t n = ::send(client, &ok, 1, MSG_NOSIGNAL);
            } else {
                delete path;
            }
        }
        ::close(client);
    }
}

bool CInstanceChannel::HandOver(const CString& path)
{
    std::string socketPath;
    return SocketPath(socketPath) == ERROR_SUCCESS && HandOver(socketPath, path);
}

bool CInstanceChannel::HandOver(const std::string& socketPath, const CString& path)
{
    // The path of a file of the user goes to nobody but the user's manager.
    SocketPlace place;
    if (place.Open(socketPath) != ERROR_SUCCESS || place.Existing() != 1) return false;
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    bool ok = false;
    if (::connect(s, place.Address(), place.AddressSize()) == 0 && PeerIsThisUser(s)) {
        const std::string line = platform::FromWide(std::u16string_view(path.GetString(), static_cast<size_t>(path.GetLength())), CP_UTF8) + "\n";
        if (::send(s, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size())) {
            pollfd one{s, POLLIN, 0};
            char answer = 0;
            ok = ::poll(&one, 1, kHandOverTimeoutMs) > 0 && ::read(s, &answer, 1) == 1 && answer == '+';
        }
    }
    ::close(s);
    return ok;
}
