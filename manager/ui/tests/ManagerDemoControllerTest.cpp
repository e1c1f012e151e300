// The controller the run command plays, as a person meets it in the program:
// its actuator's stroke and speed in the information, its servo on, and a
// point taught where the axis stands.
#include "manager/ui/tests/ManagerTestSupport.h"

#include "manager/ui/DlgControllerStatus.h"
#include "manager/ui/LeftpaneFormView.h"
#include "manager/ui/PointTableGrid.h"
#include "manager/ui/RightpaneFormView.h"
#include "manager/widgets/LedLamp.h"
#include "resources/manager/ctrldlgs_ids.h"
#include "resources/manager/frame_ids.h"
#include "resources/manager/panes_ids.h"
#include "tests/support/emulator/DemoController.h"
#include "tests/support/emulator/Emulator.h"
#include "tests/support/emulator/StateFile.h"

namespace {

using namespace mgrtest;

// Fixture run once per language code listed at the end of the file; the parameter goes to
// ManagerWorld and into each screenshot's file name.
class ManagerDemoControllerTest : public ::testing::TestWithParam<const char*> {
protected:
    // Runs after every case of both languages, so widgets deleted during one case are flushed
    // before the next case starts.
    void TearDown() override { uitest::FlushDeletedWidgets(); }
};

TEST_P(ManagerDemoControllerTest, ItsActuatorShowsAndAPointCanBeTaught)
{
    emu::Emulator emulator;
    std::string error;
    // The emulator's line takes the demo controller's saved state before the manager connects to
    // it; if the load fails, the case stops and reports the loader's error text.
    ASSERT_TRUE(emu::LoadState(emu::kDemoControllerState, emulator.Line(), error)) << error;
    ManagerWorld world(GetParam());
    // The controller window opens on the emulator's pty; a null result means no window opened, and
    // the emulator's last error is printed.
    CChildFrame* child = world.StartOnline(1, emulator.ServePty(), u"Demo");
    ASSERT_NE(child, nullptr) << emulator.LastError();
    CRightpaneFormView* right = child->GetRightpaneFormView();

    ShowPane(child, 0);
    CString stroke;
    CString speed;
    right->Information().GetDlgItemText(IDC_INFO_STROKE, stroke);
    right->Information().GetDlgItemText(IDC_INFO_SPEED, speed);
    // Only prefixes are compared, so any text after the number is not checked: stroke with three
    // decimals, speed with two.
    EXPECT_TRUE(stroke.view().starts_with(u"300.000")) << stroke.ToUtf8();
    EXPECT_TRUE(speed.view().starts_with(u"300.00")) << speed.ToUtf8();
    // The status strip lights the servo and the leave to teach.
    CDlgControllerStatus& strip = child->GetLeftpaneFormView()->Panel();
    // Casts each status control to CLedLamp, so every id passed in must name a lamp on the strip.
    auto lamp = [&](int id) { return static_cast<CLedLamp*>(strip.GetDlgItem(id))->GetState(); };
    // The lamps light only once the controller's state has been read, so this polls with a 10000
    // limit instead of checking once.
    EXPECT_TRUE(uitest::WaitUntil([&] { return lamp(IDC_STATUS_LAMP_SERVO) && lamp(IDC_STATUS_LAMP_TEACH); }, 10000))
        << "servo on, teaching allowed";
    // Pumping and then running idle time lets the picture show the settled window.
    uitest::Pump(300);
    platform::RunAppIdle();
    EXPECT_TRUE(world.Grab(std::string("demo-controller-information.") + GetParam() + ".png"));

    // The axis stands at 12.50 mm; teaching point 4 there is allowed.
    ShowPane(child, 1);
    CRightpanePointtable& pane = right->PointTable();
    ASSERT_NE(pane.Manual(), nullptr);
    CPointTableGrid& grid = pane.Grid();
    // Slot 3 is the fourth slot, point 4 in the comment above; RowOfSlot turns it into the grid
    // row used below.
    const int row = CPointTableGrid::RowOfSlot(3);
    grid.SelectCell(row, 1, TRUE);
    uitest::DialogDriver panel(pane.Manual()->GetSafeHwnd());
    ASSERT_TRUE(uitest::WaitUntil([&] { return panel.Enabled(IDC_MAN_TEACH); }, 10000));
    // The answer is queued before the click; zero pending answers afterwards shows that a box
    // opened by the click took it.
    world.Boxes().Answer(IDOK, u"12.50");
    panel.Click(IDC_MAN_TEACH);
    EXPECT_EQ(world.Boxes().PendingAnswers(), 0u) << "teaching is allowed: no refusal";
    EXPECT_EQ(grid.GetCellText(row, PointRecord::kP).ToUtf8(), "12.50");
    platform::RunAppIdle();
    EXPECT_TRUE(world.Grab(std::string("demo-controller-taught.") + GetParam() + ".png"));
    // Queued for a box that quitting opens, answered No.
    world.Boxes().Answer(IDNO);
    world.Quit();
}

INSTANTIATE_TEST_SUITE_P(Languages, ManagerDemoControllerTest, ::testing::Values("en", "ja"));

}  // namespace
