/*
 * Tests a serial port class against a pseudo-terminal. The fixture binds one port number to the
 * slave device of a fresh PtyPeer and points the ports-file variable at a missing path, so only
 * in-process bindings name devices. The tests cover how settings become termios flags and reach
 * the line, and bytes in both directions with NUL and mark filtering in the path. They also cover
 * read time-outs, queue counts and purging, hang-up reporting, the input-watch switch, exclusive
 * opening across objects and processes, waking waits, open failures and the port probe.
 */
#include "platform/core/SerialPort.h"

#include "platform/core/SerialTermios.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace platform {
// Failures then name the status instead of dumping its bytes.
void PrintTo(SerialStatus status, std::ostream* os) { *os << "SerialStatus(" << static_cast<int>(status) << ")"; }
}  // namespace platform

namespace {

using testsupport::ScopedEnv;

using namespace std::string_literals;
using platform::SerialPort;
using platform::SerialStatus;

// Loops that wait for data stop as soon as it has come, so this bound costs time only when a test
// is already failing.
constexpr int kBoundMs = 10000;  // generous: the machine may be loaded
// OpenFailuresSayWhy binds the next number up, so its per-row bindings never replace this one.
constexpr int kPortNumber = 31;

// The far end of a port: the master side of a pseudo-terminal.
class PtyPeer {
public:
    // On any failure the constructor returns early with m_device empty, so Ok() is false and the
    // fixture's SetUp stops the test. The master is non-blocking so that Receive can poll and read
    // without hanging.
    PtyPeer()
    {
        m_fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0 || ::grantpt(m_fd) != 0 || ::unlockpt(m_fd) != 0) return;
        // ptsname returns a pointer to static storage, so its text is copied into m_device at
        // once.
        m_device = ::ptsname(m_fd);
        termios t {};
        ::tcgetattr(m_fd, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(m_fd, TCSANOW, &t);
    }
    ~PtyPeer() { Close(); }
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    const std::string& Device() const { return m_device; }
    // The line's settings: a pseudo-terminal's master reads those of its other side.
    termios Settings() const
    {
        termios t {};
        EXPECT_EQ(::tcgetattr(m_fd, &t), 0);
        return t;
    }
    bool Ok() const { return m_fd >= 0 && !m_device.empty(); }
    // Closing the master is what the open port sees as a hang-up. Setting m_fd to -1 makes a
    // second call, such as the destructor's, do nothing.
    void Close()
    {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }
    void Send(const std::string& bytes) const
    {
        ASSERT_EQ(::write(m_fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Reads until count bytes came or the bound ran out.
    std::string Receive(std::size_t count) const
    {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
        while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
            pollfd p {m_fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[256];
            const ssize_t n = ::read(m_fd, buf, std::min(sizeof buf, count - got.size()));
            if (n > 0) got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }

private:
    int m_fd = -1;
    std::string m_device;
};

// A port bound through the in-process override to a fresh pseudo-terminal, with
// no ports file in play.
class SerialPortTest : public ::testing::Test {
protected:
    // m_bind reads m_peer.Device(), which works only because m_peer is declared before m_bind and
    // members initialise in declaration order. If the pseudo-terminal failed, the device string is
    // empty, and SetUp ends the test before any open.
    SerialPortTest()
        : m_noFile(platform::kPortsFileVariable, "/nonexistent/qv-ports.ini"),
          m_bind(kPortNumber, m_peer.Device())
    {
    }
    void SetUp() override { ASSERT_TRUE(m_peer.Ok()); }

    // Reads until count bytes came or the bound ran out.
    static std::string ReadPort(SerialPort& port, std::size_t count)
    {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
        while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
            char buf[256];
            std::size_t n = 0;
            const SerialStatus status = port.Read(buf, sizeof buf, 100, n);
            if (status != SerialStatus::Ok && status != SerialStatus::TimedOut) break;
            got.append(buf, n);
        }
        return got;
    }

    // Holds the ports-file variable at a missing path for the whole test, so no configuration file
    // on this machine can add or remap ports.
    ScopedEnv m_noFile;
    PtyPeer m_peer;
    // Keeps kPortNumber bound to the peer's slave device until the fixture is destroyed.
    platform::ScopedComPortDevice m_bind;
};

struct SettingsRow {
    const char* name;
    platform::SerialSettings settings;
    speed_t speed;
    tcflag_t cflagOn, cflagOff;  // bits that must be set and clear in c_cflag
    tcflag_t iflagOn, iflagOff;
};

// Each row gives settings, the expected speed constant and flag bits. In the "bad characters
// dropped" row, the sixth settings field is '\0': it expects IGNPAR set and PARMRK clear, while
// the other parity rows expect PARMRK set so that bad bytes arrive marked.
const SettingsRow kSettingsRows[] = {
    {"38400 8N1 no flow", {38400, 8, platform::Parity::None, platform::StopBits::One, platform::FlowControl::None},
     B38400, CS8 | CLOCAL | CREAD, PARENB | CSTOPB | CRTSCTS, IGNBRK, INPCK | PARMRK | IXON | IXOFF | ISTRIP},
    {"300 7O2 xon/xoff", {300, 7, platform::Parity::Odd, platform::StopBits::Two, platform::FlowControl::XonXoff},
     B300, CS7 | PARENB | PARODD | CSTOPB, CRTSCTS, INPCK | PARMRK | IXON | IXOFF, IGNPAR | IXANY},
    {"230400 8E1 rts/cts", {230400, 8, platform::Parity::Even, platform::StopBits::One, platform::FlowControl::RtsCts},
     B230400, CS8 | PARENB | CRTSCTS, PARODD | CSTOPB, INPCK | PARMRK, IXON | IXOFF},
    {"9600 8O1, bad characters dropped", {9600, 8, platform::Parity::Odd, platform::StopBits::One, platform::FlowControl::None, '\0'},
     B9600, CS8 | PARENB | PARODD, 0, INPCK | IGNPAR, PARMRK},
    {"115200 7N1", {115200, 7, platform::Parity::None, platform::StopBits::One, platform::FlowControl::None},
     B115200, CS7, PARENB, 0, INPCK},
};

// Shifts a single bit from 1 upward until it overflows to 0, so every bit of tcflag_t named in on
// or off is checked on its own and a failure names the bit in hex.
void ExpectBits(tcflag_t value, tcflag_t on, tcflag_t off, const char* what)
{
    SCOPED_TRACE(what);
    for (tcflag_t bit = 1; bit != 0; bit <<= 1) {
        if (on & bit) {
            EXPECT_TRUE(value & bit) << "bit " << std::hex << bit << " clear";
        }
        if (off & bit) {
            EXPECT_FALSE(value & bit) << "bit " << std::hex << bit << " set";
        }
    }
}

TEST(SerialTermios, SettingsGiveFlagsAndSpeed)
{
    for (const SettingsRow& r : kSettingsRows) {
        SCOPED_TRACE(r.name);
        termios t {};
        // Starting with canonical mode, echo, signals and output processing all set shows that
        // MakeSerialTermios clears them, instead of relying on a zeroed struct.
        t.c_lflag = ICANON | ECHO | ISIG;
        t.c_oflag = OPOST;
        ASSERT_TRUE(platform::detail::MakeSerialTermios(r.settings, t));
        EXPECT_EQ(::cfgetospeed(&t), r.speed);
        EXPECT_EQ(::cfgetispeed(&t), r.speed);
        // Data size is compared as a whole field, because CS7 and CS8 are multi-bit values within
        // CSIZE; a bit-by-bit check could not tell CS7 from CS8. The field is then masked out of
        // the flag check.
        EXPECT_EQ(t.c_cflag & CSIZE, r.cflagOn & CSIZE);
        ExpectBits(t.c_cflag & ~CSIZE, r.cflagOn & ~CSIZE, r.cflagOff, "c_cflag");
        ExpectBits(t.c_iflag, r.iflagOn, r.iflagOff, "c_iflag");
        ExpectBits(t.c_lflag, 0, ICANON | ECHO | ISIG, "raw c_lflag");
        EXPECT_FALSE(t.c_oflag & OPOST);
        EXPECT_EQ(t.c_cc[VMIN], 1);
        if (r.settings.flow == platform::FlowControl::XonXoff) {
            // 17 and 19 are the ASCII XON and XOFF control characters.
            EXPECT_EQ(t.c_cc[VSTART], 17);
            EXPECT_EQ(t.c_cc[VSTOP], 19);
        }
    }
    // Only the rate differs from the defaults in s, so each false return is caused by that rate
    // alone.
    for (unsigned baud : {0u, 110u, 14400u, 460800u}) {
        SCOPED_TRACE(baud);
        termios t {};
        platform::SerialSettings s;
        s.baudRate = baud;
        EXPECT_FALSE(platform::detail::MakeSerialTermios(s, t));
    }
    termios t {};
    platform::SerialSettings s;
    // With everything else left at the defaults, five data bits alone must make the function
    // refuse.
    s.dataBits = 5;
    EXPECT_FALSE(platform::detail::MakeSerialTermios(s, t));
}

TEST_F(SerialPortTest, SettingsReachTheDevice)
{
    SerialPort port;
    for (const SettingsRow& r : kSettingsRows) {
        SCOPED_TRACE(r.name);
        // Each row opens and closes the same SerialPort object, which also shows that a closed
        // port can be opened again with new settings.
        ASSERT_EQ(port.Open(kPortNumber, r.settings), SerialStatus::Ok);
        // Read through the master, because a pseudo-terminal master reports the termios of its
        // slave side.
        const termios t = m_peer.Settings();
        EXPECT_EQ(::cfgetospeed(&t), r.speed);
        // A pseudo-terminal keeps every setting except data bits and parity.
        ExpectBits(t.c_cflag, r.cflagOn & (CSTOPB | CRTSCTS | CLOCAL), r.cflagOff & (CSTOPB | CRTSCTS), "c_cflag");
        ExpectBits(t.c_iflag, r.iflagOn, r.iflagOff, "c_iflag");
        ExpectBits(t.c_lflag, 0, ICANON | ECHO | ISIG, "raw c_lflag");
        port.Close();
    }
    // Configure with an unsupported rate on an open port must report BadSettings without closing
    // the port.
    ASSERT_EQ(port.Open(kPortNumber), SerialStatus::Ok);
    platform::SerialSettings bad;
    bad.baudRate = 14400;
    EXPECT_EQ(port.Configure(bad), SerialStatus::BadSettings);
    EXPECT_TRUE(port.IsOpen());
}

TEST_F(SerialPortTest, BytesTravelBothWays)
{
    SerialPort port;
    platform::SerialSettings settings;
    settings.parity = platform::Parity::Odd;  // the driver marks bytes; a real 0xFF must survive it
    ASSERT_EQ(port.Open(kPortNumber, settings), SerialStatus::Ok);

    std::size_t written = 0;
    EXPECT_EQ(port.Write("@?CONT.1\r\n", 10, kBoundMs, written), SerialStatus::Ok);
    EXPECT_EQ(written, 10u);
    EXPECT_EQ(m_peer.Receive(10), "@?CONT.1\r\n");

    // Eight bytes go out and seven must come back: the NUL is discarded and the 0xFF arrives once.
    m_peer.Send("OK\xFF\0.1\r\n"s);
    EXPECT_EQ(ReadPort(port, 7), "OK\xFF.1\r\n"s);  // NUL discarded, 0xFF intact

    std::size_t n = 0;
    char buf[16];
    // A zero time-out with nothing queued returns at once with TimedOut and no bytes.
    EXPECT_EQ(port.Read(buf, sizeof buf, 0, n), SerialStatus::TimedOut);
    EXPECT_EQ(n, 0u);
}

TEST_F(SerialPortTest, AReadWaitsForTextWithinItsTimeOut)
{
    SerialPort port;
    ASSERT_EQ(port.Open(kPortNumber), SerialStatus::Ok);
    char buf[16];
    // Starts nonzero, so the checks below prove that each timed-out Read sets n to 0.
    std::size_t n = 99;
    // A quiet line: every time-out ends the read, with nothing read.
    for (const int timeoutMs : {0, 1, 30}) {
        SCOPED_TRACE(timeoutMs);
        EXPECT_EQ(port.Read(buf, sizeof buf, timeoutMs, n), SerialStatus::TimedOut);
        EXPECT_EQ(n, 0u);
    }
    // Text that comes while the read waits is what it returns.
    std::thread sender([&] {
        // The 20 ms delay lets the text arrive after Read has begun waiting, rather than before
        // it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        m_peer.Send("OK.1\r\n");
    });
    const SerialStatus status = port.Read(buf, sizeof buf, kBoundMs, n);
    sender.join();
    ASSERT_EQ(status, SerialStatus::Ok);
    ASSERT_GT(n, 0u);
    // One read may return only part of the six bytes, so ReadPort gathers the rest, asking for 6 -
    // n more, before comparing.
    EXPECT_EQ(std::string(buf, n) + ReadPort(port, 6 - n), "OK.1\r\n");
}

TEST_F(SerialPortTest, QueueCountAndPurge)
{
    SerialPort port;
    ASSERT_EQ(port.Open(kPortNumber), SerialStatus::Ok);
    m_peer.Send(std::string(100, 'x'));
    // The input event can fire before all 100 bytes are queued, so the count is polled until it
    // reaches 100 or the bound runs out.
    const platform::SerialEvents events = port.WaitEvent(kBoundMs);
    EXPECT_TRUE(events.input);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
    while (port.InputQueueBytes() < 100 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(port.InputQueueBytes(), 100);
    // Only a valid count is required here, not -1 as after a hang-up.
    EXPECT_GE(port.OutputQueueBytes(), 0);

    EXPECT_EQ(port.Purge(true, true), SerialStatus::Ok);
    EXPECT_EQ(port.InputQueueBytes(), 0);
    // After purging both queues nothing is pending, so a zero-length wait must time out.
    EXPECT_TRUE(port.WaitEvent(0).TimedOut());
}

TEST_F(SerialPortTest, PeerGoingAwayIsReported)
{
    SerialPort port;
    ASSERT_EQ(port.Open(kPortNumber), SerialStatus::Ok);
    // Closing the master end hangs up the line under the open port.
    m_peer.Close();

    const platform::SerialEvents events = port.WaitEvent(kBoundMs);
    EXPECT_TRUE(events.hungUp);
    EXPECT_TRUE(port.HungUp());
    char buf[8];
    std::size_t n = 0;
    EXPECT_EQ(port.Read(buf, sizeof buf, kBoundMs, n), SerialStatus::HungUp);
    EXPECT_EQ(port.Write("x", 1, kBoundMs, n), SerialStatus::HungUp);
    // On a hung-up port the queue count is -1, not a byte count.
    EXPECT_EQ(port.InputQueueBytes(), -1);
    const platform::SerialErrors errors = port.ClearErrors();
    EXPECT_TRUE(errors.hungUp);
    // The hang-up must also set the CE_IOE bit in the returned error mask.
    EXPECT_EQ(errors.Mask() & CE_IOE, CE_IOE);
    port.Close();
    EXPECT_FALSE(port.IsOpen());
}

// A thread that reads the replies itself takes input out of the reader's
// wait; what came meanwhile wakes that wait once input is watched again, and
// a hang-up always does.
TEST_F(SerialPortTest, InputThatIsNotWatchedEndsNoWaitUntilItIsWatchedAgain)
{
    SerialPort port;
    ASSERT_EQ(port.Open(kPortNumber), SerialStatus::Ok);
    // Asked once a command by the thread that holds the line: the same state
    // asked again changes nothing, and one call watches input again.
    port.WatchInput(false);
    // Turning input watching off a second time must change nothing, so the single WatchInput(true)
    // below is enough to turn it back on.
    port.WatchInput(false);
    m_peer.Send("OK.1\r\n");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
    // Waits until all six bytes are queued, so the time-out below cannot come from input that has
    // not arrived yet.
    while (port.InputQueueBytes() < 6 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(port.InputQueueBytes(), 6);
    EXPECT_TRUE(port.WaitEvent(20).TimedOut()) << "input not watched";

    platform::SerialEvents seen;
    // Whether the waiter starts before or after WatchInput(true), it must report the six bytes
    // that were already queued, with no new input.
    std::thread waiter([&] { seen = port.WaitEvent(kBoundMs); });
    port.WatchInput(true);
    waiter.join();
    EXPECT_TRUE(seen.input) << "what came while it was not watched";

    // Watched again after a new open.
    port.WatchInput(false);
    port.Close();
    ASSERT_EQ(port.Open(kPortNumber), SerialStatus::Ok);
    m_peer.Send("x");
    EXPECT_TRUE(port.WaitEvent(kBoundMs).input);
    // Empties the input queue, so nothing is left over from this part before the hang-up part
    // below.
    ASSERT_EQ(port.Purge(true, false), SerialStatus::Ok);

    port.WatchInput(false);
    std::thread hangUp([&] { seen = port.WaitEvent(kBoundMs); });
    m_peer.Close();
    hangUp.join();
    EXPECT_TRUE(seen.hungUp) << "a hang-up ends the wait while input is not watched";
}

TEST_F(SerialPortTest, SecondOpenIsRefused)
{
    SerialPort first;
    ASSERT_EQ(first.Open(kPortNumber), SerialStatus::Ok);
    SerialPort second;
    // A second SerialPort object in the same process must be refused while the first holds the
    // port.
    EXPECT_EQ(second.Open(kPortNumber), SerialStatus::Busy);

    // Another process is refused too (the test has no other thread here, so fork is safe).
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child opens the device path directly, and exits with 0 only when it is told Busy. _exit
    // ends the child without running the test program's teardown in that process.
    if (child == 0) {
        SerialPort other;
        ::_exit(other.OpenDevice(m_peer.Device()) == SerialStatus::Busy ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    first.Close();
    // Once the first port is closed, the port that was refused can open it.
    EXPECT_EQ(second.Open(kPortNumber), SerialStatus::Ok);
}

TEST_F(SerialPortTest, WaitsWakeOnCancelAndClose)
{
    SerialPort port;
    ASSERT_EQ(port.Open(kPortNumber), SerialStatus::Ok);
    EXPECT_TRUE(port.WaitEvent(10).TimedOut());

    platform::SerialEvents seen;
    // The 60 s limit means only Close can end this wait within the test.
    std::thread waiter([&] { seen = port.WaitEvent(60000); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    port.Close();  // wakes the waiter, then closes
    waiter.join();
    EXPECT_TRUE(seen.cancelled);
    EXPECT_FALSE(port.IsOpen());

    ASSERT_EQ(port.Open(kPortNumber), SerialStatus::Ok);
    // A cancel issued with no wait in progress still makes the next WaitEvent and the next Read
    // return as cancelled, without waiting out their 60 s.
    port.CancelWaits();
    char buf[4];
    std::size_t n = 0;
    EXPECT_TRUE(port.WaitEvent(60000).cancelled);
    EXPECT_EQ(port.Read(buf, sizeof buf, 60000, n), SerialStatus::Cancelled);
}

TEST_F(SerialPortTest, OpenFailuresSayWhy)
{
    const testsupport::TempDir dir("qv-not-a-tty");
    const std::filesystem::path file = dir.Native("file");
    std::ofstream(file) << "x";
    struct Row {
        const char* name;
        std::string device;
        SerialStatus expected;
    };
    // The rows cover three kinds of failure: a path that does not exist, a file that is not a
    // terminal, and a number bound to an empty device.
    const Row rows[] = {
        {"no device file", "/dev/qv-no-such-port", SerialStatus::NotFound},
        {"regular file", file.string(), SerialStatus::NotATerminal},
        {"number mapped to nothing", "", SerialStatus::NotFound},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The binding lives only for this row, so each row replaces what the previous one bound.
        platform::ScopedComPortDevice bind(kPortNumber + 1, r.device);
        SerialPort port;
        EXPECT_EQ(port.Open(kPortNumber + 1), r.expected);
        EXPECT_FALSE(port.IsOpen());
    }
    SerialPort port;
    // Port 0 has no binding here and must be reported as not found.
    EXPECT_EQ(port.Open(0), SerialStatus::NotFound);
    char buf[1];
    std::size_t n = 0;
    // A port that never opened refuses reads and writes with NotOpen, not with a device error.
    EXPECT_EQ(port.Read(buf, 1, 0, n), SerialStatus::NotOpen);
    EXPECT_EQ(port.Write(buf, 1, 0, n), SerialStatus::NotOpen);
}

TEST_F(SerialPortTest, ProbeListsFreePortsOnly)
{
    // Hide this machine's own ports so only the bound ones count.
    std::vector<std::unique_ptr<platform::ScopedComPortDevice>> hidden;
    // Binding numbers 1 to 20 to an empty device hides any real ports behind those numbers.
    for (int number = 1; number <= 20; ++number)
        hidden.push_back(std::make_unique<platform::ScopedComPortDevice>(number, ""));
    PtyPeer busyPeer;
    ASSERT_TRUE(busyPeer.Ok());
    platform::ScopedComPortDevice free3(3, m_peer.Device());
    // Port 7 is bound to a real pseudo-terminal but held open by holder, so the probe must skip it
    // as busy.
    platform::ScopedComPortDevice busy7(7, busyPeer.Device());
    SerialPort holder;
    ASSERT_EQ(holder.Open(7), SerialStatus::Ok);

    EXPECT_EQ(platform::ProbeComPorts(20), std::vector<int>{3});
    // With a limit of 2, port 3 lies above the probed range, so nothing is listed.
    EXPECT_EQ(platform::ProbeComPorts(2), std::vector<int>{});
}

}  // namespace
