/*
 * Tests the command session at three levels: ParseReply against a table of reply texts, the
 * reading and waiting steps against a receive text fed from a thread with no link, and every
 * operation against an emulated controller over TCP and a serial line. The emulator's fault script
 * shapes single replies (refusals, silence, split or held answers), so time-outs, line errors,
 * late replies and cut range answers can be checked. The waiting tests set the process-wide reply
 * time-out through ScopedReplyTimeOut.
 */
#include "tools/link/CommandSession.h"
#include "tools/link/ReplyReceiver.h"
#include "tools/tests/ToolsTestSupport.h"

#include "tests/support/ScriptedMessageBox.h"

#include "platform/core/ComPortNames.h"
#include "platform/core/Time.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace toolstest;

// Turns the UTF-8 literals of the tables into the CString form that the session takes.
CString W(const char* utf8) { return CString::FromUtf8(utf8); }

TEST(CommandSessionParseTest, ClassifiesByTheLastTokenBeforeAnEmptyLine)
{
    struct Case {
        const char* name;
        const char* text;
        int node;
        int result;
    };
    // Traced through ParseReply: "NG.3 OK.3" for node 3 holds both tokens as words before any "=",
    // and OK wins, so kReplyOK; "OK.12" for node 1 is kReplyNone because the token must stand as a
    // word of its own; "ROBOT.3=RS-LONG.3" holds its ".3" only after the "=".
    const Case cases[] = {
        {"echo and OK in one chunk", "@?K12.3\r\nK12.3=5\r\nOK.3\r\n", 3, CCommandSession::kReplyOK},
        {"NG of the node", "NG.3=43\r\n", 3, CCommandSession::kReplyNG},
        {"RUN of the node", "RUN.3\r\n", 3, CCommandSession::kReplyRun},
        {"RUN then OK: the last token counts", "RUN.3\r\nOK.3\r\n", 3, CCommandSession::kReplyOK},
        {"OK of another node", "OK.4\r\n", 3, CCommandSession::kReplyNone},
        {"OK of node 12 is not node 1's", "OK.12\r\n", 1, CCommandSession::kReplyNone},
        {"node 0 takes any OK", "OK.\r\n", 0, CCommandSession::kReplyOK},
        {"scan ends at the first empty line", "OK.3\r\n\r\nNG.3\r\n", 3, CCommandSession::kReplyOK},
        {"no line end: nothing", "OK.3", 3, CCommandSession::kReplyNone},
        {"OK tested before NG", "NG.3 OK.3\r\n", 3, CCommandSession::kReplyOK},
        {"a token in a value is none", "ROBOT.3=RS-LONG.3\r\n", 3, CCommandSession::kReplyNone},
        {"nor in the echo of a value", "@COMW2.3=OK.3\r\n", 3, CCommandSession::kReplyNone},
        {"NG with its code", "NG.3=4A\r\n", 3, CCommandSession::kReplyNG},
        {"LOADING is no NG", "LOADING.3\r\n", 3, CCommandSession::kReplyNone},
        {"LOADING, then the OK", "LOADING.3\r\nOK.3\r\n", 3, CCommandSession::kReplyOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CCommandSession::ParseReply(W(c.text), c.node), c.result);
    }
}

// A session without a link, its receive text fed from another thread.
class SessionReadTest : public ::testing::Test {
protected:
    // Members are destroyed after this body, and a thread destroyed while still joinable ends the
    // process, so the feeder is stopped and joined here, before the receiver and session it uses
    // go.
    ~SessionReadTest() override
    {
        m_stop = true;
        if (m_feeder.joinable()) m_feeder.join();
    }
    // Appends the texts, each its delay after the one before, as the clock
    // tells it: on a busy machine each short sleep may overrun, and the
    // overruns of a long delay made of many of them would add up.
    void Feed(std::vector<std::pair<int, CString>> steps)
    {
        // The steps are captured by value, so the thread still has them after Feed has returned.
        m_feeder = std::thread([this, steps] {
            auto due = std::chrono::steady_clock::now();
            for (const auto& [delayMs, text] : steps) {
                due += std::chrono::milliseconds(delayMs);
                while (!m_stop && std::chrono::steady_clock::now() < due) Sleep(5);
                if (m_stop) return;
                receiver.Append(text);
                // The next delay counts from this append. With steps of 1200 and 1200 ms, the
                // second text goes in about 2400 ms after the start.
                due = std::chrono::steady_clock::now();
            }
        });
    }
    void Stream(CString chunk, int everyMs)
    {
        // Appends the chunk every everyMs until the fixture stops it, so the receive text never
        // stays unchanged for long.
        m_feeder = std::thread([this, chunk, everyMs] {
            while (!m_stop) {
                receiver.Append(chunk);
                Sleep(everyMs);
            }
        });
    }

    CReplyReceiver receiver;
    // No link and no unfinished-answer slot: the session shares only the receiver's text and its
    // lock.
    CCommandSession session{nullptr, receiver.LockHandle(), receiver.Text()};
    std::atomic<bool> m_stop{false};
    std::thread m_feeder;
};

TEST_F(SessionReadTest, ARunReplyRestartsTheWaitUntilTheOkArrives)
{
    // The OK comes after one time-out from the send, but within one from the RUN.
    ScopedReplyTimeOut timeOut(2000);
    // The RUN at 1200 ms leaves only about 1200 ms of silence before the OK at about 2400 ms, so
    // the 2000 ms limit is never reached. Counted from the send alone, it would be.
    Feed({{1200, u"RUN.3\r\n"}, {1200, u"OK.3\r\n"}});
    EXPECT_TRUE(session.SendAndWait(3, u"@START1.3"));
}

TEST_F(SessionReadTest, TheEchoOfAUsersTextIsNoVerdict)
{
    ScopedReplyTimeOut timeOut(2000);
    // The echo holds "OK.1" after its "=", inside the value, so it must not end the wait as
    // accepted; the NG 300 ms later is the verdict.
    Feed({{0, u"@COMW2.1=CHECK OK.1\r\n"}, {300, u"NG.1=43\r\n"}});
    EXPECT_FALSE(session.SendAndWait(1, u"@COMW2.1=CHECK OK.1")) << "the controller refused it";
}

TEST_F(SessionReadTest, ReadsEveryCompleteLineAtOnceAndKeepsTheRest)
{
    // The trailing "K1" has no CR yet, so it must stay in the receive text for a later read.
    receiver.Append(u"@?K12.3\r\nK12.3=5\r\nOK.3\r\nK1");
    CString line;
    ASSERT_EQ(session.ReadReplyLine(line), CCommandSession::kReplyLine);
    EXPECT_EQ(line, CString(u"@?K12.3\r\nK12.3=5\r\nOK.3\r"));
    EXPECT_EQ(receiver.Snapshot(), CString(u"K1")) << "the LF after the last CR goes with the lines";
}

TEST_F(SessionReadTest, ALineErrorEndsTheCommandEvenWhileAnotherCommandsReplyComesIn)
{
    // With a 20 s time-out, an end within 10 s can only come from the error line, not from
    // silence.
    ScopedReplyTimeOut timeOut(20000);
    m_feeder = std::thread([this] {
        for (int waited = 0; waited < 50 && !m_stop; waited += 5) Sleep(5);
        // Another command's echo and answer arrive first and must not count as the reply to the
        // K12 write.
        receiver.Append(u"@?ROBOT.1\r\nROBOT.1=RX\r\n");
        for (int waited = 0; waited < 250 && !m_stop; waited += 5) Sleep(5);
        // The line error appends "NG.1" with CR LF, as OnCommNotify does for node 1, and that
        // refusal must end the write.
        receiver.OnCommNotify(nullptr, MakeLinkEvent(LINK_EVENT_ERROR), 1);
    });
    const DWORD start = GetTickCount();
    EXPECT_FALSE(session.SendAndWait(1, u"@K12.1=5"));
    EXPECT_LT(GetTickCount() - start, 10000u) << "at once, not after the time-out";
}

TEST_F(SessionReadTest, SilenceEndsTheWait)
{
    // With nothing fed, both the bare read and a whole write end after 100 ms of silence.
    ScopedReplyTimeOut timeOut(100);
    CString line;
    EXPECT_EQ(session.ReadReplyLine(line), CCommandSession::kReplyTimeOut);
    EXPECT_FALSE(session.SendAndWait(1, u"@K1.1=0"));
}

TEST_F(SessionReadTest, TextThatKeepsChangingKeepsTheWaitGoing)
{
    ScopedReplyTimeOut timeOut(500);
    std::atomic<bool> done{false};
    // "x" never brings a CR, so the read can only end by silence, and that silence starts only
    // after the last of the 60 appends, 5 ms apart.
    m_feeder = std::thread([this, &done] {
        for (int i = 0; i < 60 && !m_stop; ++i) {
            receiver.Append(u"x");
            Sleep(5);
        }
        done = true;
    });
    CString line;
    EXPECT_EQ(session.ReadReplyLine(line), CCommandSession::kReplyTimeOut);
    EXPECT_TRUE(done) << "the wait ends only once the text has stopped changing";
}

TEST_F(SessionReadTest, TextThatNeverEndsALineIsGivenUpAfterTheOverallBound)
{
    // A chunk every 5 ms never lets the 40 ms silence limit run out, so only the overall bound of
    // kMaxWaitTimeOuts times 40 ms, 1200 ms, ends the read.
    ScopedReplyTimeOut timeOut(40);
    Stream(u"x", 5);
    CString line;
    EXPECT_EQ(session.ReadReplyLine(line), CCommandSession::kReplyTimeOut);
}

TEST_F(SessionReadTest, AStreamOfLinesWithoutTokensIsGivenUpToo)
{
    ScopedReplyTimeOut timeOut(40);
    // Complete lines without OK, NG or RUN come faster than the silence limit, so SendAndWait must
    // stop at the same overall bound.
    Stream(u"12,1,2,3,4\r\n", 5);
    EXPECT_FALSE(session.SendAndWait(1, u"@K1.1=0"));
}

// A session over a real link to the emulator, with the dialog's window.
class LinkedSessionTest : public ::testing::Test {
protected:
    LinkedSessionTest()
        : window([this](LPARAM lParam) { receiver.OnCommNotify(&link.link, lParam, node); })
    {
        // Node 1 with K12 preset to 500, the value the read tests expect.
        emulator.AddController(1, "LB").SetParameter(12, 500);
        // The link tells this window of its events, so what the link reads reaches the receive
        // text.
        link.link.AttatchWnd(window.m_hWnd);
    }
    bool Open() { return link.OpenTcp(emulator.ServeTcp()); }
    // Each session shares the receiver's text, lock and unfinished-answer slot, so a cut query of
    // one session is known to the next.
    CCommandSession Session() { return receiver.MakeSession(&link.link); }

    ScopedSettingsFolder settings;
    ScriptedMessageBox boxes;
    emu::Emulator emulator;
    EmulatorLink link;
    CReplyReceiver receiver;
    int node = 1;
    LinkWindow window;
};

TEST_F(LinkedSessionTest, EveryOperationSendsItsLineAndReadsItsAnswer)
{
    emu::ControllerModel& c = emulator.Controller(1);
    c.SetRobot("RB-100");
    c.SetVersion("1.02.003");
    c.SetOptionBoard(8, 1);
    ASSERT_TRUE(Open());
    CCommandSession s = Session();

    CString answer;
    // Query answers arrive without the echo and without the closing OK line; writes are checked on
    // the emulator's side.
    EXPECT_EQ(s.GetKParam(1, 12, answer), 1);
    EXPECT_EQ(answer, CString(u"K12.1=500\r\n"));
    EXPECT_EQ(s.GetRobot(1, answer), 1);
    EXPECT_EQ(answer, CString(u"ROBOT.1=RB-100\r\n"));
    EXPECT_EQ(s.GetVersion(1, answer), 1);
    EXPECT_NE(answer.Find(u"1.02.003"), -1) << answer.ToUtf8();
    EXPECT_EQ(s.GetOptionBoard(1, 8, answer), 1);
    EXPECT_NE(answer.Find(u"=1"), -1) << answer.ToUtf8();
    EXPECT_EQ(s.GetKParamRange(1, 94, 97, answer), 1);
    EXPECT_EQ(answer, CString(u"K94.1=0\r\nK95.1=0\r\nK96.1=0\r\nK97.1=0\r\n"));
    EXPECT_EQ(s.SetKParam(1, 12, 700), 1);
    EXPECT_EQ(c.Parameter(12), 700);
    EXPECT_EQ(s.WriteUserName(1, u"operator"), 1);
    EXPECT_EQ(c.Comment(2), "operator");
    EXPECT_EQ(s.WriteComParam(1, 3, u"abc"), 1);
    EXPECT_EQ(s.ReadComParam(1, 3, answer), 1);
    EXPECT_NE(answer.Find(u"abc"), -1) << answer.ToUtf8();
    EXPECT_EQ(s.SetCont(1, u"LB-X"), 1);
    EXPECT_EQ(s.GetCont(1, answer), 1);
    EXPECT_NE(answer.Find(u"LB-X"), -1) << answer.ToUtf8();
    EXPECT_EQ(s.GetType(1, answer), 1);
    EXPECT_EQ(s.InitArea(1, 4), 1);
    // InitArea area 4 is COMW, and clearing it empties comment 3, written as "abc" above.
    EXPECT_EQ(c.Comment(3), "");
    EXPECT_EQ(s.StartProgram(1, 3), 1);
    EXPECT_EQ(s.StopProgram(1), 1);
    // Start and stop do not wait for a reply, so messages are pumped until the emulator has
    // received all 15 lines.
    ASSERT_TRUE(PumpUntil([&] { return emulator.ReceivedCommands().size() >= 15; }));

    // The command line of each operation in call order; for example, GetKParamRange(1, 94, 97)
    // sends "@?K94-97.1" and InitArea(1, 4) sends "@INIT COMW.1".
    const std::vector<std::string> expected = {
        "@?K12.1",       "@?ROBOT.1",  "@?VER.1",   "@?OPTB8.1", "@?K94-97.1", "@K12.1=700", "@COMW2.1=operator",
        "@COMW3.1=abc",  "@?COMR3.1",  "@CONT.1=LB-X", "@?CONT.1", "@?TYPE.1", "@INIT COMW.1", "@START3.1",
        "@STOP.1"};
    EXPECT_EQ(emulator.ReceivedCommands(), expected);
}

TEST_F(LinkedSessionTest, AnswerLinesWithoutTheNodeAreTheAskedNodesAnswers)
{
    // The answer lines then name no node; matched by keyword and number, they still count as node
    // 1's answers.
    emulator.SetAnswerForm(emu::AnswerForm::WithoutNode);
    emulator.Controller(1).SetRobot("RB-100");
    ASSERT_TRUE(Open());
    CCommandSession s = Session();

    CString answer;
    EXPECT_EQ(s.GetKParam(1, 12, answer), 1);
    EXPECT_EQ(answer, CString(u"K12=500\r\n"));
    EXPECT_EQ(s.GetRobot(1, answer), 1);
    EXPECT_EQ(answer, CString(u"ROBOT=RB-100\r\n"));
    EXPECT_EQ(s.GetKParamRange(1, 94, 97, answer), 1);
    EXPECT_EQ(answer, CString(u"K94=0\r\nK95=0\r\nK96=0\r\nK97=0\r\n"));
    EXPECT_EQ(s.ReadComParam(1, 2, answer), 1);
    EXPECT_EQ(answer, CString(u"COMR2=USER1\r\n"));
}

TEST_F(LinkedSessionTest, RefusalsTimeOutsAndLineErrorsFailTheOperation)
{
    ScopedReplyTimeOut timeOut(300);
    ASSERT_TRUE(Open());
    CCommandSession s = Session();
    CString answer;

    emulator.Script().NextReply(emu::Fault::Ng(0x43));
    EXPECT_EQ(s.GetRobot(1, answer), 0);
    // A refused query leaves "Error!" as its answer; a silent one leaves "time out".
    EXPECT_EQ(answer, CString(u"Error!"));

    emulator.Script().NextReply(emu::Fault::Ng(0x43));
    EXPECT_EQ(s.SetKParam(1, 12, 1), 0);

    emulator.Script().NextReply(emu::Fault::NoReply());
    EXPECT_EQ(s.GetKParam(1, 12, answer), 0);
    EXPECT_EQ(answer, CString(u"time out"));

    // A line error reported while the command waits ends it as refused at once.
    ScopedReplyTimeOut longWait(20000);
    // The controller stays silent, so only the posted line error can end the query before its 20 s
    // time-out.
    emulator.Script().NextReply(emu::Fault::NoReply());
    // The event goes through the window's queue and is handled while the session pumps messages,
    // which turns it into an "NG.1" line.
    PostMessageW(window.m_hWnd, WM_COMM_LINK_EVENT, 0, MakeLinkEvent(LINK_EVENT_ERROR));
    const DWORD start = GetTickCount();
    EXPECT_EQ(s.GetKParam(1, 12, answer), 0);
    EXPECT_EQ(answer, CString(u"Error!"));
    EXPECT_LT(GetTickCount() - start, 15000u);

    // Only another node's OK comes, so the query must end by its 300 ms time-out, not as answered.
    emulator.Script().NextReply(emu::Fault::Garbage("OK.9\r\n"));
    CCommandSession::SetTimeOut(300);
    EXPECT_EQ(s.GetKParam(1, 12, answer), 0) << "another node's OK is no answer";
}

TEST_F(LinkedSessionTest, ATokenInsideAValueIsNoVerdict)
{
    // The answer line comes alone, its OK line later.
    emulator.Controller(1).SetRobot("RS-LONG.1");
    ASSERT_TRUE(Open());
    CCommandSession s = Session();
    // The first 19 bytes are "ROBOT.1=RS-LONG.1\r\n", the answer line alone, and its OK follows
    // 300 ms later; the ".1" after the "=" must not end the query early.
    emulator.Script().NextReply(emu::Fault::Split(19, 300));
    CString answer;
    EXPECT_EQ(s.GetRobot(1, answer), 1);
    EXPECT_EQ(answer, CString(u"ROBOT.1=RS-LONG.1\r\n"));
}

TEST_F(LinkedSessionTest, NodeRulesAndTheOfflineLinkSendNothing)
{
    ASSERT_TRUE(Open());
    CCommandSession s = Session();
    CString answer = u"kept";
    // Node 0 for a single query fails with "Invalid Node No.", and so does node -1. Option board
    // 32, node 0 for a write, program 256 and area 5 fail too; the option board query keeps the
    // answer as it was.
    EXPECT_EQ(s.GetRobot(0, answer), 0);
    EXPECT_EQ(answer, CString(u"Invalid Node No."));
    answer = u"kept";
    EXPECT_EQ(s.GetOptionBoard(1, 32, answer), 0);
    EXPECT_EQ(answer, CString(u"kept"));
    EXPECT_EQ(s.SetKParam(0, 12, 1), 0);
    EXPECT_EQ(s.StartProgram(1, 256), 0);
    EXPECT_EQ(s.InitArea(1, 5), 0);
    EXPECT_EQ(s.GetCont(-1, answer), 0);
    EXPECT_EQ(answer, CString(u"Invalid Node No."));
    // Pumping for 100 ms gives any line that did go out time to reach the emulator.
    PumpFor(100ms);
    EXPECT_TRUE(emulator.ReceivedCommands().empty());

    link.link.Close();
    // Offline: each operation succeeds at once, and the answer stays "kept".
    link.link.SetPortType(PORT_OFFLINE);
    ASSERT_EQ(link.link.Open(), 1);
    answer = u"kept";
    EXPECT_EQ(s.GetRobot(1, answer), 1);
    EXPECT_EQ(answer, CString(u"kept"));
    EXPECT_EQ(s.SetKParam(1, 12, 1), 1);
    EXPECT_EQ(s.StopProgram(1), 1);
}

TEST_F(LinkedSessionTest, AStartToAClosedLinkIsReportedAsFailed)
{
    ASSERT_TRUE(Open());
    CCommandSession s = Session();
    // The link may be connected before the emulator has taken the client on.
    ASSERT_TRUE(emulator.WaitForTcpClients(1, std::chrono::seconds(10)));
    emulator.DropLink();
    ASSERT_TRUE(PumpUntil([&] { return link.link.IsOpen() == 0; }));
    // With the link closed and its type TCP, start and stop must report failure even though they
    // wait for no reply.
    link.link.SetPortType(PORT_TCP);
    EXPECT_EQ(s.StartProgram(1, 1), 0);
    EXPECT_EQ(s.StopProgram(1), 0);
}

TEST_F(LinkedSessionTest, AQueryToEveryNodeCollectsAllRepliesUntilSilence)
{
    ScopedReplyTimeOut timeOut(300);
    emulator.AddController(2, "N3");
    ASSERT_TRUE(Open());
    CCommandSession s = Session();
    CString answer;
    // Node 0 collects everything received until 300 ms of silence, so the CONT lines of both
    // controllers are in it.
    EXPECT_EQ(s.GetCont(0, answer), 1);
    EXPECT_NE(answer.Find(u"CONT.1="), -1) << answer.ToUtf8();
    EXPECT_NE(answer.Find(u"CONT.2="), -1) << answer.ToUtf8();
}

TEST_F(LinkedSessionTest, TheEchoOfTheCommandIsCutFromTheAnswer)
{
    // The emulator echoes each command line, and the "@?K12.1" echo must not remain in the answer.
    emulator.SetEcho(true);
    ASSERT_TRUE(Open());
    CCommandSession s = Session();
    CString answer;
    ASSERT_EQ(s.GetKParam(1, 12, answer), 1);
    EXPECT_EQ(answer, CString(u"K12.1=500\r\n"));
}

// A reply so late that the next command is already out lands just before that
// command's own reply; it must never be taken for it.
TEST_F(LinkedSessionTest, ALateAnswerIsNeverTakenForTheNextCommandsAnswer)
{
    ScopedReplyTimeOut timeOut(300);
    emu::ControllerModel& c = emulator.Controller(1);
    c.SetRobot("RB-100");
    c.SetParameter(13, 77);
    emulator.AddController(2, "N3");
    ASSERT_TRUE(Open());
    CCommandSession s = Session();
    // Each mode's held fault delays the next reply until after its command has timed out at 300
    // ms, with echo on or off as the mode sets.
    for (const emu::LateReplyMode& m : emu::kLateReplyModes) {
        SCOPED_TRACE(m.name);
        emulator.SetEcho(m.echo);
        const emu::Fault late = m.Held();
        CString answer;

        emulator.Script().NextReply(late);
        EXPECT_EQ(s.GetRobot(1, answer), 0);
        // The held ROBOT answer and its OK now land before CONT's own reply; the answer must still
        // be CONT's.
        ASSERT_EQ(s.GetCont(1, answer), 1);
        EXPECT_EQ(answer, CString(u"CONT.1=N3\r\n")) << "not the robot name that came late";

        emulator.Script().NextReply(late);
        EXPECT_EQ(s.GetKParam(1, 12, answer), 0);
        // A late single K12 answer must not pass for the first line of the range answer.
        ASSERT_EQ(s.GetKParamRange(1, 13, 14, answer), 1);
        EXPECT_EQ(answer, CString(u"K13.1=77\r\nK14.1=0\r\n"));

        // A write does not take the OK of a late answer for its own.
        emulator.Script().NextReply(late);
        EXPECT_EQ(s.GetRobot(1, answer), 0);
        // The late answer's OK must not end the write early; K13 at 78, read back, shows the
        // write's own OK was awaited.
        ASSERT_EQ(s.SetKParam(1, 13, 78), 1);
        EXPECT_EQ(c.Parameter(13), 78);
        ASSERT_EQ(s.GetKParam(1, 13, answer), 1);
        EXPECT_EQ(answer, CString(u"K13.1=78\r\n"));
        // K13 is put back to 77 for the next mode.
        c.SetParameter(13, 77);

        // The names of all nodes hold no late answer of another command.
        emulator.Script().NextReply(late);
        EXPECT_EQ(s.GetRobot(1, answer), 0);
        // Though it collects until silence, the node-0 query must still leave out the late ROBOT
        // lines and keep node 2's.
        ASSERT_EQ(s.GetCont(0, answer), 1);
        EXPECT_EQ(answer.Find(u"ROBOT"), -1) << answer.ToUtf8();
        EXPECT_NE(answer.Find(u"CONT.2=N3"), -1) << answer.ToUtf8();
    }
}

// A range query timed out partway through its answer and sent again before
// the rest of that answer has come: the rest comes first, and reads like the
// new query's answer (its lines, then an OK), but is not taken for it.
TEST_F(LinkedSessionTest, TheRestOfATimedOutRangeIsNotTheNextRangesAnswer)
{
    struct Case {
        const char* name;
        emu::AnswerForm form;
        size_t half;  // bytes of the first piece: two lines and the start of the third
        const char* answer;
    } cases[] = {
        {"with the node", emu::AnswerForm::WithNode, 25, "K94.1=1\r\nK95.1=2\r\nK96.1=3\r\nK97.1=4\r\n"},
        {"without the node", emu::AnswerForm::WithoutNode, 21, "K94=1\r\nK95=2\r\nK96=3\r\nK97=4\r\n"},
    };
    emu::ControllerModel& c = emulator.Controller(1);
    ASSERT_TRUE(Open());
    CCommandSession s = Session();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        emulator.SetAnswerForm(k.form);
        // First values 940 to 970, so the late rest can be told apart from the new answer's 1 to
        // 4.
        for (int i = 94; i <= 97; ++i) c.SetParameter(i, i * 10);
        // With the node, the first 25 bytes are "K94.1=940\r\nK95.1=950\r\nK9" and without it 21;
        // the rest follows 1500 ms later, long after the 300 ms time-out.
        emulator.Script().NextReply(emu::Fault::Split(k.half, 1500));
        CString answer;
        {
            ScopedReplyTimeOut timeOut(300);
            // Cut partway, the query fails, and the receiver keeps it as unfinished for the next
            // session's command.
            EXPECT_EQ(s.GetKParamRange(1, 94, 97, answer), 0);
            EXPECT_EQ(answer, CString(u"time out"));
        }
        for (int i = 94; i <= 97; ++i) c.SetParameter(i, i - 93);
        // Its own answer comes a while after the rest (at 1.5 s).
        emulator.Script().NextReply(emu::Fault::Late(2000));
        // The new query's wait spans the old rest at 1.5 s and its own answer at 2 s; a 5000 ms
        // time-out keeps it from ending by silence between them.
        ScopedReplyTimeOut timeOut(5000);
        ASSERT_EQ(s.GetKParamRange(1, 94, 97, answer), 1);
        // Only the values 1 to 4 prove that the answer came from the second query and not from the
        // rest of the first.
        EXPECT_EQ(answer, CString::FromUtf8(k.answer)) << answer.ToUtf8();
    }
}

TEST_F(LinkedSessionTest, WorksOverASerialLine)
{
    // The emulator's pseudo-terminal is bound to COM number 57 for this test, so the link opens it
    // as a serial port.
    constexpr int kComNumber = 57;
    const std::string path = emulator.ServePty();
    ASSERT_FALSE(path.empty()) << emulator.LastError();
    platform::ScopedComPortDevice bind(kComNumber, path);
    ASSERT_TRUE(link.OpenSerial(kComNumber));
    CCommandSession s = Session();
    CString answer;
    ASSERT_EQ(s.GetKParam(1, 12, answer), 1);
    EXPECT_EQ(answer, CString(u"K12.1=500\r\n"));
    EXPECT_EQ(s.SetKParam(1, 13, 9), 1);
    EXPECT_EQ(emulator.Controller(1).Parameter(13), 9);
}

}  // namespace
