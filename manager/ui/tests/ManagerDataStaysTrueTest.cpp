// The window's data stay what the controller holds after every command that
// changes the controller: the initialisations reload the panes, a write never
// reports a value the controller does not show, and the user-name and network
// dialogs leave their results in the data, the panes and the saved file.
#include "manager/ui/tests/ManagerTestSupport.h"

#include "manager/core/DataManager.h"
#include "manager/ui/PointTableGrid.h"
#include "manager/ui/RightpaneFormView.h"
#include "resources/tools/ZeblLangLib_ids.h"
#include "tests/support/emulator/Emulator.h"
#include "tests/support/ui/ScriptedDialogs.h"

namespace {

using namespace mgrtest;

constexpr int kCom = 3;

class ManagerDataStaysTrueTest : public ::testing::Test {
protected:
    ManagerDataStaysTrueTest()
    {
        emu::ControllerModel& c = emulator.AddController(1, "Q05");
        c.SetControllerName("KX-Q05");
        c.SetRobot("SA4-L06");
        c.SetInterface("EtherNet/IP");
        c.SetParameter(72, 2);
        c.SetParameter(20, 2);
        c.SetComment(2, "Old name");
        c.SetComment(9, "c0a80002");
        c.SetComment(8, "ffffff00");
        c.SetComment(7, "c0a800fe");
        for (int p = 1; p <= 3; ++p) c.SetPoint(p, {1, 1000 * p, 50, 100, 100, 0, 0, 0, 0, 0, 0, 0, 0});
    }
    void TearDown() override { uitest::FlushDeletedWidgets(); }

    CChildFrame* Open(ManagerWorld& world)
    {
        const std::string device = emulator.ServePty();
        CChildFrame* child = world.StartOnline(kCom, device, u"Line");
        EXPECT_NE(child, nullptr) << emulator.LastError();
        return child;
    }
    static ControllerData& Data(CChildFrame* child) { return *child->Document()->DataManager().GetCurrentController(); }
    static ControllerData& Reference(CChildFrame* child)
    {
        CDataManager& manager = child->Document()->DataManager();
        return *manager.GetReference(manager.GetCurrentIndex());
    }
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
        const HWND frame = world.FrameHwnd();
        uitest::RunModal([&] {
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

TEST_F(ManagerDataStaysTrueTest, AfterEveryInitialisationThePanesShowTheDataAndNoWriteClaimsAClearedPoint)
{
    ManagerWorld world;
    CChildFrame* child = Open(world);
    ASSERT_NE(child, nullptr);
    CRightpaneFormView* right = child->GetRightpaneFormView();
    ShowPane(child, 1);
    CPointTableGrid& grid = right->PointTable().Grid();
    const int row1 = CPointTableGrid::RowOfSlot(0);
    ASSERT_FALSE(grid.GetCellText(row1, 2).IsEmpty());

    // Trip and time initialisation belong to a level nothing sets; they
    // reload the panes the same way.
    struct Case {
        const char* name;
        UINT command;
    };
    const Case cases[] = {{"INIT REC", IDM_INIT_REC}, {"INIT PNT", IDM_INIT_PNT}, {"INIT COMW", IDM_INIT_COMW}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.Boxes().Answer(IDOK).Answer(IDOK);
        world.Command(c.command);
        EXPECT_EQ(world.Boxes().PendingAnswers(), 0u);
        const std::vector<ScriptedMessageBox::Box> shown = world.Boxes().Shown();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back().type & MB_ICONMASK, static_cast<UINT>(MB_ICONASTERISK)) << shown.back().text.ToUtf8();
    }
    EXPECT_FALSE(emulator.Controller(1).PointUsed(1));
    EXPECT_TRUE(grid.GetCellText(row1, 2).IsEmpty()) << "the point pane shows no cleared point";
    EXPECT_FALSE(Data(child).points[0].IsUsed());
    EXPECT_EQ(Data(child).user, CString()) << "the controller's default name";
    EXPECT_EQ(Data(child).ipAddress, CString(u"00000000"));
    EXPECT_EQ(Reference(child).gateway, CString(u"00000000"));
    CString user;
    right->Information().GetDlgItemText(IDC_INFO_USER, user);
    EXPECT_EQ(user, CString()) << "the information pane shows it";

    // A controller that answers OK to a point but does not hold it: the
    // write says it failed, never that the data were written.
    Data(child).points[4] = PointRecord{5, 1, 7000, 40, 100, 100, 0, 0, 0, 0, 0, 0, 0, 0};
    emulator.Script().OnKeyword("PNT", emu::Fault::Garbage("PNT5.1=M0,P0,S0,AC0,DC0,Q0,ZL0,ZH0,N0,J0,F0,C0,T0\r\nOK.1\r\n"), 1);
    world.Boxes().Answer(IDOK, u"Write the data").Answer(IDOK);
    world.Command(IDM_WRITE_CONTROLLER);
    EXPECT_EQ(world.Boxes().PendingAnswers(), 0u);
    const std::vector<ScriptedMessageBox::Box> shown = world.Boxes().Shown();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().type & MB_ICONMASK, static_cast<UINT>(MB_ICONHAND)) << shown.back().text.ToUtf8();
    EXPECT_FALSE(Reference(child).points[4].IsUsed()) << "the controller's copy holds no such point";
    world.Boxes().Answer(IDNO);
    world.Quit();
}

TEST_F(ManagerDataStaysTrueTest, TheUserNameTheControllerHoldsReachesTheDataThePaneAndTheFile)
{
    ManagerWorld world;
    CChildFrame* child = Open(world);
    ASSERT_NE(child, nullptr);
    CRightpaneFormView* right = child->GetRightpaneFormView();
    ShowPane(child, 0);
    world.Boxes().Answer(IDYES, u"Old name -> Press 7");
    RunFromButton(world, right->Information(), IDC_PANE_USER_NAME_BUTTON, IDC_NAME_NEW, [](uitest::DialogDriver& d) {
        d.Retype(IDC_NAME_NEW, u"Press 7");
        d.Click(IDOK);
    });
    EXPECT_EQ(world.Boxes().PendingAnswers(), 0u);
    EXPECT_EQ(emulator.Controller(1).Comment(2), "Press 7");
    EXPECT_EQ(Data(child).user, CString(u"Press 7")) << "the window's data";
    EXPECT_EQ(Reference(child).user, CString(u"Press 7")) << "as the controller holds it: no change to write";
    EXPECT_EQ(child->Document()->DataManager().GetNodeUserText(1), CString(u"Press 7"));
    CString shown;
    right->Information().GetDlgItemText(IDC_INFO_USER, shown);
    EXPECT_EQ(shown, CString(u"Press 7")) << "the pane";
    EXPECT_EQ(ReadDataFile(SaveAs(world, "named.yvekd")).user, CString(u"Press 7")) << "the saved file";
    world.Quit();
    EXPECT_EQ(world.Boxes().PendingAnswers(), 0u);
}

TEST_F(ManagerDataStaysTrueTest, TheNetworkDialogsValuesAreReadBackOrKeptInTheDataAsItsMessageSays)
{
    ManagerWorld world;
    CChildFrame* child = Open(world);
    ASSERT_NE(child, nullptr);
    CRightpaneFormView* right = child->GetRightpaneFormView();
    ShowPane(child, 3);

    SCOPED_TRACE("the link open: written, read back, stored in both copies");
    world.Boxes().Answer(IDYES).Answer(IDOK);
    RunFromButton(world, right->Parameter(), IDC_PANE_NETWORK_BUTTON, IDC_NET_GATEWAY, [](uitest::DialogDriver& d) {
        d.Retype(IDC_NET_GATEWAY, u"192.168.0.1");
        d.Click(IDOK);
    });
    EXPECT_EQ(world.Boxes().PendingAnswers(), 0u);
    EXPECT_EQ(emulator.Controller(1).Comment(7), "c0a80001");
    EXPECT_EQ(Data(child).gateway, CString(u"c0a80001"));
    EXPECT_EQ(Reference(child).gateway, CString(u"c0a80001"));

    SCOPED_TRACE("the link closed: the values are changed in the window's data, as the message says");
    world.Boxes().Answer(IDOK, u"Disconnect");
    world.Command(IDM_DISCONNECT);
    world.Boxes().Answer(IDYES).Answer(IDOK, u"changed in the data");
    RunFromButton(world, right->Parameter(), IDC_PANE_NETWORK_BUTTON, IDC_NET_GATEWAY, [](uitest::DialogDriver& d) {
        d.Retype(IDC_NET_IP_ADDRESS, u"192.168.0.9");
        d.Click(IDOK);
    });
    EXPECT_EQ(world.Boxes().PendingAnswers(), 0u);
    EXPECT_EQ(Data(child).ipAddress, CString(u"c0a80009"));
    EXPECT_EQ(Reference(child).ipAddress, CString(u"c0a80002")) << "the controller still holds its own";
    EXPECT_EQ(emulator.Controller(1).Comment(9), "c0a80002");
    EXPECT_EQ(ReadDataFile(SaveAs(world, "network.yvekd")).ipAddress, CString(u"c0a80009")) << "the saved file";

    SCOPED_TRACE("connected again, the write carries them to the controller");
    world.Boxes().Answer(IDOK, u"Connect");
    world.Command(IDM_CONNECT);
    world.Boxes().Answer(IDOK, u"Write the data").Answer(IDOK);
    world.Command(IDM_WRITE_CONTROLLER);
    EXPECT_EQ(emulator.Controller(1).Comment(9), "c0a80009");
    world.Quit();
}

}  // namespace
