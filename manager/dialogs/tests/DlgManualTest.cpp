// The manual operation panel against the emulated controller, worked as a
// person works it: jog buttons held and let go, inch, teach, start and stop,
// and every failure leaves the panel usable.
#include "manager/dialogs/tests/CtrlDialogTestSupport.h"

#include "manager/dialogs/DlgManual.h"

#include "manager/core/DontShowAgain.h"
#include "manager/session/ControllerSession.h"
#include "resources/manager/ctrldlgs_ids.h"

namespace {

using namespace ctrltest;

// Each test gets a live link to the emulated controller "Q05" through OnlineController, a session
// for it, and the manual panel shown in a host window. The tests drive the panel with a simulated
// pointer and keys, then read the emulator's command log and its current motion.
class DlgManualTest : public ::testing::Test, protected OnlineController {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Open("Q05")) << emulator.LastError();
        // K(72) is changed before the copy on the next line, so the reference the panel compares
        // against carries the same value as the data.
        Data().FirstParamSet()->K(72) = 2;
        // The panel is handed the address of this copy. The speed-edit test reads K(10) back from
        // it after a write. Declared before panel, it is destroyed after the panel.
        reference = *Data().FirstParamSet();
        // The panel works on the session of the controller read at node 1.
        session.emplace(*manager);
        // The session lives in an optional so it can be built only after Open has run. The panel
        // is expected on node 1, the node the commands below name in their ".1" suffix.
        ASSERT_EQ(session->Node(), 1);
        ASSERT_TRUE(panel.Create(IDD_MANUAL, &host, *session, &reference));
        panel.ShowWindow(SW_SHOW);
        uitest::Pump(0);
    }
    void TearDown() override
    {
        // TearDown is also called from inside two tests before they build a panel of their own,
        // and gtest calls it again afterwards. The pointer is emptied before the window it may be
        // pressing goes away.
        pointer.reset();
        panel.DestroyWindow();
        uitest::FlushDeletedWidgets();
    }
    // Each helper builds a new driver from the panel's current handle instead of keeping one.
    uitest::DialogDriver Driver() { return uitest::DialogDriver(panel.GetSafeHwnd()); }
    HWND Item(int id) { return Driver().Item(id); }
    emu::Motion Motion() { return Controller().CurrentMotion(); }
    // Returns what PumpUntil returns: false when the emulator does not reach motion m. The tests
    // turn that into an ASSERT failure.
    bool WaitMotion(emu::Motion m) { return PumpUntil([&] { return Motion() == m; }); }
    // The panel counts as usable when all seven motion controls are enabled and neither a jog nor
    // a trace is flagged running. The first disabled control is reported by its id and ends the
    // check.
    bool PanelUsable()
    {
        uitest::DialogDriver d = Driver();
        for (int id : {IDC_MAN_JOG_MINUS, IDC_MAN_JOG_PLUS, IDC_MAN_INCH_MINUS, IDC_MAN_INCH_PLUS, IDC_MAN_START,
                       IDC_MAN_TEACH, IDC_MAN_STOP}) {
            if (!d.Enabled(id)) {
                ADD_FAILURE() << "control " << id << " is disabled";
                return false;
            }
        }
        // The running flags are checked after the buttons, so a panel that re-enables its buttons
        // but keeps a jog or trace flagged still fails.
        return !panel.IsJogRunning() && !panel.IsTraceRunning();
    }

    HostWindow host{340, 120};
    RobotParameterSet reference;
    std::optional<CControllerSession> session;
    CDlgManual panel;
    // Constructed in place so tests can press at once. Being optional lets TearDown destroy it
    // early.
    std::optional<Pointer> pointer{std::in_place};
};

// Both directions go through the same steps: press, wait for the motion, expect exactly one jog
// command and the other controls locked, hold, release, then expect exactly one stop and a usable
// panel.
TEST_F(DlgManualTest, AJogRunsWhileTheButtonIsHeldAndStopsWhenItIsLetGo)
{
    const struct {
        const char* name;
        int id;
        emu::Motion motion;
        const char* command;
    } cases[] = {
        {"JOG+", IDC_MAN_JOG_PLUS, emu::Motion::JogPlus, "@JOG+.1"},
        {"JOG-", IDC_MAN_JOG_MINUS, emu::Motion::JogMinus, "@JOG-.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the log per case makes the second case's stop count 1 again rather than 2.
        emulator.ClearLog();
        pointer->Press(Item(c.id));
        ASSERT_TRUE(WaitMotion(c.motion)) << "the axis moves while the button is held";
        EXPECT_EQ(Count(c.command), 1);
        EXPECT_TRUE(Driver().Enabled(IDC_MAN_STOP));
        EXPECT_FALSE(Driver().Enabled(IDC_MAN_INCH_PLUS)) << "nothing else starts while jogging";
        // Holding for 300 ms shows the jog is not a single step that ends by itself.
        PumpFor(300ms);
        EXPECT_EQ(Motion(), c.motion) << "still held: still moving";
        pointer->Release();
        ASSERT_TRUE(WaitMotion(emu::Motion::None)) << "let go: the axis stops";
        EXPECT_EQ(Count("@STOP.1"), 1);
        // The axis stopping at the controller and the panel clearing its jog flag are separate
        // events, so both are waited for before the panel is checked.
        ASSERT_TRUE(PumpUntil([&] { return !panel.IsJogRunning(); }));
        EXPECT_TRUE(PanelUsable());
    }
    // Neither a normal jog nor its stop may raise a message box.
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(DlgManualTest, ReleasingAfterTheControllerEndedTheJogSendsNoStop)
{
    // A 150 ms motion time makes the emulator end the jog by itself while the button is still
    // held.
    Controller().SetMotionTime(emu::Motion::JogPlus, 150ms);
    pointer->Press(Item(IDC_MAN_JOG_PLUS));
    ASSERT_TRUE(WaitMotion(emu::Motion::JogPlus));
    // Held on, the jog ends at the controller's own limit.
    ASSERT_TRUE(PumpUntil([&] { return !panel.IsJogRunning(); }));
    pointer->Release();
    // 300 ms of pumping after the release gives a late stop command time to reach the log. The
    // count must stay zero.
    PumpFor(300ms);
    EXPECT_EQ(Count("@STOP.1"), 0);
    EXPECT_TRUE(PanelUsable());
}

TEST_F(DlgManualTest, APulseTrainControllerShowsTheProgramControlsOnlyFromLevelFive)
{
    // The fixture's panel is taken down so a second panel, of type "LB", can be created on the
    // same host, session and reference.
    TearDown();
    // The type text is changed in the shared data before Create, so the new panel builds its
    // controls for the pulse-train type.
    Data().typeText = u"LB";
    CDlgManual lb;
    // The level is set before Create, so the program controls start hidden.
    lb.SetAccessLevel(2);
    ASSERT_TRUE(lb.Create(IDD_MANUAL, &host, *session, &reference));
    lb.ShowWindow(SW_SHOW);
    uitest::DialogDriver d(lb.GetSafeHwnd());
    for (int id : {IDC_MAN_START, IDC_MAN_STOP, IDC_MAN_TEACH, IDC_MAN_K9_EDIT, IDC_MAN_POINT_DISPLAY}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(d.Visible(id));
    }
    // Jogging stays available at level 2; only the program controls depend on the level.
    EXPECT_TRUE(d.Visible(IDC_MAN_JOG_PLUS));
    // Raising the level to 5 with the message must show the same five controls on the open panel
    // without re-creating it.
    lb.SendMessage(UM_MANUAL_ACCESS_LEVEL, 5, 0);
    for (int id : {IDC_MAN_START, IDC_MAN_STOP, IDC_MAN_TEACH, IDC_MAN_K9_EDIT, IDC_MAN_POINT_DISPLAY}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(d.Visible(id));
    }
    // lb is a local, destroyed at the end of this scope, before gtest runs TearDown again.
    lb.DestroyWindow();
}

TEST_F(DlgManualTest, AJogStopsWhenTheButtonLosesTheFocus)
{
    pointer->Press(Item(IDC_MAN_JOG_PLUS));
    ASSERT_TRUE(WaitMotion(emu::Motion::JogPlus));
    // Another control takes the focus while the mouse button is still down.
    // The speed edit stays usable while jogging; it takes the focus while the mouse button is still down.
    CWnd::FromHandle(Item(IDC_MAN_K9_EDIT))->SetFocus();
    // Moving the focus alone has to stop the axis; the mouse button is still down at this point.
    ASSERT_TRUE(WaitMotion(emu::Motion::None));
    EXPECT_EQ(Count("@STOP.1"), 1);
    pointer->Release();
    ASSERT_TRUE(PumpUntil([&] { return !panel.IsJogRunning(); }));
    EXPECT_TRUE(PanelUsable());
}

TEST_F(DlgManualTest, ADroppedLinkEndsTheJogAndGivesThePanelBack)
{
    pointer->Press(Item(IDC_MAN_JOG_PLUS));
    ASSERT_TRUE(WaitMotion(emu::Motion::JogPlus));
    // The answer is queued before the drop, so the message box the panel raises for the lost link
    // is answered with OK.
    boxes.Answer(IDOK, u"=49");
    emulator.DropLink();
    // The panel learns that no end can come on a dropped link.
    ASSERT_TRUE(PumpUntil([&] { return !panel.IsJogRunning(); }));
    // The release comes after the panel has given up the jog. PanelUsable then confirms no control
    // was left disabled.
    pointer->Release();
    EXPECT_TRUE(PanelUsable());
}

TEST_F(DlgManualTest, InchMovesOneStepAndGivesThePanelBack)
{
    // K11 is set to 50 both in the controller and in the panel's data copy, so the step the panel
    // knows and the step the emulator moves agree.
    Controller().SetParameter(11, 50);
    Data().FirstParamSet()->K(11) = 50;
    const int before = Controller().DValue(0);
    Driver().Click(IDC_MAN_INCH_PLUS);
    EXPECT_EQ(Count("@INCH+.1"), 1);
    // An inch uses the same running flag as a jog, so its end is awaited the same way.
    ASSERT_TRUE(PumpUntil([&] { return !panel.IsJogRunning(); }));
    // Example: with D0 at 0 before the click, one INCH+ leaves it at 50.
    EXPECT_EQ(Controller().DValue(0), before + 50);
    EXPECT_TRUE(PanelUsable());
}

// The pane locks the panel while its window has no link (or the simulator
// holds the data); nothing that gives the panel back meanwhile lifts that
// lock: the end of busy mode, the terminal after its origin return, the end
// of a motion the panel ran. Lifting the lock gives the panel back.
TEST_F(DlgManualTest, ALockedPanelStaysLockedWhateverGivesItBack)
{
    // A 300 ms inch is still under way when the lock comes in the third case.
    Controller().SetMotionTime(emu::Motion::InchPlus, 300ms);
    const struct {
        const char* name;
        bool inchFirst;  // an inch runs when the lock comes
        // giveBack is the event that would re-enable an unlocked panel. Each case runs it while
        // the lock is held.
        std::function<void()> giveBack;
    } cases[] = {
        {"the end of busy mode", false, [this] {
             // Entering and leaving busy mode re-enables the controls of a panel that is not
             // locked.
             panel.SetBusy(TRUE);
             panel.SetBusy(FALSE);
         }},
        {"the terminal after its origin return", false, [this] {
             // This pair passes FALSE as second argument. The lock and unlock calls in the loop
             // pass TRUE, and this pair must not lift that lock.
             panel.EnableOperation(FALSE, FALSE);
             panel.EnableOperation(TRUE, FALSE);
         }},
        {"the end of an inch", true, [this] { ASSERT_TRUE(PumpUntil([&] { return !panel.IsJogRunning(); })); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a usable panel, which the unlock at the end of the previous case
        // has to have restored.
        ASSERT_TRUE(PanelUsable());
        if (c.inchFirst) {
            Driver().Click(IDC_MAN_INCH_PLUS);
            // The flag is already set right after the click, because the 300 ms inch is still
            // running.
            ASSERT_TRUE(panel.IsJogRunning());
        }
        // This call with FALSE, TRUE is the lock under test.
        panel.EnableOperation(FALSE, TRUE);
        c.giveBack();
        // The three speed write buttons must stay disabled as well as the seven motion controls.
        for (int id : {IDC_MAN_JOG_MINUS, IDC_MAN_JOG_PLUS, IDC_MAN_INCH_MINUS, IDC_MAN_INCH_PLUS, IDC_MAN_START,
                       IDC_MAN_TEACH, IDC_MAN_K9_WRITE, IDC_MAN_K10_WRITE, IDC_MAN_K11_WRITE, IDC_MAN_STOP})
            EXPECT_FALSE(Driver().Enabled(id)) << "control " << id;
        // A click that reaches a locked panel anyway moves nothing.
        panel.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_MAN_INCH_MINUS, BN_CLICKED), 0);
        // SendMessage is handled at once. The pump lets any command the handler queued reach the
        // emulator before the log is counted.
        uitest::Pump(20);
        // Counting "@INCH-" without a node suffix catches an INCH- command for any node.
        EXPECT_EQ(Count("@INCH-"), 0);
        // Motion None also shows that the inch from the third case has ended by now.
        EXPECT_EQ(Controller().CurrentMotion(), emu::Motion::None);
        // Unlocking with the same second argument as the lock restores the panel for the next
        // case. PanelUsable after the loop checks the last unlock.
        panel.EnableOperation(TRUE, TRUE);
    }
    EXPECT_TRUE(PanelUsable());
}

TEST_F(DlgManualTest, TeachHandsTheCurrentPositionToThePointTable)
{
    // Teaching is allowed under this option status; setting the status to 0 further down withdraws
    // that leave.
    Controller().SetOptionStatus(0x0008);
    Controller().SetDValue(0, 12345);
    // Polling has to run so the status cells take D0 = 12345 from the controller; the teach hands
    // on that polled value.
    StartPolling();
    ASSERT_TRUE(PumpUntil([&] { return CDataManager::GetStatusCells()->Status().d0 == 12345; }));
    panel.SetSelectedPoint(7);
    // The confirmation box is expected to show the position 12345 as "123.45".
    boxes.Answer(IDOK, u"123.45");
    Driver().Click(IDC_MAN_TEACH);
    // The teach reaches the host as one message with id 0x15 carrying the polled position as its
    // second value.
    ASSERT_EQ(host.CountOf(0x15), 1);
    EXPECT_EQ(host.received.back().second, 12345u);

    // Without the controller's leave to teach, the refusal is shown and nothing is taught.
    Controller().SetOptionStatus(0);
    // Waiting until polling has read the cleared status keeps the panel from deciding on the old
    // one.
    ASSERT_TRUE(PumpUntil([&] { return CDataManager::GetStatusCells()->Options() == 0; }));
    boxes.Answer(IDOK, u"NG.1=42");
    Driver().Click(IDC_MAN_TEACH);
    EXPECT_EQ(host.CountOf(0x15), 1);
    // The queued answer was consumed, so the refusal box really appeared. Its text must name the
    // reason.
    EXPECT_EQ(boxes.PendingAnswers(), 0u);
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_NE(boxes.Shown().back().text.Find(u"Teaching not allowed"), -1)
        << "the refusal says why: " << boxes.Shown().back().text.ToUtf8();
}

TEST_F(DlgManualTest, APointProgramStartsAndEscapeStopsIt)
{
    Controller().SetPoint(3, {1, 10000, 100, 30, 30, 0, 0, 0, 0, 0, 0, 0, 0});
    // A 20 s motion time keeps the program running for the whole test, so only the stop can end
    // it.
    Controller().SetMotionTime(emu::Motion::Start, 20000ms);
    panel.SetSelectedPoint(3);
    boxes.Answer(IDOK, u"point program");
    Driver().Click(IDC_MAN_START);
    ASSERT_TRUE(WaitMotion(emu::Motion::Start));
    // The selected point 3 appears in the start command, addressed to node 1.
    EXPECT_EQ(Count("@START3.1"), 1);
    EXPECT_TRUE(Driver().Enabled(IDC_MAN_STOP)) << "STOP stays reachable while the program runs";
    // Focus moves to STOP when the program starts, which is what lets Escape and Space reach it.
    EXPECT_EQ(Driver().Focus(), IDC_MAN_STOP);
    EXPECT_FALSE(Driver().Enabled(IDC_MAN_JOG_PLUS));
    Driver().Key(Qt::Key_Escape);
    ASSERT_TRUE(WaitMotion(emu::Motion::None));
    ASSERT_TRUE(PumpUntil([&] { return !panel.IsTraceRunning(); }));
    EXPECT_TRUE(PanelUsable());
    EXPECT_EQ(boxes.PendingAnswers(), 0u);
    // Only the start confirmation was shown; the stop the user asked for adds no box.
    EXPECT_EQ(boxes.Shown().size(), 1u) << "a stop the user asked for is no error";

    // The same with the STOP button from the keyboard (Space on the focused button).
    boxes.Answer(IDOK, u"point program");
    Driver().Click(IDC_MAN_START);
    ASSERT_TRUE(WaitMotion(emu::Motion::Start));
    // Space presses the STOP button, which holds the focus since the start.
    Driver().Key(Qt::Key_Space);
    ASSERT_TRUE(WaitMotion(emu::Motion::None));
    ASSERT_TRUE(PumpUntil([&] { return !panel.IsTraceRunning(); }));
    EXPECT_TRUE(PanelUsable());
}

TEST_F(DlgManualTest, EveryFailedCommandShowsItsOwnErrorAndLeavesThePanelUsable)
{
    Controller().SetPoint(1, {1, 10000, 100, 30, 30, 0, 0, 0, 0, 0, 0, 0, 0});
    // Each block queues exactly the boxes it expects. Where PendingAnswers is then 0, every answer
    // was used, so each failure showed its own message.
    panel.SetSelectedPoint(1);
    {
        SCOPED_TRACE("INCH refused");
        emulator.Script().OnKeyword("INCH+", emu::Fault::Ng(0x42), 1);
        boxes.Answer(IDOK, u"NG.1=42");
        Driver().Click(IDC_MAN_INCH_PLUS);
        EXPECT_EQ(boxes.PendingAnswers(), 0u);
        EXPECT_TRUE(PanelUsable());
    }
    {
        SCOPED_TRACE("INCH unanswered");
        emulator.Script().OnKeyword("INCH-", emu::Fault::NoReply(), 1);
        boxes.Answer(IDOK, u"TimeOut");
        Driver().Click(IDC_MAN_INCH_MINUS);
        EXPECT_TRUE(PanelUsable());
    }
    {
        SCOPED_TRACE("START refused");
        emulator.Script().OnKeyword("START", emu::Fault::Ng(0x43), 1);
        // START first asks for confirmation and then shows the refusal, so two answers are queued
        // in that order.
        boxes.Answer(IDOK, u"point program");
        boxes.Answer(IDOK, u"NG.1=43");
        Driver().Click(IDC_MAN_START);
        EXPECT_EQ(boxes.PendingAnswers(), 0u);
        EXPECT_TRUE(PanelUsable());
    }
    {
        SCOPED_TRACE("JOG refused");
        emulator.Script().OnKeyword("JOG+", emu::Fault::Ng(0x44), 1);
        boxes.Answer(IDOK, u"NG.1=44");
        // Press and release follow at once. The refusal alone must leave the panel usable without
        // a stop being needed.
        pointer->Press(Item(IDC_MAN_JOG_PLUS));
        pointer->Release();
        EXPECT_EQ(boxes.PendingAnswers(), 0u);
        EXPECT_TRUE(PanelUsable());
    }
    {
        SCOPED_TRACE("a jog after failures shows no old error");
        // The box count is taken before the jog. It must not grow, so no error from the earlier
        // blocks is shown again.
        const size_t shown = boxes.Shown().size();
        pointer->Press(Item(IDC_MAN_JOG_MINUS));
        ASSERT_TRUE(WaitMotion(emu::Motion::JogMinus));
        pointer->Release();
        ASSERT_TRUE(WaitMotion(emu::Motion::None));
        ASSERT_TRUE(PumpUntil([&] { return !panel.IsJogRunning(); }));
        EXPECT_EQ(boxes.Shown().size(), shown);
        EXPECT_TRUE(PanelUsable());
    }
}

// The cases reveal the ranges: K9 runs 1 to 100 ("0" becomes 1, "250" becomes 100), and K11 runs
// 0.01 to 1.00 with two decimals. "0.5x" is not read as 0.5 and ends at the minimum.
TEST_F(DlgManualTest, SpeedEditsAreHeldToTheirRangesAndWrittenOnConfirmation)
{
    const struct {
        int id;
        const char16_t* typed;
        const char16_t* shown;
    } cases[] = {
        {IDC_MAN_K9_EDIT, u"0", u"1"},      {IDC_MAN_K9_EDIT, u"250", u"100"}, {IDC_MAN_K10_EDIT, u"55", u"55"},
        {IDC_MAN_K11_EDIT, u"5", u"1.00"}, {IDC_MAN_K11_EDIT, u"0", u"0.01"}, {IDC_MAN_K11_EDIT, u"0.5x", u"0.01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.typed).ToUtf8());
        Driver().Retype(c.id, c.typed);
        ::SetFocus(Item(IDC_MAN_STOP));
        uitest::Pump(0);
        EXPECT_EQ(Driver().Text(c.id), CString(c.shown));
    }
    // An edit counts as marked when its font weight is at least FW_BOLD.
    const auto bold = [&](int id) {
        LOGFONT font{};
        CWnd::FromHandle(Item(id))->GetFont()->GetLogFont(&font);
        return font.lfWeight >= FW_BOLD;
    };
    // The edit still holds 55 from the loop above.
    EXPECT_TRUE(bold(IDC_MAN_K10_EDIT)) << "55 differs from the controller's 50";
    Driver().Retype(IDC_MAN_K10_EDIT, u"50");
    EXPECT_FALSE(bold(IDC_MAN_K10_EDIT)) << "back to the controller's value";
    Driver().Retype(IDC_MAN_K10_EDIT, u"40");
    EXPECT_TRUE(bold(IDC_MAN_K10_EDIT)) << "a value that differs from the controller's is marked";
    ::SetFocus(Item(IDC_MAN_STOP));
    // The log is cleared so the count below sees only this write.
    emulator.ClearLog();
    boxes.Answer(IDOK, u"Jog speed");
    Driver().Click(IDC_MAN_K10_WRITE);
    EXPECT_FALSE(bold(IDC_MAN_K10_EDIT)) << "written: the mark goes";
    EXPECT_EQ(Count("@K10.1=40"), 1);
    EXPECT_EQ(Controller().Parameter(10), 40);
    // The written value is also copied into reference, the copy the panel compares against, which
    // is why the bold mark goes.
    EXPECT_EQ(reference.K(10), 40);
}

TEST_F(DlgManualTest, PicturesInBothLanguages)
{
    // The English picture is taken from the fixture's host before TearDown destroys its panel.
    KeepPicture(host.GetSafeHwnd(), "DlgManual.en");
    TearDown();
    // For the scope of this object the Japanese resources are loaded, so the panel created next
    // uses the Japanese dialog.
    uitest::ScopedResources japanese(u"resource", "ja");
    HostWindow jaHost{340, 120};
    CDlgManual jaPanel;
    ASSERT_TRUE(jaPanel.Create(IDD_MANUAL, &jaHost, *session, &reference));
    jaPanel.ShowWindow(SW_SHOW);
    KeepPicture(jaHost.GetSafeHwnd(), "DlgManual.ja");
    jaPanel.DestroyWindow();
}

}  // namespace
