/*
 * Runs the asynchronous TCP client against real loopback sockets. A Recorder turns the connected,
 * readable and closed callbacks from the client's watcher thread into a locked queue, and each
 * test drains that queue with bounded waits. A LoopbackServer gives one of three peers: a
 * listening one, a bound port that refuses connects, or a backlog-zero socket whose queue is
 * filled so a connect gets no answer. Table tests check the errno mapping and dotted-address
 * parsing. The rest cover data flow, pausing of read notifications, waiting receives, timeouts,
 * name lookup through a swapped-in resolver, and teardown, where the thread count in
 * /proc/self/task shows no worker was left behind.
 */
#include "platform/core/TcpClient.h"
#include "tests/support/Pumping.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace platform {
// Found by argument-dependent lookup, these let gtest print both enums as their numeric values in
// failure messages.
void PrintTo(TcpStatus status, std::ostream* os) { *os << "TcpStatus(" << static_cast<int>(status) << ")"; }
void PrintTo(ConnectError cause, std::ostream* os) { *os << "ConnectError(" << static_cast<int>(cause) << ")"; }
}  // namespace platform

namespace {

using platform::TcpClient;
using platform::TcpStatus;
using Clock = std::chrono::steady_clock;

// Every wait in this file is capped by this value, so a missing event fails the test instead of
// hanging it.
constexpr auto kBound = std::chrono::seconds(10);  // generous: the machine may be loaded

std::size_t ThreadCount()
{
    std::size_t n = 0;
    // Linux lists one entry per thread of the process under /proc/self/task.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// True once the process is back to the given number of threads (bounded wait).
bool ThreadsBackTo(std::size_t count)
{
    // The wait ends once the count is at or below the target, but only an exact match counts as
    // success. If the count fell below the target because some other thread ended, the test still
    // fails.
    testsupport::Eventually([&] { return ThreadCount() <= count; }, kBound);
    return ThreadCount() == count;
}

// Records what the client reports, from its watcher thread.
class Recorder {
public:
    enum class Kind { Connected, Readable, Closed };
    // The result is only meaningful for Connected events, and closeError only for Closed ones.
    struct Event {
        Kind kind;
        platform::TcpConnectResult result;
        int closeError = 0;
    };

    platform::TcpCallbacks Callbacks()
    {
        // The callbacks only enqueue, so every check runs on the test thread. They capture this,
        // so the Recorder must outlive the client; each test declares it before the client for
        // that reason.
        return {[this](const platform::TcpConnectResult& r) { Push({Kind::Connected, r, 0}); },
                [this] { Push({Kind::Readable, {}, 0}); },
                [this](int error) { Push({Kind::Closed, {}, error}); }};
    }

    // The next event, waiting at most the bound.
    std::optional<Event> Next()
    {
        std::unique_lock lock(m_mutex);
        // If the predicate is still false when the bound runs out, the queue is empty and nullopt
        // comes back, which the callers turn into a failed ASSERT.
        if (!m_changed.wait_for(lock, kBound, [this] { return !m_events.empty(); })) return std::nullopt;
        Event e = m_events.front();
        m_events.pop_front();
        return e;
    }
    // Does not wait: tests call it after a short sleep to show that no event arrived.
    std::size_t Pending()
    {
        std::lock_guard lock(m_mutex);
        return m_events.size();
    }

private:
    void Push(const Event& e)
    {
        {
            std::lock_guard lock(m_mutex);
            m_events.push_back(e);
        }
        // Notifying after the lock is released lets the woken Next take the mutex at once.
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Event> m_events;
};

// A loopback socket bound to a free port; listening when asked.
class LoopbackServer {
public:
    explicit LoopbackServer(bool listening, int backlog = 4)
    {
        // The zeroed sockaddr leaves the port at 0, so bind picks a free port and getsockname
        // reads it back. If either call fails, m_port stays 0.
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &length) != 0)
            return;
        m_port = ntohs(a.sin_port);
        // Without listen, connects to this port are refused, and RefusedConnectionSaysSo relies on
        // that.
        if (listening) ::listen(m_fd, backlog);
    }
    ~LoopbackServer()
    {
        if (m_peer >= 0) ::close(m_peer);
        ::close(m_fd);
    }
    std::uint16_t Port() const { return m_port; }

    bool Accept()
    {
        pollfd p {m_fd, POLLIN, 0};
        // Returns false when nothing connects within the bound, so Accept never blocks
        // indefinitely.
        if (::poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kBound).count())) != 1) return false;
        m_peer = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        return m_peer >= 0;
    }
    void Send(const std::string& bytes, int flags = 0) const
    {
        // MSG_NOSIGNAL turns a send to a closed connection into an error return instead of
        // SIGPIPE. The ASSERT can only leave Send itself, not the calling test.
        ASSERT_EQ(::send(m_peer, bytes.data(), bytes.size(), flags | MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    std::string Receive(std::size_t count) const
    {
        std::string got;
        const auto deadline = Clock::now() + kBound;
        // Polling in 100 ms steps rechecks the deadline. Each recv asks for at most the bytes
        // still missing; for count 10 it asks for 10, so no byte beyond count is taken.
        while (got.size() < count && Clock::now() < deadline) {
            pollfd p {m_peer, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[4096];
            const ssize_t n = ::recv(m_peer, buf, std::min(sizeof buf, count - got.size()), 0);
            // Zero means the client closed and a negative value means an error; either way the
            // bytes gathered so far are returned.
            if (n <= 0) break;
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }
    void ClosePeer()
    {
        ::close(m_peer);
        m_peer = -1;
    }
    // A full accept queue: the next connection attempt gets no answer at all.
    int Filler() const
    {
        // The blocking connect's result is ignored. Against the backlog-zero server it takes up
        // the queue. The caller owns the returned descriptor and must close it.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(m_port);
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        return fd;
    }

private:
    int m_fd = -1;
    int m_peer = -1;
    std::uint16_t m_port = 0;
};

TEST(TcpErrors, ErrnoGivesCauseAndWindowsNumber)
{
    struct Row {
        int error;
        platform::ConnectError cause;
        int winsock;
    };
    // ENETUNREACH and EHOSTUNREACH share one cause and one number. Errors outside the named causes
    // fall to Other, each with its own WSA constant. systemError always keeps the errno as given.
    const Row rows[] = {
        {0, platform::ConnectError::None, 0},
        {ECONNREFUSED, platform::ConnectError::Refused, 10061},
        {ENETUNREACH, platform::ConnectError::Unreachable, 10051},
        {EHOSTUNREACH, platform::ConnectError::Unreachable, 10051},
        {ETIMEDOUT, platform::ConnectError::TimedOut, 10060},
        {ECONNRESET, platform::ConnectError::Other, WSAECONNRESET},
        {EADDRNOTAVAIL, platform::ConnectError::Other, WSAEADDRNOTAVAIL},
        {EIO, platform::ConnectError::Other, WSASYSCALLFAILURE},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.error);
        const platform::TcpConnectResult result = platform::ConnectResultFromErrno(r.error);
        EXPECT_EQ(result.cause, r.cause);
        EXPECT_EQ(result.winsockError, r.winsock);
        EXPECT_EQ(result.systemError, r.error);
        EXPECT_EQ(result.Ok(), r.error == 0);
    }
}

TEST(TcpAddresses, OnlyStrictDottedAddressesParse)
{
    struct Row {
        const char* text;
        bool ok;
        platform::Ipv4Address address;
    };
    // Rejected forms include octets over 255, three or five parts, an empty part, leading zeros, a
    // trailing space and a sign.
    const Row rows[] = {
        {"192.168.0.2", true, {192, 168, 0, 2}},
        {"0.0.0.0", true, {0, 0, 0, 0}},
        {"255.255.255.255", true, {255, 255, 255, 255}},
        {"192.168.0.300", false, {}},
        {"1.2.3", false, {}},
        {"1.2.3.4.5", false, {}},
        {"1..2.3", false, {}},
        {"", false, {}},
        {"0001.1.1.1", false, {}},
        {"1.2.3.4 ", false, {}},
        {"-1.2.3.4", false, {}},
        {"host.example", false, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        platform::Ipv4Address a {9, 9, 9, 9};
        EXPECT_EQ(platform::ParseDottedAddress(r.text, a), r.ok);
        if (r.ok) EXPECT_EQ(a, r.address);
    }
}

TEST(TcpClientConnect, TextsThatAreNoHostAreRefusedAtOnce)
{
    // These texts fail inside Connect with no callback. Text of only digits and dots, such as
    // "1.2.3", is treated as a bad address, while "3rd-controller" later in this file goes to the
    // resolver.
    for (const char* host : {"192.168.0.300", "1.2.3", "", "bad host", "tab\there", "...."}) {
        SCOPED_TRACE(host);
        Recorder events;
        TcpClient client(events.Callbacks());
        EXPECT_EQ(client.Connect(host, 23), TcpStatus::InvalidAddress);
        EXPECT_FALSE(client.IsOpen());
    }
}

TEST(TcpClientConnect, DataBothWaysThenPeerCloseAfterAllData)
{
    LoopbackServer server(true);
    Recorder events;
    TcpClient client(events.Callbacks());
    // Ok only means the attempt started; the outcome comes later as the Connected event.
    ASSERT_EQ(client.Connect("127.0.0.1", server.Port()), TcpStatus::Ok);
    auto e = events.Next();
    ASSERT_TRUE(e && e->kind == Recorder::Kind::Connected);
    EXPECT_TRUE(e->result.Ok());
    EXPECT_TRUE(client.IsConnected());
    // The handshake has already completed into the accept queue, so accepting after the event
    // still finds the connection.
    ASSERT_TRUE(server.Accept());

    std::size_t sent = 0;
    EXPECT_EQ(client.Send("@?CONT.1\r\n", 10, sent), TcpStatus::Ok);
    EXPECT_EQ(sent, 10u);
    EXPECT_EQ(server.Receive(10), "@?CONT.1\r\n");

    // More than one receive's worth, then the peer closes at once: every byte
    // must come through the notify-then-receive loop before `closed`.
    std::string reply;
    // The reply is 10×6 + 90×7 + 900×8 + 2000×9 = 25890 bytes, so it needs at least seven receives
    // into the 4096-byte buffer.
    for (int i = 0; i < 3000; ++i) reply += "line" + std::to_string(i) + "\r";
    server.Send(reply);
    server.ClosePeer();
    std::string got;
    // Each Readable event is answered with one Receive. The loop stops at the first other event,
    // which must be Closed with error 0, and only after every byte has arrived.
    for (;;) {
        e = events.Next();
        ASSERT_TRUE(e);
        if (e->kind != Recorder::Kind::Readable) break;
        char buf[4096];
        std::size_t n = 0;
        EXPECT_EQ(client.Receive(buf, sizeof buf, n), TcpStatus::Ok);
        got.append(buf, n);
    }
    EXPECT_EQ(e->kind, Recorder::Kind::Closed);
    EXPECT_EQ(e->closeError, 0);
    EXPECT_EQ(got, reply);
    // A close by the peer does not by itself make IsOpen false; the client still has to be closed.
    client.Close();
    EXPECT_FALSE(client.IsOpen());
}

// A client connected to a listening loopback server that has accepted it,
// the connect event taken.
class TcpClientConnected : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The connect event is taken before Accept, and only its presence is checked; each test
        // starts with an empty queue.
        ASSERT_EQ(client.Connect("127.0.0.1", server.Port()), TcpStatus::Ok);
        ASSERT_TRUE(events.Next());
        ASSERT_TRUE(server.Accept());
    }
    LoopbackServer server{true};
    Recorder events;
    // Declared last so it is destroyed first, before the Recorder its callbacks point into and
    // before the server.
    TcpClient client{events.Callbacks()};
};

TEST_F(TcpClientConnected, ReadNotificationsPauseAndUrgentDataComesInLine)
{
    server.Send("a");
    auto e = events.Next();
    ASSERT_TRUE(e && e->kind == Recorder::Kind::Readable);
    // After 50 ms the queue is still empty: a read is announced once and not again until Receive
    // takes the data.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(events.Pending(), 0u);  // not repeated before the data is received
    char first[4];
    std::size_t n = 0;
    EXPECT_EQ(client.Receive(first, sizeof first, n), TcpStatus::Ok);
    EXPECT_EQ(std::string(first, n), "a");

    client.PauseReadNotifications();
    server.Send("ab");
    server.Send("!", MSG_OOB);
    const auto deadline = Clock::now() + kBound;
    while (client.AvailableBytes() < 3 && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(events.Pending(), 0u);  // held back while paused

    client.ResumeReadNotifications();
    std::string got;
    // The bytes may come in more than one Receive, each after its own Readable event. The result
    // "ab!" shows the urgent byte arriving in order after the normal data.
    while (got.size() < 3) {
        e = events.Next();
        ASSERT_TRUE(e && e->kind == Recorder::Kind::Readable);
        char buf[16];
        std::size_t n = 0;
        EXPECT_EQ(client.Receive(buf, sizeof buf, n), TcpStatus::Ok);
        got.append(buf, n);
    }
    EXPECT_EQ(got, "ab!");
}

TEST_F(TcpClientConnected, APauseOverAnUnansweredAnnouncementDoesNotAnnounceItTwice)
{
    server.Send("reply");
    auto e = events.Next();
    ASSERT_TRUE(e && e->kind == Recorder::Kind::Readable);
    // Paused and resumed before the announced data was received, as a
    // caller that meant to wait on the socket itself and found it announced.
    EXPECT_FALSE(client.PauseReadNotifications());
    client.ResumeReadNotifications(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(events.Pending(), 0u);

    char buf[16];
    std::size_t n = 0;
    EXPECT_EQ(client.Receive(buf, sizeof buf, n), TcpStatus::Ok);
    EXPECT_EQ(std::string(buf, n), "reply");
    // After the data is taken, new data is announced again, so the pause and resume left
    // notifications working.
    server.Send("more");
    e = events.Next();
    ASSERT_TRUE(e && e->kind == Recorder::Kind::Readable);
}

TEST_F(TcpClientConnected, AReceiveThatWaitsTakesWhatComesWhileTheOtherCallsNeverWait)
{
    // The plain receive and the send do not wait, whatever a waiting receive
    // made of the socket: one that did would hang here.
    char buf[64];
    std::size_t n = 0;
    EXPECT_EQ(client.Receive(buf, sizeof buf, n), TcpStatus::WouldBlock);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(client.ReceiveWithin(buf, sizeof buf, n, 20), TcpStatus::WouldBlock) << "nothing came";
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(client.Receive(buf, sizeof buf, n), TcpStatus::WouldBlock);
    // The peer reads nothing, so the socket's buffers fill up: the send takes
    // what fits and says so.
    const std::string flood(8 << 20, 'x');
    std::size_t sent = 0;
    EXPECT_EQ(client.Send(flood.data(), flood.size(), sent), TcpStatus::WouldBlock);
    EXPECT_LT(sent, flood.size());

    // Text that comes during the wait ends it, in whatever pieces it came.
    std::thread peer([&] {
        // The delay makes both pieces arrive while ReceiveWithin is already waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        server.Send("K1.1=5\r\n");
        server.Send("OK.1\r\n");
    });
    std::string got;
    // Keeps waiting until the pieces have come, whether in one receive or two; the full text is
    // compared afterwards.
    while (got.size() < 13) {
        const TcpStatus status =
            client.ReceiveWithin(buf, sizeof buf, n, static_cast<int>(std::chrono::milliseconds(kBound).count()));
        ASSERT_EQ(status, TcpStatus::Ok);
        got.append(buf, n);
    }
    peer.join();
    EXPECT_EQ(got, "K1.1=5\r\nOK.1\r\n");

    // A peer that closed ends the wait, as it ends a plain receive.
    server.ClosePeer();
    // The peer's close ends the wait with Closed well before the bound.
    EXPECT_EQ(client.ReceiveWithin(buf, sizeof buf, n, static_cast<int>(std::chrono::milliseconds(kBound).count())),
              TcpStatus::Closed);
}

TEST(TcpClientConnect, RefusedConnectionSaysSo)
{
    LoopbackServer bound(false);  // the port is taken but nobody listens
    Recorder events;
    TcpClient client(events.Callbacks());
    // Connect still returns Ok; the refusal arrives only through the Connected callback, and the
    // client then counts as not connected.
    ASSERT_EQ(client.Connect("127.0.0.1", bound.Port()), TcpStatus::Ok);
    const auto e = events.Next();
    ASSERT_TRUE(e && e->kind == Recorder::Kind::Connected);
    EXPECT_EQ(e->result.cause, platform::ConnectError::Refused);
    EXPECT_EQ(e->result.winsockError, 10061);
    EXPECT_FALSE(client.IsConnected());
    std::size_t sent = 0;
    EXPECT_EQ(client.Send("x", 1, sent), TcpStatus::NotConnected);
}

TEST(TcpClientConnect, UnansweredConnectTimesOut)
{
    // With backlog 0 and the filler connection in the queue, the client's attempt gets no answer,
    // so only the 200 connect timeout can end it.
    LoopbackServer server(true, 0);
    const int filler = server.Filler();
    Recorder events;
    TcpClient client(events.Callbacks());
    client.SetConnectTimeout(200);
    ASSERT_EQ(client.Connect("127.0.0.1", server.Port()), TcpStatus::Ok);
    const auto e = events.Next();
    ASSERT_TRUE(e && e->kind == Recorder::Kind::Connected);
    EXPECT_EQ(e->result.cause, platform::ConnectError::TimedOut);
    EXPECT_EQ(e->result.winsockError, 10060);
    ::close(filler);
}

TEST(TcpClientConnect, DestroyedWhileConnecting)
{
    LoopbackServer server(true, 0);
    const int filler = server.Filler();
    // Taken before the client exists, so returning to this count proves the client's threads ended
    // when it was destroyed.
    const std::size_t threads = ThreadCount();
    Recorder events;
    {
        TcpClient client(events.Callbacks());
        ASSERT_EQ(client.Connect("127.0.0.1", server.Port()), TcpStatus::Ok);
        // Gives the attempt time to be in flight when the client is destroyed; no Connected event
        // may follow.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(ThreadsBackTo(threads));
    EXPECT_EQ(events.Pending(), 0u);
    ::close(filler);
}

TEST(TcpClientLookup, NamesResolveThroughTheResolver)
{
    LoopbackServer server(true);
    // Only "controller-1" resolves, to loopback. Returning false makes the connect report
    // HostNotFound through the callback, not from Connect.
    platform::ScopedHostResolver resolver([](const std::string& host, std::stop_token, platform::Ipv4Address& a) {
        if (host != "controller-1") return false;
        a = {127, 0, 0, 1};
        return true;
    });
    Recorder events;
    TcpClient client(events.Callbacks());
    ASSERT_EQ(client.Connect("controller-1", server.Port()), TcpStatus::Ok);
    auto e = events.Next();
    ASSERT_TRUE(e && e->kind == Recorder::Kind::Connected);
    EXPECT_TRUE(e->result.Ok()) << "connected to the address the resolver gave";
    // Closing first lets the same client be used for a second Connect.
    client.Close();

    ASSERT_EQ(client.Connect("3rd-controller", server.Port()), TcpStatus::Ok);  // a name may begin with a digit
    e = events.Next();
    ASSERT_TRUE(e && e->kind == Recorder::Kind::Connected);
    EXPECT_EQ(e->result.cause, platform::ConnectError::HostNotFound);
    EXPECT_EQ(e->result.winsockError, WSAHOST_NOT_FOUND);
}

// A resolver that blocks until told to go on; it honours a cancel only when asked to.
struct SlowResolver {
    // Shared through shared_ptr, so the resolver lambda keeps this state alive even if it runs
    // longer than the SlowResolver.
    struct State {
        std::mutex mutex;
        std::condition_variable_any changed;
        bool entered = false;
        bool release = false;
    };
    std::shared_ptr<State> state = std::make_shared<State>();
    bool honoursCancel = true;

    platform::HostResolver Resolver() const
    {
        // honoursCancel is copied when Resolver is called, so it must be set before that call, as
        // the test that ignores cancels does.
        return [state = state, honours = honoursCancel](const std::string&, std::stop_token stop, platform::Ipv4Address& a) {
            std::unique_lock lock(state->mutex);
            state->entered = true;
            state->changed.notify_all();
            // With the stop_token, this wait also ends when a stop is requested. The lambda
            // returns the release flag, so a cancelled or timed-out lookup reports failure even
            // though the address is filled in.
            if (honours) state->changed.wait_for(lock, stop, std::chrono::seconds(30), [&] { return state->release; });
            else state->changed.wait_for(lock, std::chrono::seconds(30), [&] { return state->release; });
            a = {127, 0, 0, 1};
            return state->release;
        };
    }
    bool WaitEntered() const
    {
        std::unique_lock lock(state->mutex);
        // Waiting until the resolver has entered means the test's Close or destruction really
        // meets a lookup in progress.
        return state->changed.wait_for(lock, kBound, [&] { return state->entered; });
    }
    void Release() const
    {
        std::lock_guard lock(state->mutex);
        state->release = true;
        state->changed.notify_all();
    }
};

TEST(TcpClientLookup, CloseCancelsALookup)
{
    LoopbackServer server(true);
    const std::size_t threads = ThreadCount();
    SlowResolver slow;
    platform::ScopedHostResolver resolver(slow.Resolver());
    Recorder events;
    TcpClient client(events.Callbacks());
    ASSERT_EQ(client.Connect("controller-1", server.Port()), TcpStatus::Ok);
    ASSERT_TRUE(slow.WaitEntered());
    EXPECT_TRUE(client.IsResolving());
    EXPECT_FALSE(client.IsConnected());
    client.Close();
    EXPECT_FALSE(client.IsOpen());
    EXPECT_FALSE(client.IsResolving());
    EXPECT_TRUE(ThreadsBackTo(threads));
    EXPECT_EQ(events.Pending(), 0u);

    // The client is usable again afterwards.
    slow.Release();
    ASSERT_EQ(client.Connect("controller-1", server.Port()), TcpStatus::Ok);
    const auto e = events.Next();
    ASSERT_TRUE(e && e->kind == Recorder::Kind::Connected);
    EXPECT_TRUE(e->result.Ok());
}

TEST(TcpClientLookup, LookupThatIgnoresCancelIsLeftToEndSafely)
{
    const std::size_t threads = ThreadCount();
    SlowResolver slow;
    slow.honoursCancel = false;
    platform::ScopedHostResolver resolver(slow.Resolver());
    Recorder events;
    {
        TcpClient client(events.Callbacks());
        // Port 23 needs no server, because the lookup never finishes while the client exists.
        ASSERT_EQ(client.Connect("controller-1", 23), TcpStatus::Ok);
        ASSERT_TRUE(slow.WaitEntered());
    }  // destroyed while the lookup still runs
    // The lookup ends with no client to report to; the thread count and the empty queue show it
    // finishes without a callback.
    slow.Release();  // the lookup ends after its client is gone
    EXPECT_TRUE(ThreadsBackTo(threads));
    EXPECT_EQ(events.Pending(), 0u);
}

TEST(TcpClientConnect, CloseFromACallbackDoesNotDeadlock)
{
    LoopbackServer bound(false);
    Recorder events;
    TcpClient* self = nullptr;
    // The connected callback closes its own client on the watcher thread before recording the
    // event. The test passes only if that Close and the later one from the test thread both
    // return.
    TcpClient client({[&](const platform::TcpConnectResult& r) {
                          self->Close();
                          events.Callbacks().connected(r);
                      },
                      nullptr, nullptr});
    // Set before Connect, the only thing that can trigger the callback, so self is never null when
    // it is used.
    self = &client;
    ASSERT_EQ(client.Connect("127.0.0.1", bound.Port()), TcpStatus::Ok);
    ASSERT_TRUE(events.Next());
    client.Close();
    EXPECT_FALSE(client.IsOpen());
}

}  // namespace
