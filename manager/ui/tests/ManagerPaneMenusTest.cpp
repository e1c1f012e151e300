// The panes' and the tree's context menus, the full-view choice kept from one
// run of the program to the next, and the point table of a pulse-train
// controller shown by the access level, entered through the access-code
// command as a person enters it.
#include "manager/ui/tests/ManagerTestSupport.h"

#include "manager/ui/ManagerMessages.h"
#include "manager/ui/RightpaneFormView.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/FrameIds.h"
#include "platform/ui/GlobalMemory.h"
#include "platform/ui/GridView.h"
#include "platform/ui/Menu.h"
#include "platform/ui/StandardDialogs.h"
#include "resources/manager/ctrldlgs_ids.h"
#include "tests/support/NamedController.h"
#include "tests/support/emulator/Emulator.h"

#include <QTest>

namespace {

using namespace mgrtest;

constexpr int kCom = 3;


// Opens the clipboard with no owner window; if it cannot be opened, the contents stay as they were
// and nothing is reported to the caller.
void EmptyTheClipboard()
{
    if (!::OpenClipboard(HWND())) return;
    ::EmptyClipboard();
    ::CloseClipboard();
}

// A right click on a cell of a grid, through the grid's own window.
void RightClick(CWnd& grid, int row, int column)
{
    // The grid is reached through the widget behind its window handle, so the click goes to the
    // same object that handles its context menu; a window with no grid behind it fails the
    // assertion and returns at once.
    auto* view = dynamic_cast<platform::ui::GridView*>(platform::ui::WidgetOf(grid.GetSafeHwnd()));
    ASSERT_NE(view, nullptr);
    // Scrolling the cell into view first makes its rectangle's centre a point on the visible cell,
    // so the right click lands on the cell that was asked for.
    view->EnsureVisible(row, column);
    const QPoint at = view->CellRect(row, column).center();
    QTest::mouseClick(view, Qt::RightButton, {}, at);
    // Pumping lets the menu and the command it returned be handled before the caller inspects the
    // recorder or the clipboard.
    uitest::Pump(20);
}

// Popup menus for the test: what each showed is kept (the menu itself is
// gone once it closed), and the answer is the command given.
class MenuRecorder final : public platform::IStandardDialogService {
public:
    // The scope member installs this recorder as the standard dialog service for as long as it
    // lives, so each block's recorder sees only the menus opened in that block; the answer is
    // returned for every menu shown.
    explicit MenuRecorder(UINT answer = 0) : m_answer(answer), m_scope(this) {}
    // File and colour dialogs are not expected here and get empty results.
    platform::FileDialogResult ShowFileDialog(const platform::FileDialogRequest&) override { return {}; }
    platform::ColorDialogResult ShowColorDialog(const platform::ColorDialogRequest&) override { return {}; }
    UINT ShowPopupMenu(const platform::PopupMenuRequest& request) override
    {
        // The items are copied at once because the menu no longer exists when the caller looks.
        shown.push_back(platform::MenuItemsOf(request.menu));
        return m_answer;
    }
    // The flags of a command in the menu shown last, or -1 when it is not there.
    int FlagsOf(UINT command) const
    {
        // Looks only at the last menu shown, so a caller checks presence with a result of 0 or
        // more and greying with MF_GRAYED.
        if (shown.empty()) return -1;
        for (const platform::PopupMenuItem& item : shown.back())
            if (item.id == command) return static_cast<int>(item.flags);
        return -1;
    }
    // One list of items for each menu opened, in order; its size counts the menus.
    std::vector<std::vector<platform::PopupMenuItem>> shown;

private:
    UINT m_answer;
    platform::ScopedStandardDialogService m_scope;
};


// Walks only the visible items, starting at the root, so an item under a collapsed node is not
// found; a match is an item whose data equals kind.
bool HasTreeItem(CChildFrame* child, int kind)
{
    CTreeCtrl& tree = child->GetTreeView()->GetTreeCtrl();
    for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextItem(item, TVGN_NEXTVISIBLE))
        if (static_cast<int>(tree.GetItemData(item)) == kind) return true;
    return false;
}

class ManagerPaneMenusTest : public ::testing::Test {
protected:
    void AddController(const char* model, const char* name)
    {
        // Each controller added gets parameter 72 set to 2 before the line is served.
        testsupport::AddNamedController(emulator, model, name).SetParameter(72, 2);
    }
    // Returns null as soon as any step fails: serving the terminal, starting with the given
    // arguments (by default the one word shown), or ending up with exactly one window.
    CChildFrame* OpenOnline(ManagerWorld& world, std::vector<CString> arguments = {u"quorvane"})
    {
        if (emulator.ServePty().empty()) return nullptr;
        world.MapPorts({{kCom, emulator.PtyPath()}});
        if (!world.Start(std::move(arguments))) return nullptr;
        // The answer carries no text, so it takes whatever box the scan shows.
        world.Boxes().Answer(IDOK);
        world.NewOnline(kCom, u"Line");
        if (world.ChildCount() != 1) return nullptr;
        // A fixed frame size with a maximised window gives the panes and grids the same room on
        // every run.
        world.Frame().MoveWindow(0, 0, 1200, 860);
        world.Active()->ShowWindow(SW_SHOWMAXIMIZED);
        uitest::Pump(10);
        return world.Active();
    }
    void TearDown() override { uitest::FlushDeletedWidgets(); }

    emu::Emulator emulator;
};

TEST_F(ManagerPaneMenusTest, TheGridsOpenTheirContextMenusAndTheirCommandsReachThePane)
{
    AddController("Q05", "KX-Q05");
    ManagerWorld world;
    CChildFrame* child = OpenOnline(world);
    ASSERT_NE(child, nullptr);
    CRightpaneFormView* right = child->GetRightpaneFormView();
    ShowPane(child, 1);
    CPointTableGrid& points = right->PointTable().Grid();
    const int row1 = CPointTableGrid::RowOfSlot(0);

    {
        SCOPED_TRACE("points: the menu of the point table, Paste grey without text; Copy copies the cell");
        // With the clipboard empty, Paste must be grey; the Copy answered below then leaves the
        // cell's text "10.00", which the parameter block relies on to find Paste enabled.
        EmptyTheClipboard();
        MenuRecorder menus(ID_EDIT_COPY);
        RightClick(points, row1, 2);
        ASSERT_EQ(menus.shown.size(), 1u);
        EXPECT_GE(menus.FlagsOf(32804), 0) << "the point table's own menu";
        EXPECT_NE(menus.FlagsOf(ID_EDIT_PASTE) & MF_GRAYED, 0);
        EXPECT_EQ(menus.FlagsOf(ID_EDIT_COPY) & MF_GRAYED, 0);
        uitest::Pump(20);
        EXPECT_EQ(ClipboardText().substr(0, 5), u"10.00");
    }
    {
        SCOPED_TRACE("parameters: the parameter table's menu");
        ShowPane(child, 3);
        CParameterGrid& grid = right->Parameter().Grid();
        MenuRecorder menus;
        RightClick(grid, grid.RowOfIndex(8), CParameterGrid::kValueCol);
        ASSERT_EQ(menus.shown.size(), 1u);
        EXPECT_GE(menus.FlagsOf(ID_EDIT_PASTE), 0);
        EXPECT_LT(menus.FlagsOf(ID_EDIT_CUT), 0) << "parameters are never cut";
        // Holds only because the point-table block copied text first; run alone, this block would
        // see an empty clipboard.
        EXPECT_EQ(menus.FlagsOf(ID_EDIT_PASTE) & MF_GRAYED, 0) << "the clipboard holds text now";
    }
    {
        SCOPED_TRACE("the tree: the online controller's menu, whose commands go to the window");
        CTreeView* tree = child->GetTreeView();
        tree->GetTreeCtrl().SelectItem(tree->GetTreeCtrl().GetRootItem());
        MenuRecorder menus(IDM_SHOW_PANE);
        // An lParam of (-1, -1) asks for the context menu as a keyboard would, so it is placed for
        // the selected root item rather than at a mouse position.
        tree->SendMessage(WM_CONTEXTMENU, tree->GetSafeHwnd().ToWParam(), MAKELPARAM(-1, -1));
        uitest::Pump(20);
        ASSERT_EQ(menus.shown.size(), 1u);
        EXPECT_GE(menus.FlagsOf(IDM_ALARM_LIST), 0);
        EXPECT_EQ(right->CurrentSlot(), 0) << "Show showed the information pane";
    }
    {
        SCOPED_TRACE("a controller that runs its program: no menu over its grids");
        // The running state is set on the emulator and only reaches the window through the read,
        // so the read must come before the click.
        emulator.Controller(1).SetParameter(20, 1);
        world.Boxes().Answer(IDOK);
        world.Command(IDM_READ_CONTROLLER);
        ShowPane(child, 1);
        MenuRecorder menus;
        RightClick(points, row1, 2);
        EXPECT_TRUE(menus.shown.empty());
    }
    world.Quit();
}

TEST_F(ManagerPaneMenusTest, TheFullViewChoiceIsKeptForTheNextRun)
{
    ManagerWorld world;
    // The same file is opened in both runs, so only the kept setting can make the second view
    // differ from the first.
    const CString path = WriteDataFile(world.Path("line.yvekd"));
    ASSERT_TRUE(world.Start());
    {
        ScriptedDialogs files;
        files.ChooseFile({path});
        world.Command(IDM_OPEN_DATA);
    }
    ASSERT_EQ(world.ChildCount(), 1);
    CChildFrame* child = world.Active();
    ShowPane(child, 1);
    CRightpanePointtable& pane = child->GetRightpaneFormView()->PointTable();
    EXPECT_EQ(pane.IsDlgButtonChecked(IDC_PANE_FULL_VIEW), BST_UNCHECKED) << "a first run shows the simple view";
    // A width of 0 for column 7 is how the simple view hides the detail columns.
    EXPECT_EQ(pane.Grid().GetColWidth(7), 0);
    ::SendMessageW(pane.GetDlgItem(IDC_PANE_FULL_VIEW)->GetSafeHwnd(), BM_CLICK, 0, 0);
    uitest::Pump(10);
    EXPECT_GT(pane.Grid().GetColWidth(7), 0) << "the detail columns show";
    world.Quit();

    // The same world is started again after Quit, so the full-view choice saved by the first run
    // is what the second run reads.
    ASSERT_TRUE(world.Start());
    {
        ScriptedDialogs files;
        files.ChooseFile({path});
        world.Command(IDM_OPEN_DATA);
    }
    ASSERT_EQ(world.ChildCount(), 1);
    child = world.Active();
    ShowPane(child, 1);
    CRightpanePointtable& again = child->GetRightpaneFormView()->PointTable();
    EXPECT_EQ(again.IsDlgButtonChecked(IDC_PANE_FULL_VIEW), BST_CHECKED);
    EXPECT_GT(again.Grid().GetColWidth(7), 0);
    world.Quit();
}

TEST_F(ManagerPaneMenusTest, APulseTrainControllersPointsFollowTheAccessLevel)
{
    AddController("LB", "KX-LB");
    {
        SCOPED_TRACE("level 0, then the access code: the grid stays hidden below level 5");
        ManagerWorld world;
        CChildFrame* child = OpenOnline(world);
        ASSERT_NE(child, nullptr);
        // Tree items are told apart by their item data; a kind-1 item is present for this
        // controller even at level 0.
        ASSERT_TRUE(HasTreeItem(child, 1)) << "an online pulse-train controller lists its points";
        ShowPane(child, 1);
        CRightpanePointtable& pane = child->GetRightpaneFormView()->PointTable();
        EXPECT_FALSE(pane.IsGridShown());
        EXPECT_FALSE(pane.Grid().IsWindowVisible());
        EXPECT_FALSE(pane.GetDlgItem(IDC_PANE_FULL_VIEW)->IsWindowVisible());
        EXPECT_FALSE(pane.GetDlgItem(IDC_PANE_MANUAL_BUTTON)->IsWindowVisible());
        EXPECT_FALSE(world.Enabled(ID_EDIT_COPY));
        world.Grab("panes-points-lb-hidden-en.png");

        // The code is typed through the access-code command, as the file's opening comment says,
        // and the test then expects the application to reach level 2.
        EnterAccessCode(world, u"valmoth");
        EXPECT_EQ(world.App().GetAccessLevel(), 2);
        EXPECT_FALSE(pane.IsGridShown()) << "level 2 does not show it";
        // A kind-7 item appears only after the level changes, which shows the open window took the
        // new level without being reopened.
        EXPECT_TRUE(HasTreeItem(child, 7)) << "but the level reached the window";
        world.Quit();
    }
    {
        SCOPED_TRACE("level 1 from the start-up switch shows the points and the manual panel");
        ManagerWorld world;
        // The extra start-up switch is what gives level 1 here; the code is not entered in this
        // run.
        CChildFrame* child = OpenOnline(world, {u"quorvane", u"/misplor"});
        ASSERT_NE(child, nullptr);
        ShowPane(child, 1);
        CRightpanePointtable& pane = child->GetRightpaneFormView()->PointTable();
        EXPECT_TRUE(pane.IsGridShown());
        EXPECT_TRUE(pane.Grid().IsWindowVisible());
        EXPECT_TRUE(pane.GetDlgItem(IDC_PANE_MANUAL_BUTTON)->IsWindowVisible());
        ASSERT_NE(pane.Manual(), nullptr);
        EXPECT_TRUE(pane.Manual()->GetDlgItem(IDC_MAN_START)->IsWindowVisible()) << "level 1 sees the whole panel";
        world.Quit();
    }
}

}  // namespace
