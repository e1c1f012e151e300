// The panes of an online controller window against the emulated controller:
// the tree picks the pane, the point grid shows the controller's points, a
// pasted point is marked as changed, written to the controller and the marks
// clear; text that is not a number is refused; pictures of the panes.
#include "manager/ui/tests/ManagerTestSupport.h"

#include "controller/LibraryBindings.h"
#include "controller/LoadedLibrary.h"
#include "controller/NumberText.h"
#include "manager/core/DataManager.h"
#include "manager/ui/ManagerMessages.h"
#include "manager/ui/RightpaneFormView.h"
#include "motioncalc/PellarunLib.h"
#include "platform/ui/FrameIds.h"
#include "tests/support/emulator/Emulator.h"

#include "platform/ui/Clipboard.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/GlobalMemory.h"
#include "platform/ui/GridView.h"
#include "platform/ui/PrintDialog.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ui/PdfFiles.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <QApplication>
#include <QKeyEvent>

namespace {

using namespace mgrtest;
namespace fs = std::filesystem;

constexpr int kCom = 3;

// The first page of a PDF as a picture beside the others.
void PdfPicture(const fs::path& pdf, const std::string& name)
{
    // The picture goes to the manager artifact folder under the given name. pdftoppm renders page
    // 1 only (-f 1 -l 1) at 70 dpi, and -singlefile makes it write prefix.png with no page-number
    // suffix.
    const std::string prefix = uitest::ArtifactFolder("manager") + "/" + name;
    uitest::RunTool(u"/usr/bin/pdftoppm", {u"-png", u"-r", u"70", u"-f", u"1", u"-l", u"1", u"-singlefile",
                                           CString::FromUtf8(pdf.string()), CString::FromUtf8(prefix)});
}

// File > Print preview of the shown pane: a picture of the first page.
void PreviewPicture(ManagerWorld& world, const std::string& name)
{
    // RunModal takes three callables: the action that opens the modal window, a finder that
    // returns it, and a driver that works it. Clicking Cancel closes the preview so that the
    // action's command returns.
    uitest::RunModal([&] {
        world.Command(ID_FILE_PRINT_PREVIEW);
        return INT_PTR(IDOK);
    },
    [] { return platform::ui::GridPreviewWindow(); },
    [&](uitest::DialogDriver& d) {
        // The grab is skipped when the dialog has no widget behind it, so a missing picture does
        // not fail the test.
        QWidget* widget = d.Widget(d.Dialog());
        if (widget) widget->grab().save(QString::fromStdString(uitest::ArtifactFolder("manager") + "/" + name));
        d.Click(IDCANCEL);
    });
}

// Parameterised by the language code, so each case runs once in English and once in Japanese.
class ManagerPanesTest : public ::testing::TestWithParam<const char*> {
protected:
    // Controller 1 holds point 1 with M = 1 and P = 1000. At two position decimals, P reads as
    // 10.00 in the grid. Slot 2 onwards is left empty for the pastes below.
    ManagerPanesTest()
    {
        emu::ControllerModel& c = emulator.AddController(1, "Q05");
        c.SetControllerName("KX-Q05");
        c.SetRobot("SA4-L06");
        emu::PointFields p{};
        p[0] = 1;      // M
        p[1] = 1000;   // P
        p[2] = 100;    // S
        p[3] = 100;
        p[4] = 100;
        p[5] = 100;
        c.SetPoint(1, p);
    }
    // Widgets deleted later are flushed after each case so they do not carry over into the next
    // language's run.
    void TearDown() override { uitest::FlushDeletedWidgets(); }

    emu::Emulator emulator;
};

TEST_P(ManagerPanesTest, PointsAreShownEditedByPasteMarkedWrittenAndUnmarked)
{
    const std::string language = GetParam();
    // ServePty returns the path of the emulator's pseudo-terminal, or an empty string when it
    // could not open one; LastError then says why.
    ASSERT_FALSE(emulator.ServePty().empty()) << emulator.LastError();
    ManagerWorld world(language.c_str());
    // Manager port kCom is routed to the emulator's pty, so the online dialog's port number
    // reaches the emulated controller.
    world.MapPorts({{kCom, emulator.PtyPath()}});
    ASSERT_TRUE(world.Start());
    world.Boxes().Answer(IDOK, u"KX-Q05");
    ASSERT_EQ(world.NewOnline(kCom, u"Line"), IDOK);
    CChildFrame* child = world.Active();
    ASSERT_NE(child, nullptr);
    CRightpaneFormView* right = child->GetRightpaneFormView();
    ASSERT_NE(right, nullptr);

    // Room for the panes, as a person gives them.
    world.Frame().MoveWindow(0, 0, 1200, 860);
    // The child is maximized and events are pumped so the layout settles before the first grab.
    child->ShowWindow(SW_SHOWMAXIMIZED);
    uitest::Pump(10);
    world.Grab("panes-information-" + language + ".png");
    // Slot 1 of the tree is the point table, as CurrentSlot confirms.
    ShowPane(child, 1);
    EXPECT_EQ(right->CurrentSlot(), 1);
    CPointTableGrid& grid = right->PointTable().Grid();
    // The grid holds one row for each point slot below its fixed heading rows, whether the point
    // is used or not.
    ASSERT_EQ(grid.GetRows(), CPointTableGrid::kFixedRows + kPointCount);
    const int row1 = CPointTableGrid::RowOfSlot(0);
    // The raw 1000 with two decimals is 1000 / 100, which gives "10.00".
    EXPECT_EQ(grid.GetCellText(row1, 2), CString(u"10.00")) << "P of point 1 with two position decimals";
    // Values loaded from the controller are not bold; only edits are marked.
    EXPECT_FALSE(grid.GetCellBold(row1, 2));
    world.Grab("panes-points-" + language + ".png");

    // A whole point pasted on the empty slot 2, field by field.
    const int row2 = CPointTableGrid::RowOfSlot(1);
    grid.SelectCell(row2, 2, TRUE);
    ASSERT_TRUE(CFlxGrid::PlaceClipboardText(grid.GetSafeHwnd(),
                                             CPointTableGrid::MoveTypeName(2) + u"\t25.5\t50\t60\t70\t80\t0\t0\t0.1\t0\t0\t0\t0"));
    world.Command(ID_EDIT_PASTE);
    EXPECT_EQ(grid.GetCellText(row2, 1), CPointTableGrid::MoveTypeName(2));
    EXPECT_EQ(grid.GetCellText(row2, 2), CString(u"25.50"));
    EXPECT_TRUE(grid.GetCellBold(row2, 2)) << "the new value is marked";
    EXPECT_EQ(grid.GetCellBackColor(row2, 2), CFlxGrid::kChangedBackColor);

    // A line copied with its label (14 cells) lands field by field too.
    const int row3 = CPointTableGrid::RowOfSlot(2);
    // With its label the line has 14 cells. The label is dropped and the rest starts at column 1.
    // Column 5 therefore gets the fourth number after the type: type, -12.34, 50, 60, 70.
    grid.SelectCell(row3, 5, TRUE);
    ASSERT_TRUE(CFlxGrid::PlaceClipboardText(grid.GetSafeHwnd(),
                                             u"P3\t" + CPointTableGrid::MoveTypeName(1) + u"\t-12.34\t50\t60\t70\t80\t0\t0\t0.1\t0\t0\t0\t0"));
    world.Command(ID_EDIT_PASTE);
    EXPECT_EQ(grid.GetCellText(row3, 1), CPointTableGrid::MoveTypeName(1));
    EXPECT_EQ(grid.GetCellText(row3, 2), CString(u"-12.34"));
    EXPECT_EQ(grid.GetCellText(row3, 5), CString(u"70"));
    emu::ControllerModel& model = emulator.Controller(1);

    // The point input dialog: the grid follows the data it changed, and the
    // user's clipboard is left alone.
    ASSERT_TRUE(CFlxGrid::PlaceClipboardText(grid.GetSafeHwnd(), u"the user's own text"));
    grid.SelectCell(row3, 2, TRUE);
    const HWND frameHwnd = world.FrameHwnd();
    uitest::RunModal([&] {
        world.Command(32804);
        return INT_PTR(IDOK);
    },
    [&] {
        // The dialog is taken to be whichever window is active once it is no longer the main
        // frame; until then the finder returns null.
        const HWND active = ::GetActiveWindow();
        return active != frameHwnd ? active : HWND();
    },
    [](uitest::DialogDriver& d) {
        d.Retype(IDC_PI_P, u"-20");
        d.Click(IDOK);
    });
    EXPECT_EQ(grid.GetCellText(row3, 2), CString(u"-20.00"));
    EXPECT_TRUE(grid.GetCellBold(row3, 2));
    EXPECT_EQ(ClipboardText(), u"the user's own text");
    // Point 3 is still unused in the emulator because edits stay in the manager's data until the
    // write command.
    EXPECT_FALSE(model.PointUsed(3)) << "nothing is written before the user writes";

    // Text that is no number is refused: the field keeps its value.
    grid.SelectCell(row1, 2, TRUE);
    // The text "abc" is not a number, so the paste leaves P at 10.00 and leaves the cell unmarked.
    ASSERT_TRUE(CFlxGrid::PlaceClipboardText(grid.GetSafeHwnd(), u"abc"));
    world.Command(ID_EDIT_PASTE);
    EXPECT_EQ(grid.GetCellText(row1, 2), CString(u"10.00"));

    // A deleted P takes its default.
    grid.SelectCell(row1, 2, TRUE);
    // Clearing the cell sets P to 0, shown as "0.00" and marked because it differs from the loaded
    // 1000.
    world.Command(ID_EDIT_CLEAR);
    EXPECT_EQ(grid.GetCellText(row1, 2), CString(u"0.00"));
    EXPECT_TRUE(grid.GetCellBold(row1, 2));

    // Write to the controller: the emulator holds the points, the marks clear.
    world.Boxes().Answer(IDOK);
    // The write is preceded by two queued OK answers for the message boxes it raises.
    world.Boxes().Answer(IDOK);
    world.Command(IDM_WRITE_CONTROLLER);
    EXPECT_TRUE(model.PointUsed(2));
    // The pasted 25.5 at two decimals is stored as 2550, and the move type taken from
    // MoveTypeName(2) is stored as 2.
    EXPECT_EQ(model.Point(2)[1], 2550);
    EXPECT_EQ(model.Point(2)[0], 2);
    EXPECT_EQ(model.Point(1)[1], 0);
    EXPECT_EQ(model.Point(3)[1], -2000);
    // After the write, marks on pasted and cleared cells alike are gone.
    EXPECT_FALSE(grid.GetCellBold(row2, 2));
    EXPECT_FALSE(grid.GetCellBold(row1, 2));

    // File > Print of the points: a PDF with the headings and the points
    // (read once the program has ended: the status poll of a live window
    // must not wait on a test that reads a file).
    const fs::path pointsPdf = world.Folder() / ("points-" + language + ".pdf");
    {
        // While this object is in scope, the print dialogs are answered so the output lands in
        // pointsPdf. Its scope ends before the preview opens its own modal window.
        uitest::PdfPrintDialogs dialogs(pointsPdf);
        world.Command(ID_FILE_PRINT);
        ASSERT_TRUE(fs::exists(pointsPdf));
    }
    PreviewPicture(world, "panes-points-preview-" + language + ".png");

    // The parameter groups.
    ShowPane(child, 3);
    EXPECT_EQ(right->CurrentSlot(), 3);
    EXPECT_EQ(right->Parameter().Group(), 'M');
    world.Grab("panes-parameters-M-" + language + ".png");
    // Every parameter's name shows whole in its column (two English names
    // were cut once).
    for (int slot = 3; slot <= 6; ++slot) {
        ShowPane(child, slot);
        CParameterGrid& names = right->Parameter().Grid();
        // Auto-fitting a column to its widest text must not make it wider than the width the pane
        // gave it. The width is then restored so later grabs and prints use the pane's own layout.
        const int width = names.GetColWidth(1);
        names.AutoFitColumn(1);
        EXPECT_LE(names.GetColWidth(1), width) << "a name of group " << char(right->Parameter().Group())
                                               << " is wider than its column";
        names.SetColWidth(1, width);
    }
    ShowPane(child, 3);
    const fs::path parametersPdf = world.Folder() / ("parameters-" + language + ".pdf");
    {
        uitest::PdfPrintDialogs dialogs(parametersPdf);
        world.Command(ID_FILE_PRINT);
        ASSERT_TRUE(fs::exists(parametersPdf));
    }
    PreviewPicture(world, "panes-parameters-preview-" + language + ".png");
    ShowPane(child, 6);
    world.Grab("panes-parameters-C-" + language + ".png");
    world.Quit();

    // The -layout option keeps the PDF's columns on their lines so labels such as "P255" appear as
    // whole words in the extracted text.
    const std::string text = uitest::PdfText(pointsPdf, {u"-layout"});
    EXPECT_NE(text.find("KX-Q05"), std::string::npos);
    EXPECT_NE(text.find("P255"), std::string::npos) << "every point is printed";
    EXPECT_NE(text.find("25.50"), std::string::npos);
    PdfPicture(pointsPdf, "panes-points-printed-" + language);
    PdfPicture(parametersPdf, "panes-parameters-printed-" + language);
}

// Each case in ManagerPanesTest runs for "en" and "ja"; the language also goes into every picture
// and PDF name.
INSTANTIATE_TEST_SUITE_P(Languages, ManagerPanesTest, ::testing::Values("en", "ja"));

}  // namespace

namespace {

using namespace mgrtest;

// Unlike the first fixture, this controller has K72 = 3, so raw positions show three decimals:
// point 1's 1234 reads "1.234".
class ManagerParameterPaneTest : public ::testing::Test {
protected:
    ManagerParameterPaneTest()
    {
        emu::ControllerModel& c = emulator.AddController(1, "Q05");
        c.SetControllerName("KX-Q05");
        c.SetRobot("SA4-L06");
        c.SetParameter(72, 3);  // three position decimals
        c.SetParameter(9, 80);
        // A value of 9 matches none of K66's choice names, so it must show as the plain number 9.
        c.SetParameter(66, 9);  // an origin return method no choice names
        emu::PointFields p{};
        p[0] = 1;
        p[1] = 1234;
        p[2] = 100;
        p[3] = 100;
        p[4] = 100;
        p[5] = 100;
        c.SetPoint(1, p);
    }
    void TearDown() override { uitest::FlushDeletedWidgets(); }

    emu::Emulator emulator;
};

TEST_F(ManagerParameterPaneTest, RangesChoicesAccessLevelAndDecimals)
{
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

    // All these SCOPED_TRACE calls live in the test body's scope, so they stack: a later failure
    // lists every trace before it.
    SCOPED_TRACE("a choice text is looked up by value; a value that is none is shown as it is");
    CString homing;
    // The fourth extra information field shows K66; since 9 has no choice name, the raw "9" is
    // expected.
    right->Information().GetDlgItemText(IDC_INFO_EXTRA_FIRST + 3, homing);
    EXPECT_EQ(homing, CString(u"9"));
    CString optimisation;
    right->Information().GetDlgItemText(IDC_INFO_EXTRA_FIRST, optimisation);
    // The expected text is derived from the emulator's own K71, so the check holds whatever value
    // K71 holds.
    EXPECT_EQ(optimisation, LoadFrameText((emulator.Controller(1).Parameter(71) & 2) ? IDS_ACCEL_OPTIMISED
                                                                                    : IDS_ACCEL_NOT_OPTIMISED))
        << "bit 1 of K71 is the acceleration optimisation";

    SCOPED_TRACE("decimals by K72: positions with three decimals");
    ShowPane(child, 1);
    CPointTableGrid& points = right->PointTable().Grid();
    EXPECT_EQ(points.GetCellText(CPointTableGrid::RowOfSlot(0), 2), CString(u"1.234"));

    ShowPane(child, 3);
    CParameterGrid& grid = right->Parameter().Grid();
    const int k1 = grid.RowOfIndex(0);
    ASSERT_GT(k1, 0);
    EXPECT_NE(grid.GetCellText(k1, CParameterGrid::kValueCol).Find(u'.'), -1) << "K1 takes the decimals of K72";
    // The number of characters after the point must be 3. For example "1.234" has length 5 and its
    // point at index 1, and 5 − 1 − 1 = 3.
    EXPECT_EQ(grid.GetCellText(k1, CParameterGrid::kValueCol).GetLength() -
                  grid.GetCellText(k1, CParameterGrid::kValueCol).Find(u'.') - 1,
              3);

    SCOPED_TRACE("a value out of range is refused with a message");
    const int k9 = grid.RowOfIndex(8);
    ASSERT_GT(k9, 0);
    EXPECT_EQ(grid.GetCellText(k9, CParameterGrid::kValueCol), CString(u"80"));
    grid.SetFocus();
    grid.SetCurrentCell(k9, CParameterGrid::kValueCol);
    // The answer is queued before typing because the range message appears during the Return key.
    // PendingAnswers being 0 afterwards proves the box was shown.
    world.Boxes().Answer(IDOK, u"150");
    Type(u"150");
    Key(Qt::Key_Return);
    EXPECT_EQ(world.Boxes().PendingAnswers(), 0u) << "the message was shown";
    EXPECT_EQ(grid.GetCellText(k9, CParameterGrid::kValueCol), CString(u"80"));
    // The refused value must not close or break the main window.
    EXPECT_EQ(world.App().MainFrame() != nullptr, true);

    SCOPED_TRACE("a value within the range is taken and marked");
    // The current cell is set again before the next value is typed.
    grid.SetCurrentCell(k9, CParameterGrid::kValueCol);
    Type(u"55");
    Key(Qt::Key_Return);
    EXPECT_EQ(grid.GetCellText(k9, CParameterGrid::kValueCol), CString(u"55"));
    EXPECT_TRUE(grid.GetCellBold(k9, CParameterGrid::kValueCol));

    SCOPED_TRACE("a choice row shows its choice text, a value that is no choice as it is");
    const int k4 = grid.RowOfIndex(3);
    ASSERT_GT(k4, 0);
    const ParamDef* def = grid.DefOfRow(k4);
    ASSERT_NE(def, nullptr);
    ASSERT_TRUE(def->IsList());
    // A list parameter shows the text of its choice, not its raw number; K4's value is expected to
    // match the first choice.
    EXPECT_EQ(grid.GetCellText(k4, CParameterGrid::kValueCol), def->choiceTexts.front());
    const int k66 = grid.RowOfIndex(65);
    ASSERT_GT(k66, 0);
    EXPECT_EQ(grid.GetCellText(k66, CParameterGrid::kValueCol), CString(u"9"));
    // K66's value 9 is marked with the changed background without any edit because it is none of
    // its choices.
    EXPECT_EQ(grid.GetCellBackColor(k66, CParameterGrid::kValueCol), CFlxGrid::kChangedBackColor) << "marked";

    SCOPED_TRACE("a row gated by the access level appears after the access code");
    ShowPane(child, 6);
    EXPECT_FALSE(right->Parameter().GetDlgItem(IDC_PANE_NETWORK_BUTTON)->IsWindowVisible())
        << "the network settings are not offered from the parameter list";
    const int k94 = grid.RowOfIndex(93);
    ASSERT_GT(k94, 0);
    // A row height of 0 hides K94 until the access level allows it.
    EXPECT_EQ(grid.GetRowHeight(k94), 0);
    // This code is expected to raise the access level to 2, after which K94's row gets a height.
    EnterAccessCode(world, u"valmoth");
    ASSERT_EQ(world.App().GetAccessLevel(), 2);
    EXPECT_GT(grid.GetRowHeight(k94), 0);

    SCOPED_TRACE("the new value reaches the controller by its own number");
    world.Boxes().Answer(IDOK);
    world.Boxes().Answer(IDOK);
    world.Command(IDM_WRITE_CONTROLLER);
    // The K9 value 55 entered above reaches controller parameter 9.
    EXPECT_EQ(emulator.Controller(1).Parameter(9), 55);
    EXPECT_FALSE(grid.GetCellBold(k9, CParameterGrid::kValueCol));
    world.Quit();
}

// A payload typed or pasted into the table gives its acceleration limit, as
// the motion library figures it from the controller's derating parameters.
TEST_F(ManagerParameterPaneTest, APayloadChangeRecomputesItsAccelerationLimit)
{
    emu::ControllerModel& c = emulator.Controller(1);
    const std::array<std::pair<int, int32_t>, 8> derating = {{
        {47, 100}, {48, 980}, {49, 100}, {50, 0}, {55, -2}, {56, -4}, {57, -1}, {58, -2},
    }};
    for (const auto& [k, value] : derating) c.SetParameter(k, value);
    c.SetParameter(76, 2);
    c.SetParameter(77, 940);
    ManagerWorld world;
    CChildFrame* child = world.StartOnline(kCom, emulator.ServePty(), u"Line");
    ASSERT_NE(child, nullptr) << emulator.LastError();
    ShowPane(child, 3);
    CParameterGrid& grid = child->GetRightpaneFormView()->Parameter().Grid();

    // The expected limit is computed with the same library function the manager uses. The test
    // therefore checks which values are passed and when, not the formula.
    LoadedLibrary library(kMotionLibraryName);
    const auto accCalc = library.Bind<PFN_DllAccCalc>("DllAccCalc");
    ASSERT_NE(accCalc, nullptr);
    // The figure lambda reads the derating parameters from the emulator at call time, not from the
    // manager's copy.
    const auto figure = [&](int32_t payload) {
        return accCalc(payload, c.Parameter(48), c.Parameter(49), c.Parameter(50), c.Parameter(55), c.Parameter(56),
                       c.Parameter(57), c.Parameter(58));
    };
    // With these deratings, no payload gives K48's 980 and a payload of 100 gives 100.
    ASSERT_EQ(figure(0), 980) << "no payload: the full acceleration";
    ASSERT_EQ(figure(100), 100) << "the heaviest: the minimum";

    // A payload pasted in gives its limit too; pasting the payload the table
    // already shows changes nothing, so the controller's own limit stays.
    const int k76 = grid.RowOfIndex(KParamIndex(76));
    const int k77 = grid.RowOfIndex(KParamIndex(77));
    ASSERT_NE(figure(2), 940);
    // Pasting "2", already shown in K76, is no change, so K77 keeps the controller's 940. Pasting
    // "15" recomputes K77 as figure(15), compared as text with two decimals, e.g. 940 reads
    // "9.40".
    for (const auto& [pasted, limit] : {std::pair{u"2", 940}, {u"15", figure(15)}}) {
        SCOPED_TRACE(CString(pasted).ToUtf8() + " pasted");
        grid.SelectCell(k76, CParameterGrid::kValueCol, TRUE);
        ASSERT_TRUE(CFlxGrid::PlaceClipboardText(grid.GetSafeHwnd(), pasted));
        world.Command(ID_EDIT_PASTE);
        EXPECT_EQ(grid.GetCellText(k76, CParameterGrid::kValueCol), CString(pasted));
        EXPECT_EQ(grid.GetCellText(k77, CParameterGrid::kValueCol).ToUtf8(), FormatFixedDecimals(limit, 2).ToUtf8());
    }

    const struct {
        int payloadK;
        int32_t payload;
    } cases[] = {{76, 0}, {76, 15}, {76, 2}, {76, 40}, {76, 100}, {78, 7}, {78, 25}};
    for (const auto& row : cases) {
        SCOPED_TRACE("K" + std::to_string(row.payloadK) + " = " + std::to_string(row.payload));
        const int payloadRow = grid.RowOfIndex(KParamIndex(row.payloadK));
        const int limitRow = grid.RowOfIndex(KParamIndex(row.payloadK + 1));
        ASSERT_GT(payloadRow, 0);
        ASSERT_GT(limitRow, 0);
        grid.SetFocus();
        grid.SetCurrentCell(payloadRow, CParameterGrid::kValueCol);
        // The payload is typed as decimal text, e.g. 40 becomes "40", then committed with Return.
        Type(std::u16string(CString::FromUtf8(std::to_string(row.payload)).GetString()));
        Key(Qt::Key_Return);
        EXPECT_EQ(grid.GetCellText(limitRow, CParameterGrid::kValueCol).ToUtf8(),
                  FormatFixedDecimals(figure(row.payload), 2).ToUtf8());
    }
    EXPECT_TRUE(world.Grab("panes-parameters-payload.png"));

    // What is written is the limit of the payload written with it.
    world.Boxes().Answer(IDOK).Answer(IDOK);
    world.Command(IDM_WRITE_CONTROLLER);
    // No pending answers shows the write raised exactly the two boxes queued for it.
    EXPECT_EQ(world.Boxes().PendingAnswers(), 0u);
    EXPECT_EQ(c.Parameter(76), 100);
    EXPECT_EQ(c.Parameter(77), figure(100));
    EXPECT_EQ(c.Parameter(78), 25);
    EXPECT_EQ(c.Parameter(79), figure(25));
    world.Quit();
}

// This fixture reuses the fixture with K66 = 9 and adds a language parameter.
class ManagerParameterMarkTest : public ManagerParameterPaneTest, public ::testing::WithParamInterface<const char*> {
protected:
    static void ChangeMode(ManagerWorld& world, int mode)
    {
        RunCommandDialog(world, IDM_MODE_CHANGE, IDC_MODE_COMBO, [&](uitest::DialogDriver& d) {
            ::SendMessageW(d.Item(IDC_MODE_COMBO), CB_SETCURSEL, static_cast<WPARAM>(mode), 0);
            d.Click(IDOK);
        });
    }
};

// A value that is none of its parameter's choices stays marked red when its
// row becomes editable (a higher access level) and when the grid is unlocked
// again (the controller's busy mode set and left from the window's Mode
// change locks and unlocks it); once a choice is taken the mark goes, and a
// lock and unlock do not bring it back.
TEST_P(ManagerParameterMarkTest, AValueThatIsNoChoiceStaysMarkedWhenTheGridIsUnlocked)
{
    const std::string language = GetParam();
    emulator.Controller(1).SetParameter(20, 0);
    ManagerWorld world(language.c_str());
    CChildFrame* child = world.StartOnline(kCom, emulator.ServePty(), u"Line");
    ASSERT_NE(child, nullptr) << emulator.LastError();
    CParameterGrid& grid = child->GetRightpaneFormView()->Parameter().Grid();
    // K66 holds 9 from the fixture, a value that is none of its choices.
    const int row = grid.RowOfIndex(KParamIndex(66));
    ASSERT_GT(row, 0);
    const ParamDef* def = grid.DefOfRow(row);
    ASSERT_NE(def, nullptr);
    ASSERT_TRUE(def->IsList());
    // The group letter picks the pane slot; the count check fails the test early if the
    // definition's kind is not one of the four groups.
    const std::map<char, int> slotOfGroup = {{'M', 3}, {'I', 4}, {'O', 5}, {'C', 6}};
    ASSERT_EQ(slotOfGroup.count(def->kind), 1u);
    ShowPane(child, slotOfGroup.at(def->kind));
    // After a choice is taken, the value is expected in the normal system window text colour.
    const COLORREF normal = ::GetSysColor(COLOR_WINDOWTEXT);
    const auto expectText = [&](COLORREF colour, const std::string& when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(grid.GetCellTextColor(row, CParameterGrid::kValueCol), colour);
    };

    expectText(CParameterGrid::kNoChoiceTextColor, "shown");
    EXPECT_EQ(grid.GetCellBackColor(row, CParameterGrid::kValueCol), CFlxGrid::kChangedBackColor);
    // The row may be edited from access level 2 on.
    EnterAccessCode(world, u"valmoth");
    ASSERT_EQ(world.App().GetAccessLevel(), 2);
    // Checks that the row is editable at access level 2 before its unlocked state is examined.
    ASSERT_TRUE(grid.IsEditable(row, 2));
    EXPECT_FALSE(grid.GetCellLocked(row, CParameterGrid::kValueCol));
    expectText(CParameterGrid::kNoChoiceTextColor, "editable");
    ChangeMode(world, 1);
    ASSERT_TRUE(child->Session()->IsBusy());
    EXPECT_TRUE(grid.GetCellLocked(row, CParameterGrid::kValueCol));
    expectText(::GetSysColor(COLOR_GRAYTEXT), "locked");
    ChangeMode(world, 0);
    ASSERT_FALSE(child->Session()->IsBusy());
    EXPECT_FALSE(grid.GetCellLocked(row, CParameterGrid::kValueCol));
    expectText(CParameterGrid::kNoChoiceTextColor, "unlocked");
    EXPECT_EQ(grid.GetCellBackColor(row, CParameterGrid::kValueCol), CFlxGrid::kChangedBackColor);
    // The grid is scrolled so the row sits a few lines below the top, but never above row 1, so
    // the picture shows it.
    grid.SetTopRow(std::max(1, row - 3));
    uitest::Pump(20);
    EXPECT_TRUE(world.Grab("panes-parameters-no-choice-" + language + ".png"));

    // A choice taken: no longer marked red, before and after a lock.
    grid.SelectCell(row, CParameterGrid::kValueCol, TRUE);
    // Pasting the first choice text turns the value into a choice, which drops the red text.
    ASSERT_TRUE(CFlxGrid::PlaceClipboardText(grid.GetSafeHwnd(), def->choiceTexts.front()));
    world.Command(ID_EDIT_PASTE);
    ASSERT_EQ(grid.GetCellText(row, CParameterGrid::kValueCol), def->choiceTexts.front());
    expectText(normal, "a choice taken");
    ChangeMode(world, 1);
    ChangeMode(world, 0);
    expectText(normal, "a choice taken, locked and unlocked");
    // A queued No answers a box raised by quitting while the pasted value is still unwritten.
    world.Boxes().Answer(IDNO);
    world.Quit();
}

// Each case in ManagerParameterMarkTest runs once in English and once in Japanese; the language
// also names its picture.
INSTANTIATE_TEST_SUITE_P(Languages, ManagerParameterMarkTest, ::testing::Values("en", "ja"));

}  // namespace
