// Reading a whole controller the way the data manager does (identity texts,
// comments, READ PNT, READ PRM, READ HPRM, each answer parsed into the
// controller's record) through the protocol engine and the link manager, from
// the controller emulator:
//  - over TCP on the loopback address, against a bare blocking socket client
//    that exchanges the same bytes with the same emulator on a connection of
//    its own, both connections opened once and kept: each repetition is
//    several rounds of one read by each side, the side that goes first
//    taking turns from one round to the next, and its figure the ratio of
//    the sums (goal: at most 1.3 times the bare client at the median of the
//    repetitions, at most 2 times at their 90th percentile); the processor
//    time of the reading thread per read is reported for each side;
//  - over a pseudo-terminal opened as a COM port, the emulator pacing its
//    replies at 38400 baud, against the wire time of the same bytes, both
//    directions at 10 bits a byte (goal: at most 1.02 times the wire time),
//    with a plain blocking client over the same terminal in the same run.
// The ratios (engine time / baseline; above 1 is slower) are printed at the end.
#include "BenchGoals.h"

#include "comm/AnswerLine.h"
#include "comm/CommManager.h"
#include "controller/ControllerData.h"
#include "controller/ControllerDataFile.h"
#include "manager/core/ControllerCommands.h"
#include "manager/core/ControllerLink.h"
#include "manager/core/ControllerProtocol.h"
#include "platform/core/ComPortNames.h"
#include "tests/support/LinkDriving.h"
#include "tests/support/TestFiles.h"
#include "tests/support/emulator/Emulator.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using BenchClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kNode = 1;
constexpr int kBaud = 38400;
constexpr int kBitsPerByte = 10;
constexpr WORD kComNumber = 47;
constexpr auto kPatience = 30s;

// The command lines of one whole read, as the command functions send them.
const std::vector<std::string> kCommandLines = {
    "@?CONT.1",  "@?TYPE.1",  "@?COMR2.1", "@?ROBOT.1", "@?IF.1",     "@?VER2.1",
    "@?COMR9.1", "@?COMR8.1", "@?COMR7.1", "@READ PNT.1", "@READ PRM.1", "@READ HPRM.1",
};

double Seconds(BenchClock::duration d) { return std::chrono::duration<double>(d).count(); }

void FillController(emu::ControllerModel& c)
{
    c.SetControllerName("LB-20");
    c.SetRobot("RX 10 / 400");
    c.SetInterface("EtherNet/IP");
    c.SetVersion2("2.10");
    c.SetComment(2, "Line A, cell 3");
    for (int p = 1; p <= emu::ControllerModel::kPointCount; ++p) {
        c.SetPoint(p, {1, p * 1000 - 90000, 200 + p, 30, 30, p % 7, -5000, 5000, p % 3, 0, 0, p % 5, 100});
    }
    for (int k = 1; k <= emu::ControllerModel::kParameterCount; ++k) {
        if (k != emu::ControllerModel::kNodeParameter) c.SetParameter(k, k * 37 - 1000);
    }
    for (int h = 0; h < emu::ControllerModel::kHParameterCount; ++h) c.SetHParameter(h, h * 11);
}

// The bytes of one whole read in both directions, from the emulator's line
// without a transport.
std::size_t ExchangeBytes(emu::Emulator& emulator)
{
    std::size_t bytes = 0;
    for (const std::string& line : kCommandLines) {
        bytes += line.size() + 2;
        bytes += emulator.Line().Exchange(line).size();
    }
    return bytes;
}

// When the reply text of the current command reached the engine first and
// last (taken where it arrives, on whichever thread that is).
struct TextTimes {
    std::mutex lock;
    std::optional<BenchClock::time_point> first;
    BenchClock::time_point last;

    void Mark()
    {
        const auto now = BenchClock::now();
        std::lock_guard guard(lock);
        if (!first) first = now;
        last = now;
    }
};

// The engine's link as the engine sees it, marking each text it takes.
class TimedLink : public ControllerLink {
public:
    TimedLink(ControllerLink& inner, TextTimes& times) : m_inner(inner), m_times(times) {}
    int SendData(const CString& text) override { return m_inner.SendData(text); }
    CString GetInBuffAtOnce() override
    {
        m_times.Mark();
        return m_inner.GetInBuffAtOnce();
    }
    void GetInBuffAtOnce(CString& text) override
    {
        m_times.Mark();
        m_inner.GetInBuffAtOnce(text);
    }
    int GetPortType() override { return m_inner.GetPortType(); }
    bool HasUnreadInput() override { return m_inner.HasUnreadInput(); }
    bool WaitForInput(DWORD ms, const std::function<bool()>& keepWaiting, bool& lineBroken) override
    {
        return m_inner.WaitForInput(ms, keepWaiting, lineBroken);
    }
    void WakeWaitForInput() override { m_inner.WakeWaitForInput(); }
    bool BeginReaderHandOver() override { return m_inner.BeginReaderHandOver(); }
    void EndReaderHandOver() override { m_inner.EndReaderHandOver(); }
    bool WaitsAwayFromWindows() override { return m_inner.WaitsAwayFromWindows(); }

private:
    ControllerLink& m_inner;
    TextTimes& m_times;
};

// Where each command's time goes, summed over the measured reads:
//  - sent to its first reply text taken by the engine (the command's text,
//    the socket, the emulator, the thread that reads the socket);
//  - first to last reply text (the further blocks of a long reply);
//  - last text to the command's return (the waiting engine's wake-up and the
//    parsing of the answer);
// and the bare client's time for the same exchange.
struct CommandBreakdown {
    std::vector<double> toFirstText, textSpan, toReturn, bare;
};

std::vector<CommandBreakdown>& Breakdown()
{
    static std::vector<CommandBreakdown> breakdown(kCommandLines.size());
    return breakdown;
}

double Median(std::vector<double> v)
{
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One whole read into a record, as the data manager reads a controller.
// With the text times of the engine's link, each command's time is split
// as CommandBreakdown says.
bool ReadWholeController(CControllerProtocol& protocol, ControllerData& data, TextTimes* times = nullptr)
{
    std::size_t index = 0;
    const auto step = [&](auto command) {
        if (times) {
            std::lock_guard guard(times->lock);
            times->first.reset();
        }
        const auto t0 = BenchClock::now();
        const bool ok = command();
        const auto t1 = BenchClock::now();
        std::unique_lock guard = times ? std::unique_lock(times->lock) : std::unique_lock<std::mutex>();
        if (times && times->first && index < Breakdown().size()) {
            CommandBreakdown& b = Breakdown()[index];
            b.toFirstText.push_back(Seconds(*times->first - t0));
            b.textSpan.push_back(Seconds(times->last - *times->first));
            b.toReturn.push_back(Seconds(t1 - times->last));
        }
        ++index;
        return ok;
    };
    if (!step([&] { return QueryControllerName(nullptr, &protocol, kNode, data.controller); })) return false;
    if (!step([&] { return QueryControllerType(nullptr, &protocol, kNode, data.typeText); })) return false;
    if (!step([&] { return QueryComData(nullptr, &protocol, kNode, 2, data.user); })) return false;
    if (!step([&] { return QueryRobotName(nullptr, &protocol, kNode, data.robot); })) return false;
    if (!step([&] { return QueryInterface(nullptr, &protocol, kNode, data.interfaceText); })) return false;
    if (!step([&] { return QueryVersion2(nullptr, &protocol, kNode, data.version); })) return false;
    if (!step([&] { return QueryComData(nullptr, &protocol, kNode, 9, data.ipAddress); })) return false;
    if (!step([&] { return QueryComData(nullptr, &protocol, kNode, 8, data.subnetMask); })) return false;
    if (!step([&] { return QueryComData(nullptr, &protocol, kNode, 7, data.gateway); })) return false;

    CString text;
    // Answer lines name their node ("PNT12.1=..."), as the data manager strips it.
    if (!step([&] { return ReadPointTable(nullptr, &protocol, kNode, text); })) return false;
    ForEachAnswerFileLine(text, [&](std::u16string_view line) { ParsePointLine(line, data); });
    RobotParameterSet& set = data.paramSets.front();
    if (!step([&] { return ReadParameterTable(nullptr, &protocol, kNode, text); })) return false;
    ForEachAnswerFileLine(text, [&](std::u16string_view line) { ParseParameterLine(line, set); });
    if (!step([&] { return ReadHParameterTable(nullptr, &protocol, kNode, text); })) return false;
    ForEachAnswerFileLine(text, [&](std::u16string_view line) { ParseHParameterLine(line, set); });
    return data.points[254].number == 255;
}

// The least a client can do: blocking send and receive of the same lines.
class BareClient {
public:
    explicit BareClient(uint16_t port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~BareClient()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    BareClient(const BareClient&) = delete;
    BareClient& operator=(const BareClient&) = delete;

    bool Ok() const { return m_fd >= 0; }
    void SetTimed(bool timed) { m_timed = timed; }

    // Sends every line and reads each reply up to its "OK.1" line.
    bool ReadWholeController(std::size_t& received)
    {
        static const std::string kOk = "OK.1\r\n";
        received = 0;
        std::size_t index = 0;
        for (const std::string& line : kCommandLines) {
            const auto t0 = BenchClock::now();
            const std::string bytes = line + "\r\n";
            if (::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) {
                return false;
            }
            std::string reply;
            char buffer[4096];
            while (reply.size() < kOk.size() || reply.compare(reply.size() - kOk.size(), kOk.size(), kOk) != 0) {
                const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
                if (n <= 0) return false;
                reply.append(buffer, static_cast<std::size_t>(n));
            }
            received += reply.size();
            if (m_timed) Breakdown()[index].bare.push_back(Seconds(BenchClock::now() - t0));
            ++index;
        }
        return true;
    }

private:
    int m_fd = -1;
    bool m_timed = false;
};

// The same exchange by a plain blocking client over the same pseudo-terminal.
class BareTerminalClient {
public:
    explicit BareTerminalClient(const std::string& path)
    {
        m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
        termios settings{};
        if (m_fd >= 0 && ::tcgetattr(m_fd, &settings) == 0) {
            ::cfmakeraw(&settings);
            ::cfsetispeed(&settings, B38400);
            ::cfsetospeed(&settings, B38400);
            settings.c_cc[VMIN] = 1;
            settings.c_cc[VTIME] = 0;
            ::tcsetattr(m_fd, TCSANOW, &settings);
        }
    }
    ~BareTerminalClient()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    BareTerminalClient(const BareTerminalClient&) = delete;
    BareTerminalClient& operator=(const BareTerminalClient&) = delete;

    bool ReadWholeController()
    {
        static const std::string kOk = "OK.1\r\n";
        if (m_fd < 0) return false;
        const auto deadline = BenchClock::now() + kPatience;
        for (const std::string& line : kCommandLines) {
            const std::string bytes = line + "\r\n";
            if (::write(m_fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return false;
            std::string reply;
            char buffer[4096];
            while (reply.size() < kOk.size() || reply.compare(reply.size() - kOk.size(), kOk.size(), kOk) != 0) {
                pollfd p{m_fd, POLLIN, 0};
                if (BenchClock::now() >= deadline || ::poll(&p, 1, 1000) < 0) return false;
                if (!(p.revents & POLLIN)) continue;
                const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
                if (n <= 0) return false;
                reply.append(buffer, static_cast<std::size_t>(n));
            }
        }
        return true;
    }

private:
    int m_fd = -1;
};

// Per repetition (one read by each side), the engine over its baseline.
std::map<std::string, std::vector<double>>& RatioSamples()
{
    static std::map<std::string, std::vector<double>> samples;
    return samples;
}

void Report(benchmark::State& state, const char* name, double engineSeconds, double baselineSeconds)
{
    const double n = static_cast<double>(state.iterations());
    if (baselineSeconds > 0) RatioSamples()[name].push_back(engineSeconds / baselineSeconds);
    state.counters["engine_ms"] = engineSeconds * 1000 / n;
    state.counters["baseline_ms"] = baselineSeconds * 1000 / n;
    state.counters["ratio"] = baselineSeconds > 0 ? engineSeconds / baselineSeconds : 0;
}

// The emulator, the engine's link and the bare client's connection, opened
// once and kept for every repetition: a repetition measures reads, not
// connecting (the first exchange on a new connection meets cold paths on both
// sides).
struct TcpStand {
    testsupport::ScopedSettingsFolder settings{"qv-bench"};
    emu::Emulator emulator;
    uint16_t port = 0;
    testsupport::LinkedEngine engine;
    TextTimes times;
    std::optional<TimedLink> timed;
    std::optional<BareClient> bare;
    bool ok = false;
    int rounds = 0;  // rounds run so far: where the next one starts in the rotation

    TcpStand()
    {
        FillController(emulator.AddController(kNode, "LB"));
        port = emulator.ServeTcp();
        if (port == 0) return;
        timed.emplace(*engine.protocol.GetControllerLink(), times);
        engine.protocol.SetControllerLink(&*timed);
        bare.emplace(port);
        ok = bare->Ok() && testsupport::OpenTcpAndWait(engine.link, port);
    }
};

std::unique_ptr<TcpStand>& Stand()
{
    static std::unique_ptr<TcpStand> stand;
    return stand;
}

constexpr int kRoundsPerRepetition = 8;

void ReadOverTcp(benchmark::State& state)
{
    if (!Stand()) Stand() = std::make_unique<TcpStand>();
    TcpStand& stand = *Stand();
    if (!stand.ok) {
        state.SkipWithError("the emulator could not be reached");
        return;
    }
    BareClient& bare = *stand.bare;
    bare.SetTimed(true);
    double engineSeconds = 0;
    double bareSeconds = 0;
    double engineCpuMs = 0;
    double bareCpuMs = 0;
    bool failed = false;
    for (auto _ : state) {
        // A repetition is several rounds of one read by each side, the side
        // that goes first taking turns from one round to the next (it meets
        // the warm-up after the pause); its figure is the ratio of the sums.
        const auto times = bench::Rotate(
            kRoundsPerRepetition,
            {[&] {
                 ControllerData data;
                 data.paramSets.resize(1);
                 const double cpu0 = bench::ThreadCpuMs();
                 const auto t0 = BenchClock::now();
                 if (!ReadWholeController(stand.engine.protocol, data, &stand.times)) failed = true;
                 const double seconds = Seconds(BenchClock::now() - t0);
                 engineCpuMs += bench::ThreadCpuMs() - cpu0;
                 return seconds;
             },
             [&] {
                 std::size_t received = 0;
                 const double cpu0 = bench::ThreadCpuMs();
                 const auto t0 = BenchClock::now();
                 if (!bare.ReadWholeController(received)) failed = true;
                 const double seconds = Seconds(BenchClock::now() - t0);
                 bareCpuMs += bench::ThreadCpuMs() - cpu0;
                 benchmark::DoNotOptimize(received);
                 return seconds;
             }},
            stand.rounds);
        stand.rounds += kRoundsPerRepetition;
        if (failed) {
            state.SkipWithError("a read failed");
            return;
        }
        for (double t : times[0]) engineSeconds += t;
        for (double t : times[1]) bareSeconds += t;
    }
    Report(state, "ReadOverTcp", engineSeconds, bareSeconds);
    // Per read, on this thread (the one that waits for the replies; the
    // emulator's own thread serves both sides alike).
    const double reads = static_cast<double>(state.iterations()) * kRoundsPerRepetition;
    state.counters["engine_ms"] = engineSeconds * 1000 / reads;
    state.counters["baseline_ms"] = bareSeconds * 1000 / reads;
    state.counters["engine_cpu_ms"] = engineCpuMs / reads;
    state.counters["bare_cpu_ms"] = bareCpuMs / reads;
}

void ReadOverPacedTerminal(benchmark::State& state)
{
    testsupport::ScopedSettingsFolder settings("qv-bench");
    emu::Emulator emulator;
    FillController(emulator.AddController(kNode, "LB"));
    const double wireSeconds = static_cast<double>(ExchangeBytes(emulator)) * kBitsPerByte / kBaud;
    emulator.SetPacing(kBaud);
    const std::string path = emulator.ServePty();
    platform::ScopedComPortDevice bind(kComNumber, path);
    testsupport::LinkedEngine engine;
    if (path.empty() || !testsupport::OpenSerialAndWait(engine.link, kComNumber)) {
        state.SkipWithError("the emulator's terminal could not be opened");
        return;
    }
    double engineSeconds = 0;
    double bareSeconds = 0;
    double wireTotal = 0;
    for (auto _ : state) {
        ControllerData data;
        data.paramSets.resize(1);
        const auto t0 = BenchClock::now();
        const bool read = ReadWholeController(engine.protocol, data);
        const auto t1 = BenchClock::now();
        // The terminal is the bare client's alone while it reads.
        state.PauseTiming();
        engine.link.Close();
        state.ResumeTiming();
        bool bareRead = false;
        BenchClock::time_point t2, t3;
        {
            BareTerminalClient bare(path);
            t2 = BenchClock::now();
            bareRead = bare.ReadWholeController();
            t3 = BenchClock::now();
        }
        state.PauseTiming();
        // Closing forgets the port.
        const bool reopened = testsupport::OpenSerialAndWait(engine.link, kComNumber);
        state.ResumeTiming();
        if (!read || !bareRead || !reopened) {
            state.SkipWithError("a read failed");
            return;
        }
        engineSeconds += Seconds(t1 - t0);
        bareSeconds += Seconds(t3 - t2);
        wireTotal += wireSeconds;
    }
    Report(state, "ReadOverPacedTerminal", engineSeconds, wireTotal);
    state.counters["bare_ms"] = bareSeconds * 1000 / static_cast<double>(state.iterations());
    state.counters["bare_ratio"] = wireTotal > 0 ? bareSeconds / wireTotal : 0;
    state.counters["bytes"] = wireSeconds * kBaud / kBitsPerByte;
}

// Each repetition is one read by each side, so the median and the 90th
// percentile are of single measurements, not of averages.
double Percentile90(const std::vector<double>& v)
{
    std::vector<double> sorted(v);
    std::sort(sorted.begin(), sorted.end());
    if (sorted.empty()) return 0.0;
    return sorted[std::min(sorted.size() - 1, sorted.size() * 9 / 10)];
}

constexpr int kRepetitions = 60;
BENCHMARK(ReadOverTcp)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->ComputeStatistics("p90", Percentile90)
    ->ReportAggregatesOnly(true);
BENCHMARK(ReadOverPacedTerminal)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ComputeStatistics("p90", Percentile90)
    ->ReportAggregatesOnly(true);

// Keeps the median ratio of every benchmark.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.error_occurred) continue;
            if (run.aggregate_name != "median" && run.aggregate_name != "p90") continue;
            const std::string name = run.benchmark_name();
            for (const char* counter : {"ratio", "bare_ratio"}) {
                const auto ratio = run.counters.find(counter);
                if (ratio == run.counters.end()) continue;
                const std::string key = name.substr(0, name.find('/')) + (counter == std::string("ratio") ? "" : " bare");
                m_ratios[key][run.aggregate_name] = ratio->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const
    {
        if (!Breakdown().front().bare.empty()) {
            std::printf("\nover TCP, per command (median, microseconds): sent to first reply text at the engine"
                        "\n| first to last reply text | last text to return | bare client\n");
        }
        for (std::size_t i = 0; i < kCommandLines.size(); ++i) {
            const CommandBreakdown& b = Breakdown()[i];
            if (b.bare.empty()) continue;
            std::printf("  %-14s %8.1f %8.1f %8.1f   %8.1f\n", kCommandLines[i].c_str(), Median(b.toFirstText) * 1e6,
                        Median(b.textSpan) * 1e6, Median(b.toReturn) * 1e6, Median(b.bare) * 1e6);
        }
        std::printf("\nwhole controller read, engine / baseline in the same run:\n");
        for (auto [name, ratio] : m_ratios) {
            const char* goal = name == "ReadOverTcp"                ? "engine / bare socket client, goal <= 1.3, p90 <= 2"
                               : name == "ReadOverPacedTerminal"     ? "engine / wire time, goal <= 1.02"
                               : name == "ReadOverPacedTerminal bare" ? "bare terminal client / wire time"
                                                                      : "";
            std::printf("  %-26s median %6.3f  p90 %6.3f  (%s)\n", name.c_str(), ratio["median"], ratio["p90"], goal);
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> m_ratios;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    Stand().reset();
    reporter.PrintRatios();
    benchmark::Shutdown();
    auto& samples = RatioSamples();
    if (samples.count("ReadOverTcp"))
        bench::Goal("whole-controller read over TCP", "engine / bare socket client", samples["ReadOverTcp"],
                    bench::AtMost(1.3, 2.0));
    if (samples.count("ReadOverPacedTerminal"))
        bench::Goal("whole-controller read over a 38400 baud line", "engine / wire time", samples["ReadOverPacedTerminal"],
                    bench::AtMost(1.02, 1.02));
    std::vector<double> toFirst, bare;
    for (const CommandBreakdown& b : Breakdown()) {
        if (b.toFirstText.empty() || b.bare.empty()) continue;
        toFirst.push_back(Median(b.toFirstText) * 1e6);
        bare.push_back(Median(b.bare) * 1e6);
    }
    if (!toFirst.empty()) {
        bench::Scale("whole-controller read over TCP", "per command, sent to first reply text at the engine (us)", toFirst);
        bench::Scale("whole-controller read over TCP", "per command, bare client's whole exchange (us)", bare);
    }
    return 0;
}
