// The data manager on a real link to the controller emulator: opening,
// scanning the line, reading a controller and writing data into it.
#include "manager/core/ControllerCommands.h"
#include "manager/core/DataManager.h"
#include "manager/core/ParamDef.h"
#include "manager/core/tests/DataManagerSupport.h"
#include "resources/manager/resource_ids.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace testfx;

// Each TEST_P on this fixture runs once per transport, and DataManagerFixture supplies the
// emulator, Serve, Open and the scripted message boxes and windows the tests use.
class DataManagerLink : public testing::TestWithParam<Transport>, protected DataManagerFixture {};

// Only TCP and the pseudo-terminal are instantiated, so a third Transport value would need its own
// entry here and its own name below.
INSTANTIATE_TEST_SUITE_P(Transports, DataManagerLink, testing::Values(Transport::kTcp, Transport::kPty),
                         [](const testing::TestParamInfo<Transport>& info) {
                             // gtest needs each parameter name to be unique and alphanumeric, so
                             // the two values get "Tcp" and "Pty" as suffixes of the test names.
                             return info.param == Transport::kTcp ? std::string("Tcp") : std::string("Pty");
                         });

TEST_P(DataManagerLink, OpensAndReadsAControllersIdentityPointsAndParameters)
{
    // The controller sits at node 2 rather than node 1, so the node number read back into the
    // record (K38) can be told apart from a default.
    emu::ControllerModel& c = emulator.AddController(2, "Q10");
    c.SetControllerName("KX-Q10");
    c.SetRobot("RX-10");
    c.SetInterface("EtherNet/IP");
    c.SetVersion2("2.01.003");
    c.SetComment(2, "Line A");
    // Comment slots map to record fields: 2 to user, 9 to ipAddress, 8 to subnetMask and 7 to
    // gateway; the hex address texts come through unchanged.
    c.SetComment(9, "c0a80002");
    c.SetComment(8, "ffffff00");
    c.SetComment(7, "c0a80001");
    c.SetPoint(12, {1, -1000, 200, 30, 30, 0, 0, 0, 0, 0, 0, 5, 0});
    c.SetParameter(12, 500);
    c.SetHParameter(3, -7);
    ASSERT_TRUE(Serve(GetParam())) << emulator.LastError();

    CDataManager manager;
    ASSERT_TRUE(Open(manager, GetParam()));
    EXPECT_TRUE(manager.IsPortOpen());
    // Opening a link that is already open must still report success and leave the link as it is.
    EXPECT_TRUE(Open(manager, GetParam())) << "an open link stays as it is";
    // The first controller added becomes the current one, at index 0.
    ASSERT_TRUE(manager.AddOnlineController(2));

    ASSERT_EQ(manager.GetCurrentIndex(), 0);
    const ControllerData& record = *manager.GetCurrentController();
    EXPECT_EQ(record.controller, CString(u"KX-Q10"));
    EXPECT_EQ(record.typeText, CString(u"Q10"));
    EXPECT_EQ(record.user, CString(u"Line A"));
    EXPECT_EQ(record.robot, CString(u"RX-10"));
    // The first parameter set takes its name from the robot name read from the controller.
    EXPECT_EQ(record.FirstParamSet()->name, CString(u"RX-10"));
    EXPECT_EQ(record.interfaceText, CString(u"EtherNet/IP"));
    EXPECT_EQ(record.version, CString(u"2.01.003"));
    EXPECT_EQ(record.ipAddress, CString(u"c0a80002"));
    EXPECT_EQ(record.subnetMask, CString(u"ffffff00"));
    EXPECT_EQ(record.gateway, CString(u"c0a80001"));
    // Points are stored by number minus one, so point 12 lands in points[11], and a PointRecord
    // leads with its point number followed by the 13 fields given to SetPoint.
    EXPECT_EQ(record.points[11], (PointRecord{12, 1, -1000, 200, 30, 30, 0, 0, 0, 0, 0, 0, 5, 0}));
    // Point 11 was never set on the controller, so its slot stays unused.
    EXPECT_FALSE(record.points[10].IsUsed());
    EXPECT_EQ(record.FirstParamSet()->K(12), 500);
    // K38 reads 2, the node the controller was added at, not a value set on it.
    EXPECT_EQ(record.FirstParamSet()->K(38), 2);
    EXPECT_EQ(record.FirstParamSet()->H(3), -7);
    // The reference copy must compare equal to the current record straight after reading; later
    // writes send only what differs between the two.
    EXPECT_EQ(*manager.GetReference(0), record) << "the reference twin holds what the controller holds";
    EXPECT_EQ(manager.ProbeNode(2), TRUE);
}

TEST_P(DataManagerLink, ScansALineOfSeveralControllers)
{
    emulator.AddController(1, "LB").SetControllerName("KX-LB");
    emulator.AddController(2, "Q10").SetControllerName("KX-Q10");
    emulator.AddController(5, "LA").SetControllerName("KX-LA");
    emulator.Controller(5).SetComment(2, "Press 5");
    ASSERT_TRUE(Serve(GetParam())) << emulator.LastError();

    CDataManager manager;
    ASSERT_TRUE(Open(manager, GetParam()));
    // Collections over all nodes last a whole time-out after the last reply.
    manager.GetProtocol()->SetTimeOut(300);
    // The scan shows a box listing what it found, one line per controller, as a two-digit node, "
    // : " and the controller name; OK accepts the list.
    boxes.Answer(IDOK, u"01 : KX-LB\n02 : KX-Q10\n05 : KX-LA\n");
    ASSERT_TRUE(manager.ScanNetwork(kLinkSerial, HWND()));

    // Every node in range is checked, so both a missing node and a stray extra one fail;
    // IsNodePresent returns a BOOL, so it is compared with FALSE.
    for (int node = kFirstNode; node <= kLastNode; ++node) {
        SCOPED_TRACE(node);
        EXPECT_EQ(manager.IsNodePresent(node) != FALSE, node == 1 || node == 2 || node == 5);
    }
    EXPECT_EQ(manager.GetNodeName(2), CString(u"KX-Q10"));
    EXPECT_EQ(manager.GetNodeUserText(5), CString(u"Press 5"));
    // Node 1 has no comment set, so its user text is whatever the emulator reports by default,
    // here USER1.
    EXPECT_EQ(manager.GetNodeUserText(1), CString(u"USER1"));
    // The scan opens exactly one wait message and closes it exactly once, even though it runs over
    // several controllers.
    EXPECT_EQ(windows.log.Count("wait message Searching the line for controllers..."), 1);
    EXPECT_EQ(windows.log.Count("wait close"), 1);
}

// A window that an action tells how it ended (wParam 1 END, 0 NG).
class CActionWnd : public CWnd {
public:
    // The wParam of each end message, in the order the messages arrive.
    std::vector<WPARAM> ended;

    // The window is hidden, has no parent and a zero rectangle; it exists only to receive the end
    // message.
    CActionWnd() { CreateEx(0, AfxRegisterWndClass(0), u"", 0, RECT{}, nullptr, 0); }
    // Destroying the window here means no message can reach it after the object is gone.
    ~CActionWnd() override { DestroyWindow(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // End messages are only recorded; every other message gets the default handling, so
        // creation and destruction still work.
        if (message == kCommandEndedMessage) {
            ended.push_back(wParam);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// The manager is held in an optional so that it is built only after the emulator serves, and so a
// test can destroy it at a chosen moment.
class DataManagerExchange : public testing::Test, protected DataManagerFixture {
protected:
    // One controller at node 1 of the model, read into the manager.
    void OpenOn(const std::string& model, const std::string& name)
    {
        emulator.AddController(1, model).SetControllerName(name);
        ASSERT_TRUE(Serve(Transport::kTcp)) << emulator.LastError();
        // emplace builds a new manager each time OpenOn runs.
        manager.emplace();
        ASSERT_TRUE(Open(*manager, Transport::kTcp));
        ASSERT_TRUE(manager->AddOnlineController(1));
        // The log is cleared after the read, so ReceivedCommands and CountCommands see only what a
        // test itself sends.
        emulator.ClearLog();
    }

    std::optional<CDataManager> manager;
};

TEST_F(DataManagerExchange, ALinkThatCannotBeOpenedOrNeverBecomesReadyEndsWithAMessage)
{
    CDataManager manager;
    // A serial port that does not exist.
    platform::ScopedComPortDevice none(kComNumber, "");
    // The open shows a box containing "could not be opened", and OK dismisses it.
    boxes.Answer(IDOK, u"could not be opened");
    EXPECT_FALSE(manager.OpenPort(kLinkSerial, kComNumber));
    EXPECT_FALSE(manager.IsPortOpen());

    // A TCP connection refused after the open began: the link closes meanwhile.
    emu::Emulator gone;
    // Port 0 means the emulator could not serve; once it stops, nothing listens on the port that
    // is left.
    const std::uint16_t port = gone.ServeTcp();
    ASSERT_NE(port, 0) << gone.LastError();
    gone.Stop();
    manager.SetTcpPortNumber(port);
    // Two boxes come up here; only the second has its text checked.
    boxes.Answer(IDOK).Answer(IDOK, u"could not be opened");
    const auto start = Clock::now();
    EXPECT_FALSE(manager.OpenPort(kLinkTcp, kLoopbackAddress));
    // A refused connection must fail within the bound rather than wait out a long time-out.
    EXPECT_LT(Clock::now() - start, 10s);
    EXPECT_FALSE(manager.IsPortOpen());
}

TEST_F(DataManagerExchange, AScanRefusesNodesOutOfRangeAndUnknownModels)
{
    emulator.AddController(1, "LB").SetControllerName("KX-LB");
    ASSERT_TRUE(Serve(Transport::kTcp)) << emulator.LastError();
    CDataManager manager;
    ASSERT_TRUE(Open(manager, Transport::kTcp));
    manager.GetProtocol()->SetTimeOut(300);

    // Node 0 and node 17 lie outside the range; an empty node, "1x" and an overflowing number are
    // not numbers the scan accepts; the last row names no known model. Each row must fail the
    // whole scan.
    const struct {
        const char* answer;
        const char16_t* message;
    } rows[] = {
        {"CONT.0=KX-LB", u"could not be identified"},
        {"CONT.17=KX-LB", u"could not be identified"},
        {"CONT.=KX-LB", u"could not be identified"},
        {"CONT.1x=KX-LB", u"could not be identified"},
        {"CONT.99999999999=KX-LB", u"could not be identified"},
        {"CONT.1=KX-NOT-A-MODEL", u"could not be identified"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.answer);
        // For one occurrence, the next line sent that starts with "@?CONT" gets this raw text as
        // its whole reply, closed with OK.
        emulator.Script().OnLine("@?CONT", emu::Fault::Garbage(std::string(row.answer) + "\r\nOK.\r\n"), 1);
        boxes.Answer(IDOK, row.message);
        EXPECT_FALSE(manager.ScanNetwork(kLinkTcp, HWND()));
        // A refused scan leaves no node present, including node 1, which the emulator really
        // holds.
        for (int node = kFirstNode; node <= kLastNode; ++node) EXPECT_FALSE(manager.IsNodePresent(node));
    }

    // User texts of nodes out of range make the query fail; the good ones are kept.
    emulator.Script().OnLine("@?COMR2", emu::Fault::Garbage("COMR2.3=Cell 3\r\nOK.\r\nCOMR2.0=X\r\nOK.\r\n"), 1);
    EXPECT_FALSE(manager.QueryComDataAll());
    EXPECT_EQ(manager.GetNodeUserText(3), CString(u"Cell 3"));
    emulator.Script().OnLine("@?COMR2", emu::Fault::Garbage("COMR2.3=Cell 3\r\nOK.\r\n"), 1);
    EXPECT_TRUE(manager.QueryComDataAll());
}

TEST_F(DataManagerExchange, TwoControllersOnOneNodeAreRenumberedOnlyWithLeaveAndNotForEver)
{
    emulator.AddController(1, "LB").SetControllerName("KX-LB");
    emulator.AddController(1, "LA").SetControllerName("KX-LA");
    ASSERT_TRUE(Serve(Transport::kTcp)) << emulator.LastError();
    CDataManager manager;
    ASSERT_TRUE(Open(manager, Transport::kTcp));
    manager.GetProtocol()->SetTimeOut(300);

    // Cancelling the box about two controllers on the same number ends the scan before any
    // renumbering command (@K75=0) is sent.
    boxes.Answer(IDCANCEL, u"same number");
    EXPECT_FALSE(manager.ScanNetwork(kLinkTcp, HWND()));
    EXPECT_EQ(CountCommands("@K75=0"), 0);

    // The renumbering leaves the clash in place here: the scan gives up after its tries.
    boxes.Answer(IDOK, u"same number").Answer(IDOK, u"same number").Answer(IDOK, u"could not be identified");
    EXPECT_FALSE(manager.ScanNetwork(kLinkTcp, HWND()));
    // The renumbering does not remove the clash, so the scan sends @K75=0 the bounded number of
    // times and then gives up.
    EXPECT_EQ(CountCommands("@K75=0"), CDataManager::kMaxRenumberings);

    // The renumbering window itself does not ask.
    FakeFrame renumbering;
    // The title registered for this handle is what makes it the renumbering window; with it as
    // parent, the scan shows no same-number box and lists a single controller at node 1.
    windows.titles[renumbering.m_hWnd.Value()] = u"Controller numbering";
    boxes.Answer(IDOK, u"01 : KX-LA");
    EXPECT_TRUE(manager.ScanNetwork(kLinkTcp, renumbering.m_hWnd));
}

TEST_F(DataManagerExchange, NodesOutOfRangeAreRefusedBeforeAnythingIsSent)
{
    OpenOn("LB", "KX-LB");
    // The values cover just below and just above the range, a negative node and a large one.
    for (int node : {0, 17, -1, 1000}) {
        SCOPED_TRACE(node);
        EXPECT_FALSE(manager->WriteDefaultComData(node));
        EXPECT_FALSE(manager->ProbeNode(node));
        boxes.Answer(IDOK, u"could not be read");
        EXPECT_FALSE(manager->AddOnlineController(node));
    }
    // Nothing may reach the line for any of these nodes, and the manager keeps its one controller
    // as the current one.
    EXPECT_TRUE(emulator.ReceivedCommands().empty());
    EXPECT_EQ(manager->GetControllerCount(), 1);
    EXPECT_EQ(manager->GetCurrentIndex(), 0);
}

// A new record with changes of every kind, from the controller's own.
ControllerData ChangedCopy(const ControllerData& held)
{
    // Besides the ordinary changes, the copy also changes K38, K75 and K99, which a write must
    // leave out; the tests that follow check that they never reach the controller.
    ControllerData wanted = held;
    RobotParameterSet& set = *wanted.FirstParamSet();
    set.K(72) = 3;
    set.K(102) = 7;
    wanted.ipAddress = u"c0a80005";
    set.K(21) = 77;
    set.K(30) = 12;
    set.K(38) = 9;   // the node number
    set.K(75) = 1;   // renumbering
    set.K(99) = 1;   // trace stream
    set.K(5) = -4;
    set.H(2) = 33;
    return wanted;
}

TEST_F(DataManagerExchange, WritesAParameterSetInItsOrderWithAReadBackAfterEachWrite)
{
    OpenOn("Q10", "KX-Q10");
    emulator.Controller(1).SetInterface("EtherNet/IP");
    ParamDefTableSlot table;
    ASSERT_TRUE(LoadParamDefTable(table, 0));
    windows.table0 = table.get();
    // The reference interface text is set to match the emulator's, so the interface does not show
    // up as a change.
    manager->GetReference(0)->interfaceText = u"EtherNet/IP";
    ControllerData& held = *manager->GetReference(0);
    ControllerData wanted = ChangedCopy(held);
    emulator.ClearLog();

    ASSERT_TRUE(manager->WriteParameterSet(wanted, held, TRUE));
    const std::vector<std::string> expected = {
        "@?K20.1",  "@K20.1=2",   "@?K20.1",  "@K72.1=3",  "@?K72.1", "@K102.1=7",
        "@?K102.1", "@COMW9.1=c0a80005", "@?COMR9.1", "@K21.1=77", "@?K21.1", "@K30.1=12",
        "@?K30.1",  "@K5.1=-4",   "@?K5.1",   "@H2.1=33",  "@?H2.1"};
    // The order is checked exactly: K20 is read, set to 2 and read back first; then each change is
    // written and read back, K72, K102, the address through COMW9/COMR9, K21, K30, K5 and H2. K38,
    // K75 and K99 never appear.
    EXPECT_EQ(emulator.ReceivedCommands(), expected);

    const emu::ControllerModel& c = emulator.Controller(1);
    EXPECT_EQ(c.Parameter(20), 2);
    EXPECT_EQ(c.Parameter(72), 3);
    EXPECT_EQ(c.Parameter(102), 7);
    EXPECT_EQ(c.Comment(9), "c0a80005");
    EXPECT_EQ(c.Parameter(21), 77);
    EXPECT_EQ(c.Parameter(5), -4);
    EXPECT_EQ(c.HParameter(2), 33);
    EXPECT_EQ(c.Node(), 1) << "the node number is never written";
    EXPECT_EQ(c.Parameter(75), held.FirstParamSet()->K(75));
    EXPECT_FALSE(c.Streaming());
    EXPECT_EQ(wanted.FirstParamSet()->K(30), 12);
    // The write updates the caller's copy: wanted now shows K20 as 2, although ChangedCopy never
    // set it.
    EXPECT_EQ(wanted.FirstParamSet()->K(20), 2) << "the record says which mode the controller was left in";
    EXPECT_TRUE(manager->NeedsRestart()) << "K21 asks for a restart";
    EXPECT_TRUE(manager->GetRefusedItem().IsEmpty());
}

TEST_F(DataManagerExchange, ARefusedWriteFailsTheOperationAndNamesTheParameter)
{
    OpenOn("Q10", "KX-Q10");
    ControllerData& held = *manager->GetReference(0);
    ControllerData wanted = ChangedCopy(held);
    // Only the first @K30.1= write gets NG with code 45.
    emulator.Script().OnLine("@K30.1=", emu::Fault::Ng(0x45), 1);

    EXPECT_FALSE(manager->WriteParameterSet(wanted, held, FALSE));
    // The refused item is named by letter and number only, without the node suffix.
    EXPECT_EQ(manager->GetRefusedItem(), CString(u"K30"));
    EXPECT_EQ(CountCommands("@K5.1="), 0) << "nothing after the refused write";
    EXPECT_EQ(CountCommands("@H2.1="), 0);
    // The refused value never reached the controller, so it still holds the held value.
    EXPECT_EQ(emulator.Controller(1).Parameter(30), held.FirstParamSet()->K(30));
    CString text;
    manager->FormatLinkError(text, IDS_DM_LOAD_FAILED);
    EXPECT_NE(text.Find(u"refused K30"), -1) << text.ToUtf8();
}

// A controller that answers OK but does not show the value written: the
// write is not reported as done, the item is named, and what comes after it
// is not written.
TEST_F(DataManagerExchange, AValueTheControllerDoesNotShowFailsTheWriteAndIsNamed)
{
    OpenOn("Q10", "KX-Q10");
    emulator.Controller(1).SetInterface("EtherNet/IP");
    manager->GetReference(0)->interfaceText = u"EtherNet/IP";
    // readBack is the line whose reply is replaced, answer is that reply with a value other than
    // the one written, item is the name GetNotHeldItem must give, and notAfter is a command that
    // must not be sent; null means nothing is checked.
    struct Case {
        const char* name;
        std::function<void(ControllerData&)> change;
        const char* readBack;
        const char* answer;
        const char16_t* item;
        const char* notAfter;  // the write that would have followed
    };
    const Case cases[] = {
        {"a parameter", [](ControllerData& d) { d.FirstParamSet()->K(30) = 12; d.FirstParamSet()->K(5) = -4; },
         "@?K30.1", "K30.1=13\r\nOK.1\r\n", u"K30", "@K5.1="},
        {"an H parameter", [](ControllerData& d) { d.FirstParamSet()->H(2) = 33; }, "@?H2.1", "H2.1=0\r\nOK.1\r\n",
         u"H2", nullptr},
        {"a network address", [](ControllerData& d) { d.ipAddress = u"c0a80005"; d.FirstParamSet()->K(21) = 77; },
         "@?COMR9.1", "COMR9.1=c0a80002\r\nOK.1\r\n", u"COMW9", "@K21.1="},
        {"a point",
         [](ControllerData& d) {
             d.points[9] = PointRecord{10, 1, 1000, 80, 20, 20, 0, 0, 0, 0, 0, 0, 0, 0};
             d.user = u"Cell 7";
         },
         "@?PNT10.1", "PNT10.1=M0,P0,S0,AC0,DC0,Q0,ZL0,ZH0,N0,J0,F0,C0,T0\r\nOK.1\r\n", u"PNT10", "@COMW2.1="},
        {"the user's text", [](ControllerData& d) { d.user = u"Cell 8"; }, "@?COMR2.1", "COMR2.1=Cell\r\nOK.1\r\n",
         u"COMW2", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // held is fetched again on each pass, so each case starts from the manager's current
        // reference.
        ControllerData& held = *manager->GetReference(0);
        ControllerData wanted = held;
        c.change(wanted);
        emulator.ClearLog();
        emulator.Script().OnLine(c.readBack, emu::Fault::Garbage(c.answer), 1);

        EXPECT_FALSE(manager->WriteControllerData(wanted, held, FALSE));
        EXPECT_EQ(manager->GetNotHeldItem(), CString(c.item));
        EXPECT_TRUE(manager->GetRefusedItem().IsEmpty()) << "nothing was refused";
        if (c.notAfter) EXPECT_EQ(CountCommands(c.notAfter), 0) << "nothing after the value not shown";
        CString text;
        manager->FormatLinkError(text, IDS_DM_LOAD_FAILED);
        EXPECT_NE(text.Find(u"does not show the value written"), -1) << text.ToUtf8();
        EXPECT_NE(text.Find(c.item), -1) << text.ToUtf8();
        // The script is cleared so that an answer left unused does not carry into the next case.
        emulator.Script().Clear();
    }

    // A controller that shows what was written: the write is done.
    ControllerData wanted = *manager->GetReference(0);
    wanted.FirstParamSet()->K(31) = 4;
    wanted.gateway = u"C0A800FE";
    // The controller shows the address's digits in lower case.
    emulator.Script().OnLine("@?COMR7.1", emu::Fault::Garbage("COMR7.1=c0a800fe\r\nOK.1\r\n"), 1);
    EXPECT_TRUE(manager->WriteControllerData(wanted, *manager->GetReference(0), FALSE));
    EXPECT_TRUE(manager->GetNotHeldItem().IsEmpty());
    // After a write the record takes the controller's form of the value.
    EXPECT_EQ(wanted.gateway, CString(u"c0a800fe")) << "as the controller shows it";
}

TEST_F(DataManagerExchange, WritesChangedPointsAndTheUserTextAfterTheParameters)
{
    OpenOn("Q10", "KX-Q10");
    emu::ControllerModel& c = emulator.Controller(1);
    c.SetPoint(3, {1, 100, 50, 10, 10, 0, 0, 0, 0, 0, 0, 9, 0});
    c.SetPoint(4, {1, 400, 50, 10, 10, 0, 0, 0, 0, 0, 0, 0, 0});
    // This is a copy of the current record, not the reference; its points 3 and 4 are set to match
    // the controller, so only the changes below differ.
    ControllerData held = *manager->GetCurrentController();
    held.points[2] = PointRecord{3, 1, 100, 50, 10, 10, 0, 0, 0, 0, 0, 0, 9, 0};
    held.points[3] = PointRecord{4, 1, 400, 50, 10, 10, 0, 0, 0, 0, 0, 0, 0, 0};
    ControllerData wanted = held;
    wanted.points[2].p = 150;
    wanted.points[3].Clear();
    wanted.points[9] = PointRecord{10, 2, 1000, 80, 20, 20, 1, 2, 3, 4, 5, 6, 0, 8};
    wanted.user = u"Cell 7";
    emulator.ClearLog();

    ASSERT_TRUE(manager->WriteControllerData(wanted, held, FALSE));
    // Only the changed P field of point 3 is written, and point 4, now unused, is deleted with DEL
    // rather than by writing its fields.
    EXPECT_EQ(CountCommands("@P3.1=150"), 1);
    EXPECT_EQ(CountCommands("@M3.1="), 0) << "only what differs";
    EXPECT_EQ(CountCommands("@DEL4.1"), 1);
    EXPECT_EQ(CountCommands("@COMW2.1=Cell 7"), 1);
    EXPECT_EQ(c.Point(3)[1], 150);
    EXPECT_FALSE(c.PointUsed(4));
    EXPECT_EQ(c.Point(10), (emu::PointFields{2, 1000, 80, 20, 20, 1, 2, 3, 4, 5, 6, 0, 8}));
    EXPECT_EQ(c.Comment(2), "Cell 7");
    // Point 10 reads back exactly as written, so the record keeps it unchanged.
    EXPECT_EQ(wanted.points[9], (PointRecord{10, 2, 1000, 80, 20, 20, 1, 2, 3, 4, 5, 6, 0, 8}));
}

TEST_F(DataManagerExchange, ADroppedLinkDuringAParameterWriteEndsItAtOnce)
{
    OpenOn("Q10", "KX-Q10");
    ControllerData& held = *manager->GetReference(0);
    ControllerData wanted = ChangedCopy(held);
    // Every @?K21.1 read drops the link; K21 comes before K30 in the write order, so K30 is never
    // sent.
    emulator.Script().OnLine("@?K21.1", emu::Fault::DropLink());

    const auto start = Clock::now();
    EXPECT_FALSE(manager->WriteParameterSet(wanted, held, FALSE));
    EXPECT_LT(Clock::now() - start, 10s);
    // The closed port is waited for while pumping messages, not checked at once.
    EXPECT_TRUE(PumpUntil([&] { return !manager->IsPortOpen(); }));
    CString text;
    manager->FormatLinkError(text, IDS_DM_LOAD_FAILED);
    EXPECT_NE(text.Find(u"communication error"), -1) << text.ToUtf8();
    EXPECT_TRUE(manager->GetRefusedItem().IsEmpty()) << "nothing was refused; the link went";
    EXPECT_EQ(CountCommands("@K30.1="), 0);

    // The manager goes cleanly with its link gone.
    const auto closing = Clock::now();
    // Destroying the manager after its link has dropped must not hang.
    manager.reset();
    EXPECT_LT(Clock::now() - closing, 10s);
}

TEST_F(DataManagerExchange, InitialisesAndWritesK20WithItsCheck)
{
    OpenOn("LB", "KX-LB");
    EXPECT_TRUE(manager->InitializeController(2));
    // Code 2 sends @INIT PNT.1; code 9 sends nothing and still returns TRUE.
    EXPECT_TRUE(manager->InitializeController(9)) << "an unknown code sends nothing";
    EXPECT_EQ(emulator.ReceivedCommands(), std::vector<std::string>{"@INIT PNT.1"});

    emulator.Script().OnLine("@K20.1=", emu::Fault::Ng(0x46), 1);
    // The value is put on the controller directly, so the check after the refused write finds it
    // already there.
    emulator.Controller(1).SetParameter(20, 4);
    EXPECT_TRUE(manager->WriteCheckedK20(4)) << "refused, but the controller already has the value";
    emulator.Script().OnLine("@K20.1=", emu::Fault::Ng(0x46), 1);
    // Now the controller does not hold 5, so the refused write fails.
    EXPECT_FALSE(manager->WriteCheckedK20(5));
}

TEST_F(DataManagerExchange, AMotionWhoseLinkClosesIsToldItsWindowAsFailed)
{
    // The end of a motion can never come over a closed link: its window hears
    // at once that it ended badly, and waits for nothing.
    OpenOn("LB", "KX-LB");
    // The motion lasts 30 s, so its end could only come over the link, which drops first.
    emulator.Controller(1).SetMotionTime(emu::Motion::Origin, 30s);
    CActionWnd window;
    ASSERT_TRUE(SendOrigin(manager->GetLink(), manager->GetProtocol(), 1, window));
    emulator.DropLink();
    EXPECT_TRUE(PumpUntil([&] { return !window.ended.empty(); }));
    EXPECT_EQ(window.ended, std::vector<WPARAM>{0});
    EXPECT_FALSE(manager->IsPortOpen());
}

TEST_F(DataManagerExchange, AReadThatFailsPartWayLeavesTheRecordAsItWas)
{
    OpenOn("LB", "KX-LB");
    emu::ControllerModel& c = emulator.Controller(1);
    c.SetControllerName("KX-LB2");
    c.SetRobot("RX-99");
    c.SetComment(2, "Other line");
    c.SetPoint(40, {1, 500, 100, 30, 30, 0, 0, 0, 0, 0, 0, 0, 0});
    c.SetParameter(12, 321);
    // Each of these fails on a different step of the read: the identity, the point table and the H
    // parameter table.
    const char* failing[] = {"@?ROBOT.1", "@READ PNT.1", "@READ HPRM.1"};
    for (const char* line : failing) {
        SCOPED_TRACE(line);
        ControllerData record = *manager->GetCurrentController();
        // A text the user typed must also survive a failed read; the record compares equal to its
        // copy from before the read.
        record.user = u"typed by the user";
        const ControllerData before = record;
        emulator.Script().OnLine(line, emu::Fault::Ng(0x46), 1);
        EXPECT_FALSE(manager->ReadControllerIdentity(record, TRUE, TRUE));
        EXPECT_EQ(record.controller, before.controller);
        EXPECT_TRUE(record == before);
    }
    {
        ControllerData record = *manager->GetCurrentController();
        const ControllerData before = record;
        emulator.Script().OnLine("@?K20.1", emu::Fault::Ng(0x46), 1);
        EXPECT_FALSE(manager->CheckControllerIdentity(record));
        EXPECT_TRUE(record == before);
    }
    ControllerData record = *manager->GetCurrentController();
    ASSERT_TRUE(manager->ReadControllerIdentity(record, TRUE, TRUE));
    EXPECT_EQ(record.controller, CString(u"KX-LB2"));
    // A read that succeeds takes the controller's user text over the one in the record.
    EXPECT_EQ(record.user, CString(u"Other line"));
    EXPECT_EQ(record.points[39].p, 500);
    EXPECT_EQ(record.FirstParamSet()->K(12), 321);
}

TEST_F(DataManagerExchange, AReadTakesThePointTableWholeFromTheController)
{
    OpenOn("LB", "KX-LB");
    emu::ControllerModel& c = emulator.Controller(1);
    c.SetPoint(3, {1, 700, 100, 30, 30, 0, 0, 0, 0, 0, 0, 0, 0});
    c.ClearPoint(5);
    // The record holds a point the controller never had (added in a window,
    // not written) and one the controller no longer has.
    ControllerData record = *manager->GetCurrentController();
    // Point 2 was never on the controller, and point 5 was cleared from it; the read must mark
    // both unused rather than keep them.
    record.points[1] = PointRecord{2, 1, 2550, 50, 60, 70, 0, 0, 0, 0, 0, 0, 0, 0};
    record.points[4] = PointRecord{5, 1, 900, 50, 60, 70, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(manager->ReadControllerIdentity(record, TRUE, TRUE));
    EXPECT_FALSE(record.points[1].IsUsed()) << "a point the controller does not hold is unused";
    EXPECT_FALSE(record.points[4].IsUsed());
    EXPECT_EQ(record.points[2].p, 700);
}

}  // namespace
