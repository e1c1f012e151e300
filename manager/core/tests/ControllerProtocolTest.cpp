/*
 * Exercises CControllerProtocol against a FakeLink that records every line the protocol sends and
 * plays back scripted reply text. ReplyNext sets the text the link answers with once the next line
 * goes out, and Deliver pushes text in at any moment, often from a second thread while the
 * protocol is waiting. The tests cover how command lines are formatted and how node numbers are
 * checked. They also cover how replies are parsed into results, error texts and NG codes, how the
 * busy state refuses, cancels and restarts waits across threads, and how nested queries, link
 * errors, broadcast collection, stop commands and overlong replies end a command.
 */
#include "manager/core/ControllerProtocol.h"

#include "tests/support/FakeLink.h"
#include "tests/support/Pumping.h"
#include "platform/core/Messages.h"
#include "platform/core/Wnd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using testsupport::FakeLink;

// Bounded, so a command that never starts fails the test instead of hanging it.
void WaitUntilBusy(const CControllerProtocol& protocol)
{
    testsupport::Eventually([&] { return protocol.IsBusy(); });
}

// protocol is declared before link, so it is constructed first. The link's constructor takes a
// reference to it, and this order guarantees that reference is never to an unbuilt object.
struct ProtocolFixture : testing::Test {
    CControllerProtocol protocol;
    FakeLink link{protocol};

    // Time-outs are in milliseconds. A 200 ms time-out keeps the cases that expect silence short,
    // and tests that must wait longer raise it first.
    ProtocolFixture() { protocol.SetTimeOut(200); }
};

TEST(KeywordOfCommand, PrefixAndKeyword)
{
    struct Case {
        int kind;
        BOOL query;
        const char* text;
    } cases[] = {
        {kCmdK, TRUE, "@?K"},         {kCmdK, FALSE, "@K"},          {kCmdT, FALSE, "@T"},
        {kCmdINB, TRUE, "@?INB"},     {kCmdWIO, TRUE, "@?WIO"},      {kCmdRECO, TRUE, "@?RECO"},
        {kCmdREC, TRUE, "@?REC"},     {kCmdH, FALSE, "@H"},          {kCmdCOM, TRUE, "@?COMR"},
        {kCmdCOM, FALSE, "@COMW"},    {kCmdSETID, FALSE, "@SETID"},  {kCmdInitComw, FALSE, "@INIT COMW"},
        {kCmdReadHprm, FALSE, "@READ HPRM"}, {kCmdJogMinus, FALSE, "@JOG-"}, {kCmdInchPlus, FALSE, "@INCH+"},
        {kCmdReset, FALSE, "@RESET"}, {71, FALSE, "@???"},           {-1, TRUE, "@????"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CControllerProtocol::KeywordOfCommand(c.kind, c.query).ToUtf8(), c.text);
    }
}

// Each line is the keyword, an optional index or range, a ".node" suffix and an optional "=value".
// Node 0 drops the suffix, as in "@K75=0" and "@?CONT". For example, ActionIndexed(kCmdStart, 1,
// 12) goes out as "@START12.1", and CommandRange(kCmdDEL, 1, 3, 7) goes out as "@DEL3-7.1".
TEST_F(ProtocolFixture, EntryPointsSendTheirCommandLines)
{
    struct Case {
        const char* line;
        const char* reply;
        // Only the query cases use the out text; the others ignore it.
        std::function<BOOL(CControllerProtocol&, CString&)> call;
    } cases[] = {
        {"@ORG.2", "RUN.2\r\n", [](auto& p, CString&) { return p.Action(kCmdOrg, 2, TRUE, HWND()); }},
        {"@START12.1", "RUN.1\r\n",
         [](auto& p, CString&) { return p.ActionIndexed(kCmdStart, 1, 12, TRUE, HWND()); }},
        {"@RESET.3", "OK.3\r\n", [](auto& p, CString&) { return p.Command(kCmdReset, 3); }},
        {"@SRVO1.1", "OK.1\r\n", [](auto& p, CString&) { return p.CommandIndexed(kCmdServo, 1, 1); }},
        {"@DEL3-7.1", "OK.1\r\n", [](auto& p, CString&) { return p.CommandRange(kCmdDEL, 1, 3, 7); }},
        {"@K12.1=500", "OK.1\r\n", [](auto& p, CString&) { return p.WriteValue(kCmdK, 1, 12, 500); }},
        {"@K12.1=-5", "OK.1\r\n", [](auto& p, CString&) { return p.WriteValue(kCmdK, 1, 12, -5); }},
        {"@K75=0", "OK.\r\n", [](auto& p, CString&) { return p.WriteValue(kCmdK, 0, 75, 0); }},
        {"@ROBOT.2=RX 10", "OK.2\r\n", [](auto& p, CString&) { return p.WriteText(kCmdROBOT, 2, u"RX 10"); }},
        {"@COMW9.1=c0a80002", "OK.1\r\n",
         [](auto& p, CString&) { return p.WriteIndexedText(kCmdCOM, 1, 9, u"c0a80002"); }},
        {"@?CONT.1", "CONT.1=LB\r\nOK.1\r\n",
         [](auto& p, CString& out) { return p.QueryCommand(kCmdCONT, 1, out, TRUE); }},
        {"@READ PNT.1", "OK.1\r\n",
         [](auto& p, CString& out) { return p.QueryCommand(kCmdReadPnt, 1, out, FALSE); }},
        {"@?CONT", "CONT.1=LB\r\nOK.\r\n",
         [](auto& p, CString& out) { return p.QueryCommand(kCmdCONT, 0, out, TRUE); }},
        {"@?IN1.2", "IN1.2=4\r\nOK.2\r\n", [](auto& p, CString& out) { return p.QueryIndexed(kCmdIN, 2, 1, out); }},
        {"@?COMR2", "COMR2.1=x\r\nOK.\r\n",
         [](auto& p, CString& out) { return p.QueryIndexed(kCmdCOM, 0, 2, out); }},
        {"@?D0-10.1", "D0.1=1\r\nOK.1\r\n", [](auto& p, CString& out) { return p.QueryRange(kCmdD, 1, 0, 10, out); }},
        {"@SETID", "OK.\r\n", [](auto& p, CString&) { return p.BroadcastSetId(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The reply must be queued before the call, because the link answers as soon as the line
        // is sent.
        link.ReplyNext(c.reply);
        CString out;
        EXPECT_TRUE(c.call(protocol, out));
        EXPECT_EQ(link.LastSent(), std::string(c.line) + "\r\n");
        // A completed entry point must leave the protocol free for the next case in the loop.
        EXPECT_FALSE(protocol.IsBusy());
    }
}

// Node 0 is rejected here by Action, Command, CommandRange, WriteText and QueryRange. WriteValue,
// QueryCommand and QueryIndexed accept node 0 in the previous test, while -1 fails for all of
// them. Only the query forms write "Invalid Node No." into out; the others leave it empty.
TEST_F(ProtocolFixture, NodesOutOfRangeSendNothing)
{
    struct Case {
        const char* name;
        std::function<BOOL(CControllerProtocol&, CString&)> call;
        const char* out;
    } cases[] = {
        {"action to node 0", [](auto& p, CString&) { return p.Action(kCmdOrg, 0, TRUE, HWND()); }, ""},
        {"command to node 0", [](auto& p, CString&) { return p.Command(kCmdReset, 0); }, ""},
        {"range to node 0", [](auto& p, CString&) { return p.CommandRange(kCmdDEL, 0, 1, 2); }, ""},
        {"write to node -1", [](auto& p, CString&) { return p.WriteValue(kCmdK, -1, 1, 0); }, ""},
        {"text to node 0", [](auto& p, CString&) { return p.WriteText(kCmdROBOT, 0, u"x"); }, ""},
        {"query of node -1", [](auto& p, CString& out) { return p.QueryCommand(kCmdCONT, -1, out, TRUE); },
         "Invalid Node No."},
        {"indexed query of node -1", [](auto& p, CString& out) { return p.QueryIndexed(kCmdK, -1, 1, out); },
         "Invalid Node No."},
        {"range query of node 0", [](auto& p, CString& out) { return p.QueryRange(kCmdD, 0, 0, 10, out); },
         "Invalid Node No."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CString out;
        EXPECT_FALSE(c.call(protocol, out));
        EXPECT_EQ(out.ToUtf8(), c.out);
    }
    // Every rejected call must fail before anything reaches the link.
    EXPECT_TRUE(link.Sent().empty());
}

// With the offline port type, each call reports success without touching the link. StopCommand
// reports 1, and the out text keeps its earlier value.
TEST_F(ProtocolFixture, OfflineLinkSucceedsWithoutSending)
{
    link.SetPortType(kOfflinePortType);
    CString out(u"kept");
    EXPECT_TRUE(protocol.Command(kCmdReset, 1));
    EXPECT_TRUE(protocol.WriteValue(kCmdK, 0, 75, 0));
    EXPECT_TRUE(protocol.Action(kCmdOrg, 1, TRUE, HWND()));
    EXPECT_TRUE(protocol.QueryCommand(kCmdCONT, 1, out, TRUE));
    EXPECT_TRUE(protocol.QueryRange(kCmdD, 1, 0, 10, out));
    EXPECT_TRUE(protocol.BroadcastSetId());
    EXPECT_EQ(protocol.StopCommand(1), 1);
    EXPECT_EQ(out.ToUtf8(), "kept");
    EXPECT_TRUE(link.Sent().empty());
}

// A refused send must not leave busy set; otherwise every later command would be blocked. While
// the link refuses, a query fails with the same text as a query made while busy.
TEST_F(ProtocolFixture, RefusedCommandLeavesTheEngineUsable)
{
    link.SetRefuse(true);
    CString out;
    EXPECT_EQ(protocol.Send(u"@?CONT.1\r\n"), kReplyRefused);
    EXPECT_FALSE(protocol.IsBusy());
    EXPECT_FALSE(protocol.QueryCommand(kCmdCONT, 1, out, TRUE));
    EXPECT_EQ(out.ToUtf8(), "Command in progress");
    EXPECT_FALSE(protocol.IsBusy());

    link.SetRefuse(false);
    link.ReplyNext("CONT.1=LB\r\nOK.1\r\n");
    EXPECT_TRUE(protocol.QueryCommand(kCmdCONT, 1, out, TRUE));
    EXPECT_EQ(out.ToUtf8(), "CONT.1=LB\r\n");
}

// A successful answer keeps the data lines without the closing OK line. The last error holds the
// NG line without its CRLF, or "TimeOut". The text after "=" is read as hex, so "4A" gives 0x4A,
// and a missing code gives -1. An OK for node 12 does not end a wait for node 1, and a LOADING
// line is skipped over.
TEST_F(ProtocolFixture, QueryResultsAndTexts)
{
    struct Case {
        const char* name;
        const char* reply;
        BOOL result;
        const char* out;
        const char* lastError;
        int ngCode;
    } cases[] = {
        {"answer", "K12.1=500\r\nOK.1\r\n", TRUE, "K12.1=500\r\n", "", -1},
        {"NG", "NG.1=4A\r\n", FALSE, "Error!", "NG.1=4A", 0x4A},
        {"NG without code", "NG.1\r\n", FALSE, "Error!", "NG.1", -1},
        {"no reply", "", FALSE, "time out", "TimeOut", -1},
        {"OK of another node only", "K12.1=500\r\nOK.12\r\n", FALSE, "time out", "TimeOut", -1},
        {"LOADING, then the answer", "LOADING.1\r\nK12.1=500\r\nOK.1\r\n", TRUE, "K12.1=500\r\n", "", -1},
        {"garbage", "#$%\r\n", FALSE, "time out", "TimeOut", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.ReplyNext(c.reply);
        CString out;
        EXPECT_EQ(protocol.QueryIndexed(kCmdK, 1, 12, out), c.result);
        EXPECT_EQ(out.ToUtf8(), c.out);
        EXPECT_EQ(protocol.GetLastErrorText().ToUtf8(), c.lastError);
        EXPECT_EQ(protocol.GetLastNgCode(), c.ngCode);
        EXPECT_FALSE(protocol.IsBusy());
    }
}

// The tail "00\r\nOK.1\r\n" arrives between the two queries. The second answer must hold only its
// own line, not the first reply's remainder.
TEST_F(ProtocolFixture, LeftoverTextIsNoPartOfTheNextAnswer)
{
    // The first reply never completes; its tail arrives after the time-out.
    link.ReplyNext("K12.1=5");
    CString out;
    EXPECT_FALSE(protocol.QueryIndexed(kCmdK, 1, 12, out));
    link.Deliver("00\r\nOK.1\r\n");

    link.ReplyNext("K13.1=7\r\nOK.1\r\n");
    EXPECT_TRUE(protocol.QueryIndexed(kCmdK, 1, 13, out));
    EXPECT_EQ(out.ToUtf8(), "K13.1=7\r\n");
}

// Send followed by WaitLine is used directly here without an entry point, so the test ends the
// command itself with ClearBusy.
TEST_F(ProtocolFixture, LineWhoseCrComesFirstCompletes)
{
    link.ReplyNext("\r");
    protocol.Send(u"@?K1.1\r\n");
    CString line;
    EXPECT_EQ(protocol.WaitLine(line), kReplyLine);
    EXPECT_EQ(line.ToUtf8(), "\r");
    protocol.ClearBusy();
}

// WaitLine returns everything up to the last CR it has, which leaves "\nrest" in the buffer. That
// leading LF is dropped. After "\r\n" is delivered the buffer reads "rest\r\n", and the next call
// returns "rest\r".
TEST_F(ProtocolFixture, WaitLineTakesEveryCompleteLineAndItsLf)
{
    link.ReplyNext("A=1\r\nOK.1\r\nrest");
    protocol.Send(u"@?A.1\r\n");
    CString line;
    ASSERT_EQ(protocol.WaitLine(line), kReplyLine);
    EXPECT_EQ(line.ToUtf8(), "A=1\r\nOK.1\r");
    link.Deliver("\r\n");
    ASSERT_EQ(protocol.WaitLine(line), kReplyLine);
    EXPECT_EQ(line.ToUtf8(), "rest\r");
    protocol.ClearBusy();
}

// Each arrival restarts the 300 ms time-out. 40 chunks at 25 ms intervals take about 1000 ms in
// all, so the query succeeding after at least 900 ms shows that the wait was extended rather than
// ended.
TEST_F(ProtocolFixture, TimeOutRestartsWhileTextKeepsArriving)
{
    protocol.SetTimeOut(300);
    std::atomic<bool> done{false};
    // An empty reply keeps the link silent, so all of the text comes from the feeder thread.
    link.ReplyNext("");
    std::thread feeder([&] {
        // The reply starts only once the command is out, as on a real line:
        // text sent before would be emptied away with the receive buffer.
        testsupport::Eventually([&] { return !link.Sent().empty(); });
        link.Deliver("K1.1=");
        // Far longer than the time-out in all, but never silent for a whole period.
        for (int i = 0; i < 40 && !done; ++i) {
            std::this_thread::sleep_for(25ms);
            link.Deliver("x");
        }
        link.Deliver("\r\nOK.1\r\n");
    });
    CString out;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(protocol.QueryIndexed(kCmdK, 1, 1, out));
    // Stops the feeder early if the query returned before all chunks were sent.
    done = true;
    feeder.join();
    EXPECT_GE(std::chrono::steady_clock::now() - start, 900ms);
    EXPECT_EQ(out.ToUtf8(), "K1.1=" + std::string(40, 'x') + "\r\n");
}

// A reply that came in time but waits for a busy thread to read it (the
// link's data event is still queued) is not a time-out: the wait goes on
// until the text is read. Without such text, silence times out as before.
TEST_F(ProtocolFixture, AReplyThatCameInTimeButIsReadLateIsNoTimeOut)
{
    protocol.SetTimeOut(200);
    link.ReplyNext("");
    // The link reports unread input while the text itself is held back for 700 ms, which is three
    // and a half 200 ms periods.
    link.SetUnreadInput(true);
    std::thread reader([&] {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (link.Sent().empty() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
        // The reading thread is busy for several time-out periods.
        std::this_thread::sleep_for(700ms);
        link.SetUnreadInput(false);
        link.Deliver("K1.1=500\r\nOK.1\r\n");
    });
    CString out;
    EXPECT_TRUE(protocol.QueryIndexed(kCmdK, 1, 1, out)) << out.ToUtf8();
    reader.join();
    EXPECT_EQ(out.ToUtf8(), "K1.1=500\r\n");

    // The unread-input flag is now off, so plain silence must end the query as a time-out.
    link.ReplyNext("");
    EXPECT_FALSE(protocol.QueryIndexed(kCmdK, 1, 1, out));
    EXPECT_EQ(out.ToUtf8(), "time out") << "nothing came in: a time-out";
}

// A wait that goes to sleep lets the link's reader hand the reply over on
// the reader's thread. A reply handed over just before the sleep begins (the
// wait has looked at the text, but not yet slept), or while it sleeps, wakes
// it: no wait sleeps through its time-out on a reply that already came.
TEST_F(ProtocolFixture, AReplyHandedOverByTheReaderWakesTheWaitWhenEverItComes)
{
    // A 30 s time-out makes a lost wake-up obvious, because such a wait would run to at least half
    // of it.
    constexpr auto kTimeOut = 30s;
    protocol.SetTimeOut(static_cast<int>(std::chrono::milliseconds(kTimeOut).count()));
    struct Case {
        const char* name;
        std::chrono::milliseconds delay;  // after the wait asked for the hand-over
    };
    for (const Case& c : {Case{"just before the sleep", 0ms}, Case{"while asleep", 50ms}}) {
        SCOPED_TRACE(c.name);
        link.ReplyNext("");
        std::thread reader;
        int handOvers = 0;
        // Only the first hand-over acts, so later calls during the same wait do not deliver a
        // second reply.
        link.onReaderHandOver = [&] {
            if (handOvers++ > 0) return;
            // Joining at once means the whole reply has been handed over before the callback
            // returns, which is before the wait can sleep.
            if (c.delay == 0ms) {
                // Handed over and finished on the reader's thread before the wait sleeps.
                std::thread([&] { link.Deliver("K1.1=500\r\nOK.1\r\n"); }).join();
            } else {
                reader = std::thread([&] {
                    std::this_thread::sleep_for(c.delay);
                    link.Deliver("K1.1=500\r\nOK.1\r\n");
                });
            }
        };
        const auto start = std::chrono::steady_clock::now();
        CString out;
        EXPECT_TRUE(protocol.QueryIndexed(kCmdK, 1, 1, out)) << out.ToUtf8();
        const auto waited = std::chrono::steady_clock::now() - start;
        // A joinable std::thread that is destroyed ends the program, and this thread also captures
        // this iteration's locals.
        if (reader.joinable()) reader.join();
        // The callback captures this iteration's locals by reference, so it must be cleared before
        // they go out of scope.
        link.onReaderHandOver = nullptr;
        EXPECT_EQ(out.ToUtf8(), "K1.1=500\r\n");
        EXPECT_GE(handOvers, 1);
        // A lost wake-up shows as a wait as long as the time-out.
        EXPECT_LT(waited, kTimeOut / 2);
    }
}

TEST_F(ProtocolFixture, QueryWhileBusyIsRefusedAndTheWaitingCommandGoesOn)
{
    // Five seconds gives the other thread time to try its query and deliver the reply before the
    // first query gives up.
    protocol.SetTimeOut(5000);
    link.ReplyNext("");
    CString second;
    BOOL secondResult = TRUE;
    std::thread other([&] {
        WaitUntilBusy(protocol);
        secondResult = protocol.QueryIndexed(kCmdK, 1, 2, second);
        link.Deliver("K1.1=9\r\nOK.1\r\n");
    });
    CString first;
    EXPECT_TRUE(protocol.QueryIndexed(kCmdK, 1, 1, first));
    other.join();
    EXPECT_FALSE(secondResult);
    EXPECT_EQ(second.ToUtf8(), "Command in progress");
    EXPECT_EQ(first.ToUtf8(), "K1.1=9\r\n");
    // A single sent line proves that the refused second query never reached the link.
    EXPECT_EQ(link.Sent().size(), 1u);
}

// A window's handler may ask another controller while the user-interface
// thread waits for a reply: the inner query runs inside the outer one's wait,
// on the same thread, and neither answer takes from the other.
TEST_F(ProtocolFixture, AQueryInsideAnotherQuerysWaitKeepsBothAnswersWhole)
{
    // A second protocol with its own link, so the two commands share no buffer. Each scripted
    // reply begins with its own echo, which the query must skip.
    CControllerProtocol other;
    FakeLink otherLink{other};
    other.SetTimeOut(200);
    otherLink.ReplyNext("@?D0-10.2\r\nD0.2=7\r\nD1.2=8\r\nOK.2\r\n");
    link.ReplyNext("");
    CString inner;
    BOOL innerResult = FALSE;
    bool asked = false;
    link.onReaderHandOver = [&] {
        if (asked) return;
        asked = true;
        // Runs on the outer wait's thread from within its hand-over, so the inner query completes
        // inside the outer query's wait.
        innerResult = other.QueryRange(kCmdD, 2, 0, 10, inner);
        link.Deliver("@?K1.1\r\nK1.1=500\r\nOK.1\r\n");
    };
    CString outer;
    EXPECT_TRUE(protocol.QueryIndexed(kCmdK, 1, 1, outer)) << outer.ToUtf8();
    link.onReaderHandOver = nullptr;
    EXPECT_TRUE(asked);
    EXPECT_TRUE(innerResult) << inner.ToUtf8();
    EXPECT_EQ(inner.ToUtf8(), "D0.2=7\r\nD1.2=8\r\n");
    EXPECT_EQ(outer.ToUtf8(), "K1.1=500\r\n");
    EXPECT_EQ(link.Sent(), std::vector<std::string>{"@?K1.1\r\n"});
    EXPECT_EQ(otherLink.Sent(), std::vector<std::string>{"@?D0-10.2\r\n"});
    // The rooms the two left behind serve the next query as well.
    link.ReplyNext("K1.1=501\r\nOK.1\r\n");
    EXPECT_TRUE(protocol.QueryIndexed(kCmdK, 1, 1, outer));
    EXPECT_EQ(outer.ToUtf8(), "K1.1=501\r\n");
}

TEST_F(ProtocolFixture, ClearingBusyEndsTheWaitAsFailure)
{
    // With a 30 s time-out, only ClearBusy can end this wait within the test.
    protocol.SetTimeOut(30000);
    link.ReplyNext("");
    std::thread stopper([&] {
        WaitUntilBusy(protocol);
        protocol.ClearBusy();
    });
    CString out;
    EXPECT_FALSE(protocol.QueryIndexed(kCmdK, 1, 1, out));
    stopper.join();
    EXPECT_EQ(out.ToUtf8(), "Cancelled");
    EXPECT_FALSE(protocol.IsBusy());
}

TEST_F(ProtocolFixture, ClearingBusyFromAnotherThreadEndsAWaitOnTheLineThatIsToldOnly)
{
    protocol.SetTimeOut(30000);
    // lineWaitUntilTold makes the fake link's own wait on the line block for up to 30 s unless it
    // is told to end. The counters record how many such waits started and how many ended that way.
    link.lineWaitUntilTold = 30s;
    link.ReplyNext("");
    std::thread stopper([&] {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // ClearBusy is called only after the line wait has begun, so it must reach into that wait
        // rather than just change state beforehand.
        while (link.lineWaits.load() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        protocol.ClearBusy();
    });
    CString out;
    EXPECT_FALSE(protocol.QueryIndexed(kCmdK, 1, 1, out));
    stopper.join();
    EXPECT_EQ(out.ToUtf8(), "Cancelled");
    EXPECT_EQ(link.lineWaits.load(), 1);
    EXPECT_EQ(link.lineWaitsEndedByTheWord.load(), 1) << "the wait on the line was not told";
}

// Reports a line error from inside a command's wait, as the window that holds
// the link does when its event arrives.
class CLineErrorWnd : public CWnd {
public:
    // A message number in the WM_APP range, so it cannot clash with system messages.
    static constexpr UINT kReport = WM_APP + 1;

    explicit CLineErrorWnd(CControllerProtocol& protocol) : m_protocol(protocol)
    {
        // A small, never-shown window that exists only to receive posted messages while a command
        // waits.
        CreateEx(0, AfxRegisterWndClass(0), u"", WS_OVERLAPPEDWINDOW, RECT{0, 0, 10, 10}, nullptr, 0);
    }
    ~CLineErrorWnd() override { DestroyWindow(); }

protected:
    // Passes the WPARAM on as the link error code.
    LRESULT OnReport(WPARAM code, LPARAM)
    {
        m_protocol.InjectLinkError(static_cast<int>(code));
        return 0;
    }

    DECLARE_MESSAGE_MAP()

private:
    // Held by reference, so the window must not outlive the protocol.
    CControllerProtocol& m_protocol;
};

BEGIN_MESSAGE_MAP(CLineErrorWnd, CWnd)
    ON_MESSAGE(CLineErrorWnd::kReport, &CLineErrorWnd::OnReport)
END_MESSAGE_MAP()

TEST_F(ProtocolFixture, LinkErrorEndsTheCommandAsNg)
{
    // The window is destroyed at the end of the test, before the fixture's protocol is.
    protocol.SetTimeOut(30000);
    CLineErrorWnd window(protocol);
    // Also while the echoed reply of another command is coming in, whose
    // tokens are not this command's.
    for (const char* before : {"", "@?ROBOT.3\r\nROBOT.3=RX\r\n"}) {
        SCOPED_TRACE(before);
        link.ReplyNext(before);
        // Handled once the wait has taken what came with the send.
        PostMessageW(window.m_hWnd, CLineErrorWnd::kReport, 0x149, 0);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(protocol.WriteValue(kCmdK, 3, 12, 1));
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "at once, not after the time-out";
        EXPECT_EQ(protocol.GetLastErrorText().ToUtf8(), "NG.3=49");
        EXPECT_EQ(protocol.GetLastNgCode(), 0x49);
    }
}

// Unlike the entry points, collection keeps the OK lines of every node and ends only when the line
// goes quiet. It drops the echo of the sent text. On an NG line or on complete silence it returns
// FALSE, sets the last error and leaves out untouched.
TEST_F(ProtocolFixture, CollectionTakesEveryNodeUntilTheLineIsSilent)
{
    struct Case {
        const char* name;
        const char* reply;
        BOOL result;
        const char* out;
        const char* lastError;
    } cases[] = {
        {"two nodes", "CONT.1=LB\r\nOK.\r\nCONT.2=N3\r\nOK.\r\n", TRUE,
         "CONT.1=LB\r\nOK.\r\nCONT.2=N3\r\nOK.\r\n", ""},
        {"echo left out", "@?CONT\r\nCONT.1=LB\r\nOK.\r\n", TRUE, "CONT.1=LB\r\nOK.\r\n", ""},
        {"NG", "CONT.1=LB\r\nOK.\r\nNG.=43\r\n", FALSE, "unchanged", "NG.=43"},
        {"silence", "", FALSE, "unchanged", "TimeOut"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.ReplyNext(c.reply);
        CString out(u"unchanged");
        EXPECT_EQ(protocol.SendAndCollectText(u"@?CONT", out), c.result);
        EXPECT_EQ(out.ToUtf8(), c.out);
        EXPECT_EQ(protocol.GetLastErrorText().ToUtf8(), c.lastError);
        EXPECT_FALSE(protocol.IsBusy());
    }
}

TEST_F(ProtocolFixture, StopGoesOutWhateverTheBusyState)
{
    protocol.SetTimeOut(30000);
    link.ReplyNext("");
    std::thread stopper([&] {
        WaitUntilBusy(protocol);
        // Busy comes before the jog line is handed to the link.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (link.Sent().empty() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
        // The stops go out while the jog action is still waiting. Node 0 sends a bare "@STOP", and
        // -1 returns 0 without sending anything, which is why exactly three lines are recorded.
        EXPECT_EQ(protocol.StopCommand(2), 1);
        EXPECT_EQ(protocol.StopCommand(0), 1);
        EXPECT_EQ(protocol.StopCommand(-1), 0);
        // RUN.2 is the answer that ends the waiting jog action successfully.
        link.Deliver("RUN.2\r\n");
    });
    EXPECT_TRUE(protocol.Action(kCmdJogPlus, 2, TRUE, HWND()));
    stopper.join();
    const std::vector<std::string> sent = link.Sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1], "@STOP.2\r\n");
    EXPECT_EQ(sent[2], "@STOP\r\n");

    link.SetRefuse(true);
    // Even outside any command, a link that refuses makes StopCommand report 0.
    EXPECT_EQ(protocol.StopCommand(2), 0);
}

TEST_F(ProtocolFixture, OverlongReplyEndsTheCommand)
{
    protocol.SetTimeOut(30000);
    link.ReplyNext("");
    std::thread talker([&] {
        WaitUntilBusy(protocol);
        const std::string chunk(64 * 1024, 'x');
        // The bound delivers kMaxReplyChars / 65536 + 1 chunks, which is always more text than the
        // limit allows. The loop also stops as soon as the protocol is no longer busy.
        for (int i = 0; i <= CControllerProtocol::kMaxReplyChars / static_cast<int>(chunk.size()) && protocol.IsBusy(); ++i) {
            link.Deliver(chunk);
        }
    });
    CString out;
    // With a 30 s time-out, a prompt failure shows that the reply's length, not the clock, ended
    // the command.
    EXPECT_FALSE(protocol.QueryIndexed(kCmdK, 1, 1, out));
    talker.join();
    EXPECT_FALSE(protocol.IsBusy());
}

}  // namespace
