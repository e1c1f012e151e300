// One controller value, one text: for every number of position decimals a
// controller may hold (K72, with values out of range taken by the one rule)
// and both ways of counting speeds, the point grid, the point input dialog
// and the parameter table show a raw value as the same text, and the text
// typed or pasted back gives the same raw value in each of them; on a line,
// the status panel, the status monitor and the manual panel read the
// controller's values with the same decimals.
#include "manager/ui/tests/ManagerTestSupport.h"

#include "manager/app/AlarmHistory.h"
#include "manager/app/StatusDisplay.h"
#include "manager/core/DataManager.h"
#include "manager/ui/ParameterGrid.h"
#include "manager/ui/PointTableGrid.h"
#include "manager/ui/LeftpaneFormView.h"
#include "manager/ui/RightpaneFormView.h"
#include "manager/widgets/SevenSegmentDisplay.h"
#include "tests/support/emulator/Emulator.h"

#include <string>

namespace {

using namespace mgrtest;

constexpr int kCom = 3;

// The raw value as fixed-point text with d decimals, written out digit by
// digit so that the windows are held to the rule, not to their own helper.
CString Fixed(std::int64_t raw, int d)
{
    const bool negative = raw < 0;
    std::string digits = std::to_string(negative ? -raw : raw);
    if (d > 0) {
        if (static_cast<int>(digits.size()) <= d) digits.insert(0, static_cast<std::size_t>(d + 1) - digits.size(), '0');
        digits.insert(digits.size() - static_cast<std::size_t>(d), ".");
    }
    return W((negative ? "-" : "") + digits);
}

struct Case {
    std::int32_t k72;
    int decimals;  // what every window shows
};

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    for (int k72 = 0; k72 <= 9; ++k72) cases.push_back({k72, k72});
    // Out of range, as a corrupt file or a confused controller gives it.
    cases.push_back({-1, 0});
    cases.push_back({12, 9});
    return cases;
}

class ManagerPositionTextsTest : public ::testing::Test {
protected:
    void TearDown() override { uitest::FlushDeletedWidgets(); }
};

TEST_F(ManagerPositionTextsTest, EveryWindowShowsAndTakesAPositionAlike)
{
    ManagerWorld world;
    ASSERT_TRUE(world.Start());
    const HWND frameHwnd = world.FrameHwnd();
    for (const Case& c : Cases()) {
        for (bool physical : {false, true}) {
            SCOPED_TRACE(testing::Message() << "K72 " << c.k72 << (physical ? ", speeds in mm/s" : ", speeds in percent"));
            const int d = c.decimals;
            const std::int32_t limit = PositionLimit(d);
            const std::int32_t first = limit;
            const std::int32_t second = -(limit / 7);
            const std::int32_t speed = physical ? 1234 : 55;
            const std::string file = "k72-" + std::to_string(c.k72) + (physical ? "-mm" : "-pc") + ".yvekd";
            const CString path = WriteDataFile(world.Path(file), [&](ControllerData& data) {
                RobotParameterSet& set = data.paramSets[0];
                set.K(kParamPositionDecimals) = c.k72;
                set.K(kParamPointFlags) = physical ? 1 : 2;
                set.K(44) = 80000;
                set.K(1) = second;
                for (int slot : {0, 1}) {
                    data.points[static_cast<std::size_t>(slot)].number = slot + 1;
                    data.points[static_cast<std::size_t>(slot)].m = 1;
                    data.points[static_cast<std::size_t>(slot)].s = speed;
                }
                data.points[0].p = first;
                data.points[1].p = second;
            });
            {
                ScriptedDialogs dialogs;
                dialogs.ChooseFile({path});
                world.Command(IDM_OPEN_DATA);
            }
            CChildFrame* child = world.Active();
            ASSERT_NE(child, nullptr);
            ControllerData* data = child->Document()->DataManager().GetCurrentController();
            ASSERT_NE(data, nullptr);
            CRightpaneFormView* right = child->GetRightpaneFormView();
            ASSERT_NE(right, nullptr);

            ShowPane(child, 1);
            CPointTableGrid& grid = right->PointTable().Grid();
            const int row1 = CPointTableGrid::RowOfSlot(0);
            const int row2 = CPointTableGrid::RowOfSlot(1);
            EXPECT_EQ(grid.GetCellText(row1, PointRecord::kP), Fixed(first, d));
            EXPECT_EQ(grid.GetCellText(row2, PointRecord::kP), Fixed(second, d));
            EXPECT_EQ(grid.GetCellText(row1, PointRecord::kS), Fixed(speed, physical ? 2 : 0));

            // The point input dialog shows what the grid shows. Its edit, as
            // the grid's cells, takes at most nine typed characters: the
            // second position as far as they reach comes back as that much of
            // the position, in the dialog and pasted into the grid alike.
            const CString full = Fixed(second, d);
            const CString typed = full.Left(9);
            std::int32_t typedRaw = second;
            for (int cut = full.GetLength() - typed.GetLength(); cut > 0; --cut) typedRaw /= 10;
            for (int cut = full.GetLength() - typed.GetLength(); cut > 0; --cut) typedRaw *= 10;
            grid.SelectCell(row1, PointRecord::kP, TRUE);
            CString shownPosition, shownSpeed;
            uitest::RunModal([&] {
                world.Command(32804);
                return INT_PTR(IDOK);
            },
            [&] {
                const HWND active = ::GetActiveWindow();
                return active != frameHwnd ? active : HWND();
            },
            [&](uitest::DialogDriver& dlg) {
                shownPosition = dlg.Text(IDC_PI_P);
                shownSpeed = dlg.Text(IDC_PI_S);
                dlg.Retype(IDC_PI_P, full.GetString());
                dlg.Click(IDOK);
            });
            EXPECT_EQ(shownPosition, Fixed(first, d));
            EXPECT_EQ(shownSpeed, Fixed(speed, physical ? 2 : 0));
            EXPECT_EQ(data->points[0].p, typedRaw);

            // The grid takes the dialog's text of the first position back, and
            // the typed text of the second as the dialog took it.
            grid.SelectCell(row2, PointRecord::kP, TRUE);
            ASSERT_TRUE(CFlxGrid::PlaceClipboardText(grid.GetSafeHwnd(), shownPosition));
            world.Command(ID_EDIT_PASTE);
            EXPECT_EQ(data->points[1].p, first);
            EXPECT_EQ(grid.GetCellText(row2, PointRecord::kP), Fixed(first, d));
            grid.SelectCell(row1, PointRecord::kP, TRUE);
            ASSERT_TRUE(CFlxGrid::PlaceClipboardText(grid.GetSafeHwnd(), typed));
            world.Command(ID_EDIT_PASTE);
            EXPECT_EQ(data->points[0].p, typedRaw);

            // A parameter counted in position decimals reads alike.
            ShowPane(child, 3);
            CParameterGrid& parameters = right->Parameter().Grid();
            const int k1 = parameters.RowOfIndex(0);
            ASSERT_GT(k1, 0);
            EXPECT_EQ(parameters.GetCellText(k1, CParameterGrid::kValueCol), Fixed(second, d));

            // The status monitor's and the alarm history's position texts.
            ControllerStatus status{};
            status.d0 = second;
            EXPECT_EQ(FormatControllerStatus(status, PositionDecimals(*data->FirstParamSet()), ManualMotion::None).position,
                      Fixed(second, d));
            const AlarmHistoryRead history = ReadAlarmHistoryText(*data, [&](int index, AlarmRecord& record) {
                if (index > 1) return AlarmQuery::Failed;
                record = AlarmRecord{};
                record.code = 0x21;
                record.position = first;
                return AlarmQuery::Ok;
            });
            EXPECT_NE(history.text.Find(Fixed(first, d)), -1) << history.text.ToUtf8();

            world.Boxes().Answer(IDNO, u"have changed");
            world.Command(IDM_CLOSE_WINDOW);
            ASSERT_EQ(world.ChildCount(), 0);
        }
    }
    world.Quit();
}

// A controller on the line whose K72 the windows once read each their own
// way (the grid held it to 0..4, the manual panel to 0..6, the status panel
// showed 0 decimals above 9).
TEST_F(ManagerPositionTextsTest, TheWindowsOfAControllerOnTheLineReadItsDecimalsAlike)
{
    for (const Case& c : {Case{5, 5}, Case{7, 7}, Case{12, 9}}) {
        SCOPED_TRACE(testing::Message() << "K72 " << c.k72);
        const int d = c.decimals;
        const std::int32_t position = -(PositionLimit(d) / 7);
        emu::Emulator emulator;
        emu::ControllerModel& model = emulator.AddController(1, "Q05");
        model.SetControllerName("KX-Q05");
        model.SetParameter(kParamPositionDecimals, c.k72);
        model.SetParameter(11, 1234);
        model.SetDValue(0, position);
        emu::PointFields p{};
        p[0] = 1;
        p[1] = position;
        p[2] = 100;
        p[3] = 100;
        p[4] = 100;
        p[5] = 100;
        model.SetPoint(1, p);
        ASSERT_FALSE(emulator.ServePty().empty()) << emulator.LastError();
        ManagerWorld world;
        world.MapPorts({{kCom, emulator.PtyPath()}});
        ASSERT_TRUE(world.Start());
        world.Boxes().Answer(IDOK, u"KX-Q05");
        ASSERT_EQ(world.NewOnline(kCom, u"Line"), IDOK);
        CChildFrame* child = world.Active();
        ASSERT_NE(child, nullptr);
        CRightpaneFormView* right = child->GetRightpaneFormView();
        ASSERT_NE(right, nullptr);

        ShowPane(child, 1);
        EXPECT_EQ(right->PointTable().Grid().GetCellText(CPointTableGrid::RowOfSlot(0), PointRecord::kP),
                  Fixed(position, d));
        CDlgManual* manual = right->PointTable().Manual();
        ASSERT_NE(manual, nullptr);
        CString inching;
        manual->GetDlgItemText(IDC_MAN_K11_EDIT, inching);
        EXPECT_EQ(inching, Fixed(1234, d)) << "the inching distance is counted in position decimals";

        // The status panel's display, which the line's position reaches by the status poll.
        CWnd* display = child->GetLeftpaneFormView()->Panel().GetDlgItem(IDC_STATUS_POSITION);
        auto* segments = dynamic_cast<CSevenSegmentDisplay*>(display);
        ASSERT_NE(segments, nullptr);
        EXPECT_TRUE(uitest::WaitUntil([&] { return segments->GetText() == Fixed(position, d); }, 5000))
            << segments->GetText().ToUtf8();

        world.Command(IDM_STATUS_MONITOR);
        const HWND monitor = ::GetActiveWindow();
        ASSERT_TRUE(monitor && ::GetDlgItem(monitor, IDC_SM_D0));
        CString shown;
        EXPECT_TRUE(uitest::WaitUntil([&] {
            CWnd::FromHandle(monitor)->GetDlgItemText(IDC_SM_D0, shown);
            return shown == Fixed(position, d);
        }, 5000)) << shown.ToUtf8();
        world.Quit();
    }
}

}  // namespace
