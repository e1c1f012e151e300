// A tools dialog (the user-name dialog) open on an online window while the
// window loses its link: what the manager does meanwhile (the window
// disconnected, its tool bar rebuilt, the box that tells the user, the status
// panel's link text) is in the manager's own texts and icons, not in the
// dialog's, in both languages; and the dialog keeps its own.
#include "manager/ui/tests/ManagerTestSupport.h"

#include "manager/core/DataManager.h"
#include "manager/session/ControllerSession.h"
#include "manager/ui/DlgControllerStatus.h"
#include "manager/ui/LeftpaneFormView.h"
#include "manager/ui/ManagerMessages.h"
#include "manager/ui/RightpaneFormView.h"
#include "platform/ui/ImageList.h"
#include "resources/tools/ZeblLangLib_ids.h"
#include "tests/support/emulator/Emulator.h"

#include <functional>
#include <map>
#include <vector>

namespace {

using namespace mgrtest;

constexpr int kCom = 3;

std::u16string Text(UINT id)
{
    CString text;
    text.LoadString(id);
    return std::u16string(text.GetString());
}

// What a person reads on a controller window's tool bar: the label of each
// button, and how many buttons have an icon to show.
struct BarFace {
    std::map<UINT, CString> labels;
    int buttons = 0;
    int icons = 0;
};

BarFace FaceOf(CToolBar& bar)
{
    BarFace face;
    for (int i = 0; i < bar.GetCount(); ++i) {
        if (bar.GetItemID(i) == ID_SEPARATOR) continue;
        face.labels[bar.GetItemID(i)] = bar.GetButtonText(i);
        ++face.buttons;
    }
    face.icons = ImageList_GetImageCount(bar.GetToolBarCtrl().GetImageList());
    return face;
}

// The link text of the window's status panel; a lost link's text blinks,
// so it is taken while shown.
std::string LinkText(CChildFrame* child)
{
    CString text;
    child->GetLeftpaneFormView()->Panel().GetDlgItemText(IDC_STATUS_LINK, text);
    return text.ToUtf8();
}

std::string ShownLinkText(CChildFrame* child)
{
    uitest::WaitUntil([&] { return !LinkText(child).empty(); }, 5000);
    return LinkText(child);
}

class ManagerToolsDialogTextsTest : public ::testing::TestWithParam<const char*> {
protected:
    void TearDown() override { uitest::FlushDeletedWidgets(); }
};

TEST_P(ManagerToolsDialogTextsTest, TheWindowLosingItsLinkUnderAToolsDialogKeepsTheManagersTexts)
{
    const std::string language = GetParam();
    struct Case {
        const char* name;
        const char* tag;
        // Takes the line away while the dialog is up; the window hears of it.
        std::function<void(emu::Emulator&, ManagerWorld&)> cut;
        bool told;  // the window tells the user with a box
    };
    const Case cases[] = {
        // The poll pauses while a tools dialog is up: a dropped line reaches the
        // window through the poll's notice that was on its way as the dialog
        // opened (posted here as the poll thread posts it).
        {"the controller's line dropped", "dropped",
         [](emu::Emulator& e, ManagerWorld& world) {
             e.DropLink();
             world.Active()->Document()->DataManager().PostMessage(UM_LINKFAILED, 0, 0);
         },
         true},
        {"the computer suspending", "suspended",
         [](emu::Emulator&, ManagerWorld& world) {
             constexpr WPARAM kSuspending = 4;
             ::SendMessageW(world.FrameHwnd(), WM_POWERBROADCAST, kSuspending, 0);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emu::Emulator emulator;
        emu::ControllerModel& controller = emulator.AddController(1, "Q05");
        controller.SetControllerName("KX-Q05");
        controller.SetRobot("SA4-L06");
        controller.SetComment(2, "Old name");
        ManagerWorld world(language.c_str());
        CChildFrame* child = world.StartOnline(kCom, emulator.ServePty(), u"Line");
        ASSERT_NE(child, nullptr) << emulator.LastError();
        // Labels under the icons: a bar built from the wrong module shows blanks.
        world.App().Options().SetToolBarTextLabels(true);
        ASSERT_TRUE(child->Session()->IsConnected());
        // The manager's own texts, read before any dialog is up.
        child->SendMessage(UM_REBUILDTOOLBAR, 1, 0);
        ASSERT_NE(child->ToolBar(), nullptr);
        BarFace expected = FaceOf(*child->ToolBar());
        ASSERT_EQ(expected.icons, expected.buttons);
        // Offered once the window is disconnected.
        expected.labels[IDM_CONNECT] = CString(Text(IDS_TB_CONNECT).c_str());
        for (const auto& [command, label] : expected.labels) ASSERT_FALSE(label.IsEmpty()) << command;
        const std::u16string linkFailed = Text(IDS_LINK_FAILED);
        const std::string disconnected = CString(Text(IDS_LINK_DISCONNECTED).c_str()).ToUtf8();
        ASSERT_FALSE(linkFailed.empty());

        ShowPane(child, 0);
        CRightpaneFormView* right = child->GetRightpaneFormView();
        CString ruleShown;
        std::string linkTextUnder;
        const size_t boxesBefore = world.Boxes().Shown().size();
        if (c.told) world.Boxes().Answer(IDOK, linkFailed);
        const HWND frame = world.FrameHwnd();
        uitest::RunModal(
            [&] {
                right->Information().SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PANE_USER_NAME_BUTTON, BN_CLICKED), 0);
                return INT_PTR(IDOK);
            },
            [frame] {
                const HWND active = ::GetActiveWindow();
                return active != frame && ::GetDlgItem(active, IDC_NAME_NEW) ? active : HWND();
            },
            [&](uitest::DialogDriver& d) {
                c.cut(emulator, world);
                EXPECT_TRUE(uitest::WaitUntil([&] { return !child->Session()->IsConnected(); }, 20000))
                    << "the window hears of it while the dialog is up";
                ruleShown = d.Text(IDC_NAME_RULE);
                // The picture is kept with the link text shown.
                QPixmap picture;
                for (int tries = 0; tries < 5; ++tries) {
                    linkTextUnder = ShownLinkText(child);
                    picture = PictureOver(frame, d.Dialog());
                    if (!LinkText(child).empty()) break;
                }
                picture.save(QString::fromStdString(uitest::ArtifactFolder("manager") + "/tools-dialog-link-lost-" +
                                                    c.tag + "." + language + ".png"));
                d.Click(IDCANCEL);
            });
        EXPECT_EQ(world.Boxes().PendingAnswers(), 0u) << "the box was the manager's, in its own words";
        const auto shown = world.Boxes().Shown();
        for (size_t i = boxesBefore; i < shown.size(); ++i)
            EXPECT_EQ(std::u16string(shown[i].text.GetString()), linkFailed) << "every box the manager's";
        EXPECT_FALSE(ruleShown.IsEmpty()) << "the dialog kept its own texts";

        EXPECT_FALSE(child->Session()->IsConnected());
        ASSERT_NE(child->ToolBar(), nullptr);
        const BarFace rebuilt = FaceOf(*child->ToolBar());
        EXPECT_TRUE(rebuilt.labels.contains(IDM_CONNECT)) << "the bar was rebuilt for the disconnected window";
        for (const auto& [command, label] : rebuilt.labels)
            EXPECT_EQ(label.ToUtf8(), expected.labels[command].ToUtf8()) << "the manager's label of command " << command;
        EXPECT_EQ(rebuilt.icons, rebuilt.buttons) << "and the manager's icons";
        EXPECT_EQ(linkTextUnder, disconnected) << "the status panel's link text while the dialog is up";
        EXPECT_EQ(ShownLinkText(child), disconnected) << "and after it";
        world.Grab("tools-dialog-link-lost-" + std::string(c.tag) + "-after." + language + ".png");
        world.Quit();
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, ManagerToolsDialogTextsTest, ::testing::Values("en", "ja"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
