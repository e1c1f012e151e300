// The manual panel inside the real program: its messages reach its own
// controller window (points sent before a START, the parameter pane told of
// a write, the running point followed in the point table), it is locked while
// its window has no link and while the controller runs its own program, and
// with two controller windows side by side each panel shows and teaches its
// own controller, whichever window the status poll served last.
#include "manager/ui/tests/ManualPanelTestSupport.h"

#include "manager/core/DataManager.h"
#include "manager/session/ControllerSession.h"
#include "manager/ui/LeftpaneFormView.h"
#include "manager/ui/RightpaneFormView.h"
#include "manager/widgets/SevenSegmentDisplay.h"
#include "platform/ui/FrameIds.h"
#include "resources/manager/ctrldlgs_ids.h"
#include "resources/manager/frame_ids.h"
#include "tests/support/emulator/Emulator.h"

#include <algorithm>

namespace {

using namespace mgrtest;
using namespace std::chrono_literals;

// Where in the emulator's log a command stands (-1: never sent).
int IndexOf(const emu::Emulator& emulator, const std::string& prefix)
{
    const std::vector<std::string> log = emulator.ReceivedCommands();
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
    return -1;
}

std::string DisplayText(CDlgManual& manual)
{
    auto* display = dynamic_cast<CSevenSegmentDisplay*>(manual.GetDlgItem(IDC_MAN_POINT_DISPLAY));
    return display ? display->GetText().ToUtf8() : "<none>";
}

// The position on a window's status strip, and how it shows a value.
std::string PositionText(CChildFrame& frame)
{
    CWnd* item = frame.GetLeftpaneFormView()->Panel().GetDlgItem(IDC_STATUS_POSITION);
    auto* display = dynamic_cast<CSevenSegmentDisplay*>(item);
    return display ? display->GetText().ToUtf8() : "<none>";
}

std::string PositionShown(CChildFrame& frame, double position)
{
    CWnd* item = frame.GetLeftpaneFormView()->Panel().GetDlgItem(IDC_STATUS_POSITION);
    auto* display = dynamic_cast<CSevenSegmentDisplay*>(item);
    return display ? display->FormatValue(position).ToUtf8() : std::string();
}

std::string PointShown(CDlgManual& manual, int point)
{
    auto* display = dynamic_cast<CSevenSegmentDisplay*>(manual.GetDlgItem(IDC_MAN_POINT_DISPLAY));
    return display ? display->FormatValue(point).ToUtf8() : std::string();
}

class ManagerManualPanelTest : public ManualPanelFixture {};

// A point edited in the grid, not yet written to the controller.
void EditPointPosition(ManagerWorld& world, CRightpanePointtable& pane, int point, const CString& text)
{
    CPointTableGrid& grid = pane.Grid();
    const int row = CPointTableGrid::RowOfSlot(point - 1);
    grid.SelectCell(row, 2, TRUE);
    ASSERT_TRUE(CFlxGrid::PlaceClipboardText(grid.GetSafeHwnd(), text));
    world.Command(ID_EDIT_PASTE);
    ASSERT_TRUE(grid.GetCellBold(row, 2)) << "the edit is marked as not written";
    grid.SelectCell(row, 1, TRUE);
}

TEST_P(ManagerManualPanelTest, StartWithUnsentPointsAsksAndSendsThemFirstOnlyOnYes)
{
    const std::string language = GetParam().language;
    emulator.SetAnswerForm(GetParam().answers);
    ManagerWorld world(language.c_str());
    CChildFrame* child = OpenOnline(world);
    ASSERT_NE(child, nullptr);
    CRightpanePointtable& pane = child->GetRightpaneFormView()->PointTable();
    ASSERT_NE(pane.Manual(), nullptr);
    uitest::DialogDriver panel(pane.Manual()->GetSafeHwnd());
    const int row = CPointTableGrid::RowOfSlot(1);
    EditPointPosition(world, pane, 2, u"12.50");

    {
        SCOPED_TRACE("Cancel: nothing is sent");
        emulator.ClearLog();
        world.Boxes().Answer(IDOK).Answer(IDCANCEL);
        panel.Click(IDC_MAN_START);
        EXPECT_EQ(world.Boxes().PendingAnswers(), 0u);
        EXPECT_EQ(IndexOf(emulator, "@START"), -1);
        EXPECT_EQ(IndexOf(emulator, "@P"), -1);
        EXPECT_EQ(emulator.Controller(1).CurrentMotion(), emu::Motion::None);
        EXPECT_TRUE(panel.Enabled(IDC_MAN_START)) << "the panel is the user's again";
        EXPECT_TRUE(pane.Grid().GetCellBold(row, 2)) << "the edit stays";
    }
    {
        SCOPED_TRACE("No: the controller runs its own point");
        emulator.ClearLog();
        // The end of the program is told; on a quick machine before the
        // click returns, so its answer is waiting from the start.
        world.Boxes().Answer(IDOK).Answer(IDNO).Answer(IDOK, u"");
        panel.Click(IDC_MAN_START);
        EXPECT_GE(IndexOf(emulator, "@START2.1"), 0);
        EXPECT_EQ(IndexOf(emulator, "@P"), -1) << "no point was written";
        ASSERT_TRUE(uitest::WaitUntil(
            [&] { return world.Boxes().PendingAnswers() == 0 && panel.Enabled(IDC_MAN_START); }, 10000));
        EXPECT_EQ(emulator.Controller(1).DValue(0), 2000) << "the axis went to the controller's point 2";
        EXPECT_EQ(emulator.Controller(1).Point(2)[1], 2000);
        EXPECT_TRUE(pane.Grid().GetCellBold(row, 2)) << "the edit stays unsent";
    }
    {
        SCOPED_TRACE("Yes: the points are written before START");
        emulator.ClearLog();
        world.Boxes().Answer(IDOK).Answer(IDYES);
        // The window's own write, with its question and its report.
        world.Boxes().Answer(IDOK).Answer(IDOK).Answer(IDOK, u"");
        panel.Click(IDC_MAN_START);
        const int written = IndexOf(emulator, "@P2.1=");
        const int start = IndexOf(emulator, "@START2.1");
        ASSERT_GE(written, 0) << "the edited point was written";
        ASSERT_GE(start, 0);
        EXPECT_LT(written, start) << "before the program started";
        ASSERT_TRUE(uitest::WaitUntil(
            [&] { return world.Boxes().PendingAnswers() == 0 && panel.Enabled(IDC_MAN_START); }, 10000));
        EXPECT_EQ(emulator.Controller(1).Point(2)[1], 1250);
        EXPECT_EQ(emulator.Controller(1).DValue(0), 1250) << "the axis went to the edited point";
        EXPECT_FALSE(pane.Grid().GetCellBold(row, 2)) << "written: the mark goes";
    }
    // The window shows where the axis stands now.
    EXPECT_TRUE(uitest::WaitUntil([&] { return PositionText(*child) == PositionShown(*child, 12.5); }, 10000))
        << PositionText(*child);
    Picture(world, "manual-start-" + language);
    world.Quit();
}

TEST_P(ManagerManualPanelTest, ASpeedWrittenFromThePanelReachesTheParameterPane)
{
    const std::string language = GetParam().language;
    emulator.SetAnswerForm(GetParam().answers);
    ManagerWorld world(language.c_str());
    CChildFrame* child = OpenOnline(world);
    ASSERT_NE(child, nullptr);
    CRightpaneFormView* right = child->GetRightpaneFormView();
    EXPECT_TRUE(uitest::WaitUntil([&] { return PositionText(*child) == PositionShown(*child, 0.0); }, 10000))
        << "the window shows its controller";
    uitest::DialogDriver panel(right->PointTable().Manual()->GetSafeHwnd());
    panel.Retype(IDC_MAN_K9_EDIT, u"55");
    world.Boxes().Answer(IDOK);
    panel.Click(IDC_MAN_K9_WRITE);
    EXPECT_EQ(world.Boxes().PendingAnswers(), 0u);
    EXPECT_EQ(emulator.Controller(1).Parameter(9), 55);

    // The parameter pane hears of the write at once, behind the point table:
    // it holds 55 as the controller's value, unmarked, before it is shown
    // again (showing it refreshes its rows anyway).
    CParameterGrid& grid = right->Parameter().Grid();
    const int row = grid.RowOfIndex(KParamIndex(9));
    ASSERT_GT(row, 0) << "K9 is listed";
    EXPECT_EQ(grid.GetCellText(row, 3).ToUtf8(), "55");
    EXPECT_FALSE(grid.GetCellBold(row, 3));
    ShowPane(child, 3);
    EXPECT_EQ(grid.GetCellText(row, 3).ToUtf8(), "55");
    EXPECT_FALSE(grid.GetCellBold(row, 3));
    Picture(world, "manual-k9-written-" + language);
    world.Quit();
}

TEST_P(ManagerManualPanelTest, ThePointTableFollowsTheRunningPointWhileThePanelIsActive)
{
    const std::string language = GetParam().language;
    emulator.SetAnswerForm(GetParam().answers);
    ManagerWorld world(language.c_str());
    CChildFrame* child = OpenOnline(world);
    ASSERT_NE(child, nullptr);
    CRightpanePointtable& pane = child->GetRightpaneFormView()->PointTable();
    CDlgManual& manual = *pane.Manual();
    CPointTableGrid& grid = pane.Grid();

    // The controller runs point 5: the row becomes the selected one.
    emulator.Controller(1).SetDValue(13, 5);
    ASSERT_TRUE(uitest::WaitUntil([&] { return grid.GetCurrentRow() == CPointTableGrid::RowOfSlot(4); }, 10000));
    EXPECT_EQ(DisplayText(manual), PointShown(manual, 5));
    EXPECT_EQ(manual.GetSelectedPoint(), 5) << "START and teach name the row shown";
    Picture(world, "manual-follow-" + language);

    // A row the user chooses stays chosen while the controller stays on 5.
    grid.SelectCell(CPointTableGrid::RowOfSlot(6), 1, TRUE);
    uitest::Pump(600);
    EXPECT_EQ(grid.GetCurrentRow(), CPointTableGrid::RowOfSlot(6));

    // Put away, the panel no longer moves the table.
    ::SendMessageW(pane.GetSafeHwnd(), WM_COMMAND, IDC_PANE_MANUAL_BUTTON, 0);
    emulator.Controller(1).SetDValue(13, 3);
    uitest::Pump(600);
    EXPECT_NE(grid.GetCurrentRow(), CPointTableGrid::RowOfSlot(2));
    world.Quit();
}

// Without a link nothing in the window moves the axis or talks to the
// controller, however the link went: the manual panel and the user-name button
// are locked (also when the panel is put away and brought back meanwhile), the
// point grid still takes edits, and connecting again gives both back with the
// edits kept. A connect whose read fails leaves them locked.
TEST_P(ManagerManualPanelTest, WithoutALinkThePanelAndTheUserNameButtonAreLockedAndTheGridStillTakesEdits)
{
    const std::string language = GetParam().language;
    emulator.SetAnswerForm(GetParam().answers);
    ManagerWorld world(language.c_str());
    CChildFrame* child = OpenOnline(world);
    ASSERT_NE(child, nullptr);
    const CControllerSession* session = child->Session();
    CRightpaneFormView* right = child->GetRightpaneFormView();
    CRightpanePointtable& pane = right->PointTable();
    constexpr int kControls[] = {IDC_MAN_JOG_MINUS, IDC_MAN_JOG_PLUS, IDC_MAN_INCH_MINUS, IDC_MAN_INCH_PLUS,
                                 IDC_MAN_START,     IDC_MAN_TEACH,    IDC_MAN_K9_WRITE,   IDC_MAN_K10_WRITE,
                                 IDC_MAN_K11_WRITE, IDC_MAN_STOP};
    const auto usable = [&](bool expected, const std::string& when) {
        SCOPED_TRACE(when);
        ASSERT_NE(pane.Manual(), nullptr);
        uitest::DialogDriver panel(pane.Manual()->GetSafeHwnd());
        for (const int id : kControls) EXPECT_EQ(panel.Enabled(id), expected) << "panel control " << id;
        EXPECT_EQ(right->Information().GetDlgItem(IDC_PANE_USER_NAME_BUTTON)->IsWindowEnabled() != FALSE, expected)
            << "the user-name button";
    };
    const auto connect = [&](bool readFails) {
        world.Boxes().Answer(IDOK);
        if (readFails) world.Boxes().Answer(IDOK);
        world.Command(IDM_CONNECT);
        EXPECT_EQ(world.Boxes().PendingAnswers(), 0u);
        ShowPane(child, 1);
    };
    struct Case {
        const char* name;
        std::function<void()> lose;
        std::function<void()> before;  // what is done before connecting again
    };
    const Case cases[] = {
        {"disconnected",
         [&] {
             world.Boxes().Answer(IDOK);
             world.Command(IDM_DISCONNECT);
         },
         [&] {
             // The points cannot be read: the window stays without its link.
             emulator.Script().OnLine("@READ PNT", emu::Fault::Ng(0x45), 1);
             connect(true);
             EXPECT_FALSE(session->IsConnected()) << "a connect whose read failed";
             usable(false, "after a connect whose read failed");
         }},
        {"the line dropped",
         [&] {
             world.Boxes().Answer(IDOK);
             emulator.DropLink();
             EXPECT_TRUE(uitest::WaitUntil([&] { return !session->IsConnected(); }, 20000));
             EXPECT_EQ(world.Boxes().PendingAnswers(), 0u) << "the user was told";
         },
         [&] { ASSERT_TRUE(emulator.ReopenPty()); }},
        {"the computer went to sleep",
         [&] {
             constexpr WPARAM kSuspending = 4;
             ::SendMessageW(world.FrameHwnd(), WM_POWERBROADCAST, kSuspending, 0);
             uitest::Pump(10);
         },
         [] {}},
    };
    int point = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShowPane(child, 1);
        usable(true, "connected");
        c.lose();
        ASSERT_FALSE(session->IsConnected());
        usable(false, "without a link");
        // The panel put away and brought back is still locked.
        uitest::DialogDriver(pane.GetSafeHwnd()).Click(IDC_PANE_MANUAL_BUTTON);
        uitest::DialogDriver(pane.GetSafeHwnd()).Click(IDC_PANE_MANUAL_BUTTON);
        usable(false, "the panel put away and brought back");
        // The grid is the window's data: it takes an edit, written with the next write.
        EditPointPosition(world, pane, point, u"7.25");
        Picture(world, std::string("manual-unlinked-") + std::to_string(point) + "-" + language);
        ShowPane(child, 0);
        Picture(world, std::string("information-unlinked-") + std::to_string(point) + "-" + language);
        c.before();
        connect(false);
        ASSERT_TRUE(session->IsConnected());
        usable(true, "connected again");
        const ControllerData* data = child->Document()->DataManager().GetCurrentController();
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->points[static_cast<size_t>(point - 1)].p, 725) << "the edit is kept";
        EXPECT_TRUE(pane.Grid().GetCellBold(CPointTableGrid::RowOfSlot(point - 1), 2)) << "and still marked unsent";
        ++point;
    }
    // The edits are the window's: closing asks about them.
    world.Boxes().Answer(IDNO);
    world.Quit();
}

// A controller that runs its own program (bit 0 of its mode K20) keeps the
// grids locked and nothing but STOP usable on the panel, from the moment its
// window opens and again after the window connected anew.
TEST_P(ManagerManualPanelTest, TheControllersBusyModeHoldsFromTheStartAndAcrossAReconnect)
{
    const std::string language = GetParam().language;
    emulator.SetAnswerForm(GetParam().answers);
    emulator.Controller(1).SetParameter(20, 1);
    ManagerWorld world(language.c_str());
    CChildFrame* child = OpenOnline(world);
    ASSERT_NE(child, nullptr);
    CRightpaneFormView* right = child->GetRightpaneFormView();
    CRightpanePointtable& pane = right->PointTable();
    const auto expectBusy = [&](const std::string& when) {
        SCOPED_TRACE(when);
        ASSERT_TRUE(child->Session()->IsBusy());
        EXPECT_FALSE(pane.AllowsEdit(ID_EDIT_PASTE)) << "the point grid";
        EXPECT_FALSE(right->Parameter().AllowsEdit(ID_EDIT_PASTE)) << "the parameter grid";
        ASSERT_NE(pane.Manual(), nullptr);
        uitest::DialogDriver panel(pane.Manual()->GetSafeHwnd());
        for (const int id : {IDC_MAN_JOG_PLUS, IDC_MAN_INCH_PLUS, IDC_MAN_START, IDC_MAN_TEACH, IDC_MAN_K9_WRITE})
            EXPECT_FALSE(panel.Enabled(id)) << "panel control " << id;
        EXPECT_TRUE(panel.Enabled(IDC_MAN_STOP)) << "the program can be stopped";
    };
    expectBusy("opened");
    Picture(world, "manual-busy-" + language);
    world.Boxes().Answer(IDOK);
    world.Command(IDM_DISCONNECT);
    EXPECT_FALSE(uitest::DialogDriver(pane.Manual()->GetSafeHwnd()).Enabled(IDC_MAN_STOP)) << "nothing to reach";
    world.Boxes().Answer(IDOK);
    world.Command(IDM_CONNECT);
    EXPECT_EQ(world.Boxes().PendingAnswers(), 0u);
    expectBusy("connected again");
    world.Quit();
}

INSTANTIATE_TEST_SUITE_P(Runs, ManagerManualPanelTest, ::testing::ValuesIn(kPanelRuns), PanelRunName);

class ManagerTeachTest : public ManagerManualPanelTest {};

// A position taught into an empty row defines the point with the column
// defaults, each within its column's limits, though the controller's default
// parameters (K52, K53) are 0.
TEST_F(ManagerTeachTest, APointTaughtIntoAnEmptyRowGetsDefaultsWithinTheColumnLimits)
{
    emu::ControllerModel& c = emulator.Controller(1);
    c.SetParameter(52, 0);
    c.SetParameter(53, 0);
    c.SetDValue(0, 4321);
    ManagerWorld world;
    CChildFrame* child = OpenOnline(world);
    ASSERT_NE(child, nullptr);
    CRightpanePointtable& pane = child->GetRightpaneFormView()->PointTable();
    CPointTableGrid& grid = pane.Grid();
    const int row = CPointTableGrid::RowOfSlot(8);
    grid.SelectCell(row, 1, TRUE);
    world.Boxes().Answer(IDOK, u"43.21");
    uitest::DialogDriver(pane.Manual()->GetSafeHwnd()).Click(IDC_MAN_TEACH);
    EXPECT_EQ(world.Boxes().PendingAnswers(), 0u);
    EXPECT_EQ(grid.GetCellText(row, PointRecord::kP).ToUtf8(), "43.21");
    EXPECT_EQ(grid.GetCellText(row, PointRecord::kDC).ToUtf8(), "1") << "DC is at least 1";
    EXPECT_EQ(grid.GetCellText(row, PointRecord::kQ).ToUtf8(), "1") << "Q is at least 1";

    emulator.ClearLog();
    world.Boxes().Answer(IDOK).Answer(IDOK);
    world.Command(IDM_WRITE_CONTROLLER);
    EXPECT_EQ(world.Boxes().PendingAnswers(), 0u);
    ASSERT_TRUE(c.PointUsed(9));
    const emu::PointFields written = c.Point(9);
    EXPECT_EQ(written[1], 4321);
    EXPECT_EQ(written[4], 1) << "DC";
    EXPECT_EQ(written[5], 1) << "Q";
    EXPECT_EQ(IndexOf(emulator, "@DC9.1=0"), -1);
    world.Quit();
}

// Two controllers in two tiled windows.
class ManagerTwoManualPanelsTest : public ::testing::TestWithParam<PanelRun> {
protected:
    ManagerTwoManualPanelsTest()
    {
        Prepare(first, "Q05", 11111, 3);
        Prepare(second, "Q10", 22222, 7);
    }
    static void Prepare(emu::Emulator& emulator, const char* model, int32_t position, int32_t point)
    {
        emu::ControllerModel& c = emulator.AddController(1, model);
        c.SetControllerName(std::string("KX-") + model);
        c.SetParameter(72, 2);
        for (int p = 1; p <= 8; ++p) c.SetPoint(p, PointAt(1000 * p));
        c.SetDValue(0, position);
        c.SetDValue(13, point);
    }
    void TearDown() override { uitest::FlushDeletedWidgets(); }

    emu::Emulator first;
    emu::Emulator second;
};

TEST_P(ManagerTwoManualPanelsTest, EachPanelShowsAndTeachesItsOwnController)
{
    const std::string language = GetParam().language;
    first.SetAnswerForm(GetParam().answers);
    second.SetAnswerForm(GetParam().answers);
    ASSERT_FALSE(first.ServePty().empty()) << first.LastError();
    ASSERT_FALSE(second.ServePty().empty()) << second.LastError();
    ManagerWorld world(language.c_str());
    world.MapPorts({{3, first.PtyPath()}, {4, second.PtyPath()}});
    ASSERT_TRUE(world.Start());
    world.Boxes().Answer(IDOK).Answer(IDOK);
    world.NewOnline(3, u"First");
    CChildFrame* a = world.Active();
    world.NewOnline(4, u"Second");
    CChildFrame* b = world.Active();
    ASSERT_EQ(world.ChildCount(), 2);
    ASSERT_NE(a, b);
    world.Frame().MoveWindow(0, 0, 1400, 900);
    world.Command(ID_WINDOW_TILE_VERT);
    ShowPane(a, 1);
    ShowPane(b, 1);
    CRightpanePointtable& paneA = a->GetRightpaneFormView()->PointTable();
    CRightpanePointtable& paneB = b->GetRightpaneFormView()->PointTable();
    CDlgManual& manualA = *paneA.Manual();
    CDlgManual& manualB = *paneB.Manual();

    // The active window's panel follows its controller; the other keeps its own.
    b->MDIActivate();
    ASSERT_TRUE(uitest::WaitUntil([&] { return DisplayText(manualB) == PointShown(manualB, 7); }, 10000));
    a->MDIActivate();
    ASSERT_TRUE(uitest::WaitUntil([&] { return DisplayText(manualA) == PointShown(manualA, 3); }, 10000));
    uitest::Pump(600);
    EXPECT_EQ(DisplayText(manualB), PointShown(manualB, 7)) << "the inactive panel never shows the other controller";
    EXPECT_EQ(paneB.Grid().GetCurrentRow(), CPointTableGrid::RowOfSlot(6)) << "nor follows it in its table";
    Picture(world, "manual-two-windows-" + language);

    // Back to the second window, then at once a teach in the first one,
    // while the status poll still holds the second controller's position.
    b->MDIActivate();
    ASSERT_TRUE(uitest::WaitUntil([&] { return CDataManager::GetStatusCells()->Status().d0 == 22222; }, 10000));
    a->MDIActivate();
    // The status strip, too, keeps its own controller's position until the
    // poll brings it (its timer's work, done here at once).
    a->GetLeftpaneFormView()->Panel().Refresh();
    EXPECT_EQ(PositionText(*a), PositionShown(*a, 111.11));
    const int rowA = CPointTableGrid::RowOfSlot(2);
    ASSERT_EQ(paneA.Grid().GetCurrentRow(), rowA);
    world.Boxes().Answer(IDOK, u"111.11");
    uitest::DialogDriver(manualA.GetSafeHwnd()).Click(IDC_MAN_TEACH);
    EXPECT_EQ(world.Boxes().PendingAnswers(), 0u);
    EXPECT_EQ(paneA.Grid().GetCellText(rowA, 2).ToUtf8(), "111.11");

    // A teach in the window that is not active takes its own controller too.
    world.Boxes().Answer(IDOK, u"222.22");
    paneB.Grid().SelectCell(CPointTableGrid::RowOfSlot(1), 1, TRUE);
    uitest::DialogDriver(manualB.GetSafeHwnd()).Click(IDC_MAN_TEACH);
    EXPECT_EQ(world.Boxes().PendingAnswers(), 0u);
    EXPECT_EQ(paneB.Grid().GetCellText(CPointTableGrid::RowOfSlot(1), 2).ToUtf8(), "222.22");
    // The taught points are left unwritten.
    world.Boxes().Answer(IDNO).Answer(IDNO);
    world.Quit();
}

INSTANTIATE_TEST_SUITE_P(Runs, ManagerTwoManualPanelsTest, ::testing::ValuesIn(kPanelRuns), PanelRunName);

}  // namespace
