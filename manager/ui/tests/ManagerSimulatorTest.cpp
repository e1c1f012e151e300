// The simulator started from a controller window: its data go to the
// simulator and come back only when it ends with the exit code that applies
// them; one simulator at a time, and its window cannot close meanwhile.
#include "manager/ui/tests/ManagerTestSupport.h"

#include "controller/ControllerData.h"
#include "manager/core/DataManager.h"
#include "manager/session/ControllerSession.h"
#include "manager/dialogs/DlgManual.h"
#include "manager/dialogs/tests/TransportTestSupport.h"
#include "manager/ui/ParameterGrid.h"
#include "manager/ui/RightpaneFormView.h"
#include "resources/manager/transport_ids.h"
#include "tests/support/emulator/Emulator.h"
#include "tests/support/ui/ScriptedDialogs.h"

namespace {

using namespace mgrtest;

class ManagerSimulatorTest : public ::testing::Test {
protected:
    void TearDown() override { uitest::FlushDeletedWidgets(); }
};

// Returns null when no child window is active; callers dereference the result only after an
// earlier step has shown that a window with data is open.
ControllerData* WindowData(ManagerWorld& world)
{
    return world.Active() ? world.Active()->Document()->DataManager().GetCurrentController() : nullptr;
}

TEST_F(ManagerSimulatorTest, OnlyTheExitCodeThatAppliesTheDataBringsThemBack)
{
    struct Case {
        const char* exitCode;
        const char16_t* robot;
    };
    // Two runs over the same data file: exit code "6" must bring the fake simulator's robot
    // SA4-L12 back into the window, while exit code "7" must leave the file's own SA4-L06 in
    // place.
    for (const Case& c : {Case{"6", u"SA4-L12"}, Case{"7", u"SA4-L06"}}) {
        SCOPED_TRACE(c.exitCode);
        ManagerWorld world;
        // The scoped environment tells the fake simulator program what to hand back and with which
        // exit code; each variable is restored when the loop body ends.
        ScopedEnv edit("QV_FAKE_SIMULATOR_EDIT", "SA4-L12");
        ScopedEnv exit("QV_FAKE_SIMULATOR_EXIT", c.exitCode);
        ASSERT_TRUE(world.Start());
        world.App().SetSimulatorProgram(u"qvtest-simulator");
        world.App().OpenDataFile(WriteDataFile(world.Path("sim.yvekd")));
        ASSERT_NE(WindowData(world), nullptr);
        EXPECT_TRUE(world.Enabled(IDM_SIMULATOR));
        world.Command(IDM_SIMULATOR);
        // Two waits are needed: first for an exit code to be recorded, then for the process to be
        // seen as stopped, before the window can act on the result.
        ASSERT_TRUE(uitest::WaitUntil([&] { return world.App().Simulator().ExitCode() != 0; }, 20000));
        ASSERT_TRUE(uitest::WaitUntil([&] { return !world.App().Simulator().IsRunning(); }, 20000));
        // Gives the window time to process the simulator's end before its data are read.
        uitest::Pump(300);
        EXPECT_EQ(WindowData(world)->robot, c.robot);
        // Data that came back are changes not yet saved: closing asks.
        const bool cameBack = std::string(c.exitCode) == "6";
        // Only the run that got data back leaves unsaved changes, so only that run queues a No for
        // the save question; the box count checked after closing must be 1 for "6" and 0 for "7".
        if (cameBack) world.Boxes().Answer(IDNO, u"have changed");
        world.Command(IDM_CLOSE_WINDOW);
        EXPECT_EQ(world.ChildCount(), 0);
        EXPECT_EQ(world.Boxes().Shown().size(), cameBack ? 1u : 0u);
    }
}

// Every value the simulator hands back is the window's: its data, the
// parameter table, the manual panel, the information and the file saved
// afterwards, whichever pane the user looked at while the simulator ran.
TEST_F(ManagerSimulatorTest, TheSpeedOverrideHandedBackReachesEveryPaneAndTheSavedFile)
{
    struct Case {
        const char* watched;
        int slot;
    };
    const Case cases[] = {
        {"the point table with its manual panel", 1},
        {"the parameter table", 3},
        {"the information", 0},
    };
    // Each case shows a different pane while the simulator runs, so the handed-back value must
    // reach panes that were hidden at the time and not just the one on screen.
    for (const Case& watched : cases) {
        SCOPED_TRACE(watched.watched);
        emu::Emulator emulator;
        emu::ControllerModel& c = emulator.AddController(1, "Q05");
        c.SetControllerName("KX-Q05");
        c.SetRobot("SA4-L06");
        // K9 starts at 50 on the controller; the fake simulator hands back 80, so any 50 seen
        // afterwards means the value did not arrive.
        c.SetParameter(9, 50);
        ManagerWorld world;
        CChildFrame* child = world.StartOnline(3, emulator.ServePty(), u"Line");
        ASSERT_NE(child, nullptr) << emulator.LastError();
        ScopedEnv edit("QV_FAKE_SIMULATOR_EDIT", "SA4-L12");
        ScopedEnv k9("QV_FAKE_SIMULATOR_K9", "80");
        ScopedEnv exit("QV_FAKE_SIMULATOR_EXIT", "6");
        world.App().SetSimulatorProgram(u"qvtest-simulator");
        CRightpaneFormView* right = child->GetRightpaneFormView();
        // Slots follow the case table: 0 is the information, 1 the point table with its manual
        // panel, 3 the parameter table.
        ShowPane(child, watched.slot);
        world.Command(IDM_SIMULATOR);
        ASSERT_TRUE(uitest::WaitUntil([&] { return world.App().Simulator().ExitCode() != 0; }, 20000));
        ASSERT_TRUE(uitest::WaitUntil([&] { return !world.App().Simulator().IsRunning(); }, 20000));
        uitest::Pump(300);

        EXPECT_EQ(WindowData(world)->paramSets[0].K(9), 80) << "the window's data";
        ShowPane(child, 1);
        ASSERT_NE(right->PointTable().Manual(), nullptr);
        CString shown;
        right->PointTable().Manual()->GetDlgItemText(IDC_MAN_K9_EDIT, shown);
        EXPECT_EQ(shown, CString(u"80")) << "the manual panel";
        ShowPane(child, 3);
        CParameterGrid& grid = right->Parameter().Grid();
        // The grid's parameter indices start at zero, so K9 is index 8; the row must be past row 0
        // before its value cell is read.
        const int k9Row = grid.RowOfIndex(8);
        ASSERT_GT(k9Row, 0);
        EXPECT_EQ(grid.GetCellText(k9Row, CParameterGrid::kValueCol), CString(u"80")) << "the parameter table";
        // Bold in the value cell is how the grid shows a value that has not been written to the
        // controller yet.
        EXPECT_TRUE(grid.GetCellBold(k9Row, CParameterGrid::kValueCol)) << "marked as not written yet";
        ShowPane(child, 0);
        right->Information().GetDlgItemText(IDC_INFO_ROBOT, shown);
        EXPECT_EQ(shown, CString(u"SA4-L12")) << "the information";
        // The slot number is part of the file name so that each case leaves its own screenshot,
        // for example simulator-handed-back-3.png.
        world.Grab(std::string("simulator-handed-back-") + std::to_string(watched.slot) + ".png");

        const CString saved = world.Path("handed-back.yvekd");
        {
            ScriptedDialogs dialogs;
            dialogs.ChooseFile({saved});
            world.Command(IDM_SAVE_AS);
        }
        const ControllerData onDisk = ReadDataFile(saved);
        EXPECT_EQ(onDisk.paramSets[0].K(9), 80) << "the saved file";
        EXPECT_EQ(onDisk.robot, CString(u"SA4-L12"));
        // The controller still holds the 50 it started with: the handed-back 80 went into the
        // window and the file, not over the link.
        EXPECT_EQ(c.Parameter(9), 50) << "nothing was written to the controller";
        world.Boxes().Answer(IDNO);
        world.Quit();
    }
}

TEST_F(ManagerSimulatorTest, WhileTheSimulatorRunsItsWindowStaysAndNoSecondOneStarts)
{
    ManagerWorld world;
    // The fake simulator keeps running until the test writes to this file, which holds it open for
    // as long as the checks below need.
    const std::string hold = (world.Folder() / "release").string();
    ScopedEnv wait("QV_FAKE_SIMULATOR_HOLD", hold);
    ScopedEnv exit("QV_FAKE_SIMULATOR_EXIT", "7");
    ASSERT_TRUE(world.Start());
    world.App().SetSimulatorProgram(u"qvtest-simulator");
    world.App().OpenDataFile(WriteDataFile(world.Path("one.yvekd")));
    world.Command(IDM_SIMULATOR);
    ASSERT_TRUE(world.App().Simulator().IsRunning());
    EXPECT_FALSE(world.Enabled(IDM_SIMULATOR)) << "one simulator at a time";
    // Closing is refused with a message box that mentions the simulator; this answer must be used
    // up by that box.
    world.Boxes().Answer(IDOK, u"simulator");
    world.Command(IDM_CLOSE_WINDOW);
    EXPECT_EQ(world.ChildCount(), 1) << "the window that runs the simulator stays";
    // Writing the file releases the held simulator; only after it has stopped may the window
    // close.
    std::ofstream(hold) << "go\n";
    ASSERT_TRUE(uitest::WaitUntil([&] { return !world.App().Simulator().IsRunning(); }, 20000));
    uitest::Pump(300);
    world.Command(IDM_CLOSE_WINDOW);
    EXPECT_EQ(world.ChildCount(), 0);
}

// A transport never borrows the link of the window that hands its data to
// the simulator: the simulator may give them back at any moment.
TEST_F(ManagerSimulatorTest, TheTransportsRefuseTheWindowThatRunsTheSimulator)
{
    emu::Emulator emulator;
    emulator.AddController(1, "Q05").SetControllerName("KX-Q05");
    const uint16_t port = emulator.ServeTcp();
    ASSERT_NE(port, 0);
    ManagerWorld world;
    const std::string hold = (world.Folder() / "release").string();
    ScopedEnv wait("QV_FAKE_SIMULATOR_HOLD", hold);
    ScopedEnv exit("QV_FAKE_SIMULATOR_EXIT", "7");
    ASSERT_TRUE(world.Start());
    world.App().SetSimulatorProgram(u"qvtest-simulator");
    ASSERT_NE(world.OpenTcpWindow(port, u"Cell 4"), nullptr);
    world.Command(IDM_SIMULATOR);
    ASSERT_TRUE(world.App().Simulator().IsRunning());

    CString busy;
    busy.LoadString(IDS_SIM_WINDOW_BUSY);
    world.Boxes().Answer(IDOK, std::u16string(busy.GetString()));
    // Clearing the log means that any command counted below was sent during the transport attempt.
    emulator.ClearLog();
    {
        // The script picks the local connection of the window that runs the simulator, confirms,
        // and expects the dialog to stay open after the refusal before cancelling out of it.
        transporttest::ModalScripts scripts({[](uitest::DialogDriver& d) {
            transporttest::ChooseTreeItem(d, IDC_TRANSPORT_TREE, u"127.0.0.1");
            d.Click(IDOK);
            EXPECT_TRUE(transporttest::StillOpen(d)) << "the user chooses another connection";
            d.Click(IDCANCEL);
        }});
        world.Command(IDM_GLOBAL_TRANSPORT);
    }
    EXPECT_EQ(world.Boxes().PendingAnswers(), 0u) << "the refusal was shown";
    int broadcasts = 0;
    // rfind with a start of 0 tests for a prefix, so this counts the commands that begin with
    // "@K75".
    for (const std::string& line : emulator.ReceivedCommands()) broadcasts += line.rfind("@K75", 0) == 0;
    EXPECT_EQ(broadcasts, 0) << "nothing went to the simulator's controller";
    std::ofstream(hold) << "go\n";
    ASSERT_TRUE(uitest::WaitUntil([&] { return !world.App().Simulator().IsRunning(); }, 20000));
    uitest::Pump(300);
}

// The hand-over to the simulator is made when a simulator starts, never by
// the questions a window asks of it meanwhile: its menus, a disconnect, a
// connect, the panes built anew.
TEST_F(ManagerSimulatorTest, AWindowThatAsksAboutTheSimulatorMakesNoHandOver)
{
    emu::Emulator emulator;
    emu::ControllerModel& c = emulator.AddController(1, "Q05");
    c.SetControllerName("KX-Q05");
    c.SetRobot("SA4-L06");
    ManagerWorld world;
    CChildFrame* child = world.StartOnline(3, emulator.ServePty(), u"Line");
    ASSERT_NE(child, nullptr) << emulator.LastError();
    world.App().SetSimulatorProgram(u"qvtest-simulator");
    EXPECT_TRUE(world.Enabled(IDM_SIMULATOR));
    world.Boxes().Answer(IDOK);
    world.Command(IDM_DISCONNECT);
    ASSERT_FALSE(child->Session()->IsConnected());
    world.Boxes().Answer(IDOK);
    world.Command(IDM_CONNECT);
    ASSERT_TRUE(child->Session()->IsConnected());
    EXPECT_TRUE(world.Enabled(IDM_SIMULATOR));
    // A disconnect followed by a connect must not have created a hand-over, even though the
    // simulator menu item was asked about in between.
    EXPECT_FALSE(world.App().HasSimulatorHandover());

    const std::string hold = (world.Folder() / "release").string();
    ScopedEnv wait("QV_FAKE_SIMULATOR_HOLD", hold);
    world.Command(IDM_SIMULATOR);
    // The hand-over exists only once a simulator has actually been started.
    EXPECT_TRUE(world.App().HasSimulatorHandover());
    ASSERT_TRUE(world.App().Simulator().IsRunning());
    EXPECT_FALSE(world.Enabled(IDM_SIMULATOR)) << "one simulator at a time";
    std::ofstream(hold) << "go\n";
    ASSERT_TRUE(uitest::WaitUntil([&] { return !world.App().Simulator().IsRunning(); }, 20000));
    uitest::Pump(300);
    world.Quit();
}

// The simulator's lock and the lock of a window without a link are kept
// apart: connecting again while the simulator holds the data leaves every
// pane locked, and the simulator's end gives the grids back but not the
// manual panel and the user-name button of a window that has no link.
TEST_F(ManagerSimulatorTest, AReconnectKeepsTheSimulatorsLockAndItsEndKeepsTheLinksLock)
{
    // Both language builds run the same steps, and each leaves its own pair of screenshots.
    for (const char* language : {"en", "ja"}) {
        SCOPED_TRACE(language);
        emu::Emulator emulator;
        emu::ControllerModel& c = emulator.AddController(1, "Q05");
        c.SetControllerName("KX-Q05");
        c.SetRobot("SA4-L06");
        ManagerWorld world(language);
        CChildFrame* child = world.StartOnline(3, emulator.ServePty(), u"Line");
        ASSERT_NE(child, nullptr) << emulator.LastError();
        const std::string hold = (world.Folder() / "release").string();
        ScopedEnv wait("QV_FAKE_SIMULATOR_HOLD", hold);
        ScopedEnv exit("QV_FAKE_SIMULATOR_EXIT", "7");
        world.App().SetSimulatorProgram(u"qvtest-simulator");
        const CControllerSession* session = child->Session();
        CRightpaneFormView* right = child->GetRightpaneFormView();
        CRightpanePointtable& points = right->PointTable();
        // Three locks are tracked apart: grid editing, the manual panel's controls, and the
        // user-name button on the information pane.
        struct State {
            bool grids;
            bool panel;
            bool userName;
        };
        // Whether paste is allowed stands for whether a grid can be edited; comparing with FALSE
        // turns the BOOL result into a bool.
        const auto expectState = [&](State expected, const std::string& when) {
            SCOPED_TRACE(when);
            EXPECT_EQ(points.AllowsEdit(ID_EDIT_PASTE) != FALSE, expected.grids) << "the point grid";
            EXPECT_EQ(right->Parameter().AllowsEdit(ID_EDIT_PASTE) != FALSE, expected.grids) << "the parameter grid";
            ASSERT_NE(points.Manual(), nullptr);
            uitest::DialogDriver panel(points.Manual()->GetSafeHwnd());
            for (const int id : {IDC_MAN_JOG_PLUS, IDC_MAN_INCH_MINUS, IDC_MAN_START, IDC_MAN_TEACH, IDC_MAN_K9_WRITE})
                EXPECT_EQ(panel.Enabled(id), expected.panel) << "panel control " << id;
            EXPECT_EQ(right->Information().GetDlgItem(IDC_PANE_USER_NAME_BUTTON)->IsWindowEnabled() != FALSE,
                      expected.userName)
                << "the user-name button";
        };
        // A connect is expected to raise exactly one box, answered with OK, and to leave the
        // session connected.
        const auto connect = [&] {
            world.Boxes().Answer(IDOK);
            world.Command(IDM_CONNECT);
            EXPECT_EQ(world.Boxes().PendingAnswers(), 0u);
            EXPECT_TRUE(session->IsConnected());
        };
        expectState({true, true, true}, "connected");

        world.Command(IDM_SIMULATOR);
        ASSERT_TRUE(world.App().Simulator().IsRunning());
        expectState({false, false, false}, "the simulator holds the data");

        // Queues an OK for the box that reports the lost link.
        world.Boxes().Answer(IDOK);
        emulator.DropLink();
        ASSERT_TRUE(uitest::WaitUntil([&] { return !session->IsConnected(); }, 20000));
        ASSERT_TRUE(emulator.ReopenPty());
        connect();
        // Getting the link back must not lift the lock that the simulator holds on every pane.
        expectState({false, false, false}, "connected again while the simulator holds the data");
        ShowPane(child, 1);
        world.Grab(std::string("simulator-reconnected-") + language + ".png");

        // The computer goes to sleep and the link with it.
        constexpr WPARAM kSuspending = 4;
        ::SendMessageW(world.FrameHwnd(), WM_POWERBROADCAST, kSuspending, 0);
        // A short pump lets the suspend message take the link down before the session is checked.
        uitest::Pump(10);
        ASSERT_FALSE(session->IsConnected());
        std::ofstream(hold) << "go\n";
        ASSERT_TRUE(uitest::WaitUntil([&] { return !world.App().Simulator().IsRunning(); }, 20000));
        uitest::Pump(300);
        // The simulator's end gives the grids back, but the panel and the user-name button stay
        // locked because the window now has no link.
        expectState({true, false, false}, "the simulator ended, without a link");
        world.Grab(std::string("simulator-ended-unlinked-") + language + ".png");

        connect();
        // With the link back and no simulator running, all three locks are lifted.
        expectState({true, true, true}, "connected again");
        world.Quit();
    }
}

}  // namespace
