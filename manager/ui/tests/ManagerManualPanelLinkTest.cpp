// The manual panel inside the real program when a command cannot have the
// link: a status query that does not end holds it longer than a borrow waits
// (15 seconds each, so these runs have a test program of their own).
#include "manager/ui/tests/ManualPanelTestSupport.h"

#include "manager/core/DataManager.h"
#include "manager/core/StatusCells.h"
#include "manager/ui/RightpaneFormView.h"
#include "resources/manager/ctrldlgs_ids.h"

namespace {

using namespace mgrtest;

class ManagerManualPanelLinkTest : public ManualPanelFixture {};

// A command of the panel that cannot have the link (a status query that does
// not end holds it longer than a borrow waits) sends nothing and says so in
// the window's language: a value not written is shown again as the
// controller holds it, in the panel and in the parameter pane, nothing is
// taught, no axis moves, and the panel is usable afterwards.
TEST_P(ManagerManualPanelLinkTest, ACommandThatCannotHaveTheLinkSendsNothingAndSaysSo)
{
    const std::string language = GetParam().language;
    const bool ja = language == "ja";
    emulator.SetAnswerForm(GetParam().answers);
    emu::ControllerModel& c = emulator.Controller(1);
    c.SetParameter(10, 30);
    c.SetParameter(11, 50);
    c.SetDValue(0, 1234);
    ManagerWorld world(language.c_str());
    CChildFrame* child = OpenOnline(world);
    ASSERT_NE(child, nullptr);
    CRightpaneFormView* right = child->GetRightpaneFormView();
    CRightpanePointtable& pane = right->PointTable();
    CDlgManual& manual = *pane.Manual();
    uitest::DialogDriver panel(manual.GetSafeHwnd());
    CParameterGrid& parameters = right->Parameter().Grid();
    const ControllerData* data = child->Document()->DataManager().GetCurrentController();
    ASSERT_NE(data, nullptr);
    const int taughtRow = CPointTableGrid::RowOfSlot(4);
    pane.Grid().SelectCell(taughtRow, 1, TRUE);
    const CString pointBefore = pane.Grid().GetCellText(taughtRow, PointRecord::kP);
    LinkHandshake& handshake = CDataManager::GetStatusCells()->Handshake();

    const std::u16string busy = ja ? u"コントローラとの通信が他の問い合わせで使用中のままでした。"
                                   : u"The link to the controller stayed busy with another query.";
    const struct {
        const char* name;
        const char* picture;
        int edit;  // 0: no value is typed
        const char16_t* typed;
        int button;
        int k;                  // the parameter written, 0 for none
        const char16_t* kept;   // what the edit shows afterwards
        std::u16string told;    // the last box
    } cases[] = {
        {"speed override", "k9", IDC_MAN_K9_EDIT, u"55", IDC_MAN_K9_WRITE, 9, u"40",
         (ja ? u"速度オーバーライドは書き込まれていません。コントローラの値は 40 のままです。\n\n"
             : u"Speed override was not written: the controller keeps 40.\n\n") + busy},
        {"jog speed", "k10", IDC_MAN_K10_EDIT, u"60", IDC_MAN_K10_WRITE, 10, u"30",
         (ja ? u"ジョグ速度は書き込まれていません。コントローラの値は 30 のままです。\n\n"
             : u"Jog speed was not written: the controller keeps 30.\n\n") + busy},
        {"inch distance", "k11", IDC_MAN_K11_EDIT, u"1.25", IDC_MAN_K11_WRITE, 11, u"0.50",
         (ja ? u"インチング距離は書き込まれていません。コントローラの値は 0.50 のままです。\n\n"
             : u"Inch distance was not written: the controller keeps 0.50.\n\n") + busy},
        {"teach", "teach", 0, nullptr, IDC_MAN_TEACH, 0, nullptr,
         (ja ? u"現在位置を読み出せなかったため、ポイントは登録されていません。\n\n"
             : u"The current position could not be read: no point was taught.\n\n") + busy},
        {"inch", "inch", 0, nullptr, IDC_MAN_INCH_PLUS, 0, nullptr, busy},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        if (t.edit) panel.Retype(t.edit, t.typed);
        // A status query in flight that does not end, as a poll stuck on a loaded machine.
        ASSERT_TRUE(uitest::WaitUntil([&] { return handshake.TryBeginPoll(); }, 10000));
        emulator.ClearLog();
        const std::vector<uitest::RealBox> boxes = uitest::WithRealMessageBoxes(
            [&] { panel.Click(t.button); },
            uitest::ArtifactFolder("manager") + "/manual-link-busy-" + t.picture + "." + language);
        const std::vector<std::string> sent = emulator.ReceivedCommands();
        handshake.EndPoll();
        ASSERT_FALSE(boxes.empty()) << "the user is told";
        EXPECT_EQ(boxes.back().text.toStdU16String(), t.told) << boxes.back().text.toStdString();
        EXPECT_EQ(boxes.size(), t.k ? 2u : 1u) << "a write is confirmed first";
        EXPECT_TRUE(sent.empty()) << "nothing reached the controller: " << sent.front();
        EXPECT_EQ(c.CurrentMotion(), emu::Motion::None);
        EXPECT_EQ(c.DValue(0), 1234) << "the axis stands where it stood";
        if (t.k) {
            EXPECT_EQ(panel.Text(t.edit), CString(t.kept)) << "the panel shows the controller's value";
            LOGFONT font{};
            CWnd::FromHandle(panel.Item(t.edit))->GetFont()->GetLogFont(&font);
            EXPECT_LT(font.lfWeight, FW_BOLD) << "as not edited";
            EXPECT_EQ(data->FirstParamSet()->K(t.k), c.Parameter(t.k)) << "and so does the window's data";
            const int row = parameters.RowOfIndex(KParamIndex(t.k));
            ASSERT_GT(row, 0);
            EXPECT_EQ(parameters.GetCellText(row, CParameterGrid::kValueCol), CString(t.kept)) << "and its parameters";
            EXPECT_FALSE(parameters.GetCellBold(row, CParameterGrid::kValueCol));
        }
        EXPECT_EQ(pane.Grid().GetCellText(taughtRow, PointRecord::kP), pointBefore) << "nothing taught";
        EXPECT_FALSE(pane.Grid().GetCellBold(taughtRow, PointRecord::kP));
        for (const int id : {IDC_MAN_JOG_PLUS, IDC_MAN_INCH_PLUS, IDC_MAN_START, IDC_MAN_TEACH, IDC_MAN_K9_WRITE,
                             IDC_MAN_K10_WRITE, IDC_MAN_K11_WRITE, IDC_MAN_STOP})
            EXPECT_TRUE(panel.Enabled(id)) << "the panel is the user's again: control " << id;
    }
    EXPECT_EQ(c.Parameter(9), 40);
    EXPECT_EQ(c.Parameter(10), 30);
    EXPECT_EQ(c.Parameter(11), 50);
    Picture(world, "manual-link-busy-" + language);

    // The link free again, the same write goes through.
    panel.Retype(IDC_MAN_K10_EDIT, u"60");
    world.Boxes().Answer(IDOK);
    panel.Click(IDC_MAN_K10_WRITE);
    EXPECT_EQ(world.Boxes().PendingAnswers(), 0u);
    EXPECT_EQ(c.Parameter(10), 60);
    world.Quit();
}

INSTANTIATE_TEST_SUITE_P(Runs, ManagerManualPanelLinkTest, ::testing::ValuesIn(kPanelRuns), PanelRunName);

}  // namespace
