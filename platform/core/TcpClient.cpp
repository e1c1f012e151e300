/*
 * Runs a TCP client on POSIX sockets whose connect, lookup and watching happen on background
 * threads and whose events reach the caller as callbacks. Connect checks the text, makes an
 * eventfd used to wake the watcher, and may start a lookup thread that shares only a Lookup
 * record. It then starts the watcher, which runs Watch: WaitForLookup if needed, then a
 * non-blocking connect, then WatchConnection until stop, close or failure. Caller threads share
 * the socket through atomics and m_closeLock; Close takes that lock exclusively before closing
 * descriptors. Received re-arms the one-shot `readable` under m_mutex and signals the eventfd.
 */
#include "platform/core/TcpClient.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <system_error>
#include <unistd.h>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// The watcher looks at its stop flag at least this often, whatever happens.
constexpr int kWatchSliceMs = 1000;
// Close waits this long for a lookup to notice it was cancelled before leaving it behind.
constexpr int kLookupJoinMs = 500;
// While Send waits for room, it retries and re-checks the stop flag at least this often.
constexpr int kSendSliceMs = 100;
// The longest host name UsableHostName accepts; longer text makes Connect return InvalidAddress.
constexpr std::size_t kMaxHostNameLength = 253;

// The client whose watcher runs on this thread. Set by the thread itself, so a
// callback knows it is one before the creator has even stored the thread object.
thread_local const TcpClient* t_watching = nullptr;

// Milliseconds left until the deadline, clamped to 0..2^30 so it fits poll's int time-out: a
// deadline 1.5 s ahead gives 1500, one already past gives 0.
int RemainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// Adds 1 to the eventfd counter, which makes it readable to poll; the write's result is ignored.
void Signal(int fd)
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
}

// Reads the eventfd counter back to zero so the next poll blocks until the next Signal; on an
// empty non-blocking eventfd the read fails and that is ignored.
void Drain(int fd)
{
    std::uint64_t value;
    [[maybe_unused]] const ssize_t n = ::read(fd, &value, sizeof value);
}

// Guards the resolver held by CurrentResolver; SetHostResolver and Connect both take it.
std::mutex g_resolverMutex;
HostResolver& CurrentResolver()
{
    static HostResolver resolver = SystemHostResolver();
    return resolver;
}

// A text made only of digits and dots is meant as an address, never as a name.
bool LooksNumeric(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

bool UsableHostName(std::string_view text)
{
    if (text.empty() || text.size() > kMaxHostNameLength) return false;
    // No syntax check beyond length: any character above space except DEL is allowed.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > 0x20 && c != 0x7F; });
}

}  // namespace

// What a lookup thread shares with its client; it outlives the client when the
// lookup is abandoned.
struct TcpClient::Lookup {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool found = false;
    Ipv4Address address{};
    std::stop_source stop;
    // Signalled by the lookup thread when it finishes, so WaitForLookup can poll it; -1 when
    // creation failed, which Connect checks.
    int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ~Lookup()
    {
        if (fd >= 0) ::close(fd);
    }
};

ConnectError ConnectErrorFromErrno(int error)
{
    switch (error) {
    case 0: return ConnectError::None;
    case ECONNREFUSED: return ConnectError::Refused;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN: return ConnectError::Unreachable;
    case ETIMEDOUT: return ConnectError::TimedOut;
    default: return ConnectError::Other;
    }
}

// Unlisted errno values, and the ones not named here, map to WSASYSCALLFAILURE; EPIPE counts as a
// reset.
int WinsockErrorFromErrno(int error)
{
    switch (error) {
    case 0: return 0;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN: return WSAENETUNREACH;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case EACCES:
    case EPERM: return WSAEACCES;
    case EINVAL: return WSAEINVAL;
    case EMFILE:
    case ENFILE: return WSAEMFILE;
    case EAGAIN: return WSAEWOULDBLOCK;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET:
    case EPIPE: return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM: return WSAENOBUFS;
    default: return WSASYSCALLFAILURE;
    }
}

TcpConnectResult ConnectResultFromErrno(int error)
{
    return {ConnectErrorFromErrno(error), WinsockErrorFromErrno(error), error};
}

bool ParseDottedAddress(std::string_view text, Ipv4Address& address)
{
    Ipv4Address parsed{};
    std::size_t part = 0, digits = 0;
    unsigned value = 0;
    // The loop runs one past the end so the end of text closes the last part like a dot.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '.') {
            if (digits == 0 || part > 3) return false;
            parsed[part++] = static_cast<std::uint8_t>(value);
            value = 0;
            digits = 0;
        } else if (text[i] >= '0' && text[i] <= '9' && digits < 3) {
            value = value * 10 + static_cast<unsigned>(text[i] - '0');
            ++digits;
            if (value > 255) return false;
        } else {
            return false;
        }
    }
    if (part != 4) return false;
    address = parsed;
    return true;
}

HostResolver SystemHostResolver()
{
    // Stop is looked at only before getaddrinfo, which cannot be cut short. The first AF_INET
    // entry wins; 0x0A000001 in host order becomes {10,0,0,1}.
    return [](const std::string& host, std::stop_token stop, Ipv4Address& address) {
        if (stop.stop_requested()) return false;
        addrinfo hints {};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* list = nullptr;
        if (::getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0 || !list) return false;
        bool found = false;
        for (const addrinfo* ai = list; ai && !found; ai = ai->ai_next) {
            if (ai->ai_family != AF_INET) continue;
            const auto* in = reinterpret_cast<const sockaddr_in*>(ai->ai_addr);
            const std::uint32_t ip = ntohl(in->sin_addr.s_addr);
            address = {static_cast<std::uint8_t>(ip >> 24), static_cast<std::uint8_t>(ip >> 16),
                       static_cast<std::uint8_t>(ip >> 8), static_cast<std::uint8_t>(ip)};
            found = true;
        }
        ::freeaddrinfo(list);
        return found;
    };
}

HostResolver SetHostResolver(HostResolver resolver)
{
    std::lock_guard lock(g_resolverMutex);
    // The current resolver is moved out and returned; an empty replacement restores the system
    // one.
    HostResolver previous = std::move(CurrentResolver());
    CurrentResolver() = resolver ? std::move(resolver) : SystemHostResolver();
    return previous;
}

TcpClient::~TcpClient() { Close(); }

void TcpClient::SetConnectTimeout(int timeoutMs)
{
    std::lock_guard lock(m_mutex);
    // Clamped to at least 1 ms, so 0 or a negative value becomes 1.
    m_connectTimeoutMs = std::max(timeoutMs, 1);
}

TcpStatus TcpClient::Connect(const std::string& host, std::uint16_t port)
{
    if (m_open) return TcpStatus::AlreadyOpen;
    Ipv4Address address{};
    const bool numeric = ParseDottedAddress(host, address);
    // Only a strict dotted address skips the lookup; numeric-looking text that is not one, or an
    // unusable name, fails at once.
    if (!numeric && (LooksNumeric(host) || !UsableHostName(host))) return TcpStatus::InvalidAddress;

    const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Without a wake descriptor the watcher could not be interrupted, so nothing starts.
    if (wakeFd < 0) return TcpStatus::Error;
    TcpCallbacks callbacks;
    {
        // The wake descriptor is installed under the exclusive close lock, so Wake never sees a
        // half-set value. The callbacks are copied here, and the watcher works from that copy.
        std::unique_lock closeLock(m_closeLock);
        std::lock_guard lock(m_mutex);
        m_wakeFd = wakeFd;
        m_readArmed = true;
        m_readPaused = false;
        callbacks = m_callbacks;
    }
    m_stop = false;
    m_connected = false;
    m_resolving = !numeric;
    // m_open is set before the try so the Close in the catch does the full cleanup.
    m_open = true;
    try {
        if (!numeric) {
            m_lookup = std::make_shared<Lookup>();
            // Thrown so the catch below runs Close and returns Error.
            if (m_lookup->fd < 0) throw std::system_error(errno, std::generic_category());
            HostResolver resolver;
            {
                std::lock_guard lock(g_resolverMutex);
                resolver = CurrentResolver();
            }
            // The thread holds only the shared lookup record, never the client.
            m_lookupThread = std::thread([lookup = m_lookup, resolver = std::move(resolver), host] {
                Ipv4Address found{};
                bool ok = false;
                try {
                    // A throwing resolver counts as not found.
                    ok = resolver(host, lookup->stop.get_token(), found);
                } catch (...) {
                    ok = false;
                }
                {
                    std::lock_guard lock(lookup->mutex);
                    // The result is stored under the record's mutex, then announced twice: the
                    // condition variable for Close and the eventfd for WaitForLookup.
                    lookup->done = true;
                    lookup->found = ok;
                    lookup->address = found;
                }
                lookup->finished.notify_all();
                Signal(lookup->fd);
            });
        }
        // For a lookup, `address` is still all zeros; WaitForLookup fills in the watcher's copy.
        m_watcher = std::thread(&TcpClient::Watch, this, address, port, std::move(callbacks));
    } catch (...) {
        // Joins any thread that did start and closes the wake descriptor.
        Close();
        return TcpStatus::Error;
    }
    return TcpStatus::Ok;
}

// Order matters: set stop, cancel the lookup, wake and join the watcher, and only then close
// descriptors under the exclusive lock, so no Send, Receive or wait is using them. On the watcher
// thread it only sets stop, since joining itself is impossible.
void TcpClient::Close()
{
    if (t_watching == this) {
        m_stop = true;
        return;
    }
    // A Close from a callback leaves m_open true, so this later call still does the work.
    if (!m_open && !m_watcher.joinable()) return;
    m_stop = true;
    if (m_lookup) m_lookup->stop.request_stop();
    Wake();
    if (m_watcher.joinable()) m_watcher.join();
    if (m_lookupThread.joinable()) {
        std::unique_lock lock(m_lookup->mutex);
        // Waits up to kLookupJoinMs; a lookup still blocked in getaddrinfo is detached and later
        // frees the shared record itself.
        const bool done = m_lookup->finished.wait_for(lock, std::chrono::milliseconds(kLookupJoinMs),
                                                      [this] { return m_lookup->done; });
        lock.unlock();
        if (done) m_lookupThread.join();
        else m_lookupThread.detach();  // it ends on its own and touches only the shared record
    }
    m_lookup.reset();

    std::unique_lock closeLock(m_closeLock);
    // The socket becomes -1 before it is closed, so readers see no descriptor rather than a closed
    // one.
    if (const int fd = m_socket.exchange(-1); fd >= 0) ::close(fd);
    if (m_wakeFd >= 0) ::close(m_wakeFd);
    m_wakeFd = -1;
    m_connected = false;
    m_resolving = false;
    m_open = false;
}

void TcpClient::Wake() const
{
    // The shared lock keeps Close from closing m_wakeFd during the signal.
    std::shared_lock closeLock(m_closeLock);
    if (m_wakeFd >= 0) Signal(m_wakeFd);
}

// The state flags change before the callback, so it sees the outcome in IsConnected; after a stop
// request no callback runs.
void TcpClient::Report(const TcpCallbacks& callbacks, const TcpConnectResult& result)
{
    m_resolving = false;
    m_connected = result.Ok();
    if (!m_stop && callbacks.connected) callbacks.connected(result);
}

// Polls the wake and lookup eventfds in slices of at most 1 s, for up to kLookupTimeoutMs. A poll
// error or time-out reports WSATRY_AGAIN, a failed lookup WSAHOST_NOT_FOUND, and a stop returns
// false without any report.
bool TcpClient::WaitForLookup(Ipv4Address& address, const TcpCallbacks& callbacks)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(kLookupTimeoutMs);
    for (;;) {
        pollfd fds[2] = {{m_wakeFd, POLLIN, 0}, {m_lookup->fd, POLLIN, 0}};
        const int n = ::poll(fds, 2, std::min(RemainingMs(deadline), kWatchSliceMs));
        if (n < 0 && errno != EINTR) {
            Report(callbacks, {ConnectError::HostNotFound, WSATRY_AGAIN, errno});
            return false;
        }
        if (m_stop) return false;
        // Drained so the next poll blocks again instead of returning at once.
        if (fds[0].revents) Drain(m_wakeFd);
        {
            std::lock_guard lock(m_lookup->mutex);
            if (m_lookup->done) {
                if (!m_lookup->found) {
                    Report(callbacks, {ConnectError::HostNotFound, WSAHOST_NOT_FOUND, 0});
                    return false;
                }
                address = m_lookup->address;
                return true;
            }
        }
        if (RemainingMs(deadline) == 0) {
            // The resolver is asked to stop, but the thread is only joined or detached by Close.
            m_lookup->stop.request_stop();
            Report(callbacks, {ConnectError::HostNotFound, WSATRY_AGAIN, 0});
            return false;
        }
    }
}

void TcpClient::Watch(Ipv4Address address, std::uint16_t port, TcpCallbacks callbacks)
{
    t_watching = this;
    if (m_lookup) {
        // A failed lookup has already been reported; the watcher ends and the client stays open
        // until Close.
        if (!WaitForLookup(address, callbacks)) return;
    }
    if (m_stop) return;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        Report(callbacks, ConnectResultFromErrno(errno));
        return;
    }
    // Published before connecting so Close closes it even mid-attempt.
    m_socket = fd;
    m_blockingReceive = false;
    m_receiveTimeoutMs = -1;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_OOBINLINE, &on, sizeof on);
    // A command line is short and its reply awaited: it goes out at once, not
    // held back until the last segment is acknowledged.
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);

    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl((std::uint32_t(address[0]) << 24) | (std::uint32_t(address[1]) << 16) |
                               (std::uint32_t(address[2]) << 8) | address[3]);
    int error = 0;
    // A non-blocking connect normally gives EINPROGRESS; EINTR is also treated as still in
    // progress.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) error = errno;
    // Waits for the socket to turn writable, in slices of at most 1 s that re-check stop: a 20000
    // ms time-out is up to 20 polls. SO_ERROR then holds the attempt's result.
    if (error == EINPROGRESS || error == EINTR) {
        int timeoutMs;
        {
            std::lock_guard lock(m_mutex);
            timeoutMs = m_connectTimeoutMs;
        }
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            pollfd fds[2] = {{m_wakeFd, POLLIN, 0}, {fd, POLLOUT, 0}};
            const int n = ::poll(fds, 2, std::min(RemainingMs(deadline), kWatchSliceMs));
            // Stopped by Close: return without a `connected` callback.
            if (m_stop) return;
            if (n < 0 && errno != EINTR) {
                error = errno;
                break;
            }
            if (fds[0].revents) Drain(m_wakeFd);
            if (fds[1].revents) {
                socklen_t length = sizeof error;
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
                break;
            }
            if (RemainingMs(deadline) == 0) {
                error = ETIMEDOUT;
                break;
            }
        }
    }
    if (error == 0) {
        // Connected: every call but ReceiveWithin says MSG_DONTWAIT, and that
        // one waits in the receive itself. Without the change it waits first.
        const int flags = ::fcntl(fd, F_GETFL);
        // Stays false if either fcntl fails; ReceiveWithin then waits with poll instead.
        m_blockingReceive = flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
    }
    // Reported before watching starts, so `connected` always comes before any `readable` or
    // `closed`.
    Report(callbacks, ConnectResultFromErrno(error));
    if (error == 0) WatchConnection(fd, callbacks);
}

// POLLRDHUP is always watched; POLLIN only while armed and not paused, so `readable` fires once
// until Received re-arms it. After a peer close the socket leaves the poll set (a negative fd is
// ignored), and `closed(0)` comes once FIONREAD reaches zero.
void TcpClient::WatchConnection(int fd, const TcpCallbacks& callbacks)
{
    bool peerClosed = false;
    while (!m_stop) {
        bool wantRead;
        {
            std::lock_guard lock(m_mutex);
            wantRead = m_readArmed && !m_readPaused;
        }
        // After the peer's FIN the socket stays readable for good; only a
        // Receive or a resume (a wake-up) moves things on then.
        const short events = static_cast<short>(POLLRDHUP | (wantRead ? POLLIN : 0));
        pollfd fds[2] = {{m_wakeFd, POLLIN, 0}, {peerClosed ? -1 : fd, events, 0}};
        const int n = ::poll(fds, 2, kWatchSliceMs);
        if (m_stop) return;
        if (n < 0) {
            if (errno == EINTR) continue;
            m_connected = false;
            if (callbacks.closed) callbacks.closed(WinsockErrorFromErrno(errno));
            return;
        }
        if (fds[0].revents) Drain(m_wakeFd);
        const short revents = fds[1].revents;
        int waiting = 0;
        // Bytes still unread; a failed ioctl counts as zero.
        if (::ioctl(fd, FIONREAD, &waiting) != 0) waiting = 0;
        if (revents & (POLLERR | POLLHUP | POLLNVAL)) {
            int error = 0;
            socklen_t length = sizeof error;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
            // A broken connection loses what it held; an orderly one is drained first.
            if (error != 0 || waiting == 0) {
                m_connected = false;
                if (callbacks.closed) callbacks.closed(WinsockErrorFromErrno(error));
                return;
            }
            peerClosed = true;
        }
        if (revents & POLLRDHUP) peerClosed = true;
        if (peerClosed && waiting == 0) {
            m_connected = false;
            if (callbacks.closed) callbacks.closed(0);
            return;
        }
        bool notify = false;
        {
            // Counted under the lock: Receive re-arms only after its recv, so a
            // count taken before it would announce data that is already gone.
            std::lock_guard lock(m_mutex);
            // The count is taken again under the lock, after any Receive has finished.
            if (m_readArmed && !m_readPaused && ::ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0) {
                m_readArmed = false;
                notify = true;
            }
        }
        // Called outside m_mutex, so the callback can call Receive, which takes it.
        if (notify && callbacks.readable) callbacks.readable();
    }
}

// MSG_NOSIGNAL turns a broken pipe into EPIPE, not a signal. On EAGAIN it polls for room in slices
// of at most 100 ms. With timeoutMs 0, the first EAGAIN returns WouldBlock with `sent` counting
// what went.
TcpStatus TcpClient::Send(const void* data, std::size_t size, std::size_t& sent, int timeoutMs)
{
    sent = 0;
    std::shared_lock closeLock(m_closeLock);
    const int fd = m_socket;
    if (fd < 0 || !m_connected) return TcpStatus::NotConnected;
    // A negative time-out acts as 0.
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    const char* p = static_cast<const char*>(data);
    while (sent < size) {
        const ssize_t n = ::send(fd, p + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            return errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN ? TcpStatus::Closed : TcpStatus::Error;
        }
        const int left = RemainingMs(deadline);
        // Close's stop flag ends the wait early.
        if (left == 0 || m_stop) return TcpStatus::WouldBlock;
        pollfd p1 {fd, POLLOUT, 0};
        ::poll(&p1, 1, std::min(left, kSendSliceMs));
    }
    return TcpStatus::Ok;
}

TcpStatus TcpClient::Receive(void* buffer, std::size_t size, std::size_t& received)
{
    received = 0;
    std::shared_lock closeLock(m_closeLock);
    const int fd = m_socket;
    if (fd < 0) return TcpStatus::NotConnected;
    // A zero size skips recv and gives Ok with nothing received, yet it still re-arms `readable`.
    return Received(size == 0 ? 0 : ::recv(fd, buffer, size, MSG_DONTWAIT), size, received);
}

TcpStatus TcpClient::ReceiveWithin(void* buffer, std::size_t size, std::size_t& received, int timeoutMs)
{
    // A zero size or a non-positive time-out needs no waiting receive.
    if (size == 0 || timeoutMs <= 0) return Receive(buffer, size, received);
    // When the socket is still non-blocking, this waits with poll and then does a plain Receive.
    if (!m_blockingReceive.load()) {
        if (!WaitReadable(timeoutMs)) {
            received = 0;
            return IsConnected() ? TcpStatus::WouldBlock : TcpStatus::Closed;
        }
        return Receive(buffer, size, received);
    }
    received = 0;
    // Close waits for the lock, so the descriptor stays this connection's
    // for the whole wait.
    std::shared_lock closeLock(m_closeLock);
    const int fd = m_socket;
    // A connection that has gone makes the receive return at once, as Receive's.
    if (fd < 0) return TcpStatus::NotConnected;
    // The socket keeps its time-out: a run of waits of the same length sets it once.
    if (m_receiveTimeoutMs.exchange(timeoutMs) != timeoutMs) {
        const timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0) {
            // Reset so the next call retries the option. The lock is released first because
            // WaitReadable and Receive take it themselves.
            m_receiveTimeoutMs = -1;
            closeLock.unlock();
            if (!WaitReadable(timeoutMs)) return IsConnected() ? TcpStatus::WouldBlock : TcpStatus::Closed;
            return Receive(buffer, size, received);
        }
    }
    return Received(::recv(fd, buffer, size, 0), size, received);
}

// n > 0 is bytes read. n == 0 is an orderly close, unless nothing was asked for. EAGAIN or EINTR
// gives WouldBlock; ECONNRESET or ENOTCONN gives Closed. In every case `readable` is re-armed and
// the watcher woken to look again.
TcpStatus TcpClient::Received(long n, std::size_t size, std::size_t& received)
{
    TcpStatus status = TcpStatus::Ok;
    if (n > 0) received = static_cast<std::size_t>(n);
    else if (n == 0 && size > 0) status = TcpStatus::Closed;
    else if (n < 0) status = errno == EAGAIN || errno == EINTR ? TcpStatus::WouldBlock
                             : errno == ECONNRESET || errno == ENOTCONN ? TcpStatus::Closed
                                                                         : TcpStatus::Error;
    bool paused;
    {
        std::lock_guard lock(m_mutex);
        m_readArmed = true;
        paused = m_readPaused;
    }
    // A paused watcher does not look for data; the resume wakes it. The
    // watcher itself (a read taken in its callback) looks again anyway.
    if (m_wakeFd >= 0 && !paused && t_watching != this) Signal(m_wakeFd);
    return status;
}

long TcpClient::AvailableBytes() const
{
    std::shared_lock closeLock(m_closeLock);
    const int fd = m_socket;
    int waiting = 0;
    // -1 covers no socket, not connected and a failed ioctl alike.
    if (fd < 0 || !m_connected || ::ioctl(fd, FIONREAD, &waiting) != 0) return -1;
    return waiting;
}

bool TcpClient::WaitReadable(int timeoutMs) const { return WaitReadableOr(-1, timeoutMs) == Wait::Readable; }

// A non-positive time-out polls without waiting. Not being connected, a poll error or a time-out
// gives TimedOut, and data on the socket outranks a wake on `also`.
TcpClient::Wait TcpClient::WaitReadableOr(int also, int timeoutMs) const
{
    // Close waits for the lock, so the descriptor stays this connection's.
    std::shared_lock closeLock(m_closeLock);
    const int fd = m_socket;
    if (fd < 0 || !m_connected) return Wait::TimedOut;
    pollfd fds[2] = {{fd, POLLIN, 0}, {also, POLLIN, 0}};
    // With `also` negative, only the socket entry is passed to poll.
    if (::poll(fds, also >= 0 ? 2 : 1, std::max(timeoutMs, 0)) <= 0) return Wait::TimedOut;
    if (fds[0].revents & POLLIN) return Wait::Readable;
    return also >= 0 && fds[1].revents != 0 ? Wait::Woken : Wait::TimedOut;
}

bool TcpClient::PauseReadNotifications()
{
    std::lock_guard lock(m_mutex);
    m_readPaused = true;
    // False means a `readable` was announced and no Receive has re-armed it yet.
    return m_readArmed;
}

void TcpClient::ResumeReadNotifications(bool announceAgain)
{
    {
        std::lock_guard lock(m_mutex);
        m_readPaused = false;
        // With false, the arming state is left as it was, so unanswered data is not announced
        // twice.
        if (announceAgain) m_readArmed = true;
    }
    // Wakes the watcher so its next poll includes POLLIN again.
    Wake();
}

}  // namespace platform
