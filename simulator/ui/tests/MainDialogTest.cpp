// The main dialog started offline with the installed database, worked as a
// person works it: controller and robot, points, motions, Execute, results,
// files.
#include "simulator/ui/tests/SimulatorTestSupport.h"

namespace {

using simui::AppState;

// Run once per resource language by the instantiation at the end.
class MainDialogTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MainDialogTest, StartsWithTheFirstControllerAndOneEmptyMotion)
{
    uitest::ScopedResources module(u"pellarun", GetParam());
    // Nothing below means anything if the language's resources failed to load.
    ASSERT_TRUE(module.Loaded());
    AppState state;
    ScriptedMessageBox boxes;
    CSimulatorDlg dlg;
    const INT_PTR result = uitest::RunModal(dlg, [](uitest::DialogDriver& d) {
        EXPECT_EQ(d.ComboSelection(IDC_CONTROLLER_COMBO), 0);
        EXPECT_EQ(d.Text(IDC_CONTROLLER_COMBO), CString(u"KX-Q05"));
        EXPECT_EQ(d.Text(IDC_ROBOT_COMBO), CString(u"SA4-L03"));
        CGridCtrl* motions = simui::Grid(d, IDC_MOTION_GRID);
        CString name;
        // The expected name is built from the same format string with 1, so it holds in either
        // language.
        name.Format(CString([] { CString s; s.LoadString(IDS_MOTION_NAME); return s; }()), 1);
        EXPECT_EQ(motions->GetCellText(1, 0), name);
        EXPECT_EQ(motions->GetCellText(1, 3), CString(u"0"));
        // Only one motion row exists at start.
        EXPECT_TRUE(motions->GetCellText(2, 0).IsEmpty());
        // Keeps a picture of the dialog, named by the language.
        simui::KeepPicture(d, "main-dialog", GetParam());
        simui::Command(d, ID_FILE_EXIT);
    });
    // An exit with nothing edited ends the modal loop with 1.
    EXPECT_EQ(result, 1);
}

TEST(MainDialogMenuTest, OfflineOnlyCloseWaitsForAnOpenFile)
{
    uitest::ScopedResources module(u"pellarun", "en");
    AppState state;
    ScriptedMessageBox boxes;
    // Watches these four File menu commands; Greyed returns the ones that were greyed when the
    // menu was shown.
    simui::MenuInspector menus({ID_FILE_OPEN_DATA, ID_FILE_SAVE_DATA, ID_FILE_SAVE_DATA_AS, ID_FILE_CLOSE_DATA});
    CSimulatorDlg dlg;
    uitest::RunModal(dlg, [&](uitest::DialogDriver& d) {
        d.Click(IDC_MENU_FILE);
        // With no file open, Close is the only one of the four greyed.
        EXPECT_EQ(menus.Greyed(), (std::vector<UINT>{ID_FILE_CLOSE_DATA}));
        simui::Command(d, ID_FILE_EXIT);
    });
}

TEST(MainDialogUnitsTest, CustomUnitsAreAskedForAndShowSpeedsInMmPerSecond)
{
    uitest::ScopedResources module(u"pellarun", "en");
    AppState state;
    ScriptedMessageBox boxes;
    CSimulatorDlg dlg;
    uitest::RunModal(dlg, [&](uitest::DialogDriver& d) {
        simui::ChooseCellEntry(d, IDC_POINT_GRID, 1, 1, 1);
        CGridCtrl* points = simui::Grid(d, IDC_POINT_GRID);
        // No keeps the standard units and the speed in percent.
        boxes.Answer(IDNO, u"Change to custom settings?");
        d.Click(IDC_UNITS_CUSTOM);
        EXPECT_EQ(d.Check(IDC_UNITS_STANDARD), static_cast<UINT>(BST_CHECKED));
        EXPECT_EQ(points->GetCellText(1, 3), CString(u"100"));
        boxes.Answer(IDYES, u"Change to custom settings?");
        d.Click(IDC_UNITS_CUSTOM);
        EXPECT_EQ(points->GetCellText(0, 3), CString(u"Speed[mm/s]"));
        // Switching to custom turns 100 % into 150.00 mm/s.
        EXPECT_EQ(points->GetCellText(1, 3), CString(u"150.00")) << "100 % of the robot's 150 mm/s";
        simui::EditCell(d, IDC_POINT_GRID, 1, 3, u"500");
        // 500 typed is held at 150.00.
        EXPECT_EQ(points->GetCellText(1, 3), CString(u"150.00")) << "held at the maximum speed";
        d.Click(IDC_UNITS_STANDARD);
        // Back to standard, 150.00 mm/s becomes 100 % again.
        EXPECT_EQ(points->GetCellText(1, 3), CString(u"100"));
        simui::ExitDiscardingEdits(d, boxes);
    });
}

TEST(MainDialogUnitsTest, ADoubleClickBelowTheMotionsAddsTheNextOne)
{
    uitest::ScopedResources module(u"pellarun", "en");
    AppState state;
    ScriptedMessageBox boxes;
    CSimulatorDlg dlg;
    uitest::RunModal(dlg, [&](uitest::DialogDriver& d) {
        simui::ChooseCellEntry(d, IDC_POINT_GRID, 1, 1, 1);
        simui::ChooseCellEntry(d, IDC_POINT_GRID, 2, 1, 1);
        CGridCtrl* motions = simui::Grid(d, IDC_MOTION_GRID);
        // A double click on the row below motion 1 adds nothing while motion 1 is incomplete.
        d.DoubleClickAt(IDC_MOTION_GRID, simui::CellCentre(motions, 2, 2));
        EXPECT_TRUE(motions->GetCellText(2, 0).IsEmpty()) << "motion 1 has no start and end yet";
        simui::ChooseCellEntry(d, IDC_MOTION_GRID, 1, 1, 0);
        simui::ChooseCellEntry(d, IDC_MOTION_GRID, 1, 2, 1);
        d.DoubleClickAt(IDC_MOTION_GRID, simui::CellCentre(motions, 2, 2));
        // Once motion 1 has a start and an end, the double click adds motion 2, starting at motion
        // 1's end.
        EXPECT_EQ(motions->GetCellText(2, 0), CString(u"Motion 2"));
        EXPECT_EQ(motions->GetCellText(2, 1), CString(u"P2"));
        EXPECT_FALSE(d.Enabled(IDC_MODE_INDIVIDUAL)) << "the type is fixed once two motions exist";
        d.Click(IDC_DELETE_MOTION);
        EXPECT_TRUE(d.Enabled(IDC_MODE_INDIVIDUAL));
        // Deleting motion 2 unlocks motion 1's end cell.
        EXPECT_FALSE(motions->GetCellLocked(1, 2)) << "motion 1's end is free again";
        simui::ExitDiscardingEdits(d, boxes);
    });
}

// The control's screen rectangle in the dialog's client coordinates, its two corners converted one
// by one.
RECT ClientRectOf(HWND dialog, HWND control)
{
    RECT rect{};
    ::GetWindowRect(control, &rect);
    POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
    ::ScreenToClient(dialog, &corners[0]);
    ::ScreenToClient(dialog, &corners[1]);
    return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

TEST(MainDialogLayoutTest, ATallerWindowGivesTheListsTheHeight)
{
    uitest::ScopedResources module(u"pellarun", "en");
    AppState state;
    ScriptedMessageBox boxes;
    CSimulatorDlg dlg;
    uitest::RunModal(dlg, [](uitest::DialogDriver& d) {
        // Positions taken before the resize, to compare with those after it.
        const RECT execute = ClientRectOf(d.Dialog(), d.Item(IDC_EXECUTE));
        const RECT points = ClientRectOf(d.Dialog(), d.Item(IDC_POINT_GRID));
        const RECT motions = ClientRectOf(d.Dialog(), d.Item(IDC_MOTION_GRID));
        RECT window{};
        ::GetWindowRect(d.Dialog(), &window);
        ::MoveWindow(d.Dialog(), window.left, window.top, window.right - window.left,
                     window.bottom - window.top + 100, TRUE);
        // Lets the resize messages be handled before the controls are measured.
        uitest::Pump(20);
        const RECT execute2 = ClientRectOf(d.Dialog(), d.Item(IDC_EXECUTE));
        const RECT points2 = ClientRectOf(d.Dialog(), d.Item(IDC_POINT_GRID));
        const RECT motions2 = ClientRectOf(d.Dialog(), d.Item(IDC_MOTION_GRID));
        EXPECT_EQ(execute2.top - execute.top, 100);
        EXPECT_EQ(points2.top, points.top);
        // The 100 extra pixels are split: the point list grows by 50, the motion list moves down
        // 50 and grows by 50, and Execute moves down the whole 100.
        EXPECT_EQ(points2.bottom - points.bottom, 50);
        EXPECT_EQ(motions2.top - motions.top, 50);
        EXPECT_EQ(motions2.bottom - motions.bottom, 100);
        ::MoveWindow(d.Dialog(), window.left, window.top, window.right - window.left, window.bottom - window.top,
                     TRUE);
        uitest::Pump(20);
        const RECT execute3 = ClientRectOf(d.Dialog(), d.Item(IDC_EXECUTE));
        // Back to the first height, Execute is back in its first place.
        EXPECT_EQ(execute3.top, execute.top);
        simui::Command(d, ID_FILE_EXIT);
    });
}

TEST(MainDialogLayoutTest, AFinePositioningControllerGivesThreeDecimals)
{
    uitest::ScopedResources module(u"pellarun", "en");
    AppState state;
    ScriptedMessageBox boxes;
    CSimulatorDlg dlg;
    uitest::RunModal(dlg, [&](uitest::DialogDriver& d) {
        simui::ChooseCellEntry(d, IDC_POINT_GRID, 1, 1, 1);
        simui::EditCell(d, IDC_POINT_GRID, 1, 2, u"12.34");
        d.ChooseComboEntry(IDC_CONTROLLER_COMBO, u"KX-V05");
        CGridCtrl* points = simui::Grid(d, IDC_POINT_GRID);
        // This controller shows three decimals, so 12.34 becomes 12.340.
        EXPECT_EQ(points->GetCellText(1, 2), CString(u"12.340"));
        simui::EditCell(d, IDC_POINT_GRID, 1, 2, u"1.2345");
        // 1.2345 typed shows as 1.235 at three decimals.
        EXPECT_EQ(points->GetCellText(1, 2), CString(u"1.235"));
        d.ChooseComboEntry(IDC_CONTROLLER_COMBO, u"KX-Q05");
        // Back on the first controller, at two decimals, 1.235 is expected as 1.23.
        EXPECT_EQ(points->GetCellText(1, 2), CString(u"1.23"));
        simui::ExitDiscardingEdits(d, boxes);
    });
}

INSTANTIATE_TEST_SUITE_P(Languages, MainDialogTest, ::testing::Values("en", "ja"));

}  // namespace
