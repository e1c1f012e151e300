// The tables of an offline controller window as a person edits them: a
// position typed beyond its column is taken as the column's limit, a cut of
// M cells and the empty choice of the M list make points undefined, column
// dividers are dragged in the header without the other widths springing
// back, and the parameter list's description says what a person needs to
// know about a value.
#include "manager/ui/tests/ManagerTestSupport.h"

#include "manager/core/DataManager.h"
#include "manager/ui/ManagerMessages.h"
#include "manager/ui/RightpaneFormView.h"
#include "platform/ui/FrameIds.h"
#include "manager/widgets/ProgressWaitWnd.h"
#include "platform/ui/GridView.h"
#include "platform/ui/Static.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <map>

namespace {

using namespace mgrtest;

class ManagerGridEditTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        world.Quit();
        uitest::FlushDeletedWidgets();
    }

    // The manager with a window on a data file of two points (slots 0 and
    // 1, two position decimals), the pane of a tree item kind shown; null
    // when it could not open.
    CChildFrame* OpenOn(int kind, const std::function<void(ControllerData&)>& fill = {})
    {
        if (!world.Start()) return nullptr;
        const CString path = WriteDataFile(world.Path("grid.yvekd"), [&](ControllerData& d) {
            d.points[1] = d.points[0];
            d.points[1].number = 2;
            if (fill) fill(d);
        });
        ScriptedDialogs dialogs;
        dialogs.ChooseFile({path});
        world.Command(IDM_OPEN_DATA);
        CChildFrame* child = world.Active();
        if (child) ShowPane(child, kind);
        return child;
    }
    static ControllerData& Data(CChildFrame* child) { return *child->Document()->DataManager().GetCurrentController(); }
    static CPointTableGrid& Points(CChildFrame* child) { return child->GetRightpaneFormView()->PointTable().Grid(); }
    static platform::ui::GridView* View(CFlxGrid& grid)
    {
        return dynamic_cast<platform::ui::GridView*>(platform::ui::WidgetOf(grid.GetSafeHwnd()));
    }
    static bool Undefined(const PointRecord& p) { return p == PointRecord{}; }

    ManagerWorld world;
};

TEST_F(ManagerGridEditTest, APositionTypedBeyondItsColumnIsTakenAsTheLimit)
{
    CChildFrame* child = OpenOn(1);
    ASSERT_NE(child, nullptr);
    CPointTableGrid& grid = Points(child);
    struct Case {
        const char16_t* typed;
        std::int32_t stored;
        const char16_t* shown;
    };
    const Case cases[] = {{u"12345", 999999, u"9999.99"}, {u"-12345", -999999, u"-9999.99"}, {u"12.5", 1250, u"12.50"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.typed).ToUtf8());
        grid.SetFocus();
        grid.SetCurrentCell(CPointTableGrid::RowOfSlot(0), PointRecord::kP);
        Type(c.typed);
        Key(Qt::Key_Return);
        EXPECT_EQ(Data(child).points[0].p, c.stored);
        EXPECT_EQ(grid.GetCellText(CPointTableGrid::RowOfSlot(0), PointRecord::kP), CString(c.shown));
    }
    world.Boxes().Answer(IDNO);
}

TEST_F(ManagerGridEditTest, ACutOfMCellsMakesThePointsUndefinedAndOfOtherCellsGivesTheDefaults)
{
    CChildFrame* child = OpenOn(1);
    ASSERT_NE(child, nullptr);
    CPointTableGrid& grid = Points(child);
    const int first = CPointTableGrid::RowOfSlot(0);

    // S of the first point: the column's default (100 without K71's bit 0).
    grid.SetFocus();
    grid.SetSelection(first, PointRecord::kS, first, PointRecord::kS);
    world.Command(ID_EDIT_CUT);
    EXPECT_EQ(Data(child).points[0].s, 100);
    EXPECT_EQ(Data(child).points[0].number, 1) << "the point stays defined";

    // M of both points: both undefined, their rows locked.
    grid.SetSelection(first, PointRecord::kM, first + 1, PointRecord::kM);
    world.Command(ID_EDIT_CUT);
    EXPECT_TRUE(Undefined(Data(child).points[0]));
    EXPECT_TRUE(Undefined(Data(child).points[1]));
    EXPECT_TRUE(grid.GetCellLocked(first + 1, PointRecord::kP));
    EXPECT_EQ(grid.GetCellText(first + 1, PointRecord::kP), CString());
    world.Boxes().Answer(IDNO);
}

TEST_F(ManagerGridEditTest, TheEmptyChoiceOfTheMListMakesThePointUndefined)
{
    CChildFrame* child = OpenOn(1);
    ASSERT_NE(child, nullptr);
    CPointTableGrid& grid = Points(child);
    const int row = CPointTableGrid::RowOfSlot(1);
    grid.SetFocus();
    grid.SetCurrentCell(row, PointRecord::kM);
    Key(Qt::Key_F4);
    auto* list = qobject_cast<QListWidget*>(QApplication::activePopupWidget());
    ASSERT_NE(list, nullptr) << "the M list is open";
    ASSERT_GE(list->count(), 9);
    EXPECT_EQ(list->item(0)->text(), QString()) << "the first choice is empty";
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Return);
    uitest::Pump(10);
    EXPECT_TRUE(Undefined(Data(child).points[1]));
    EXPECT_TRUE(grid.GetCellLocked(row, PointRecord::kP)) << "the row is greyed";
    EXPECT_EQ(Data(child).points[0].number, 1) << "the other point stays";
    world.Boxes().Answer(IDNO);
}

// The divider on the right of a cell of a grid, dragged by a person.
void DragDivider(platform::ui::GridView* view, int row, int col, int by)
{
    const QRect cell = view->CellRect(row, col);
    const QPoint from(cell.right() + 1, cell.center().y());
    // On a display the pointer's move arrives as an event of its own, before the press.
    QTest::mouseMove(view, from);
    uitest::Pump(10);
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    QTest::mouseMove(view, from + QPoint(by, 0));
    QTest::mouseRelease(view, Qt::LeftButton, {}, from + QPoint(by, 0));
    uitest::Pump(10);
}

// A divider dragged in the header: the column takes the new width, the
// others keep theirs, and C (never shown) stays hidden.
TEST_F(ManagerGridEditTest, ColumnDividersAreDraggedInTheHeaderAndTheOtherWidthsStay)
{
    CChildFrame* child = OpenOn(1);
    ASSERT_NE(child, nullptr);
    CPointTableGrid& grid = Points(child);
    platform::ui::GridView* view = View(grid);
    ASSERT_NE(view, nullptr);
    auto drag = [&](int col, int by) { DragDivider(view, 0, col, by); };
    const int m = grid.GetColWidth(PointRecord::kM);
    drag(PointRecord::kP, 25);
    const int p = grid.GetColWidth(PointRecord::kP);
    drag(PointRecord::kM, 30);
    EXPECT_EQ(grid.GetColWidth(PointRecord::kM), m + 30);
    EXPECT_EQ(grid.GetColWidth(PointRecord::kP), p) << "the first drag's width stays";
    EXPECT_GT(p, 0);
    EXPECT_EQ(grid.GetColWidth(PointRecord::kC), 0);

    // Over the data rows the dividers are not dragged.
    const QRect cell = view->CellRect(CPointTableGrid::RowOfSlot(0), PointRecord::kS);
    const QPoint from(cell.right() + 1, cell.center().y());
    const int s = grid.GetColWidth(PointRecord::kS);
    QTest::mouseMove(view, from);
    uitest::Pump(10);
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    QTest::mouseMove(view, from + QPoint(40, 0));
    QTest::mouseRelease(view, Qt::LeftButton, {}, from + QPoint(40, 0));
    uitest::Pump(10);
    EXPECT_EQ(grid.GetColWidth(PointRecord::kS), s);

    // The parameter list's dividers too, in its header row only.
    ShowPane(child, 3);
    CParameterGrid& parameters = child->GetRightpaneFormView()->Parameter().Grid();
    platform::ui::GridView* list = View(parameters);
    ASSERT_NE(list, nullptr);
    const int name = parameters.GetColWidth(1);
    const int value = parameters.GetColWidth(CParameterGrid::kValueCol);
    DragDivider(list, 0, 1, 40);
    EXPECT_EQ(parameters.GetColWidth(1), name + 40);
    EXPECT_EQ(parameters.GetColWidth(CParameterGrid::kValueCol), value);
    DragDivider(list, parameters.RowOfIndex(0), 1, 40);
    EXPECT_EQ(parameters.GetColWidth(1), name + 40) << "not over the rows";
}

// The description of the current parameter: its own text, its range (none
// for a parameter without limits or a list), whether it may be edited at
// this level, and its notes.
TEST_F(ManagerGridEditTest, TheParameterDescriptionTellsRangeEditabilityAndNotes)
{
    CChildFrame* child = OpenOn(3);
    ASSERT_NE(child, nullptr);
    CParameterGrid& grid = child->GetRightpaneFormView()->Parameter().Grid();
    const CString range = LoadFrameText(IDS_PARAM_RANGE).Left(LoadFrameText(IDS_PARAM_RANGE).Find(u'%'));
    const CString notEditable = LoadFrameText(IDS_PARAM_NOT_EDITABLE);
    int withRange = 0, list = 0, limitless = 0, locked = 0;
    struct Note {
        std::uint16_t bit;
        UINT id;
    };
    const Note kNotes[] = {{kParamFlagDerivedRange, IDS_PARAM_NOTE_DERIVED},
                           {kParamFlagNote1, IDS_PARAM_NOTE_DATABASE},
                           {kParamFlagNote2, IDS_PARAM_NOTE_CHECK_MOTION},
                           {kParamFlagRestart, IDS_PARAM_NOTE_RESTART},
                           {kParamFlagNote4, IDS_PARAM_NOTE_LINK}};
    std::map<std::uint16_t, int> noted;
    for (int row = 1; row < grid.GetRows(); ++row) {
        const ParamDef* def = grid.DefOfRow(row);
        if (!def) continue;
        SCOPED_TRACE(def->name.ToUtf8());
        const CString text = grid.Description(row);
        std::int32_t minimum = def->minimum, maximum = def->maximum;
        ScaleParamValue(*def, Data(child).FirstParamSet(), grid.IndexOfRow(row), minimum, maximum);
        const bool ranged = !def->IsList() && (minimum != 0 || maximum != 0);
        EXPECT_EQ(text.Find(range) >= 0, ranged);
        withRange += ranged;
        list += def->IsList();
        limitless += !def->IsList() && !ranged;
        const bool editable = grid.IsEditable(row, world.App().GetAccessLevel());
        EXPECT_EQ(text.Find(notEditable) >= 0, !editable);
        locked += !editable;
        // The notes of the attribute bits, each only with its bit, in this order.
        int after = -1;
        for (const Note& note : kNotes) {
            SCOPED_TRACE(note.id);
            const int at = text.Find(LoadFrameText(note.id));
            EXPECT_EQ(at >= 0, (def->flags & note.bit) != 0);
            if (at < 0) continue;
            EXPECT_GT(at, after) << "in the order of the notes";
            after = at;
            ++noted[note.bit];
        }
        EXPECT_EQ(text.Find(u"_crlf_"), -1);
    }
    EXPECT_GT(withRange, 0);
    EXPECT_GT(list, 0);
    EXPECT_GT(limitless, 0) << "a parameter without limits is listed";
    EXPECT_GT(locked, 0) << "level 0 sees rows it may not edit";
    for (const Note& note : kNotes) EXPECT_GT(noted[note.bit], 0) << "a row with attribute " << note.bit;
}

// The box tells of the parameter chosen from the start: the pane opens on its
// first row, described; another group opens on its own first row. A text
// longer than the box is scrolled to, never cut off.
TEST_F(ManagerGridEditTest, ThePaneOpensWithTheDescriptionOfItsFirstRow)
{
    CChildFrame* child = OpenOn(3);
    ASSERT_NE(child, nullptr);
    CRightpaneParameter& pane = child->GetRightpaneFormView()->Parameter();
    CParameterGrid& grid = pane.Grid();
    for (int kind : {3, 6, 3}) {
        SCOPED_TRACE(kind);
        ShowPane(child, kind);
        const int row = grid.GetCurrentRow();
        ASSERT_GT(row, 0);
        EXPECT_GT(grid.GetRowHeight(row), 0) << "a row of the group";
        CString shown;
        pane.GetDlgItemText(IDC_PANE_PARAM_DESCRIPTION, shown);
        EXPECT_FALSE(shown.IsEmpty());
        EXPECT_EQ(shown, grid.Description(row));
        auto* box = qobject_cast<QPlainTextEdit*>(platform::ui::WidgetOf(pane.GetDlgItem(IDC_PANE_PARAM_DESCRIPTION)->GetSafeHwnd()));
        ASSERT_NE(box, nullptr);
        uitest::Pump(10);
        EXPECT_TRUE(box->verticalScrollBar()->maximum() == 0 || box->verticalScrollBar()->isVisible())
            << "the whole text can be read: " << shown.ToUtf8();
    }
}

TEST_F(ManagerGridEditTest, TheDescriptionBoxStandsOnItsOwnColourInsideItsFrame)
{
    CChildFrame* child = OpenOn(3);
    ASSERT_NE(child, nullptr);
    CRightpaneParameter& pane = child->GetRightpaneFormView()->Parameter();
    uitest::Pump(50);
    QWidget* widget = platform::ui::WidgetOf(pane.GetSafeHwnd());
    ASSERT_NE(widget, nullptr);
    const QImage picture = widget->grab().toImage();
    CRect box;
    pane.GetDlgItem(IDC_PANE_PARAM_DESCRIPTION)->GetWindowRect(&box);
    pane.ScreenToClient(&box);
    const double scale = picture.width() / static_cast<double>(widget->width());
    auto at = [&](int x, int y) {
        return picture.pixelColor(static_cast<int>(x * scale), static_cast<int>(y * scale));
    };
    auto rgb = [](COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); };
    EXPECT_EQ(at(box.left - 1, box.CenterPoint().y), rgb(CRightpaneParameter::kDescriptionFrame));
    EXPECT_EQ(at(box.right, box.CenterPoint().y), rgb(CRightpaneParameter::kDescriptionFrame));
    EXPECT_EQ(at(box.left + 3, box.bottom - 3), rgb(CRightpaneParameter::kDescriptionBack));
    world.Grab("pane-parameter-description.png");
}

// A window that notes the wait window shown when a posted message reaches it.
class WaitWindowProbe : public CWnd {
public:
    static constexpr UINT kLook = WM_APP + 1;
    WaitWindowProbe() { CreateEx(0, AfxRegisterWndClass(0), u"", 0, RECT{}, nullptr, 0); }
    ~WaitWindowProbe() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kLook) {
            // Looks again at each turn of the message loop while a wait
            // window stands: its text is set once it is up.
            if (CProgressWaitWnd* wait = GetActiveProgressWaitWnd()) {
                CString text;
                if (CStatic* line = wait->GetMessageLine()) line->GetWindowText(text);
                texts.push_back(text);
                if (texts.size() < 50) PostMessage(kLook);
            }
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<CString> texts;
};

TEST_F(ManagerGridEditTest, BuildingThePanesShowsTheWaitWindowAndTheOptionStoresEveryParameter)
{
    // A payload whose acceleration limit the file holds, not the figure the
    // motion library would give for it.
    CChildFrame* child = OpenOn(0, [](ControllerData& d) {
        RobotParameterSet& set = *d.FirstParamSet();
        for (const auto& [k, value] :
             {std::pair{47, 100}, {48, 980}, {49, 100}, {50, 0}, {55, -2}, {56, -4}, {57, -1}, {58, -2}})
            set.K(k) = value;
        set.K(76) = 15;
        set.K(77) = 940;
    });
    ASSERT_NE(child, nullptr);
    CRightpaneFormView* right = child->GetRightpaneFormView();
    const int index = child->Document()->DataManager().GetCurrentIndex();
    WaitWindowProbe probe;
    probe.PostMessage(WaitWindowProbe::kLook);
    right->RebuildPanes(index, FALSE);
    ASSERT_FALSE(probe.texts.empty()) << "a wait window stood over the building";
    EXPECT_NE(std::find(probe.texts.begin(), probe.texts.end(), LoadFrameText(IDS_PANE_BUILDING)), probe.texts.end())
        << probe.texts.back().ToUtf8();
    EXPECT_EQ(GetActiveProgressWaitWnd(), nullptr) << "and is gone";

    // With the option each value is stored as if entered: a value the grid
    // shows goes back into the set, a row the level may not edit is left.
    RobotParameterSet& set = *Data(child).FirstParamSet();
    const std::int32_t k1 = set.K(1);
    set.K(1) = k1 + 123;
    set.K(5) = 77;
    CParameterGrid& grid = right->Parameter().Grid();
    ASSERT_TRUE(grid.IsEditable(grid.RowOfIndex(0), world.App().GetAccessLevel()));
    ASSERT_FALSE(grid.IsEditable(grid.RowOfIndex(4), world.App().GetAccessLevel()));
    grid.StoreAllParamRows();
    EXPECT_EQ(set.K(1), k1);
    EXPECT_EQ(set.K(5), 77);
    // Nobody typed the payload: its limit stays as it was.
    EXPECT_EQ(set.K(76), 15);
    EXPECT_EQ(set.K(77), 940);
    EXPECT_FALSE(grid.GetCellBold(grid.RowOfIndex(KParamIndex(77)), CParameterGrid::kValueCol));
    world.Boxes().Answer(IDNO);
}

TEST_F(ManagerGridEditTest, TheParameterListShowsItsNumbersAsHeadersAndK82AsADashOnEtherNetIp)
{
    CChildFrame* child = OpenOn(6, [](ControllerData& d) { d.interfaceText = u"EtherNet/IP"; });
    ASSERT_NE(child, nullptr);
    CParameterGrid& grid = child->GetRightpaneFormView()->Parameter().Grid();
    EXPECT_EQ(grid.GetFixedCols(), 3) << "number, name and unit are headers";
    EXPECT_EQ(grid.GetColWidth(0), 40);
    EXPECT_EQ(grid.GetColWidth(1), 170);
    EXPECT_EQ(grid.GetColWidth(2), 50);
    EXPECT_EQ(grid.GetColWidth(3), 250);
    const int k82 = grid.RowOfIndex(81);
    ASSERT_GT(k82, 0);
    EXPECT_EQ(grid.GetCellText(k82, 0), CString(u"-"));
    const int k88 = grid.RowOfIndex(87);
    ASSERT_GT(k88, 0);
    EXPECT_EQ(grid.GetCellText(k88, 0), CString(u"88")) << "the others keep their numbers";
}

// K87 follows K83 (pulse-train controllers): 2 when any of bits 2 to 9 of
// K83 is set, else 4, chosen as a person chooses from the list.
TEST_F(ManagerGridEditTest, K87FollowsTheBitsOfK83)
{
    // The pane opens after the access code, which lets the level edit K83.
    CChildFrame* child = OpenOn(0, [](ControllerData& d) { d.controller = u"KX-LB"; });
    ASSERT_NE(child, nullptr);
    EnterAccessCode(world, u"valmoth");
    ShowPane(child, 4);
    CParameterGrid& grid = child->GetRightpaneFormView()->Parameter().Grid();
    const int k83 = grid.RowOfIndex(82);
    ASSERT_GT(k83, 0);
    ASSERT_TRUE(grid.IsEditable(k83, world.App().GetAccessLevel()));
    const ParamDef* def = grid.DefOfRow(k83);
    ASSERT_NE(def, nullptr);
    struct Case {
        std::int32_t k83;
        std::int32_t k87;
    };
    const Case cases[] = {{5, 2}, {3, 4}, {7, 2}, {1, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k83);
        grid.SetFocus();
        grid.SetCurrentCell(k83, CParameterGrid::kValueCol);
        Key(Qt::Key_F4);
        auto* list = qobject_cast<QListWidget*>(QApplication::activePopupWidget());
        ASSERT_NE(list, nullptr);
        const QList<QListWidgetItem*> found =
            list->findItems(QString::fromStdU16String(std::u16string(def->ChoiceText(c.k83).GetString())), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        list->setCurrentItem(found.front());
        QTest::keyClick(list, Qt::Key_Return);
        uitest::Pump(10);
        EXPECT_EQ(Data(child).FirstParamSet()->K(83), c.k83);
        EXPECT_EQ(Data(child).FirstParamSet()->K(87), c.k87);
    }
    world.Boxes().Answer(IDNO);
}

}  // namespace
