// Online controller windows against the controller emulator, over a
// pseudo-terminal mapped to a COM number and over TCP: a new online
// connection finds the controller and the tree shows it, disconnect and
// connect again, a dropped link tells the user and leaves the window usable
// with its data, and a line whose only controller is not node 1 is taken.
#include "manager/ui/tests/ManagerTestSupport.h"

#include "manager/core/AlarmText.h"
#include "manager/core/DataManager.h"
#include "manager/core/StatusCells.h"
#include "manager/ui/ManagerMessages.h"
#include "manager/ui/DlgControllerStatus.h"
#include "manager/ui/LeftpaneFormView.h"
#include "manager/widgets/LedLamp.h"
#include "manager/widgets/SevenSegmentDisplay.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/FrameIds.h"
#include "tests/support/MessageCounter.h"
#include "tests/support/emulator/Emulator.h"

namespace {

using namespace mgrtest;

constexpr int kCom = 3;

class ManagerOnlineTest : public ::testing::Test {
protected:
    ManagerOnlineTest()
    {
        emu::ControllerModel& c = emulator.AddController(1, "Q05");
        c.SetControllerName("KX-Q05");
        c.SetRobot("SA4-L06");
    }
    void TearDown() override { uitest::FlushDeletedWidgets(); }

    // The tree's root caption.
    static CString RootText(CChildFrame* child)
    {
        CTreeCtrl& tree = child->GetTreeView()->GetTreeCtrl();
        return tree.GetItemText(tree.GetRootItem());
    }

    emu::Emulator emulator;
};

TEST_F(ManagerOnlineTest, NewOnlineConnectionDisconnectDroppedLinkAndReconnect)
{
    const std::string device = emulator.ServePty();
    ASSERT_FALSE(device.empty()) << emulator.LastError();
    ManagerWorld world;
    world.MapPorts({{kCom, emulator.PtyPath()}});
    ASSERT_TRUE(world.Start());

    world.Boxes().Answer(IDOK, u"Controllers found");
    EXPECT_EQ(world.NewOnline(kCom, u"Press line"), IDOK);
    ASSERT_EQ(world.ChildCount(), 1);
    CChildFrame* child = world.Active();
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->IsOnline());
    EXPECT_EQ(child->ComPort(), kCom);
    CString title;
    child->GetWindowText(title);
    EXPECT_NE(title.Find(u"Press line"), -1);
    EXPECT_NE(title.Find(u"COM3"), -1);
    EXPECT_NE(RootText(child).Find(u"KX-Q05"), -1) << "the tree shows the controller";
    CControllerSession* session = child->Session();
    EXPECT_TRUE(session->IsConnected());
    ASSERT_NE(child->GetLeftpaneFormView(), nullptr);
    EXPECT_EQ(child->GetLeftpaneFormView()->Panel().ConnectionKind(), CDlgControllerStatus::kLinkConnected);

    // The port a window holds is not offered again: with no other port, OK stays grey.
    const HWND frameHwnd = world.FrameHwnd();
    uitest::RunModal([&] {
        world.Command(IDM_NEW_ONLINE);
        return INT_PTR(IDCANCEL);
    },
    [&] {
        const HWND active = ::GetActiveWindow();
        return active != frameHwnd ? active : HWND();
    },
    [](uitest::DialogDriver& d) {
        EXPECT_EQ(::SendMessageW(d.Item(IDC_ONLINE_PORT), CB_GETCOUNT, 0, 0), 0);
        EXPECT_FALSE(d.Enabled(IDOK));
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(world.ChildCount(), 1);

    // Disconnect, as the menu does it.
    EXPECT_TRUE(world.Enabled(IDM_DISCONNECT));
    world.Boxes().Answer(IDOK, u"Disconnect");
    world.Command(IDM_DISCONNECT);
    EXPECT_FALSE(session->IsConnected());
    EXPECT_FALSE(world.Enabled(IDM_DISCONNECT));
    EXPECT_TRUE(world.Enabled(IDM_CONNECT));
    EXPECT_EQ(child->GetLeftpaneFormView()->Panel().ConnectionKind(), CDlgControllerStatus::kLinkDisconnected);

    // Connect again.
    world.Boxes().Answer(IDOK, u"Connect");
    world.Command(IDM_CONNECT);
    EXPECT_TRUE(session->IsConnected());

    // The line goes away while the status is polled. Depending on which the
    // poll meets first, the dropped line or the missing answer, the user
    // hears that the link was lost or that the controller does not answer:
    // either way that the window is disconnected.
    world.Boxes().Answer(IDOK, u"disconnected");
    emulator.DropLink();
    EXPECT_TRUE(uitest::WaitUntil([&] { return !session->IsConnected(); }, 20000)) << "the window hears of the lost link";
    EXPECT_EQ(world.Boxes().PendingAnswers(), 0u) << "the user was told";
    ASSERT_EQ(world.ChildCount(), 1) << "the window stays, with its data";
    EXPECT_NE(RootText(child).Find(u"KX-Q05"), -1);
    EXPECT_TRUE(session->IsTimeoutMarked());
    EXPECT_TRUE(world.Enabled(IDM_CONNECT)) << "and offers to connect again";
    ASSERT_NE(child->ToolBar(), nullptr);
    EXPECT_GE(child->ToolBar()->CommandToIndex(IDM_CONNECT), 0) << "the connect button shows after a lost link";

    ASSERT_TRUE(emulator.ReopenPty());
    // The first connect after the line came back works: the status poll,
    // which went on while the line was down, does not take the link from it.
    world.Boxes().Answer(IDOK, u"Connect");
    world.Command(IDM_CONNECT);
    EXPECT_TRUE(session->IsConnected());
    EXPECT_LT(child->ToolBar()->CommandToIndex(IDM_CONNECT), 0) << "the connect button goes once connected";
}

// An online window opened on the emulator's terminal as COM3.
CChildFrame* OpenOnline(ManagerWorld& world, emu::Emulator& emulator)
{
    if (emulator.PtyPath().empty() && emulator.ServePty().empty()) return nullptr;
    world.MapPorts({{kCom, emulator.PtyPath()}});
    if (!world.Start()) return nullptr;
    world.Boxes().Answer(IDOK, u"Controllers found");
    world.NewOnline(kCom, u"Press line");
    return world.ChildCount() == 1 ? world.Active() : nullptr;
}

TEST_F(ManagerOnlineTest, ALinkThatComesBackLeavesTheWindowAsItIs)
{
    ManagerWorld world;
    CChildFrame* child = OpenOnline(world, emulator);
    ASSERT_NE(child, nullptr);
    child->SendMessage(UM_LINKFAILED, 1, 0);
    uitest::Pump(20);
    EXPECT_EQ(world.ChildCount(), 1);
    EXPECT_TRUE(child->Session()->IsConnected());
    EXPECT_TRUE(world.Boxes().Shown().size() == 1) << "only the scan's list was shown";
}

TEST_F(ManagerOnlineTest, WriteToTheControllerAndTheQuestionBeforeClosingWithUnwrittenChanges)
{
    ManagerWorld world;
    CChildFrame* child = OpenOnline(world, emulator);
    ASSERT_NE(child, nullptr);
    ControllerData* data = child->Document()->DataManager().GetCurrentController();
    ASSERT_NE(data, nullptr);
    data->points[4] = PointRecord{5, 1, 7000, 40, 100, 100, 0, 0, 0, 0, 0, 0, 0, 0};
    world.Boxes().Answer(IDOK, u"Write the data").Answer(IDOK, u"written");
    world.Command(IDM_WRITE_CONTROLLER);
    EXPECT_EQ(world.Boxes().PendingAnswers(), 0u);
    EXPECT_EQ(emulator.Controller(1).Point(5)[1], 7000) << "the controller holds the point";

    // A parameter changed and not written: closing asks, Cancel keeps the window.
    data->paramSets[0].K(10) = data->paramSets[0].K(10) + 1;
    world.Boxes().Answer(IDCANCEL, u"not written");
    world.Command(IDM_CLOSE_WINDOW);
    EXPECT_EQ(world.ChildCount(), 1);
    // Yes writes it, then the window closes.
    const int32_t expected = data->paramSets[0].K(10);
    world.Boxes().Answer(IDYES, u"not written").Answer(IDOK, u"written");
    world.Command(IDM_CLOSE_WINDOW);
    EXPECT_EQ(world.ChildCount(), 0);
    EXPECT_EQ(emulator.Controller(1).Parameter(10), expected);
}

TEST_F(ManagerOnlineTest, AStatusPanelThatIsBoundAgainNeverWritesOverNewerStatus)
{
    ManagerWorld world;
    CChildFrame* child = OpenOnline(world, emulator);
    ASSERT_NE(child, nullptr);
    CLeftpaneFormView* left = child->GetLeftpaneFormView();
    ASSERT_NE(left, nullptr);
    left->Panel().Refresh();
    const std::shared_ptr<StatusCells> cells = CDataManager::GetStatusCells();
    ASSERT_TRUE(cells);
    // The poll stores newer status; then the window refreshes and binds its panel again.
    child->SendMessage(UM_PAUSEPOLLING);
    cells->SetOptions(0x0800);
    ControllerStatus newer;
    newer.d0 = 424242;
    cells->SetStatus(newer);
    child->SendMessage(UM_REFRESH);
    EXPECT_EQ(cells->Options(), 0x0800u);
    EXPECT_EQ(cells->Status().d0, 424242);
    child->SendMessage(UM_RESUMEPOLLING);
}

TEST_F(ManagerOnlineTest, ClearingTheAlarmRecordsAsksFirst)
{
    emulator.Controller(1).AddRecord(emu::AlarmRecord{0x21, 100, 5000, 10, 1});
    ManagerWorld world;
    CChildFrame* child = OpenOnline(world, emulator);
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(world.Enabled(IDM_INIT_REC));
    // Cancel sends nothing.
    world.Boxes().Answer(IDCANCEL, u"alarm records");
    world.Command(IDM_INIT_REC);
    EXPECT_EQ(emulator.Controller(1).Records().size(), 1u);
    world.Boxes().Answer(IDOK, u"alarm records").Answer(IDOK, u"initialised");
    world.Command(IDM_INIT_REC);
    EXPECT_TRUE(emulator.Controller(1).Records().empty());
    EXPECT_EQ(world.Boxes().PendingAnswers(), 0u);
    // Trip data and running time belong to the highest level only.
    EXPECT_FALSE(world.Enabled(IDM_INIT_TRIP));
    EXPECT_FALSE(world.Enabled(IDM_INIT_TIME));
}

TEST_F(ManagerOnlineTest, LargerIconsRebuildTheMainAndTheWindowsToolBars)
{
    ManagerWorld world;
    CChildFrame* child = OpenOnline(world, emulator);
    ASSERT_NE(child, nullptr);
    world.Command(IDM_ICON_32);
    CRect button;
    child->ToolBar()->GetItemRect(0, &button);
    EXPECT_GE(button.Height(), 32) << "the window's bar takes the new size";
    world.Frame().ToolBar()->GetItemRect(0, &button);
    EXPECT_GE(button.Height(), 32);
    EXPECT_EQ(world.App().Options().ToolBarIconPixels(), 32);
    // Hiding the main bar hides the windows' bars too.
    world.Command(ID_VIEW_TOOLBAR);
    EXPECT_FALSE(world.Frame().IsToolBarVisible());
    EXPECT_FALSE(child->ToolBar()->IsWindowVisible());
    world.Command(ID_VIEW_TOOLBAR);
    EXPECT_TRUE(child->ToolBar()->IsWindowVisible());
}

TEST_F(ManagerOnlineTest, TheConnectionDialogRefusesNamesThatCannotBeAWindowsName)
{
    ASSERT_FALSE(emulator.ServePty().empty());
    emu::Emulator spare;
    ASSERT_FALSE(spare.ServePty().empty());
    ManagerWorld world;
    world.MapPorts({{kCom, emulator.PtyPath()}, {kCom + 1, spare.PtyPath()}});
    ASSERT_TRUE(world.Start());
    world.Boxes().Answer(IDOK, u"Controllers found");
    ASSERT_EQ(world.NewOnline(kCom, u"Taken"), IDOK);
    const std::u16string longest(260, u'a');
    const std::u16string tooLong(261, u'a');
    const HWND frameHwnd = world.FrameHwnd();
    world.Boxes().Answer(IDOK, u"260 characters").Answer(IDOK, u"260 characters").Answer(IDOK, u"already open");
    uitest::RunModal([&] {
        world.Command(IDM_NEW_ONLINE);
        return INT_PTR(IDCANCEL);
    },
    [&] {
        const HWND active = ::GetActiveWindow();
        return active != frameHwnd ? active : HWND();
    },
    [&](uitest::DialogDriver& d) {
        for (const std::u16string& name : {std::u16string(u"with.period"), tooLong, std::u16string(u"Taken")}) {
            d.Retype(IDC_ONLINE_NAME, name);
            d.Click(IDOK);
            EXPECT_TRUE(::IsWindowVisible(d.Dialog())) << "the dialog stays open";
        }
        d.Retype(IDC_ONLINE_NAME, longest);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(world.Boxes().PendingAnswers(), 0u);
    EXPECT_EQ(world.ChildCount(), 1);
}

// The status strip of the active window: its lamps show the polled bits, an
// alarm is named "%2X : %s" and blinks (4 ticks on, 4 off). Once another
// window is active the alarm stands steady and the lamps stay as they were.
TEST_F(ManagerOnlineTest, TheStatusPanelShowsLampsAndABlinkingAlarmAndStandsStillInAnInactiveWindow)
{
    ASSERT_FALSE(emulator.ServePty().empty()) << emulator.LastError();
    emulator.Controller(1).RaiseAlarm(0x05);
    ManagerWorld world;
    CChildFrame* child = world.StartOnline(kCom, emulator.PtyPath(), u"Press line");
    ASSERT_NE(child, nullptr);
    CDlgControllerStatus& panel = child->GetLeftpaneFormView()->Panel();
    AlarmTextRecord record;
    ASSERT_EQ(LoadAlarmText(0x05, record), kAlarmFound);
    const CString expected = CString(u" 5 : ") + record.shortText;
    ASSERT_TRUE(uitest::WaitUntil([&] { return panel.AlarmText() == expected; }, 10000)) << panel.AlarmText().ToUtf8();

    auto alarmShown = [&] {
        CString text;
        panel.GetDlgItemText(IDC_STATUS_ALARM, text);
        return text;
    };
    bool on = false, off = false;
    for (int tick = 0; tick < 24 && !(on && off); ++tick) {
        uitest::Pump(100);
        const CString shown = alarmShown();
        on |= shown == expected;
        off |= shown.IsEmpty();
    }
    EXPECT_TRUE(on && off) << "the alarm blinks";

    // The lamps show the bits the poll stored.
    const std::shared_ptr<StatusCells> cells = CDataManager::GetStatusCells();
    ASSERT_TRUE(cells);
    child->SendMessage(UM_PAUSEPOLLING);
    const StatusSnapshot values = cells->Snapshot();
    panel.Refresh();
    auto lamp = [&](int id) { return static_cast<CLedLamp*>(panel.GetDlgItem(id))->GetState(); };
    EXPECT_EQ(lamp(IDC_STATUS_LAMP_SERVO), (values.options & 0x0800) != 0);
    EXPECT_EQ(lamp(IDC_STATUS_LAMP_ALARM), (values.options & 0x4000) != 0);
    EXPECT_EQ(lamp(IDC_STATUS_LAMP_TEACH), (values.options & 0x0008) != 0);
    EXPECT_EQ(lamp(IDC_STATUS_LAMP_INPUT), (values.inputs & 0x1000) != 0);
    child->SendMessage(UM_RESUMEPOLLING);

    // Another window comes to the front.
    const CString path = WriteDataFile(world.Path("other.yvekd"));
    world.App().OpenDataFile(path);
    ASSERT_EQ(world.ChildCount(), 2);
    ASSERT_NE(world.Active(), child);
    const bool servo = lamp(IDC_STATUS_LAMP_SERVO);
    cells->SetOptions(servo ? 0 : 0x0800);
    uitest::Pump(300);
    for (int tick = 0; tick < 12; ++tick) {
        uitest::Pump(100);
        EXPECT_EQ(alarmShown(), expected) << "steady while the window is not the active one";
    }
    EXPECT_EQ(lamp(IDC_STATUS_LAMP_SERVO), servo) << "the lamps stay as they were";
}

// The status strip is refreshed when a poll cycle changed what it shows, not
// on a timer: once it shows its own controller with nothing to blink, its
// timer rests and a still controller refreshes nothing; a new position shows
// at the end of the cycle that read it, the timer still resting.
TEST_F(ManagerOnlineTest, TheStatusPanelRestsWhileNothingChangesAndShowsAChangeAtOnce)
{
    ASSERT_FALSE(emulator.ServePty().empty()) << emulator.LastError();
    emulator.Controller(1).SetDValue(0, 1250);
    ManagerWorld world;
    CChildFrame* child = world.StartOnline(kCom, emulator.PtyPath(), u"Press line");
    ASSERT_NE(child, nullptr);
    CDlgControllerStatus& panel = child->GetLeftpaneFormView()->Panel();
    auto* segments = dynamic_cast<CSevenSegmentDisplay*>(panel.GetDlgItem(IDC_STATUS_POSITION));
    ASSERT_NE(segments, nullptr);
    const std::shared_ptr<StatusCells> cells = CDataManager::GetStatusCells();
    ASSERT_TRUE(cells);
    ASSERT_TRUE(uitest::WaitUntil([&] { return cells->Status().d0 == 1250 && !panel.IsTicking(); }, 10000))
        << "the timer rests once the panel shows its controller";
    const CString still = segments->GetText();
    EXPECT_FALSE(still.IsEmpty());

    testsupport::MessageCounter news(UM_STATUSCHANGED);
    cells->WatchChanges(news.GetSafeHwnd(), news.Message());
    const std::uint64_t cycles = CDataManager::PollCycleCount();
    ASSERT_TRUE(uitest::WaitUntil([&] { return CDataManager::PollCycleCount() >= cycles + 4; }, 10000));
    EXPECT_EQ(news.Count(), 0) << "cycles that changed nothing tell nothing";
    EXPECT_FALSE(panel.IsTicking());
    EXPECT_EQ(segments->GetText(), still);

    emulator.Controller(1).SetDValue(0, 98765);
    // The cycle posts to each watcher in turn, so the panel may show the
    // change before the counter's message is even posted: wait for both.
    EXPECT_TRUE(uitest::WaitUntil([&] { return segments->GetText() != still && news.Count() >= 1; }, 10000))
        << "the new position shows, and the watchers are told";
    EXPECT_EQ(cells->Status().d0, 98765);
    EXPECT_FALSE(panel.IsTicking()) << "without the timer";
    cells->StopWatching(news.GetSafeHwnd());
}

TEST_F(ManagerOnlineTest, AWindowOnATcpLinkShowsItsController)
{
    const uint16_t port = emulator.ServeTcp();
    ASSERT_NE(port, 0);
    ManagerWorld world;
    ASSERT_TRUE(world.Start());
    CChildFrame* child = world.OpenTcpWindow(port, u"Cell 4");
    ASSERT_NE(child, nullptr);
    CString title;
    child->GetWindowText(title);
    EXPECT_NE(title.Find(u"127.0.0.1"), -1);
    EXPECT_NE(RootText(child).Find(u"KX-Q05"), -1);
    EXPECT_TRUE(child->Session()->IsConnected());

    world.Boxes().Answer(IDOK, u"Disconnect");
    world.Command(IDM_DISCONNECT);
    EXPECT_FALSE(child->Session()->IsConnected());
    world.Boxes().Answer(IDOK, u"Connect");
    world.Command(IDM_CONNECT);
    EXPECT_TRUE(child->Session()->IsConnected());
}

TEST_F(ManagerOnlineTest, ALineWhoseOnlyControllerIsNotNodeOneIsTaken)
{
    emu::Emulator other;
    emu::ControllerModel& c = other.AddController(5, "Q05");
    c.SetControllerName("KX-Q05");
    c.SetRobot("SA4-L06");
    ASSERT_FALSE(other.ServePty().empty());
    ManagerWorld world;
    world.MapPorts({{kCom, other.PtyPath()}});
    ASSERT_TRUE(world.Start());
    world.Boxes().Answer(IDOK, u"Controllers found");
    EXPECT_EQ(world.NewOnline(kCom, u"Node five"), IDOK);
    ASSERT_EQ(world.ChildCount(), 1);
    EXPECT_NE(RootText(world.Active()).Find(u"5"), -1);
}

TEST_F(ManagerOnlineTest, APortWithoutAControllerLeavesNoWindow)
{
    emu::Emulator empty;
    ASSERT_FALSE(empty.ServePty().empty());
    ManagerWorld world;
    world.MapPorts({{kCom, empty.PtyPath()}});
    ASSERT_TRUE(world.Start());
    world.Boxes().Answer(IDOK, u"");
    EXPECT_EQ(world.NewOnline(kCom, u"Nothing"), IDOK);
    EXPECT_EQ(world.ChildCount(), 0);
    EXPECT_EQ(world.App().Registry().Count(), 0) << "nothing is entered in the registry";
    EXPECT_TRUE(world.Enabled(IDM_NEW_ONLINE)) << "the frame is idle again";
}

}  // namespace
