// The window's data stay what the controller holds after every command that
// changes the controller: the initialisations reload the panes, a write never
// reports a value the controller does not show, and the user-name and network
// dialogs leave their results in the data, the panes and the saved file.
#include "manager/ui/tests/ManagerTestSupport.h"

#include "manager/core/DataManager.h"
#include "manager/ui/ParameterGrid.h"
#include "manager/ui/PointTableGrid.h"
#include "manager/ui/RightpaneFormView.h"
#include "resources/tools/ZeblLangLib_ids.h"
#include "tests/support/emulator/Emulator.h"
#include "tests/support/ui/ScriptedDialogs.h"

namespace {

using namespace mgrtest;

// The window is started on COM3, a port number the window's own line uses; the emulator's
// pseudo-terminal is what actually answers on it.
constexpr int kCom = 3;

// One Q05 controller on an EtherNet/IP interface, standby in K20, an old user name and network
// values in its comments, and three used points; every test builds its own world against this
// controller.
class ManagerDataStaysTrueTest : public ::testing::Test {
protected:
    ManagerDataStaysTrueTest()
    {
        emu::ControllerModel& c = emulator.AddController(1, "Q05");
        c.SetControllerName("KX-Q05");
        c.SetRobot("SA4-L06");
        c.SetInterface("EtherNet/IP");
        c.SetParameter(72, 2);
        // Mode 2 leaves bit 0 of K20 clear, so the initialisation commands stay offered.
        c.SetParameter(20, 2);
        // Comment 2 holds the user name that the user-name dialog changes and reads back.
        c.SetComment(2, "Old name");
        c.SetComment(9, "c0a80002");
        c.SetComment(8, "ffffff00");
        c.SetComment(7, "c0a800fe");
        // Points 1 to 3 are used, with P of 1000, 2000 and 3000; point 5 stays unused until the
        // first unshown case edits it.
        for (int p = 1; p <= 3; ++p) c.SetPoint(p, {1, 1000 * p, 50, 100, 100, 0, 0, 0, 0, 0, 0, 0, 0});
    }
    void TearDown() override { uitest::FlushDeletedWidgets(); }

    // ServePty is called on each Open; the user-name test opens once per case, each time with a
    // new world.
    CChildFrame* Open(ManagerWorld& world)
    {
        const std::string device = emulator.ServePty();
        CChildFrame* child = world.StartOnline(kCom, device, u"Line");
        EXPECT_NE(child, nullptr) << emulator.LastError();
        return child;
    }
    // Data is the window's editable copy and Reference the copy kept at the current index; the
    // tests treat an edit found in both as reaching the controller, and one found only in Data as
    // an unwritten edit.
    static ControllerData& Data(CChildFrame* child) { return *child->Document()->DataManager().GetCurrentController(); }
    static ControllerData& Reference(CChildFrame* child)
    {
        CDataManager& manager = child->Document()->DataManager();
        return *manager.GetReference(manager.GetCurrentIndex());
    }
    // The path is queued in ScriptedDialogs before the command, so the save dialog takes it; the
    // queue lives only for this call.
    static CString SaveAs(ManagerWorld& world, const std::string& name)
    {
        const CString path = world.Path(name);
        ScriptedDialogs dialogs;
        dialogs.ChooseFile({path});
        world.Command(IDM_SAVE_AS);
        return path;
    }
    // Works a tools dialog that a pane's button opens.
    static void RunFromButton(ManagerWorld& world, CWnd& pane, int button, int dialogControl,
                              const std::function<void(uitest::DialogDriver&)>& script)
    {
        // The finder accepts only an active window other than the frame that owns dialogControl,
        // so the script starts only once the tools dialog is up.
        const HWND frame = world.FrameHwnd();
        uitest::RunModal([&] {
            // The click runs the dialog's modal loop inside SendMessage; the returned IDOK is not
            // the dialog's result.
            pane.SendMessage(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
            return INT_PTR(IDOK);
        },
        [frame, dialogControl] {
            const HWND active = ::GetActiveWindow();
            return active != frame && ::GetDlgItem(active, dialogControl) ? active : HWND();
        },
        script);
    }

    emu::Emulator emulator;
};

// Every initialisation is offered, confirmed and reported with an information box; then two writes
// that the controller does not show must each fail without claiming success.
TEST_F(ManagerDataStaysTrueTest, AfterEveryInitialisationThePanesShowTheDataAndNoWriteClaimsAClearedPoint)
{
    ManagerWorld world;
    emulator.Controller(1).SetDValue(15, 1501);
    emulator.Controller(1).SetDValue(16, 777);
    CChildFrame* child = Open(world);
    ASSERT_NE(child, nullptr);
    // Trip and running-time initialisation are offered at level 5 only, which
    // no code or switch gives: the level is set here by hand.
    world.App().Access().ApplyStartupLevel(5);
    CRightpaneFormView* right = child->GetRightpaneFormView();
    ShowPane(child, 1);
    CPointTableGrid& grid = right->PointTable().Grid();
    const int row1 = CPointTableGrid::RowOfSlot(0);
    ASSERT_FALSE(grid.GetCellText(row1, 2).IsEmpty());

    const emu::ControllerModel& model = emulator.Controller(1);
    struct Case {
        const char* name;
        UINT command;
        std::function<void()> check;
    };
    // The order matters: TRIP and TIME check that the points stay, so INIT PNT comes after them,
    // and its cleared point 5 is what the first unshown case writes into.
    const Case cases[] = {
        {"INIT REC", IDM_INIT_REC, [&] { EXPECT_TRUE(model.Records().empty()); }},
        {"INIT TRIP", IDM_INIT_TRIP,
         [&] {
             EXPECT_EQ(model.DValue(16), 0) << "the trip counter";
             EXPECT_FALSE(grid.GetCellText(row1, 2).IsEmpty()) << "the points stay";
         }},
        {"INIT TIME", IDM_INIT_TIME,
         [&] {
             EXPECT_EQ(model.DValue(15), 0) << "the running time";
             EXPECT_EQ(model.DValue(16), 0);
             EXPECT_TRUE(Data(child).points[0].IsUsed()) << "the points stay";
         }},
        {"INIT PNT", IDM_INIT_PNT,
         [&] {
             EXPECT_FALSE(model.PointUsed(1));
             EXPECT_TRUE(grid.GetCellText(row1, 2).IsEmpty()) << "the point pane shows no cleared point";
             EXPECT_FALSE(Data(child).points[0].IsUsed());
             EXPECT_FALSE(Reference(child).points[0].IsUsed());
         }},
        {"INIT COMW", IDM_INIT_COMW,
         [&] {
             EXPECT_EQ(Data(child).user, CString()) << "the controller's default name";
             EXPECT_EQ(Data(child).ipAddress, CString(u"00000000"));
             EXPECT_EQ(Reference(child).gateway, CString(u"00000000"));
             CString user;
             right->Information().GetDlgItemText(IDC_INFO_USER, user);
             EXPECT_EQ(user, CString()) << "the information pane shows it";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(world.Enabled(c.command)) << "offered";
        // One answer confirms the command and one acknowledges its result; zero pending answers
        // after the command shows that both boxes came up.
        world.Boxes().Answer(IDOK).Answer(IDOK);
        world.Command(c.command);
        EXPECT_EQ(world.Boxes().PendingAnswers(), 0u);
        const std::vector<ScriptedMessageBox::Box> shown = world.Boxes().Shown();
        ASSERT_FALSE(shown.empty());
        // MB_ICONASTERISK is the information icon, so the last box is a success report rather than
        // an error.
        EXPECT_EQ(shown.back().type & MB_ICONMASK, static_cast<UINT>(MB_ICONASTERISK)) << shown.back().text.ToUtf8();
        c.check();
    }

    // A controller that answers OK to a write but does not show the value
    // written: the write says it failed and names what, never that the data
    // were written, and the user's edit stays an edit.
    CParameterGrid& parameters = right->Parameter().Grid();
    // RowOfIndex(9) is the row of K10, as the read-back line @?K10.1 below confirms.
    const int k10 = parameters.RowOfIndex(9);
    ASSERT_GT(k10, 0);
    struct Unshown {
        const char* name;
        std::function<void()> edit;
        const char* readBack;
        const char* answer;
        const char16_t* item;
        std::function<bool(const ControllerData&)> holds;
    };
    // Each case makes an edit, then scripts a single answer to that item's read-back which differs
    // from the edit, so the controller acknowledges the write but shows another value.
    const Unshown unshown[] = {
        {"a cleared point",
         [&] {
             // An edit in a row of a cleared point, as the pane offered before it reloaded.
             Data(child).points[4] = PointRecord{5, 1, 7000, 40, 100, 100, 0, 0, 0, 0, 0, 0, 0, 0};
         },
         "@?PNT5.1", "PNT5.1=M0,P0,S0,AC0,DC0,Q0,ZL0,ZH0,N0,J0,F0,C0,T0\r\nOK.1\r\n", u"PNT5",
         [](const ControllerData& d) { return d.points[4].p == 7000; }},
        {"a parameter typed into the table",
         [&] {
             ShowPane(child, 3);
             parameters.SetFocus();
             parameters.SetCurrentCell(k10, CParameterGrid::kValueCol);
             uitest::Pump(20);
             Type(u"40");
             Key(Qt::Key_Return);
             ASSERT_EQ(parameters.GetCellText(k10, CParameterGrid::kValueCol), CString(u"40"));
         },
         "@?K10.1", "K10.1=20\r\nOK.1\r\n", u"K10", [](const ControllerData& d) { return d.FirstParamSet()->K(10) == 40; }},
    };
    for (const Unshown& u : unshown) {
        SCOPED_TRACE(u.name);
        u.edit();
        // The count of 1 limits the scripted reply to the first read-back of this line, so later
        // reads are answered normally again.
        emulator.Script().OnLine(u.readBack, emu::Fault::Garbage(u.answer), 1);
        // The first box is matched by its text, "Write the data"; the second is the failure
        // report.
        world.Boxes().Answer(IDOK, u"Write the data").Answer(IDOK);
        world.Command(IDM_WRITE_CONTROLLER);
        EXPECT_EQ(world.Boxes().PendingAnswers(), 0u);
        const std::vector<ScriptedMessageBox::Box> shown = world.Boxes().Shown();
        ASSERT_FALSE(shown.empty());
        // MB_ICONHAND is the error icon; the text must also name the item, PNT5 or K10.
        EXPECT_EQ(shown.back().type & MB_ICONMASK, static_cast<UINT>(MB_ICONHAND)) << shown.back().text.ToUtf8();
        EXPECT_NE(shown.back().text.Find(u"does not show the value written"), -1) << shown.back().text.ToUtf8();
        EXPECT_NE(shown.back().text.Find(u.item), -1) << shown.back().text.ToUtf8();
        // The failed write leaves the edit out of Reference and keeps it in Data.
        EXPECT_FALSE(u.holds(Reference(child))) << "the controller's copy does not hold it";
        EXPECT_TRUE(u.holds(Data(child))) << "the user's edit is kept, not written";
        emulator.Script().Clear();
    }
    // After both failures the K10 cell still shows 40 in bold, the mark of an edit that was not
    // written.
    EXPECT_EQ(parameters.GetCellText(k10, CParameterGrid::kValueCol), CString(u"40"));
    EXPECT_TRUE(parameters.GetCellBold(k10, CParameterGrid::kValueCol)) << "still marked as not written";
    world.Grab("data-stays-true-write-not-shown.png");
    world.Boxes().Answer(IDNO);
    world.Quit();
}

TEST_F(ManagerDataStaysTrueTest, TheUserNameTheControllerHoldsReachesTheDataThePaneAndTheFile)
{
    struct Case {
        const char* name;
        const char* language;
        const char16_t* typed;
        const char* heldForm;      // what the controller shows when asked, when not what it was given
        bool linkOpen;
        const char16_t* windowData;  // the name in the window's data, the pane and the saved file
        const char* controller;     // what the controller holds afterwards
    };
    // In the third case the controller reads back PRESS 7 while holding Press 7, and the window
    // takes the form it was shown; in the fourth, only the window's data change until the later
    // write.
    const Case cases[] = {
        {"the controller holds what was typed", "en", u"Press 7", nullptr, true, u"Press 7", "Press 7"},
        {"the controller holds what was typed, in Japanese", "ja", u"Press 7", nullptr, true, u"Press 7", "Press 7"},
        {"the controller shows its own form of the name", "en", u"Press 7", "COMR2.1=PRESS 7\r\nOK.1\r\n", true,
         u"PRESS 7", "Press 7"},
        {"the link lost while the dialog is open: an edit of the window's data", "en", u"Press 9", nullptr, false,
         u"Press 9", "Old name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comment 2 is reset because an earlier case changed it.
        emulator.Controller(1).SetComment(2, "Old name");
        ManagerWorld world(c.language);
        CChildFrame* child = Open(world);
        ASSERT_NE(child, nullptr);
        CRightpaneFormView* right = child->GetRightpaneFormView();
        CWnd* button = right->Information().GetDlgItem(IDC_PANE_USER_NAME_BUTTON);
        ShowPane(child, 0);
        // Without a link the button must be disabled; reconnecting enables it again before the
        // dialog is opened.
        if (!c.linkOpen) {
            SCOPED_TRACE("without a link the dialog cannot be opened");
            world.Boxes().Answer(IDOK);
            world.Command(IDM_DISCONNECT);
            ASSERT_FALSE(child->Session()->IsConnected());
            EXPECT_FALSE(button->IsWindowEnabled());
            world.Boxes().Answer(IDOK);
            world.Command(IDM_CONNECT);
            ASSERT_TRUE(child->Session()->IsConnected());
            right = child->GetRightpaneFormView();
            button = right->Information().GetDlgItem(IDC_PANE_USER_NAME_BUTTON);
        }
        ASSERT_TRUE(button->IsWindowEnabled());
        if (c.heldForm) emulator.Script().OnLine("@?COMR2.1", emu::Fault::Garbage(c.heldForm), 1);
        const std::string tag = std::string(c.linkOpen ? "online" : "link-lost") + "." + c.language;
        // The confirmation is matched by its text, which shows the old name, an arrow and the
        // typed one, for example "Old name -> Press 9".
        world.Boxes().Answer(IDYES, u"Old name -> " + std::u16string(c.typed));
        RunFromButton(world, right->Information(), IDC_PANE_USER_NAME_BUTTON, IDC_NAME_NEW,
                      [&](uitest::DialogDriver& d) {
                          if (!c.linkOpen) {
                              // The computer goes to sleep, and the link with it.
                              constexpr WPARAM kSuspending = 4;
                              ::SendMessageW(world.FrameHwnd(), WM_POWERBROADCAST, kSuspending, 0);
                              uitest::Pump(10);
                              EXPECT_FALSE(child->Session()->IsConnected());
                          }
                          d.Retype(IDC_NAME_NEW, c.typed);
                          PictureOver(world.FrameHwnd(), d.Dialog())
                              .save(QString::fromStdString(uitest::ArtifactFolder("manager") + "/user-name-dialog-" +
                                                           tag + ".png"));
                          d.Click(IDOK);
                      });
        EXPECT_EQ(world.Boxes().PendingAnswers(), 0u);
        emulator.Script().Clear();
        EXPECT_EQ(emulator.Controller(1).Comment(2), c.controller);
        EXPECT_EQ(Data(child).user, CString(c.windowData)) << "the window's data";
        // With the link open, Reference matches Data, so no change is left to write, and the name
        // also reaches node 1's user text.
        if (c.linkOpen) {
            EXPECT_EQ(Reference(child).user, CString(c.windowData)) << "as the controller holds it: no change to write";
            EXPECT_EQ(child->Document()->DataManager().GetNodeUserText(1), CString(c.windowData));
        } else {
            EXPECT_EQ(Reference(child).user, CString(u"Old name")) << "the controller still holds its own";
            EXPECT_FALSE(button->IsWindowEnabled()) << "the link is still lost";
        }
        CString shown;
        right->Information().GetDlgItemText(IDC_INFO_USER, shown);
        EXPECT_EQ(shown, CString(c.windowData)) << "the pane";
        world.Grab("user-name-pane-" + tag + ".png");
        // The saved file carries the window's form of the name, PRESS 7 in the third case.
        EXPECT_EQ(ReadDataFile(SaveAs(world, "named.yvekd")).user, CString(c.windowData)) << "the saved file";
        // After reconnecting, a write sends Press 9 to comment 2.
        if (!c.linkOpen) {
            SCOPED_TRACE("connected again, the write carries the name to the controller");
            world.Boxes().Answer(IDOK);
            world.Command(IDM_CONNECT);
            world.Boxes().Answer(IDOK, u"Write the data").Answer(IDOK);
            world.Command(IDM_WRITE_CONTROLLER);
            EXPECT_EQ(emulator.Controller(1).Comment(2), "Press 9");
        }
        world.Quit();
        // No answer may remain queued after Quit, including the one the write case used.
        EXPECT_EQ(world.Boxes().PendingAnswers(), 0u);
    }
}

TEST_F(ManagerDataStaysTrueTest, TheNetworkDialogsValuesAreReadBackOrKeptInTheDataAsItsMessageSays)
{
    ManagerWorld world;
    CChildFrame* child = Open(world);
    ASSERT_NE(child, nullptr);
    CRightpaneFormView* right = child->GetRightpaneFormView();
    ShowPane(child, 3);

    SCOPED_TRACE("the link open: written, read back, stored in both copies");
    // IDYES confirms the write and IDOK acknowledges its result.
    world.Boxes().Answer(IDYES).Answer(IDOK);
    RunFromButton(world, right->Parameter(), IDC_PANE_NETWORK_BUTTON, IDC_NET_GATEWAY, [&](uitest::DialogDriver& d) {
        d.Retype(IDC_NET_GATEWAY, u"192.168.0.1");
        PictureOver(world.FrameHwnd(), d.Dialog())
            .save(QString::fromStdString(uitest::ArtifactFolder("manager") + "/network-dialog.en.png"));
        d.Click(IDOK);
    });
    EXPECT_EQ(world.Boxes().PendingAnswers(), 0u);
    EXPECT_EQ(emulator.Controller(1).Comment(7), "c0a80001");
    EXPECT_EQ(Data(child).gateway, CString(u"c0a80001"));
    EXPECT_EQ(Reference(child).gateway, CString(u"c0a80001"));

    SCOPED_TRACE("the link closed: the values are changed in the window's data, as the message says");
    // Each box is matched by its text; the second one below must say that the values were changed
    // in the data.
    world.Boxes().Answer(IDOK, u"Disconnect");
    world.Command(IDM_DISCONNECT);
    world.Boxes().Answer(IDYES).Answer(IDOK, u"changed in the data");
    // The finder still looks for IDC_NET_GATEWAY to find the dialog, although only the IP address
    // is retyped.
    RunFromButton(world, right->Parameter(), IDC_PANE_NETWORK_BUTTON, IDC_NET_GATEWAY, [](uitest::DialogDriver& d) {
        d.Retype(IDC_NET_IP_ADDRESS, u"192.168.0.9");
        d.Click(IDOK);
    });
    EXPECT_EQ(world.Boxes().PendingAnswers(), 0u);
    EXPECT_EQ(Data(child).ipAddress, CString(u"c0a80009"));
    // Without a link, only Data takes c0a80009; the controller's copy and comment 9 keep c0a80002.
    EXPECT_EQ(Reference(child).ipAddress, CString(u"c0a80002")) << "the controller still holds its own";
    EXPECT_EQ(emulator.Controller(1).Comment(9), "c0a80002");
    EXPECT_EQ(ReadDataFile(SaveAs(world, "network.yvekd")).ipAddress, CString(u"c0a80009")) << "the saved file";

    SCOPED_TRACE("connected again, the write carries them to the controller");
    world.Boxes().Answer(IDOK, u"Connect");
    world.Command(IDM_CONNECT);
    // The write after reconnecting carries the edited IP address to comment 9.
    world.Boxes().Answer(IDOK, u"Write the data").Answer(IDOK);
    world.Command(IDM_WRITE_CONTROLLER);
    EXPECT_EQ(emulator.Controller(1).Comment(9), "c0a80009");
    world.Quit();
}

// The network dialog and the information pane as a Japanese user sees them.
TEST_F(ManagerDataStaysTrueTest, TheNetworkDialogInJapanese)
{
    // The same write with the link open, in Japanese, gives the same hex value in comment 7 and in
    // the data.
    ManagerWorld world("ja");
    CChildFrame* child = Open(world);
    ASSERT_NE(child, nullptr);
    ShowPane(child, 3);
    world.Boxes().Answer(IDYES).Answer(IDOK);
    RunFromButton(world, child->GetRightpaneFormView()->Parameter(), IDC_PANE_NETWORK_BUTTON, IDC_NET_GATEWAY,
                  [&](uitest::DialogDriver& d) {
                      d.Retype(IDC_NET_GATEWAY, u"192.168.0.1");
                      PictureOver(world.FrameHwnd(), d.Dialog())
                          .save(QString::fromStdString(uitest::ArtifactFolder("manager") + "/network-dialog.ja.png"));
                      d.Click(IDOK);
                  });
    EXPECT_EQ(world.Boxes().PendingAnswers(), 0u);
    EXPECT_EQ(emulator.Controller(1).Comment(7), "c0a80001");
    EXPECT_EQ(Data(child).gateway, CString(u"c0a80001"));
    world.Quit();
}

}  // namespace
