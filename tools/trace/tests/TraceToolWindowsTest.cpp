// The trace-file dialog, the trace-file viewer, the A-B cursor window and
// the calculator, used as a person uses them: the trace window's commands,
// the dialogs' boxes and buttons, and what the windows then read out. A
// saved trace opens in a viewer from the file dialog; the tool windows read
// the viewer, and the live window once the viewer is closed.
#include "tools/trace/ABCursorDlg.h"
#include "tools/trace/CalculatorDlg.h"
#include "tools/trace/KXWatcherDlg.h"
#include "tools/trace/TRDFileDlg.h"
#include "tools/trace/TRDViewerDlg.h"
#include "tools/trace/TraceToolWindows.h"
#include "tools/tests/DialogTestSupport.h"

#include "tools/tracedata/TraceText.h"
#include "tools/tracedata/TrcDatFile.h"

#include "resources/tools/ZeblLangLib_ids.h"
#include "resources/tools/trdfile_ids.h"

#include "tests/support/ui/ScriptedDialogs.h"

#include "platform/ui/ArrangeWindows.h"
#include "platform/ui/DropFiles.h"
#include "platform/ui/FrameIds.h"
#include "platform/ui/HeaderCtrl.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ListCtrl.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace toolstest;

// Sends the id as a menu command would: the id in wParam and a zero lParam, so no control handle
// or notification code goes with it.
void Command(HWND window, UINT id) { ::SendMessageW(window, WM_COMMAND, id, 0); }

// A click at a client point: the move comes first so the window sees the pointer at that point
// before the button goes down and up there.
void Click(HWND window, CPoint at)
{
    ::SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    ::SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    ::SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
}

// Wraps the dialog control with that id as a list control, so list calls can be made on it through
// its handle.
CListCtrl* List(const uitest::DialogDriver& d, int id) { return static_cast<CListCtrl*>(CWnd::FromHandle(d.Item(id))); }

// Reads the list as it shows: one row for each item, one string for each header column, converted
// to UTF-8 so failures print readably.
std::vector<std::vector<std::string>> Rows(const uitest::DialogDriver& d, int id)
{
    CListCtrl* list = List(d, id);
    // The column count comes from the header; a list with no header gives one empty row for each
    // item.
    const int columns = list->GetHeaderCtrl() ? list->GetHeaderCtrl()->GetItemCount() : 0;
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < list->GetItemCount(); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < columns; ++c) row.push_back(list->GetItemText(r, c).ToUtf8());
        rows.push_back(row);
    }
    return rows;
}

// Every cell's text fits its column with the list's margins (three pixels a
// side): none is cut short.
void ExpectEveryValueFits(const uitest::DialogDriver& d, int id)
{
    // The same three-pixel margin on each side gives the +6 below: a text 40 pixels wide needs a
    // column at least 46 pixels wide.
    CListCtrl* list = List(d, id);
    const int columns = list->GetHeaderCtrl() ? list->GetHeaderCtrl()->GetItemCount() : 0;
    for (int r = 0; r < list->GetItemCount(); ++r) {
        // Column 0 holds the channel number and is left out; only the value columns are measured.
        for (int c = 1; c < columns; ++c) {
            const CString text = list->GetItemText(r, c);
            EXPECT_LE(list->GetStringWidth(text) + 6, list->GetColumnWidth(c)) << text.ToUtf8() << " in column " << c;
        }
    }
}

// Reads each header item's text in order through HDITEM, so the headings can be compared with the
// language library's strings.
std::vector<std::string> Headings(const uitest::DialogDriver& d, int id)
{
    std::vector<std::string> headings;
    CHeaderCtrl* header = List(d, id)->GetHeaderCtrl();
    for (int c = 0; header && c < header->GetItemCount(); ++c) {
        // The buffer is zeroed, so an item whose text cannot be read gives an empty heading;
        // longer texts are cut to what fits in 128 characters.
        char16_t text[128] = {};
        HDITEM item;
        item.mask = HDI_TEXT;
        item.pszText = text;
        item.cchTextMax = 128;
        header->GetItem(c, &item);
        headings.push_back(CString(text).ToUtf8());
    }
    return headings;
}

// The window's caption text; the tests look in it for " - " followed by the file name to see which
// trace a window reads.
CString Caption(HWND window)
{
    CString text;
    CWnd::FromHandle(window)->GetWindowText(text);
    return text;
}

// The expected texts are made by the same formatting the trace windows use, so they follow the
// language under test and its number format.
std::string Time(double ms) { return FormatTraceTime(ms).ToUtf8(); }
std::string Real(double value) { return TraceRealText(value).ToUtf8(); }
// A string from the language library by its id, in the language the test selected.
std::string Text(UINT id) { return LangLibraryText(id).ToUtf8(); }

// The modal dialog a command of `owner` opened: the active window while a
// modal dialog of the trace windows runs.
std::function<HWND()> ModalOf(CKXWatcherDlg& live, HWND owner)
{
    // Returns the active window only while the trace windows report a modal dialog open and that
    // window is not the owner; otherwise it returns a null handle, which RunModal takes to mean
    // the dialog is not up yet.
    return [&live, owner] {
        const HWND active = ::GetActiveWindow();
        return live.IsModalOpen() && active && active != owner ? active : HWND();
    };
}

// Each test runs once for each language code given to the suite, and that code is the test's
// parameter.
class TraceToolWindowsTest : public ::testing::TestWithParam<const char*> {
protected:
    // Time between samples, as the trace's wInterval; sample n is read out at n × 5, so sample 100
    // shows as 500 and sample 139 as 695.
    static constexpr int kInterval = 5;
    // Sample where cursor A is placed.
    static constexpr std::int32_t kA = 100;
    // Sample where cursor B is placed. A..B covers 40 samples, 100 through 139, so the square wave
    // there spends 20 samples high and 20 low.
    static constexpr std::int32_t kB = 139;

    // Writes the trace files the tests open. The settings folder is already set up here because
    // members are built before the constructor body runs.
    TraceToolWindowsTest()
    {
        // Channel 1 counts its samples; channel 2 counts them too, read as
        // 0.5 x raw + 10; channel 3 is a square wave of +-100 read the same
        // way (60 and -40); channel 4 is not drawn.
        uitest::ScopedResources english(u"ZeblLangLib", "en");
        // The model is filled and saved with SaveTrcDat, the same call the program uses to write
        // trace files, so every fixture file starts from a real trace.
        CTraceModel model;
        model.m_TraceSet.TRACE_NUM = 400;
        model.m_TraceSet.wInterval = kInterval;
        EXPECT_TRUE(model.AllocBuffers());
        // Indices 0 through 400 are filled; the whole-trace calculation later expects 400 as
        // channel 1's largest value.
        for (int i = 0; i <= 400; ++i) {
            model.m_DispData.pCh[0][i] = i;
            model.m_DispData.pCh[1][i] = i;
            // Samples alternate between -100 and 100 in runs of ten. Sample 105 gives 105/10 = 10,
            // which is even, so -100; sample 115 gives 11, which is odd, so 100.
            model.m_DispData.pCh[2][i] = (i / 10) % 2 ? 100 : -100;
            model.m_DispData.pCh[3][i] = -i;
        }
        // Channels 2 and 3 (indices 1 and 2) are read as 0.5 × raw + 10: raw 139 reads 79.5, raw
        // 100 reads 60 and raw -100 reads -40.
        for (int ch : {1, 2}) {
            model.m_ScaleSet.SCL_TYPE_CH[ch] = kScaleRatio;
            model.m_ScaleSet.RATIO_CH[ch] = 0.5;
            model.m_ScaleSet.OFFSET_CH[ch] = 10.0;
        }
        // Channel 4 is not drawn and its label is empty; the A-B rows and the calculator rows of
        // the viewer then cover only three channels.
        model.m_GraphSet.DRAW_CH[3] = 0;
        model.m_GraphSet.TITLE = u"Axis 2 speed run";
        model.m_GraphSet.strLabel[0] = u"Position";
        model.m_GraphSet.strLabel[1] = u"Scaled position";
        model.m_GraphSet.strLabel[2] = u"Square";
        model.m_GraphSet.strLabel[3] = u"";
        model.m_RobConSet.strController = u"XS-2";
        model.m_RobConSet.strVersion = u"1.04.002";
        model.m_RobConSet.strRobot = u"RSA-10";
        // SaveTrcDat writes its phase through this reference; the tests do not look at it.
        int phase = 0;
        EXPECT_TRUE(SaveTrcDat(CString::FromUtf8(Path("known.trd")), model, phase));
        // The damaged file keeps the first half of the bytes: the blocks before the samples
        // survive and the samples are cut off.
        const std::string text = testsupport::Slurp(Path("known.trd"));
        std::ofstream(Path("damaged.trd"), std::ios::binary) << text.substr(0, text.size() / 2);
        // Text that is not a trace at all, so the preview cannot read it.
        std::ofstream(Path("notes.trd"), std::ios::binary) << "shopping list\r\nmilk\r\n";
        // A third block with a line too many.
        std::string extra = text;
        // The new line goes in at the end of the third block, just before the blank line that ends
        // it, so the block has one line more than it should.
        const std::size_t block3 = NthEmptyLine(extra, 3);
        extra.insert(block3, "\r\nsurplus");
        std::ofstream(Path("extra.trd"), std::ios::binary) << extra;
        // A subfolder, offered in the file dialog's list as "[older]".
        std::filesystem::create_directories(Path("older"));
    }

    // Offset of the line end before the nth empty line.
    static std::size_t NthEmptyLine(const std::string& text, int n)
    {
        // Each search starts after the previous blank line. For "a\r\n\r\nb" and n = 1, find
        // returns 1, at becomes 3, and 1 is returned: the offset of the line end before the blank
        // line. The text must hold at least n blank lines.
        std::size_t at = 0;
        for (int i = 0; i < n; ++i) at = text.find("\r\n\r\n", at) + 2;
        return at - 2;
    }
    // Every fixture file lives in the test's settings folder.
    std::string Path(const std::string& name) const { return settings.Path() + "/" + name; }
    // The language code this run of the test uses.
    std::string Lang() const { return GetParam(); }

    // Opens a file through the trace window's file dialog, with the viewer box as given.
    void OpenThroughDialog(CKXWatcherDlg& live, HWND window, const std::string& name, bool viewer,
                           const std::function<void(uitest::DialogDriver&)>& look = nullptr)
    {
        // Sending the command opens the file dialog modally, so the command does not return until
        // the script has closed the dialog.
        uitest::RunModal(
            [&] {
                Command(window, ID_KXW_FILE_OPEN);
                return static_cast<INT_PTR>(IDOK);
            },
            ModalOf(live, window),
            [&](uitest::DialogDriver& file) {
                // The folder is typed and then Return is pressed in that box, so the dialog moves
                // to the settings folder before names are typed. Short names then refer to files
                // there.
                file.Retype(IDC_TRDF_FOLDER, CString::FromUtf8(settings.Path()).GetString());
                ::SetFocus(file.Item(IDC_TRDF_FOLDER));
                file.Key(Qt::Key_Return);
                // The optional look runs against the dialog after it has reached the folder and
                // before the name is typed.
                if (look) look(file);
                file.Retype(IDC_TRDF_NAME, CString::FromUtf8(name).GetString());
                // The viewer box is clicked only when its state differs from the one wanted and it
                // can still be changed; a locked box stays as it is.
                if ((file.Check(IDC_TRDF_NEW_VIEWER) != 0) != viewer && file.Enabled(IDC_TRDF_NEW_VIEWER))
                    file.Click(IDC_TRDF_NEW_VIEWER);
                file.Click(IDOK);
            });
    }

    // QV_LANG holds the language under test for the whole test. It is declared first, so it is set
    // before the other members are built.
    ScopedEnv language{"QV_LANG", GetParam()};
    ScopedSettingsFolder settings;
    // Message boxes get their answers from those queued with Answer; PendingAnswers counts the
    // answers not yet used, and Shown keeps the boxes that appeared.
    ScriptedMessageBox boxes;
    ScriptedDialogs dialogs;
};

// The file dialog's list and its preview boxes, checked against each kind of file the fixture
// wrote.
TEST_P(TraceToolWindowsTest, TheFileDialogPreviewsWhatIsSelected)
{
    CKXWatcherDlg dlg;
    const INT_PTR result = RunDialog(dlg, [&](uitest::DialogDriver& d) {
        OpenThroughDialog(dlg, d.Dialog(), "known.trd", false, [&](uitest::DialogDriver& file) {
            // The folder's traces and folders are offered.
            auto* list = static_cast<CListBox*>(CWnd::FromHandle(file.Item(IDC_TRDF_LIST)));
            // Folders are listed with their name in square brackets, next to the trace files.
            EXPECT_GE(list->FindStringExact(-1, u"known.trd"), 0);
            EXPECT_GE(list->FindStringExact(-1, u"[older]"), 0);
            EXPECT_FALSE(file.Check(IDC_TRDF_NEW_VIEWER));
            EXPECT_TRUE(file.Enabled(IDC_TRDF_NEW_VIEWER));

            const int fields[] = {IDC_TRDF_PREVIEW_TITLE, IDC_TRDF_PREVIEW_CONTROLLER, IDC_TRDF_PREVIEW_VERSION,
                                  IDC_TRDF_PREVIEW_ROBOT, IDC_TRDF_PREVIEW_CH1,        IDC_TRDF_PREVIEW_CH2,
                                  IDC_TRDF_PREVIEW_CH3,   IDC_TRDF_PREVIEW_CH4};
            auto preview = [&] {
                std::vector<std::string> texts;
                for (int id : fields) texts.push_back(file.Text(id).ToUtf8());
                return texts;
            };
            // A file that cannot be read shows ERROR in all eight preview fields; a folder or a
            // missing name leaves them empty.
            const std::vector<std::string> errors(8, "ERROR");
            const std::vector<std::string> empty(8, "");
            struct Row {
                const char* name;
                std::vector<std::string> expected;
            };
            const Row rows[] = {
                {"known.trd",
                 {"Axis 2 speed run", "XS-2", "1.04.002", "RSA-10", "Position", "Scaled position", "Square", ""}},
                // Only the blocks before the samples are read.
                {"damaged.trd",
                 {"Axis 2 speed run", "XS-2", "1.04.002", "RSA-10", "Position", "Scaled position", "Square", ""}},
                {"notes.trd", errors},
                {"extra.trd", errors},
                {"older", empty},
                {"missing.trd", empty},
            };
            for (const Row& row : rows) {
                SCOPED_TRACE(row.name);
                // Typing a name alone refreshes the preview, without pressing OK.
                file.Retype(IDC_TRDF_NAME, CString::FromUtf8(row.name).GetString());
                EXPECT_EQ(preview(), row.expected);
            }
            // Choosing in the list fills the name and the preview.
            ::SetFocus(file.Item(IDC_TRDF_LIST));
            // The name is cleared first, so the check below shows that choosing in the list is
            // what fills it.
            file.Retype(IDC_TRDF_NAME, u"");
            // SetCurSel sends no notification of its own, so the selection-change notice the
            // dialog would get from a click is sent by hand, with the list's handle in lParam.
            list->SetCurSel(list->FindStringExact(-1, u"known.trd"));
            ::SendMessageW(file.Dialog(), WM_COMMAND, MAKEWPARAM(IDC_TRDF_LIST, LBN_SELCHANGE),
                           static_cast<LPARAM>(file.Item(IDC_TRDF_LIST).ToWParam()));
            EXPECT_EQ(file.Text(IDC_TRDF_NAME), CString(u"known.trd"));
            EXPECT_EQ(file.Text(IDC_TRDF_PREVIEW_ROBOT), CString(u"RSA-10"));
            // Keeps a picture of the dialog for this language.
            KeepPicture(file, "trd-file-dialog-" + Lang());
            // A name that is not there is refused with a message, and the dialog stays.
            boxes.Answer(IDOK, u"nothing.trd");
            file.Retype(IDC_TRDF_NAME, u"nothing");
            file.Click(IDOK);
            EXPECT_EQ(boxes.PendingAnswers(), 0u);
            EXPECT_TRUE(::IsWindowVisible(file.Dialog()));
        });
        // Opened in the window itself: no viewer.
        EXPECT_TRUE(dlg.Model().IsFileShown());
        EXPECT_TRUE(dlg.ToolWindows()->Viewers().empty());
        EXPECT_EQ(dlg.Model().m_GraphSet.TITLE, CString(u"Axis 2 speed run"));
        ::SendMessageW(d.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(result, 1);
}

// A viewer of known.trd, with its A-B window and calculator, and then both tool windows after the
// viewer is closed.
TEST_P(TraceToolWindowsTest, AViewerAndTheToolWindowsThatReadItThenTheLiveWindow)
{
    CKXWatcherDlg dlg;
    const INT_PTR result = RunDialog(dlg, [&](uitest::DialogDriver& d) {
        OpenThroughDialog(dlg, d.Dialog(), "known.trd", true);
        // Exactly one viewer: opening with the box on does not change the live window's trace.
        ASSERT_EQ(dlg.ToolWindows()->Viewers().size(), 1u);
        CTRDViewerDlg* viewer = dlg.ToolWindows()->Viewers().front();
        const HWND viewerHwnd = viewer->GetSafeHwnd();
        uitest::DialogDriver v(viewerHwnd);
        EXPECT_FALSE(dlg.Model().IsFileShown()) << "the live window keeps its own trace";
        EXPECT_EQ(dlg.Model().m_Layout.OPEN_W_VIEWER, 1) << "the choice is remembered";
        EXPECT_NE(Caption(viewerHwnd).Find(u" - known"), -1) << Caption(viewerHwnd).ToUtf8();
        EXPECT_TRUE(::IsWindowVisible(viewerHwnd));

        // Cursors A and B placed in the viewer by its menu's set mode and clicks.
        const CRect graph = viewer->Layout().rcGraph;
        const std::int32_t rate = CTraceModel::m_nZoomRate[viewer->Model().m_GraphSet.ZOOM];
        // The set command is sent once before the click to start placing cursor A and once after
        // it to stop.
        Command(viewerHwnd, ID_KXW_A_CURSOR_SET);
        Click(viewerHwnd, CPoint(graph.left + kA * 20 / rate, graph.top + 20));
        Command(viewerHwnd, ID_KXW_A_CURSOR_SET);
        Command(viewerHwnd, ID_KXW_B_CURSOR_SET);
        Click(viewerHwnd, CPoint(graph.left + kB * 20 / rate, graph.top + 20));
        Command(viewerHwnd, ID_KXW_B_CURSOR_SET);
        ASSERT_EQ(viewer->Model().m_nCursorPos[0], kA);
        ASSERT_EQ(viewer->Model().m_nCursorPos[1], kB);
        KeepPicture(v, "trace-viewer-" + Lang());

        // The A-B window opened from the viewer reads the viewer.
        Command(viewerHwnd, ID_KXW_TOOL_ABCURSOR);
        ASSERT_TRUE(dlg.ToolWindows()->ABCursor());
        const HWND abHwnd = dlg.ToolWindows()->ABCursor()->GetSafeHwnd();
        uitest::DialogDriver ab(abHwnd);
        EXPECT_NE(Caption(abHwnd).Find(u" - known"), -1);
        // Times from the interval: A is 100 × 5 = 500, B is 139 × 5 = 695, and B - A is 39 × 5 =
        // 195.
        EXPECT_EQ(ab.Text(IDC_ABC_A_TIME).ToUtf8(), Time(kA * kInterval));
        EXPECT_EQ(ab.Text(IDC_ABC_B_TIME).ToUtf8(), Time(kB * kInterval));
        EXPECT_EQ(ab.Text(IDC_ABC_BA_TIME).ToUtf8(), Time((kB - kA) * kInterval));
        using Table = std::vector<std::vector<std::string>>;
        // Channel 1 reads 100 and 139, difference 39. Channel 2 reads 60 and 79.5, and its
        // difference is 0.5 × 39 = 19.5. Channel 3 reads -40 at sample 100 and 60 at sample 139,
        // difference 100.
        EXPECT_EQ(Rows(ab, IDC_ABC_LIST), (Table{{"1", "100", "139", "39"},
                                                 // 0.5 x raw + 10: the difference has no offset.
                                                 {"2", "60", "79.5", "19.5"},
                                                 {"3", "-40", "60", "100"}}));
        ExpectEveryValueFits(ab, IDC_ABC_LIST);
        KeepPicture(ab, "trace-ab-cursor-" + Lang());
        // The spin of A moves A in the viewer, and the read-out follows.
        CRect spin;
        ::GetClientRect(ab.Item(IDC_ABC_A_SPIN), &spin);
        // A click at three quarters of the spin's width raises A by one sample; a click at one
        // quarter lowers it again.
        ab.ClickAt(IDC_ABC_A_SPIN, POINT{spin.right * 3 / 4, spin.bottom / 2});
        EXPECT_EQ(viewer->Model().m_nCursorPos[0], kA + 1);
        EXPECT_EQ(Rows(ab, IDC_ABC_LIST)[0][1], "101");
        uitest::Pump(600);
        ab.ClickAt(IDC_ABC_A_SPIN, POINT{spin.right / 4, spin.bottom / 2});
        EXPECT_EQ(viewer->Model().m_nCursorPos[0], kA);
        // The A-and-B spin moves both the way its arrow points; at the start
        // A stops while B goes on, so their distance changes there.
        uitest::Pump(600);
        // Both cursors move up by one sample, so the B - A time stays 195.
        ab.ClickAt(IDC_ABC_AB_SPIN, POINT{spin.right * 3 / 4, spin.bottom / 2});
        EXPECT_EQ(viewer->Model().m_nCursorPos[0], kA + 1);
        EXPECT_EQ(viewer->Model().m_nCursorPos[1], kB + 1);
        EXPECT_EQ(ab.Text(IDC_ABC_BA_TIME).ToUtf8(), Time((kB - kA) * kInterval));
        uitest::Pump(600);
        // A is put on sample 0, so the A-and-B spin can be tried where A cannot go lower.
        Command(viewerHwnd, ID_KXW_A_CURSOR_SET);
        Click(viewerHwnd, CPoint(graph.left, graph.top + 20));
        Command(viewerHwnd, ID_KXW_A_CURSOR_SET);
        ASSERT_EQ(viewer->Model().m_nCursorPos[0], 0);
        // With A stuck at 0, only B goes back, from 140 to 139, and the distance between them
        // shrinks from 140 samples to 139.
        ab.ClickAt(IDC_ABC_AB_SPIN, POINT{spin.right / 4, spin.bottom / 2});
        EXPECT_EQ(viewer->Model().m_nCursorPos[0], 0);
        EXPECT_EQ(viewer->Model().m_nCursorPos[1], kB);
        // Column 2 is B's value on channel 1, raw 139.
        EXPECT_EQ(Rows(ab, IDC_ABC_LIST)[0][2], "139") << "the read-out follows";
        uitest::Pump(600);
        // A goes back to kA, so the calculator works on the same 100..139 stretch as the A-B
        // read-out.
        Command(viewerHwnd, ID_KXW_A_CURSOR_SET);
        Click(viewerHwnd, CPoint(graph.left + kA * 20 / rate, graph.top + 20));
        Command(viewerHwnd, ID_KXW_A_CURSOR_SET);
        ASSERT_EQ(viewer->Model().m_nCursorPos[0], kA);

        // The calculator opened from the viewer works on the viewer's stretch A..B.
        Command(viewerHwnd, ID_KXW_TOOL_CALC);
        ASSERT_TRUE(dlg.ToolWindows()->Calculator());
        const HWND calcHwnd = dlg.ToolWindows()->Calculator()->GetSafeHwnd();
        uitest::DialogDriver calc(calcHwnd);
        // The calculator fills its list only when Calculate is pressed.
        calc.Click(IDC_CALC_CALCULATE);
        EXPECT_NE(Caption(calcHwnd).Find(u" - known"), -1);
        EXPECT_EQ(calc.Text(IDC_CALC_FROM).ToUtf8(), Time(kA * kInterval));
        EXPECT_EQ(calc.Text(IDC_CALC_TO).ToUtf8(), Time(kB * kInterval));
        EXPECT_EQ(Headings(calc, IDC_CALC_LIST),
                  (std::vector<std::string>{"CH", Text(IDS_TRACE_CALC_MAX), Text(IDS_TRACE_CALC_MAX_TIME),
                                            Text(IDS_TRACE_CALC_MIN), Text(IDS_TRACE_CALC_MIN_TIME),
                                            Text(IDS_TRACE_CALC_AVERAGE), Text(IDS_TRACE_CALC_RMS)}));
        // The RMS values are computed here from their definition, as the square root of the mean
        // of squares over the 40 samples from A to B, and formatted as the calculator formats
        // reals.
        double sumOfSquares = 0;
        for (int i = kA; i <= kB; ++i) sumOfSquares += static_cast<double>(i) * i;
        const double rampRms = std::sqrt(sumOfSquares / (kB - kA + 1));
        double scaledSquares = 0;
        for (int i = kA; i <= kB; ++i) scaledSquares += (0.5 * i + 10) * (0.5 * i + 10);
        const double scaledRms = std::sqrt(scaledSquares / (kB - kA + 1));
        // Channel 1: highest 139 at B, lowest 100 at A, average (100 + 139) / 2 = 119.5. Channel
        // 2: 0.5 × 119.5 + 10 = 69.75. Channel 3 first reaches 60 at sample 110 (550) and reads
        // -40 from A; its average is (20 × 60 + 20 × -40) / 40 = 10, and its RMS is the root of
        // (20 × 3600 + 20 × 1600) / 40 = 2600.
        EXPECT_EQ(Rows(calc, IDC_CALC_LIST),
                  (Table{{"1", "139", Time(kB * kInterval), "100", Time(kA * kInterval), "119.5", Real(rampRms)},
                         {"2", "79.5", Time(kB * kInterval), "60", Time(kA * kInterval), "69.75", Real(scaledRms)},
                         // Samples 100..139 of the square: 20 at 60 and 20 at -40.
                         {"3", "60", Time(110 * kInterval), "-40", Time(kA * kInterval), "10",
                          Real(std::sqrt(2600.0))}}));
        ExpectEveryValueFits(calc, IDC_CALC_LIST);
        KeepPicture(calc, "trace-calculator-" + Lang());

        // The set-up drops the average; the next calculation has no such column.
        uitest::RunModal(
            [&] {
                // Clicking Set-up opens the set-up modally, so the click returns only after the
                // script has pressed OK.
                calc.Click(IDC_CALC_SETUP);
                return static_cast<INT_PTR>(IDOK);
            },
            ModalOf(dlg, calcHwnd),
            [&](uitest::DialogDriver& setup) {
                // At first the average is shown and the stretch runs between the cursors, so the
                // other stretch choices are disabled.
                EXPECT_TRUE(setup.Check(IDC_CSET_AVERAGE));
                EXPECT_TRUE(setup.Check(IDC_CSET_BETWEEN_CURSORS));
                EXPECT_FALSE(setup.Enabled(IDC_CSET_STRETCH_2));
                KeepPicture(setup, "trace-calculator-setup-" + Lang());
                // An answer is queued for the box the trace window shows when it is asked to close
                // while the set-up is open; the answer being used up shows that the close was
                // refused.
                boxes.Answer(IDOK, u"");
                ::SendMessageW(d.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
                EXPECT_EQ(boxes.PendingAnswers(), 0u) << "the trace window stays while the set-up is open";
                // The average is turned off and the stretch is no longer taken between the
                // cursors, which enables the other stretch choices.
                setup.Click(IDC_CSET_AVERAGE);
                setup.Click(IDC_CSET_BETWEEN_CURSORS);
                EXPECT_TRUE(setup.Enabled(IDC_CSET_STRETCH_2));
                setup.Click(IDC_CSET_STRETCH_4);
                setup.Click(IDOK);
            });
        calc.Click(IDC_CALC_CALCULATE);
        // One heading fewer once the average is dropped.
        EXPECT_EQ(Headings(calc, IDC_CALC_LIST).size(), 6u);
        // The whole trace ends at sample 400, 400 × 5 = 2000, and channel 1's largest value there
        // is 400.
        EXPECT_EQ(calc.Text(IDC_CALC_TO).ToUtf8(), Time(400 * kInterval)) << "the whole trace";
        EXPECT_EQ(Rows(calc, IDC_CALC_LIST)[0][1], "400");

        // The viewer closes by its caption: the tool windows read the live window.
        ::SendMessageW(viewerHwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        // Gives the close time to be handled before the viewer's handle is checked.
        uitest::Pump(50);
        EXPECT_FALSE(::IsWindow(viewerHwnd));
        EXPECT_TRUE(dlg.ToolWindows()->Viewers().empty());
        // Both tool windows lose the file name from their captions and now read the live window,
        // which has no cursor shown yet.
        EXPECT_EQ(Caption(abHwnd).Find(u" - "), -1) << Caption(abHwnd).ToUtf8();
        EXPECT_EQ(ab.Text(IDC_ABC_A_TIME), CString(u"-----"));
        EXPECT_TRUE(Rows(ab, IDC_ABC_LIST).empty()) << "the live window shows no cursor";
        EXPECT_FALSE(ab.Enabled(IDC_ABC_A_SPIN));
        EXPECT_EQ(Caption(calcHwnd).Find(u" - "), -1) << Caption(calcHwnd).ToUtf8();
        EXPECT_EQ(Rows(calc, IDC_CALC_LIST).size(), 4u) << "the live window's four channels";
        calc.Click(IDC_CALC_CALCULATE);
        // The live window's trace is not the file's; its first channel's largest value is 0.
        EXPECT_EQ(Rows(calc, IDC_CALC_LIST)[0][1], "0");

        // The live window's own cursor shows in the A-B window at once.
        Command(d.Dialog(), ID_KXW_A_CURSOR_SHOW);
        EXPECT_EQ(ab.Text(IDC_ABC_A_TIME).ToUtf8(), Time(0));
        EXPECT_EQ(Rows(ab, IDC_ABC_LIST).size(), 4u);
        EXPECT_TRUE(ab.Enabled(IDC_ABC_A_SPIN));

        ::SendMessageW(d.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(result, 1);
    // Exactly one message box in the whole test: the one for the refused close.
    EXPECT_TRUE(boxes.Shown().size() == 1u) << "only the refused close";
}

TEST_P(TraceToolWindowsTest, AFileThatDoesNotLoadLeavesNoViewerAndTheViewersCloseWithTheWindow)
{
    CKXWatcherDlg dlg;
    const INT_PTR result = RunDialog(dlg, [&](uitest::DialogDriver& d) {
        // An answer is queued for the message box about the damaged file; that the answer gets
        // used shows the box appeared.
        boxes.Answer(IDOK, u"Phase = 8");
        OpenThroughDialog(dlg, d.Dialog(), "damaged.trd", true);
        EXPECT_EQ(boxes.PendingAnswers(), 0u);
        EXPECT_TRUE(dlg.ToolWindows()->Viewers().empty());
        // Two viewers, and the tool windows open on the second.
        OpenThroughDialog(dlg, d.Dialog(), "known.trd", true);
        OpenThroughDialog(dlg, d.Dialog(), "known.trd", true);
        ASSERT_EQ(dlg.ToolWindows()->Viewers().size(), 2u);
        const HWND first = dlg.ToolWindows()->Viewers()[0]->GetSafeHwnd();
        const HWND second = dlg.ToolWindows()->Viewers()[1]->GetSafeHwnd();
        EXPECT_NE(first, second);
        // The Window menu arranges the live window and its viewers, from
        // whichever of them it is chosen in: side by side, left to right.
        Command(second, ID_KXW_WINDOW_TILE_VERT);
        uitest::Pump(50);
        CRect live;
        CRect one;
        CRect two;
        ::GetWindowRect(d.Dialog(), &live);
        ::GetWindowRect(first, &one);
        ::GetWindowRect(second, &two);
        EXPECT_LT(live.left, one.left);
        EXPECT_LT(one.left, two.left);
        EXPECT_NEAR(live.Width(), one.Width(), 16);
        EXPECT_NEAR(one.Width(), two.Width(), 16);
        EXPECT_NEAR(live.top, two.top, 8);
        // A viewer opens another file in itself, with the viewer box locked.
        uitest::RunModal(
            [&] {
                Command(second, ID_KXW_FILE_OPEN);
                return static_cast<INT_PTR>(IDOK);
            },
            ModalOf(dlg, second),
            [&](uitest::DialogDriver& file) {
                // A viewer's own file dialog has the viewer box checked and locked, so the file
                // opens in that viewer.
                EXPECT_TRUE(file.Check(IDC_TRDF_NEW_VIEWER));
                EXPECT_FALSE(file.Enabled(IDC_TRDF_NEW_VIEWER));
                file.Click(IDCANCEL);
            });
        Command(second, ID_KXW_TOOL_ABCURSOR);
        Command(second, ID_KXW_TOOL_CALC);
        ASSERT_TRUE(dlg.ToolWindows()->ABCursor() && dlg.ToolWindows()->Calculator());
        // Dropping two files on a viewer does nothing.
        platform::DeliverDroppedFiles(second,
                                      {CString::FromUtf8(Path("known.trd")), CString::FromUtf8(Path("notes.trd"))});
        uitest::Pump(50);
        EXPECT_TRUE(boxes.Shown().size() == 1u);
        ::SendMessageW(d.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(result, 1);
}

// A save dialog made directly, with default extension "trd", a starting path and an overwrite
// prompt.
TEST_P(TraceToolWindowsTest, TheSaveDialogAddsTheExtensionAndAsksBeforeReplacing)
{
    uitest::ScopedResources resources(u"ZeblLangLib", GetParam());
    CString filter;
    filter.LoadString(IDS_TRACE_FILE_FILTER);
    CTRDFileDlg dialog(FALSE, u"trd", CString::FromUtf8(Path("known.trd")), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       filter, nullptr);
    const INT_PTR result = uitest::RunModal(dialog, [&](uitest::DialogDriver& file) {
        EXPECT_FALSE(file.Visible(IDC_TRDF_NEW_VIEWER)) << "a save dialog offers no viewer";
        EXPECT_EQ(file.Text(IDC_TRDF_NAME), CString(u"known.trd"));
        // The folder box shows the starting path's folder in its canonical form.
        EXPECT_EQ(file.Text(IDC_TRDF_FOLDER), CString::FromUtf8(std::filesystem::weakly_canonical(settings.Path()).string()));
        KeepPicture(file, "trd-file-dialog-save-" + Lang());
        // The file is there: No keeps the dialog and the file.
        boxes.Answer(IDNO, u"known.trd");
        file.Click(IDOK);
        EXPECT_EQ(boxes.PendingAnswers(), 0u);
        EXPECT_TRUE(::IsWindowVisible(file.Dialog()));
        // A new name takes the extension.
        file.Retype(IDC_TRDF_NAME, u"second");
        file.Click(IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(std::filesystem::path(dialog.GetPathName().ToUtf8()).filename().string(), "second.trd");
    EXPECT_EQ(dialog.GetFileTitle(), CString(u"second"));
}

// Two dialogs in a row: the second starts in the folder where the first chose its file.
TEST_P(TraceToolWindowsTest, TheTraceFileDialogOpensWhereTheLastTraceFileWasChosen)
{
    uitest::ScopedResources resources(u"ZeblLangLib", GetParam());
    CString filter;
    filter.LoadString(IDS_TRACE_FILE_FILTER);
    // One folder for each language.
    const std::filesystem::path elsewhere = std::filesystem::weakly_canonical(settings.Path()) / ("saved-" + Lang());
    std::filesystem::create_directories(elsewhere);
    // A name without a folder: the dialog does not open in the program's
    // working folder once a trace file was chosen somewhere else.
    CTRDFileDlg first(FALSE, u"trd", u"first.trd", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, nullptr);
    ASSERT_EQ(uitest::RunModal(first,
                               [&](uitest::DialogDriver& file) {
                                   // The full path is typed over the name, so the folder comes
                                   // from the typed path and not from the dialog's starting one.
                                   file.Retype(IDC_TRDF_NAME, CString::FromUtf8((elsewhere / "first").string()).GetString());
                                   file.Click(IDOK);
                               }),
              IDOK);
    // An open dialog with no name and no folder; the folder it shows is the last one a trace file
    // was chosen in.
    CTRDFileDlg next(TRUE, u"trd", u"", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, filter, nullptr);
    uitest::RunModal(next, [&](uitest::DialogDriver& file) {
        EXPECT_EQ(file.Text(IDC_TRDF_FOLDER), CString::FromUtf8(elsewhere.string()));
        file.Click(IDCANCEL);
    });
}

// True only when the rectangles share area: right and bottom edges count as outside, so rectangles
// that just touch, such as a.right = 100 and b.left = 100, do not meet.
bool Meets(const CRect& a, const CRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// True when inner lies within outer; edges may coincide.
bool Holds(const CRect& outer, const CRect& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Prints a rectangle in failure messages and scoped traces as (left,top)-(right,bottom).
std::ostream& operator<<(std::ostream& out, const CRect& r)
{
    return out << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

// The window's whole frame, caption and borders included, in screen coordinates.
CRect FrameOf(HWND window)
{
    CRect r;
    ::GetWindowRect(window, &r);
    return r;
}

// The tool windows open where a person can still reach the trace window's
// menus and tool bar: never over the rows of its menu bar and tool bar, and
// wholly on the work area of its screen; beside it while the screen has room
// there, else first inside the lower right corner of its graphs. One that
// was closed opens where it was left, unless no screen shows that place.
TEST_P(TraceToolWindowsTest, ToolWindowsOpenClearOfTheTraceWindowsBarsAndOnItsScreen)
{
    // Three layouts: room for tool windows to the right of the trace window, room to its left, or
    // none because it fills the work area.
    enum class Where { kRight, kLeft, kInsideTheGraphs };
    struct Row {
        const char* name;
        Where where;
    };
    const Row rows[] = {
        {"room on the right", Where::kRight},
        {"room on the left", Where::kLeft},
        {"filling the work area", Where::kInsideTheGraphs},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CKXWatcherDlg dlg;
        const INT_PTR result = RunDialog(dlg, [&](uitest::DialogDriver& d) {
            // A first opening for each of them.
            dlg.Model().m_Layout.nABCursorShownOnce = 0;
            dlg.Model().m_Layout.nCalcShownOnce = 0;
            MONITORINFO monitor;
            ASSERT_TRUE(::GetMonitorInfoW(::MonitorFromWindow(d.Dialog(), MONITOR_DEFAULTTONEAREST), &monitor));
            const CRect work(monitor.rcWork);
            // Room beside the trace window for the wider of the two.
            constexpr int kRoomBeside = 560;
            CRect trace(work.left, work.top, work.right - kRoomBeside, work.top + work.Height() / 2);
            if (row.where == Where::kLeft) trace.OffsetRect(kRoomBeside, 0);
            if (row.where == Where::kInsideTheGraphs) trace = work;
            ::MoveWindow(d.Dialog(), trace.left, trace.top, trace.Width(), trace.Height(), TRUE);
            uitest::Pump(50);
            // The frame is read back after the move, as the window may not take exactly the size
            // it was given.
            trace = FrameOf(d.Dialog());
            const CRect tools = FrameOf(::GetDlgItem(d.Dialog(), AFX_IDW_TOOLBAR));
            ASSERT_FALSE(tools.IsRectEmpty());
            // The caption, the menu bar and the tool bar below it, across the window.
            const CRect bars(trace.left, trace.top, trace.right, tools.bottom);
            // rcGraph is in client coordinates; its two corners are turned into screen points one
            // at a time through the rectangle's left/top and right/bottom pairs.
            CRect graphs(dlg.Layout().rcGraph);
            ::ClientToScreen(d.Dialog(), reinterpret_cast<POINT*>(&graphs.left));
            ::ClientToScreen(d.Dialog(), reinterpret_cast<POINT*>(&graphs.right));

            Command(d.Dialog(), ID_KXW_TOOL_ABCURSOR);
            Command(d.Dialog(), ID_KXW_TOOL_CALC);
            ASSERT_TRUE(dlg.ToolWindows()->ABCursor() && dlg.ToolWindows()->Calculator());
            const HWND abHwnd = dlg.ToolWindows()->ABCursor()->GetSafeHwnd();
            const HWND calcHwnd = dlg.ToolWindows()->Calculator()->GetSafeHwnd();
            uitest::Pump(50);
            const std::string where = row.where == Where::kRight  ? "right"
                                      : row.where == Where::kLeft ? "left"
                                                                  : "inside";
            const std::string picture =
                uitest::ArtifactFolder("tools") + "/trace-tool-windows-" + where + "-" + Lang() + ".png";
            // Keeps a picture of the trace window and both tool windows for this layout and
            // language.
            EXPECT_TRUE(uitest::GrabWindows({d.Dialog(), abHwnd, calcHwnd}, picture));
            const std::vector<HWND> opened{abHwnd, calcHwnd};
            // Each tool window is visible, clear of the bars, inside the work area and clear of
            // the one opened before it. It is also clear of the whole trace window when the screen
            // had room beside it.
            for (size_t i = 0; i < opened.size(); ++i) {
                const CRect frame = FrameOf(opened[i]);
                SCOPED_TRACE(testing::Message() << "tool window " << i << " at " << frame << ", trace window "
                                                << trace << ", bars to " << bars.bottom << ", work area " << work);
                EXPECT_TRUE(::IsWindowVisible(opened[i]));
                EXPECT_FALSE(Meets(frame, bars));
                EXPECT_TRUE(Holds(work, frame));
                for (size_t j = 0; j < i; ++j) EXPECT_FALSE(Meets(frame, FrameOf(opened[j]))) << "over " << j;
                if (row.where != Where::kInsideTheGraphs) EXPECT_FALSE(Meets(frame, trace));
            }
            // With no room beside, the A-B window, the first to open, sits in the lower right
            // corner of the graphs.
            if (row.where == Where::kInsideTheGraphs) {
                const CRect first = FrameOf(abHwnd);
                EXPECT_EQ(first.right, graphs.right) << first << " in " << graphs;
                EXPECT_EQ(first.bottom, graphs.bottom) << first << " in " << graphs;
            }

            // Closed and opened again: where it was left, moved or not.
            CRect moved = FrameOf(abHwnd);
            moved.OffsetRect(-10, 12);
            ::MoveWindow(abHwnd, moved.left, moved.top, moved.Width(), moved.Height(), TRUE);
            uitest::Pump(50);
            const CRect left = FrameOf(abHwnd);
            ::SendMessageW(abHwnd, WM_CLOSE, 0, 0);
            uitest::Pump(50);
            ASSERT_FALSE(dlg.ToolWindows()->ABCursor());
            Command(d.Dialog(), ID_KXW_TOOL_ABCURSOR);
            ASSERT_TRUE(dlg.ToolWindows()->ABCursor());
            uitest::Pump(50);
            EXPECT_EQ(FrameOf(dlg.ToolWindows()->ABCursor()->GetSafeHwnd()), left);

            // A place that no screen shows any more is not used again.
            ::SendMessageW(calcHwnd, WM_CLOSE, 0, 0);
            uitest::Pump(50);
            ASSERT_FALSE(dlg.ToolWindows()->Calculator());
            // A saved place 4000 pixels to the right of this work area; reopening puts the
            // calculator back on the work area, clear of the bars.
            dlg.Model().m_Layout.rcCalc = RECT{work.right + 4000, work.top, work.right + 4400, work.top + 200};
            Command(d.Dialog(), ID_KXW_TOOL_CALC);
            ASSERT_TRUE(dlg.ToolWindows()->Calculator());
            uitest::Pump(50);
            const CRect calc = FrameOf(dlg.ToolWindows()->Calculator()->GetSafeHwnd());
            EXPECT_TRUE(Holds(work, calc)) << calc;
            EXPECT_FALSE(Meets(calc, bars)) << calc;
            ::SendMessageW(d.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
        });
        EXPECT_EQ(result, 1);
    }
}

// Every test in the suite runs once in English and once in Japanese.
INSTANTIATE_TEST_SUITE_P(BothLanguages, TraceToolWindowsTest, ::testing::Values("en", "ja"));

}  // namespace
