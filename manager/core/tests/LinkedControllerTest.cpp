// The engine and the command functions on a real link (TCP on the loopback
// address, or a pseudo-terminal opened as a COM port) to the controller
// emulator, with the link events brought in as the data manager's window does.
#include "controller/ControllerData.h"
#include "controller/ControllerDataFile.h"
#include "manager/core/ControllerCommands.h"
#include "manager/core/ControllerProtocol.h"

#include "comm/AnswerLine.h"
#include "comm/CommManager.h"
#include "platform/core/ComPortNames.h"
#include "tests/support/LinkDriving.h"
#include "tests/support/TestFiles.h"
#include "tests/support/emulator/Emulator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using namespace testsupport;

constexpr WORD kComNumber = 43;

enum class Transport { Tcp, Pty };

class LinkedController : public testing::TestWithParam<Transport> {
protected:
    LinkedController() { emulator.AddController(1, "LB"); }

    // Starts the transport and opens the link on it.
    bool Serve()
    {
        if (GetParam() == Transport::Tcp) {
            tcpPort = emulator.ServeTcp();
            if (tcpPort == 0) return false;
        } else {
            const std::string path = emulator.ServePty();
            if (path.empty()) return false;
            bind.emplace(kComNumber, path);
        }
        return Connect();
    }
    bool Connect()
    {
        return GetParam() == Transport::Tcp ? OpenTcpAndWait(link, tcpPort) : OpenSerialAndWait(link, kComNumber);
    }

    ScopedSettingsFolder settings;
    emu::Emulator emulator;
    LinkedEngine engine;
    CControllerProtocol& protocol = engine.protocol;
    CCommManager& link = engine.link;
    CEngineLinkWindow& window = engine.window;
    std::optional<platform::ScopedComPortDevice> bind;
    uint16_t tcpPort = 0;
};

TEST_P(LinkedController, ReadsAWholeControllerAsTheDataManagerDoes)
{
    emu::ControllerModel& c = emulator.Controller(1);
    c.SetControllerName("LB-20");
    c.SetRobot("RX 10");
    c.SetComment(2, "Line A");
    c.SetPoint(12, {1, -1000, 200, 30, 30, 0, 0, 0, 0, 0, 0, 0, 0});
    c.SetParameter(12, 500);
    c.SetHParameter(3, -7);
    ASSERT_TRUE(Serve()) << emulator.LastError();

    CString text;
    ASSERT_TRUE(QueryControllerName(nullptr, &protocol, 1, text));
    EXPECT_EQ(text.ToUtf8(), "LB-20");
    ASSERT_TRUE(QueryControllerType(nullptr, &protocol, 1, text));
    EXPECT_EQ(text.ToUtf8(), "LB");
    ASSERT_TRUE(QueryComData(nullptr, &protocol, 1, 2, text));
    EXPECT_EQ(text.ToUtf8(), "Line A");
    ASSERT_TRUE(QueryRobotName(nullptr, &protocol, 1, text));
    EXPECT_EQ(text.ToUtf8(), "RX 10");

    ControllerData data;
    data.paramSets.resize(1);
    ASSERT_TRUE(ReadPointTable(nullptr, &protocol, 1, text));
    for (CString rest = text; !rest.IsEmpty();) {
        const int end = rest.Find(u"\r\n");
        ParsePointLine(comm::WithoutAnswerNode(rest.Left(end < 0 ? rest.GetLength() : end).view()), data);
        rest = end < 0 ? CString() : rest.Mid(end + 2);
    }
    EXPECT_EQ(data.points[11], (PointRecord{12, 1, -1000, 200, 30, 30, 0, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(ReadParameterTable(nullptr, &protocol, 1, text));
    EXPECT_NE(text.Find(u"\r\nK12.1=500\r\n"), -1);
    ASSERT_TRUE(ReadHParameterTable(nullptr, &protocol, 1, text));
    EXPECT_NE(text.Find(u"H3.1=-7\r\n"), -1);
}

TEST_P(LinkedController, ALateAnswerIsNeverTakenForTheNextCommandsAnswer)
{
    emulator.Controller(1).SetControllerName("LB-20");
    emulator.Controller(1).SetRobot("RX 10");
    ASSERT_TRUE(Serve()) << emulator.LastError();
    protocol.SetTimeOut(300);
    for (const emu::LateReplyMode& m : emu::kLateReplyModes) {
        SCOPED_TRACE(m.name);
        emulator.SetEcho(m.echo);
        emulator.Script().NextReply(m.Held());
        CString text;
        EXPECT_FALSE(QueryRobotName(nullptr, &protocol, 1, text));
        ASSERT_TRUE(QueryControllerName(nullptr, &protocol, 1, text));
        EXPECT_EQ(text.ToUtf8(), "LB-20");
    }
}

TEST_P(LinkedController, TimeOutRestartsWhileTextKeepsArriving)
{
    ASSERT_TRUE(Serve()) << emulator.LastError();
    protocol.SetTimeOut(700);
    const std::string name(60, 'N');
    emulator.Controller(1).SetControllerName(name);
    emulator.Script().NextReply(emu::Fault::Split(4, 100));
    CString text;
    const auto start = Clock::now();
    ASSERT_TRUE(QueryControllerName(nullptr, &protocol, 1, text));
    EXPECT_GE(Clock::now() - start, 1200ms);
    EXPECT_EQ(text.ToUtf8(), name);
}

TEST_P(LinkedController, CollectionOverAllNodesLastsAtLeastOneTimeOut)
{
    emulator.AddController(2, "N3");
    ASSERT_TRUE(Serve()) << emulator.LastError();
    protocol.SetTimeOut(400);
    const auto start = Clock::now();
    EXPECT_TRUE(WriteParameter(nullptr, &protocol, 0, 75, 0));
    // The time-out is counted on the tick count, in whole milliseconds: it may
    // end up to a millisecond before 400 ms of this clock have passed.
    EXPECT_GE(Clock::now() - start, 399ms);
    CString names;
    ASSERT_TRUE(QueryAllControllerNames(nullptr, &protocol, names));
    EXPECT_NE(names.Find(u"CONT.1="), -1);
    EXPECT_NE(names.Find(u"CONT.2="), -1);
}

TEST_P(LinkedController, QueryFromTheUserInterfaceWhileThePollWaits)
{
    ASSERT_TRUE(Serve()) << emulator.LastError();
    emulator.Script().NextReply(emu::Fault::Late(300));
    std::atomic<bool> done{false};
    BOOL pollResult = FALSE;
    int value = 0;
    std::thread poll([&] {
        pollResult = QueryParameter(nullptr, &protocol, 1, 38, value);
        done = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return protocol.IsBusy() || done; }));
    CString text;
    EXPECT_FALSE(protocol.QueryCommand(kCmdCONT, 1, text, TRUE));
    EXPECT_EQ(text.ToUtf8(), "Command in progress");
    // The link's events come to this thread: it pumps while the poll waits.
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
    poll.join();
    EXPECT_TRUE(pollResult);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(emulator.ReceivedCommands(), std::vector<std::string>{"@?K38.1"});
}

TEST_P(LinkedController, AfterADroppedLinkTheNextCommandFailsCleanly)
{
    ASSERT_TRUE(Serve()) << emulator.LastError();
    protocol.SetTimeOut(500);
    emulator.Script().NextReply(emu::Fault::DropLink(3, 0));
    int value = 0;
    EXPECT_FALSE(QueryParameter(nullptr, &protocol, 1, 38, value));
    EXPECT_FALSE(protocol.IsBusy());
    ASSERT_TRUE(PumpUntil([&] { return link.IsOpen() == 0; }));

    CString text;
    const auto start = Clock::now();
    EXPECT_FALSE(protocol.QueryCommand(kCmdCONT, 1, text, TRUE));
    EXPECT_LT(Clock::now() - start, 400ms);  // refused by the link, no wait
    EXPECT_FALSE(protocol.IsBusy());

    if (GetParam() == Transport::Pty) {
        ASSERT_TRUE(PumpUntil([&] { return emulator.PtyOpen(); }));
    }
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(QueryParameter(nullptr, &protocol, 1, 38, value));
    EXPECT_EQ(value, 1);
}

// A status poll takes its replies off the line itself. When the line goes in
// the middle of a reply, the poll's query ends with the link's error code
// there and then; were it left to its time-out it would tell of a controller
// that does not answer. The poll's thread does not look at its messages
// meanwhile, so the link's own report of the loss cannot be what ends the
// wait. A query on the link's own thread ends the same way: over TCP it reads
// its reply off the line too; over a serial line the port's report of the
// hang-up reaches the engine through the window while it waits.
TEST_P(LinkedController, AQueryAwayFromTheWindowsEndsWithALinkErrorWhenTheLineGoes)
{
    ASSERT_TRUE(Serve()) << emulator.LastError();
    link.AllowReadsWithout(window);
    protocol.SetTimeOut(5000);
    for (const bool away : {true, false})
    for (const std::size_t afterBytes : {std::size_t{0}, std::size_t{3}}) {
        SCOPED_TRACE(away ? "away from the windows" : "on the link's thread");
        SCOPED_TRACE(afterBytes);
        emulator.Script().NextReply(emu::Fault::DropLink(afterBytes, 0));
        BOOL result = TRUE;
        int value = 0;
        if (away) {
            std::thread poll([&] { result = QueryParameter(nullptr, &protocol, 1, 38, value); });
            poll.join();
        } else {
            result = QueryParameter(nullptr, &protocol, 1, 38, value);
        }
        EXPECT_FALSE(result);
        EXPECT_FALSE(protocol.IsBusy());
        EXPECT_EQ(protocol.GetLastNgCode(), CControllerProtocol::kLinkErrorCode)
            << protocol.GetLastErrorText().ToUtf8();

        // The link's report follows through the messages and closes it.
        ASSERT_TRUE(PumpUntil([&] { return link.IsOpen() == 0; }));
        if (GetParam() == Transport::Pty) ASSERT_TRUE(PumpUntil([&] { return emulator.PtyOpen(); }));
        ASSERT_TRUE(Connect());
    }
}

TEST_P(LinkedController, AMotionTellsItsWindowWhenItEnds)
{
    emulator.Controller(1).SetMotionTime(emu::Motion::Origin, 200ms);
    ASSERT_TRUE(Serve()) << emulator.LastError();
    ASSERT_TRUE(SendOrigin(nullptr, &protocol, 1, window));
    ASSERT_TRUE(PumpUntil([&] { return !window.ended.empty(); }));
    EXPECT_EQ(window.ended, std::vector<WPARAM>{1});
}

// While the window the link reports to only hands the text to the engine
// (the data manager's), a reply that comes while the command's thread sleeps,
// pumping its messages, is taken off the socket where it arrives and wakes
// the command: no read event goes through the window. A window that has
// borrowed the link still sees every read, and a motion's END after them.
TEST_P(LinkedController, AReplyReachesTheWaitingCommandWithoutAReadEventUnlessAWindowBorrowedTheLink)
{
    emulator.Controller(1).SetControllerName("LB-20");
    ASSERT_TRUE(Serve()) << emulator.LastError();
    int reads = 0;
    window.onData = [&] { ++reads; };
    struct Case {
        const char* name;
        emu::Fault fault;
    };
    // Later than the wait sits on the line after a send: the wait sleeps.
    for (const Case& c : {Case{"late", emu::Fault::Late(60)}, Case{"in pieces", emu::Fault::Split(4, 40)}}) {
        SCOPED_TRACE(c.name);
        // A command's thread descheduled between its send and its sleep lets
        // a piece in through a read event, which is slower but still right;
        // a link that never handed replies over would do so every time, so a
        // case is tried up to three times.
        for (int attempt = 0; attempt < 3; ++attempt) {
            reads = 0;
            emulator.Script().NextReply(c.fault);
            CString text;
            ASSERT_TRUE(QueryControllerName(nullptr, &protocol, 1, text));
            EXPECT_EQ(text.ToUtf8(), "LB-20");
            if (reads == 0) break;
        }
        // Over a serial line the port's reader announces every read as before.
        if (GetParam() == Transport::Tcp) EXPECT_EQ(reads, 0);
    }

    // Borrowed: the link's attached window is no longer one that only hands text on.
    link.AllowReadsWithout(HWND());
    reads = 0;
    emulator.Script().NextReply(emu::Fault::Late(60));
    CString text;
    ASSERT_TRUE(QueryControllerName(nullptr, &protocol, 1, text));
    EXPECT_EQ(text.ToUtf8(), "LB-20");
    EXPECT_GT(reads, 0);
    emulator.Controller(1).SetMotionTime(emu::Motion::Origin, 100ms);
    ASSERT_TRUE(SendOrigin(nullptr, &protocol, 1, window));
    const int readsBeforeEnd = reads;
    ASSERT_TRUE(PumpUntil([&] { return !window.ended.empty(); }));
    EXPECT_EQ(window.ended, std::vector<WPARAM>{1});
    EXPECT_GT(reads, readsBeforeEnd) << "the END line came to the window as a read first";
}

INSTANTIATE_TEST_SUITE_P(Transports, LinkedController, testing::Values(Transport::Tcp, Transport::Pty),
                         [](const testing::TestParamInfo<Transport>& info) {
                             return info.param == Transport::Tcp ? "Tcp" : "Pty";
                         });

TEST(OfflineLink, ReturnsAtOnceAndSendsNothing)
{
    ScopedSettingsFolder settings;
    CControllerProtocol protocol;
    protocol.SetTimeOut(CControllerProtocol::kReplyTimeoutMs);
    CCommManager link;
    link.Initialize();
    link.SetPortType(PORT_OFFLINE);
    ASSERT_EQ(link.Open(), 1);
    protocol.SetLink(&link);

    const auto start = Clock::now();
    int value = 7;
    CString text(u"kept");
    EXPECT_TRUE(WriteParameter(nullptr, &protocol, 1, 12, 3));
    EXPECT_TRUE(WriteParameter(nullptr, &protocol, 0, 75, 0));
    EXPECT_TRUE(SendOrigin(nullptr, &protocol, 1, HWND()));
    EXPECT_TRUE(protocol.QueryCommand(kCmdCONT, 1, text, TRUE));
    EXPECT_FALSE(QueryParameter(nullptr, &protocol, 1, 12, value));
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(text.ToUtf8(), "kept");
    EXPECT_TRUE(link.GetOutBuffAtOnce().IsEmpty());
    EXPECT_FALSE(protocol.IsBusy());
}

}  // namespace
