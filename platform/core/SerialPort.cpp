/*
 * Implements a serial port on a Linux tty through termios: the device is opened exclusively and
 * non-blocking, set to raw line settings, and read and written with time limits that can be
 * interrupted. Each open port owns three descriptors: the tty, an eventfd that wakes waits, and an
 * epoll set of both that WaitEvent uses, while Read and Write poll the tty and the eventfd
 * directly. Calls hold m_closeLock shared, and Close takes it alone only after writing to the
 * eventfd, so blocked waits return and let go first. Received bytes pass through m_filter under
 * m_readMutex. Line error counts come from TIOCGICOUNT or, without it, from the marks the filter
 * finds, and they are measured against two baselines, one for ClearErrors and one for WaitEvent.
 */
#include "platform/core/SerialPort.h"

#include "platform/core/SerialTermios.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Without a wake-up from the driver, line errors are looked for this often while waiting.
constexpr int kErrorPollMs = 50;
// Interval between output-queue checks while Close drains; with kCloseDrainMs at 1000 that makes
// at most about 100 checks.
constexpr int kDrainPollMs = 10;

struct BaudCode {
    unsigned rate;
    speed_t code;
};

// Only these rates are taken: MakeSerialTermios refuses any other, so asking for 14400 makes
// Configure return BadSettings.
constexpr BaudCode kBaudCodes[] = {
    {300, B300},     {600, B600},     {1200, B1200},   {2400, B2400},     {4800, B4800},     {9600, B9600},
    {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
};

// Linear search of kBaudCodes; code is left untouched when the rate is not in the table.
bool BaudCodeOf(unsigned rate, speed_t& code)
{
    for (const BaudCode& b : kBaudCodes)
        if (b.rate == rate) {
            code = b.code;
            return true;
        }
    return false;
}

// Milliseconds left until deadline, clamped to 0..2^30 so the value fits the int that poll and
// epoll_wait take; a deadline already passed gives 0, which makes the next wait a non-blocking
// check.
int RemainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// A negative timeout counts as 0, so the deadline is now.
Clock::time_point DeadlineAfter(int timeoutMs) { return Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0)); }

// A read or write's time limit, which begins when the port first finds
// nothing to do: most reads and writes take their bytes at once and never
// need the clock (the status poll makes a dozen a cycle).
class LazyDeadline {
public:
    explicit LazyDeadline(int timeoutMs) : m_timeoutMs(std::max(timeoutMs, 0)) {}
    int RemainingMs()
    {
        // With a time-out of 0 the caller gets 0 at once and returns TimedOut after one attempt,
        // without reading the clock.
        if (m_timeoutMs == 0) return 0;
        // The clock is read only on the first call: a Read with 500 ms that first meets EAGAIN
        // after some work waits 500 ms from that moment, and later calls count down from the same
        // deadline.
        if (!m_started) {
            m_deadline = DeadlineAfter(m_timeoutMs);
            m_started = true;
        }
        return ::platform::RemainingMs(m_deadline);
    }

private:
    int m_timeoutMs;
    bool m_started = false;
    Clock::time_point m_deadline{};
};

// A ttyS node exists for every UART the kernel reserved room for, hardware or not.
bool IsPhantomUart(int fd, const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    // Only names of the form ttyS plus a digit are checked: "ttyUSB0" fails the prefix test and
    // "ttySAC0" fails the digit test, so both count as real.
    if (name.size() < 5 || name.compare(0, 4, "ttyS") != 0 || name[4] < '0' || name[4] > '9') return false;
    serial_struct info {};
    // PORT_UNKNOWN means the kernel found no UART behind the node; a failing ioctl counts as a
    // real port.
    return ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type == PORT_UNKNOWN;
}

// Maps an errno from open, flock or termios calls to a status; any errno not listed becomes
// IoError.
SerialStatus StatusOfOpenError(int error)
{
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case EIO:
        return SerialStatus::NotFound;
    case EBUSY:
    case EWOULDBLOCK:
        return SerialStatus::Busy;
    case EACCES:
    case EPERM:
    case EROFS:
        return SerialStatus::AccessDenied;
    case ENOTTY:
        return SerialStatus::NotATerminal;
    default:
        return SerialStatus::IoError;
    }
}

}  // namespace

// Each nonzero count sets its bit and the size of the count is lost: parity 3 and framing 0 give
// CE_RXPARITY alone.
DWORD SerialErrors::Mask() const
{
    DWORD mask = 0;
    if (bufferOverrun) mask |= CE_RXOVER;
    if (overrun) mask |= CE_OVERRUN;
    if (parity) mask |= CE_RXPARITY;
    if (framing) mask |= CE_FRAME;
    if (breaks) mask |= CE_BREAK;
    if (hungUp) mask |= CE_IOE;
    return mask;
}

bool detail::MakeSerialTermios(const SerialSettings& s, ::termios& t)
{
    speed_t speed;
    if (!BaudCodeOf(s.baudRate, speed) || (s.dataBits != 7 && s.dataBits != 8)) return false;
    // Works on a copy, and the only refusals come before it, so t is never touched on failure.
    termios n = t;
    ::cfmakeraw(&n);
    // Clears every bit the settings choose, so a bit left from an earlier configuration, such as
    // odd parity, does not survive.
    n.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    n.c_cflag |= CLOCAL | CREAD | (s.dataBits == 7 ? CS7 : CS8);
    n.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | PARMRK | IGNPAR | ISTRIP | BRKINT);
    // A break is counted, never delivered as data.
    n.c_iflag |= IGNBRK;
    if (s.parity != Parity::None) {
        n.c_cflag |= PARENB | (s.parity == Parity::Odd ? PARODD : 0);
        // A nonzero error character makes the driver mark bad characters (PARMRK) for
        // SerialInputFilter to replace; an error character of 0 makes the driver drop them itself
        // (IGNPAR).
        n.c_iflag |= INPCK | (s.errorChar != '\0' ? PARMRK : IGNPAR);
    }
    if (s.stopBits == StopBits::Two) n.c_cflag |= CSTOPB;
    if (s.flow == FlowControl::XonXoff) {
        // No IXANY: output stays stopped until XON itself arrives.
        n.c_iflag |= IXON | IXOFF;
        n.c_cc[VSTART] = 17;
        n.c_cc[VSTOP] = 19;
    } else if (s.flow == FlowControl::RtsCts) {
        n.c_cflag |= CRTSCTS;
    }
    // One byte satisfies a read; with O_NONBLOCK a read of 0 then means hang-up.
    n.c_cc[VMIN] = 1;
    // No inter-byte timer; every time limit comes from poll or epoll.
    n.c_cc[VTIME] = 0;
    ::cfsetispeed(&n, speed);
    ::cfsetospeed(&n, speed);
    t = n;
    return true;
}

SerialPort::~SerialPort() { Close(); }

SerialStatus SerialPort::Open(int comNumber)
{
    const std::string device = ComPortDevice(comNumber);
    if (device.empty()) return SerialStatus::NotFound;
    return OpenDevice(device);
}

// When Configure fails the port is closed again, so the caller never holds a half-configured port.
SerialStatus SerialPort::Open(int comNumber, const SerialSettings& settings)
{
    SerialStatus status = Open(comNumber);
    if (status == SerialStatus::Ok) {
        status = Configure(settings);
        if (status != SerialStatus::Ok) Close();
    }
    return status;
}

// Closes any port already open first. Each failing step closes the new descriptor through fail,
// and no member is set until every descriptor exists, so a failure leaves the object closed.
SerialStatus SerialPort::OpenDevice(const std::string& devicePath)
{
    Close();
    const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return StatusOfOpenError(errno);
    const auto fail = [fd](SerialStatus status) {
        ::close(fd);
        return status;
    };
    if (!::isatty(fd)) return fail(SerialStatus::NotATerminal);
    // flock holds against every process of this system, root included; TIOCEXCL
    // keeps other programs' opens out.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(StatusOfOpenError(errno));
    ::ioctl(fd, TIOCEXCL);
    // Checked after the lock, so a phantom node is refused only once it is held.
    if (IsPhantomUart(fd, devicePath)) return fail(SerialStatus::NotFound);

    termios t {};
    if (::tcgetattr(fd, &t) != 0) return fail(StatusOfOpenError(errno));
    // The result is not checked because the default settings use a rate from kBaudCodes and 8 data
    // bits.
    detail::MakeSerialTermios(SerialSettings(), t);
    if (::tcsetattr(fd, TCSANOW, &t) != 0) return fail(StatusOfOpenError(errno));
    // Nothing ever reads this counter, so once CancelWaits writes to it, it stays readable and
    // every later wait returns Cancelled until Close closes it.
    const int cancelFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (cancelFd < 0) return fail(SerialStatus::IoError);
    const int watchFd = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event portEvent{};
    portEvent.events = EPOLLIN;
    portEvent.data.fd = fd;
    epoll_event cancelEvent{};
    cancelEvent.events = EPOLLIN;
    cancelEvent.data.fd = cancelFd;
    if (watchFd < 0 || ::epoll_ctl(watchFd, EPOLL_CTL_ADD, fd, &portEvent) != 0 ||
        ::epoll_ctl(watchFd, EPOLL_CTL_ADD, cancelFd, &cancelEvent) != 0) {
        if (watchFd >= 0) ::close(watchFd);
        ::close(cancelFd);
        return fail(SerialStatus::IoError);
    }

    // Members are set under the exclusive lock, and m_fd only after the rest, so IsOpen, which
    // reads m_fd without the lock, turns true only once the port is fully set up.
    std::unique_lock lock(m_closeLock);
    m_cancelFd = cancelFd;
    m_watchFd = watchFd;
    {
        std::lock_guard watchLock(m_watchMutex);
        m_inputWatched = true;
    }
    m_device = devicePath;
    m_hungUp = false;
    m_rtsCts = false;
    serial_icounter_struct counts {};
    // Decides for the life of this open where error counts come from: TIOCGICOUNT when the driver
    // answers it, otherwise the marks the filter counts.
    m_hasCounts = ::ioctl(fd, TIOCGICOUNT, &counts) == 0;
    {
        std::lock_guard readLock(m_readMutex);
        // Unmarked, matching the default settings, which check no parity.
        m_filter.Configure(false, '~', SerialSettings().discardNulls);
    }
    m_fd = fd;
    ::tcflush(fd, TCIOFLUSH);
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd, TIOCMBIS, &lines);
    {
        std::lock_guard errorLock(m_errorMutex);
        // Reset before ReadCounts, which reports m_markedErrors as the parity count when there is
        // no TIOCGICOUNT; both baselines then start at the present counts, so errors from before
        // the open are never reported.
        m_markedErrors = 0;
        Counts now;
        ReadCounts(now);
        m_clearBase = m_eventBase = now;
    }
    return SerialStatus::Ok;
}

SerialStatus SerialPort::Configure(const SerialSettings& settings)
{
    std::shared_lock lock(m_closeLock);
    const int fd = m_fd;
    if (fd < 0) return SerialStatus::NotOpen;
    if (m_hungUp) return SerialStatus::HungUp;
    termios t {};
    if (::tcgetattr(fd, &t) != 0) return FailWith(errno);
    if (!detail::MakeSerialTermios(settings, t)) return SerialStatus::BadSettings;
    if (::tcsetattr(fd, TCSANOW, &t) != 0) return FailWith(errno);
    // tcsetattr succeeds when any part took; a rate the driver could not set shows on reading back.
    termios applied {};
    if (::tcgetattr(fd, &applied) != 0) return FailWith(errno);
    // Only the output speed is compared: asking for 230400 on a driver that stops at 115200 reads
    // back another rate and gives BadSettings, while the rest of t stays applied.
    if (::cfgetospeed(&applied) != ::cfgetospeed(&t)) return SerialStatus::BadSettings;
    {
        std::lock_guard readLock(m_readMutex);
        // Marked in exactly the case where MakeSerialTermios sets PARMRK; a marked filter on
        // unmarked input would turn a doubled 0xFF into a single one.
        m_filter.Configure(settings.parity != Parity::None && settings.errorChar != '\0', settings.errorChar,
                           settings.discardNulls);
    }
    m_rtsCts = settings.flow == FlowControl::RtsCts;
    int dtr = TIOCM_DTR;
    ::ioctl(fd, TIOCMBIS, &dtr);
    // Under RTS/CTS the driver drives RTS, so it is not forced on here.
    if (!m_rtsCts) {
        int rts = TIOCM_RTS;
        ::ioctl(fd, TIOCMBIS, &rts);
    }
    return SerialStatus::Ok;
}

void SerialPort::Close()
{
    // Quick check of the atomic without the lock; CancelWaits comes before the exclusive lock so
    // waits holding the shared lock return and release it, and m_fd is checked again because
    // another Close may have run in between.
    if (m_fd < 0) return;
    CancelWaits();
    std::unique_lock lock(m_closeLock);
    const int fd = m_fd;
    if (fd < 0) return;
    // A hung-up device is neither drained nor has its lines changed; only its descriptors are
    // closed.
    if (!m_hungUp) {
        // The kernel would wait up to half a minute on close for a stuck queue
        // (flow control held off); wait a bounded time here, then drop the rest.
        const auto deadline = DeadlineAfter(kCloseDrainMs);
        int queued = 0;
        // Checks TIOCOUTQ every kDrainPollMs until the queue is empty, the ioctl fails or
        // kCloseDrainMs has passed.
        while (::ioctl(fd, TIOCOUTQ, &queued) == 0 && queued > 0 && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(kDrainPollMs));
        ::tcflush(fd, TCIOFLUSH);
        int lines = TIOCM_DTR | TIOCM_RTS;
        ::ioctl(fd, TIOCMBIC, &lines);
        ::ioctl(fd, TIOCNXCL);
    }
    // Set before the close so IsOpen reports closed from here on.
    m_fd = -1;
    ::close(fd);
    ::close(m_cancelFd);
    m_cancelFd = -1;
    ::close(m_watchFd);
    m_watchFd = -1;
    m_device.clear();
    m_hungUp = false;
    std::lock_guard readLock(m_readMutex);
    // A partial mark held in the filter must not carry over into the next open.
    m_filter.Reset();
}

void SerialPort::CancelWaits()
{
    std::shared_lock lock(m_closeLock);
    if (m_cancelFd >= 0) {
        const std::uint64_t one = 1;
        // Adds 1 to the counter; the result is ignored, since a counter that is already nonzero
        // stays readable anyway.
        [[maybe_unused]] const ssize_t n = ::write(m_cancelFd, &one, sizeof one);
    }
}

int SerialPort::PollPort(short events, int timeoutMs)
{
    // The deadline is fixed once, so retries after EINTR do not lengthen the wait.
    const auto deadline = DeadlineAfter(timeoutMs);
    for (;;) {
        pollfd fds[2] = {{m_fd, events, 0}, {m_cancelFd, POLLIN, 0}};
        const int n = ::poll(fds, 2, RemainingMs(deadline));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return POLLERR;
        // The cancel descriptor is checked first, so a cancel wins when the port is ready at the
        // same time.
        if (fds[1].revents) return -1;
        return fds[0].revents;
    }
}

int SerialPort::WatchPort(int timeoutMs)
{
    const auto deadline = DeadlineAfter(timeoutMs);
    for (;;) {
        epoll_event seen[2];
        // Up to two events, one for the port and one for the cancel descriptor.
        const int n = ::epoll_wait(m_watchFd, seen, 2, RemainingMs(deadline));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return POLLERR;
        int revents = 0;
        for (int i = 0; i < n; ++i) {
            // Returns -1 as soon as the cancel event appears, whatever the port reported alongside
            // it.
            if (seen[i].data.fd == m_cancelFd) return -1;
            // epoll flags are translated to poll bits so WaitEvent can test them the same way as
            // PollPort results.
            if (seen[i].events & EPOLLIN) revents |= POLLIN;
            if (seen[i].events & EPOLLHUP) revents |= POLLHUP;
            if (seen[i].events & EPOLLERR) revents |= POLLERR;
        }
        return revents;
    }
}

void SerialPort::WatchInput(bool watch)
{
    // Read without locks first and read again under m_watchMutex, since another thread may have
    // changed it in between.
    if (m_inputWatched.load() == watch) return;
    std::shared_lock lock(m_closeLock);
    if (m_fd < 0) return;
    std::lock_guard watchLock(m_watchMutex);
    if (m_inputWatched == watch) return;
    // Not watched, the port stays in the set: a hang-up or an error is
    // always reported.
    epoll_event portEvent{};
    portEvent.events = watch ? EPOLLIN : 0;
    portEvent.data.fd = m_fd;
    // The flag changes only when epoll_ctl succeeds; as the set is level-triggered, input that
    // came while unwatched ends the next wait once input is watched again.
    if (::epoll_ctl(m_watchFd, EPOLL_CTL_MOD, m_fd, &portEvent) == 0) m_inputWatched = watch;
}

SerialStatus SerialPort::FailWith(int error)
{
    switch (error) {
    case EIO:
    case ENXIO:
    case ENODEV:
        // These errors mean the device went away; m_hungUp then makes later Configure, Write,
        // Purge, queue queries and WaitEvent report the hang-up.
        m_hungUp = true;
        return SerialStatus::HungUp;
    case EINVAL:
        return SerialStatus::BadSettings;
    default:
        return StatusOfOpenError(error);
    }
}

SerialStatus SerialPort::Read(void* buffer, std::size_t size, int timeoutMs, std::size_t& bytesRead)
{
    // Cleared first, so every early return leaves it at 0; a size of 0 returns before the read
    // mutex is taken.
    bytesRead = 0;
    std::shared_lock lock(m_closeLock);
    const int fd = m_fd;
    if (fd < 0) return SerialStatus::NotOpen;
    if (size == 0) return SerialStatus::Ok;
    std::lock_guard readLock(m_readMutex);
    LazyDeadline deadline(timeoutMs);
    char* const out = static_cast<char*>(buffer);
    for (;;) {
        // Settled (no mark cut by the last read), the bytes are read into the
        // caller's buffer and filtered there, in one pass.
        const bool inPlace = m_filter.Pending() == 0;
        if (!inPlace) m_raw.resize(size);
        // At most size raw bytes, whichever buffer they go into.
        const ssize_t n = ::read(fd, inPlace ? out : m_raw.data(), size);
        if (n > 0) {
            std::size_t marks = 0;
            if (inPlace) {
                bytesRead = m_filter.FeedInPlace(out, static_cast<std::size_t>(n), marks);
            } else {
                m_filtered.clear();
                marks = m_filter.Feed(std::string_view(m_raw.data(), static_cast<std::size_t>(n)), m_filtered);
                bytesRead = std::min(m_filtered.size(), size);
                std::copy_n(m_filtered.data(), bytesRead, out);
            }
            // The driver queues a mark whole, so the rest of a cut one is already there.
            if (m_filter.Pending() > 0) {
                m_filtered.clear();
                while (m_filter.Pending() > 0) {
                    char c;
                    if (::read(fd, &c, 1) != 1) break;
                    marks += m_filter.Feed(std::string_view(&c, 1), m_filtered);
                }
                // Only as many of these bytes as fit in the space left in the caller's buffer are
                // copied.
                const std::size_t more = std::min(m_filtered.size(), size - bytesRead);
                std::copy_n(m_filtered.data(), more, out + bytesRead);
                bytesRead += more;
            }
            if (marks > 0) {
                std::lock_guard errorLock(m_errorMutex);
                // Added to m_markedErrors, which ReadCounts uses as the parity count only when the
                // driver has no TIOCGICOUNT.
                m_markedErrors += static_cast<unsigned>(marks);
            }
            return SerialStatus::Ok;
        }
        if (n == 0) {
            m_hungUp = true;
            return SerialStatus::HungUp;
        }
        if (errno == EINTR) continue;
        // The deadline starts only here, after EAGAIN; any poll result but a cancel goes back to
        // read, which then reports the data, hang-up or error.
        if (errno != EAGAIN) return FailWith(errno);
        const int left = deadline.RemainingMs();
        if (left == 0) return SerialStatus::TimedOut;
        if (PollPort(POLLIN, left) < 0) return SerialStatus::Cancelled;
    }
}

SerialStatus SerialPort::Write(const void* data, std::size_t size, int timeoutMs, std::size_t& bytesWritten)
{
    bytesWritten = 0;
    std::shared_lock lock(m_closeLock);
    const int fd = m_fd;
    if (fd < 0) return SerialStatus::NotOpen;
    if (m_hungUp) return SerialStatus::HungUp;
    std::lock_guard writeLock(m_writeMutex);
    LazyDeadline deadline(timeoutMs);
    const char* p = static_cast<const char*>(data);
    while (bytesWritten < size) {
        // A partial write advances bytesWritten and writes again; a return of 0 goes on to the
        // wait below, like EAGAIN.
        const ssize_t n = ::write(fd, p + bytesWritten, size - bytesWritten);
        if (n > 0) {
            bytesWritten += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return FailWith(errno);
        const int left = deadline.RemainingMs();
        if (left == 0) return SerialStatus::TimedOut;
        const int revents = PollPort(POLLOUT, left);
        if (revents < 0) return SerialStatus::Cancelled;
        // poll reports its own failure as POLLERR, so a failed poll also ends the write as a
        // hang-up.
        if (revents & (POLLHUP | POLLERR | POLLNVAL)) {
            m_hungUp = true;
            return SerialStatus::HungUp;
        }
    }
    return SerialStatus::Ok;
}

long SerialPort::InputQueueBytes()
{
    std::shared_lock lock(m_closeLock);
    int n = 0;
    if (m_fd < 0 || m_hungUp) return -1;
    // FIONREAD counts raw bytes before filtering: a marked character counts as 3 and a doubled
    // 0xFF as 2.
    if (::ioctl(m_fd, FIONREAD, &n) != 0) {
        FailWith(errno);
        return -1;
    }
    return n;
}

long SerialPort::OutputQueueBytes()
{
    std::shared_lock lock(m_closeLock);
    int n = 0;
    if (m_fd < 0 || m_hungUp) return -1;
    if (::ioctl(m_fd, TIOCOUTQ, &n) != 0) {
        FailWith(errno);
        return -1;
    }
    return n;
}

SerialStatus SerialPort::Purge(bool input, bool output)
{
    std::shared_lock lock(m_closeLock);
    if (m_fd < 0) return SerialStatus::NotOpen;
    if (m_hungUp) return SerialStatus::HungUp;
    if (!input && !output) return SerialStatus::Ok;
    if (input) {
        std::lock_guard readLock(m_readMutex);
        // Dropping the input also drops any partial mark the filter holds, since the rest of it is
        // flushed with the queue.
        m_filter.Reset();
    }
    const int which = input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH;
    return ::tcflush(m_fd, which) == 0 ? SerialStatus::Ok : FailWith(errno);
}

SerialEvents SerialPort::WaitEvent(int timeoutMs)
{
    SerialEvents events;
    std::shared_lock lock(m_closeLock);
    if (m_fd < 0) {
        events.cancelled = true;
        return events;
    }
    // With TIOCGICOUNT a pass waits at most kErrorPollMs and then reads the counts again, so a
    // time-out of 200 ms takes up to four passes.
    const auto deadline = DeadlineAfter(timeoutMs);
    for (;;) {
        if (m_hungUp) {
            events.hungUp = true;
            return events;
        }
        {
            std::lock_guard errorLock(m_errorMutex);
            Counts now;
            // Without TIOCGICOUNT the counts change only through the marks Read adds, so a line
            // error shows only after Read has passed over a marked character.
            if (ReadCounts(now) &&
                (now.breaks != m_eventBase.breaks || now.framing != m_eventBase.framing ||
                 now.overrun != m_eventBase.overrun || now.parity != m_eventBase.parity ||
                 now.bufferOverrun != m_eventBase.bufferOverrun)) {
                m_eventBase = now;
                events.lineError = true;
            }
        }
        const int left = RemainingMs(deadline);
        // After a new line error the wait takes no time, only collecting input or a hang-up that
        // is already there.
        const int revents = WatchPort(events.lineError ? 0 : m_hasCounts ? std::min(left, kErrorPollMs) : left);
        if (revents < 0) {
            events.cancelled = true;
            return events;
        }
        if (revents & POLLIN) events.input = true;
        if (revents & (POLLHUP | POLLERR | POLLNVAL)) {
            m_hungUp = true;
            events.hungUp = true;
        }
        // Loops only while nothing was seen and time is left.
        if (!events.TimedOut() || RemainingMs(deadline) == 0) return events;
    }
}

// Callers hold m_errorMutex, which guards m_markedErrors and the baselines. Without TIOCGICOUNT,
// parity and framing marks both count as parity and every other count stays 0.
bool SerialPort::ReadCounts(Counts& c)
{
    if (!m_hasCounts) {
        c = Counts();
        c.parity = m_markedErrors;
        return true;
    }
    serial_icounter_struct ic {};
    if (::ioctl(m_fd, TIOCGICOUNT, &ic) != 0) return false;
    c.breaks = static_cast<unsigned>(ic.brk);
    c.framing = static_cast<unsigned>(ic.frame);
    c.overrun = static_cast<unsigned>(ic.overrun);
    c.parity = static_cast<unsigned>(ic.parity);
    c.bufferOverrun = static_cast<unsigned>(ic.buf_overrun);
    return true;
}

SerialErrors SerialPort::ErrorsSince(const Counts& base)
{
    SerialErrors e;
    Counts now;
    // When the counts cannot be read all counts stay 0, but a hang-up is still reported.
    if (ReadCounts(now)) {
        e.breaks = now.breaks - base.breaks;
        e.framing = now.framing - base.framing;
        e.overrun = now.overrun - base.overrun;
        e.parity = now.parity - base.parity;
        e.bufferOverrun = now.bufferOverrun - base.bufferOverrun;
    }
    e.hungUp = m_hungUp;
    return e;
}

SerialErrors SerialPort::ClearErrors()
{
    std::shared_lock lock(m_closeLock);
    if (m_fd < 0) return SerialErrors();
    std::lock_guard errorLock(m_errorMutex);
    const SerialErrors e = ErrorsSince(m_clearBase);
    Counts now;
    // The baseline moves only when the counts are read again; if that read fails, the same errors
    // are reported by the next ClearErrors.
    if (ReadCounts(now)) m_clearBase = now;
    return e;
}

SerialStatus SerialPort::SetDtr(bool on)
{
    std::shared_lock lock(m_closeLock);
    if (m_fd < 0) return SerialStatus::NotOpen;
    int bits = TIOCM_DTR;
    // Any failure goes through FailWith, so EIO here also marks the port hung up.
    return ::ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &bits) == 0 ? SerialStatus::Ok : FailWith(errno);
}

SerialStatus SerialPort::SetRts(bool on)
{
    std::shared_lock lock(m_closeLock);
    if (m_fd < 0) return SerialStatus::NotOpen;
    int bits = TIOCM_RTS;
    return ::ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &bits) == 0 ? SerialStatus::Ok : FailWith(errno);
}

std::vector<int> ProbeComPorts(int highest)
{
    std::vector<int> free;
    for (const ComPortEntry& entry : ListComPorts()) {
        // Entries after the first number above highest are not looked at.
        if (entry.number > highest) break;
        SerialPort port;
        // Each port is opened and closed again by the destructor at the end of its turn; a busy
        // port, a phantom UART and any port that fails to open are left out.
        if (port.OpenDevice(entry.device) == SerialStatus::Ok) free.push_back(entry.number);
    }
    return free;
}

}  // namespace platform
