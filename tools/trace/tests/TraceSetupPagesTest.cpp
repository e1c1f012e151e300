// The label, graph, scaling and range pages of the trace set-up dialog, and
// the trace window's options sheet, used as a person uses them: the window's
// commands open them, values are typed and chosen in their controls, OK is
// clicked; then what the window draws, what it saves in a trace file and what
// "rtt.ini" keeps.
#include "tools/trace/ExecTraceDlg.h"
#include "tools/trace/KXWatcherDlg.h"
#include "tools/trace/OptionPSheet.h"
#include "tools/trace/TRDViewerDlg.h"
#include "tools/trace/TraceSetupDlg.h"
#include "tools/trace/TraceToolWindows.h"
#include "tools/tests/DialogTestSupport.h"
#include "tools/trace/tests/TraceTestSupport.h"

#include "resources/tools/ZeblLangLib_ids.h"

#include "tests/support/ui/ScriptedDialogs.h"

#include "tools/tracedata/TrcDatFile.h"

#include "platform/core/CodePage.h"
#include "platform/ui/DropFiles.h"
#include "platform/ui/TabCtrl.h"

#include <QImage>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using namespace toolstest;
using namespace tracetest;

// A click on the tab of a page, as a person switches pages.
void ChooseTab(uitest::DialogDriver& d, int tab)
{
    // The tab's rectangle comes back in the tab control's client co-ordinates, and the click lands
    // at its centre. A real click makes the tab control send the selection-change notifications
    // that switch the page; setting the selection by message would send none, and the page shown
    // would not change.
    RECT rc{};
    ::SendMessageW(d.Item(IDC_TSET_TAB), TCM_GETITEMRECT, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(&rc));
    d.ClickAt(IDC_TSET_TAB, POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
}

// Returns -1 when no tab is selected, so a failed switch shows up as a mismatch in KeepPage and in
// the refusal checks below.
int CurrentTab(uitest::DialogDriver& d) { return static_cast<int>(::SendMessageW(d.Item(IDC_TSET_TAB), TCM_GETCURSEL, 0, 0)); }

// Each page is a child of the set-up dialog, found by its dialog resource id. It gets a driver of
// its own so its controls can be reached by their ids.
uitest::DialogDriver Page(uitest::DialogDriver& d, UINT id) { return uitest::DialogDriver(::GetDlgItem(d.Dialog(), id)); }

// Rows of the window's picture (client co-ordinates) where a colour is drawn
// between two columns.
std::vector<int> RowsWithColour(const QImage& image, QPoint clientOrigin, int left, int right, QRgb colour)
{
    // Collects rows in ascending order, each at most once. A horizontal line three pixels wide
    // gives three consecutive rows, which is how the width is checked later. The result is empty
    // when left is not below right, or when the colour is absent.
    std::vector<int> rows;
    for (int y = 0; y + clientOrigin.y() < image.height(); ++y) {
        // Columns are bounded by both the requested right edge and the image width, so a grab
        // smaller than the client area cannot read past the image.
        for (int x = left; x < right && x + clientOrigin.x() < image.width(); ++x) {
            // Only red, green and blue are compared; the alpha byte is masked off on both sides.
            if ((image.pixel(x + clientOrigin.x(), y + clientOrigin.y()) & 0xFFFFFF) == (colour & 0xFFFFFF)) {
                rows.push_back(y);
                // One hit is enough for the row; the rest of its columns are skipped.
                break;
            }
        }
    }
    return rows;
}

// The picture of a window and where its client area starts in it.
QImage Picture(const uitest::DialogDriver& d, const std::string& path, QPoint& clientOrigin)
{
    // The grab is written to a file and read back, so the pixels checked are the ones a person
    // would see in the saved picture.
    EXPECT_TRUE(d.Grab(path));
    uitest::ExpectReadable(d.Dialog(), path);
    QImage image(QString::fromStdString(path));
    RECT client{}, window{};
    ::GetClientRect(d.Dialog(), &client);
    ::GetWindowRect(d.Dialog(), &window);
    POINT origin{0, 0};
    ::ClientToScreen(d.Dialog(), &origin);
    // If the picture is exactly as wide as the client area, the grab holds the client area alone
    // and its origin is (0, 0). Otherwise it includes the frame, and the client area starts at the
    // client's screen origin less the window's top-left. For example, a window at x 100 whose
    // client area starts at screen x 108 gives an offset of 8.
    clientOrigin = image.width() == client.right ? QPoint(0, 0)
                                                 : QPoint(origin.x - window.left, origin.y - window.top);
    // Converting to RGB32 means pixel() returns comparable QRgb values whatever format the file
    // was loaded in.
    return image.convertToFormat(QImage::Format_RGB32);
}

// With RGB packing red into the low byte, RGB(0, 128, 128) is 128*256 + 128*65536 = 8421376. The
// trace file is searched for that decimal number, and the picture for qRgb(0, 128, 128).
constexpr COLORREF kTeal = RGB(0, 128, 128);

// The parameter is the language code, "en" or "ja". It selects the environment language, the ANSI
// code page and the resource library for every test.
class TraceSetupPagesTest : public ::testing::TestWithParam<const char*> {
protected:
    // Each test starts with an emulated controller at node 1 serving trace samples over TCP, and a
    // fresh rtt.ini in the settings folder.
    TraceSetupPagesTest()
    {
        WriteCommIni(settings, 4);
        auto& controller = emulator.AddController(1, "LB");
        // Parameters 94 to 97 get the values 1 to 4 (k - 93), and parameter 98 gets 10.
        for (int k = 94; k <= 97; ++k) controller.SetParameter(k, k - 93);
        controller.SetParameter(98, 10);
        // Channel 1 holds 50, the others 0: flat lines whose height tells
        // the range and zero-line position they were drawn with.
        controller.SetTraceSource([](uint32_t i) { return std::to_string(i) + ",50,0,0,0"; });
        // EXPECT, not ASSERT: a constructor cannot use ASSERT, so a failed connection is reported
        // and the test goes on to fail where the link is used.
        EXPECT_TRUE(link.OpenTcp(emulator.ServeTcp()));
        // The folder is created first because the ofstream below does not create missing
        // directories.
        const std::string dir = settings.Path() + "/Velbrook/Quorvane";
        std::filesystem::create_directories(dir);
        // TRACE_MODE=0 and TRACE_NUM=200 are the whole starting file. Tests that need other
        // content overwrite it before the window reads it.
        std::ofstream(dir + "/rtt.ini", std::ios::binary) << "[TRACE_SETTINGS]\r\nTRACE_MODE=0\r\nTRACE_NUM=200\r\n";
    }
    // The runners are static on the window class. Resetting them to null means no lambda from this
    // test, capturing its locals, stays installed once the fixture is gone.
    ~TraceSetupPagesTest() override
    {
        CKXWatcherDlg::SetTraceSetupRunner(nullptr);
        CKXWatcherDlg::SetTraceOptionsRunner(nullptr);
    }

    // The whole file is read as one string. Checks search it for "KEY=value" substrings, so key
    // order and section placement do not matter.
    std::string Rtt() const { return Slurp(settings.Path() + "/Velbrook/Quorvane/rtt.ini"); }
    std::string Lang() const { return GetParam(); }
    // For example, Art("trace-setup-label") in the "ja" run gives "<trace
    // artifacts>/trace-setup-label-ja.png", so the two languages never overwrite each other's
    // pictures.
    std::string Art(const std::string& name) const
    {
        return uitest::ArtifactFolder("trace") + "/" + name + "-" + Lang() + ".png";
    }
    // A picture for a person to look at, checked as that person would: every
    // text fits, every control lies inside the window, the title is set.
    void Keep(const uitest::DialogDriver& d, const std::string& name)
    {
        // Pending messages are handled first so the grab shows the controls after their latest
        // repaint.
        uitest::Pump(20);
        EXPECT_TRUE(d.Grab(Art(name)));
        uitest::ExpectReadable(d.Dialog(), name + "-" + Lang());
    }
    // Asserts that the tab really changed before the picture is taken, so the saved image is of
    // the intended page.
    void KeepPage(uitest::DialogDriver& d, int tab, const std::string& name)
    {
        ChooseTab(d, tab);
        EXPECT_EQ(CurrentTab(d), tab);
        uitest::Pump(30);
        Keep(d, name);
    }
    // Runs the live window until the set-up it opens at start is done, and closes it.
    void RunWindowOnce(int& setups)
    {
        // The window opens the set-up once when it starts. RunWindow hands over control only after
        // that set-up has been accepted and applied, and SC_CLOSE then ends the window with result
        // 1.
        CKXWatcherDlg dlg;
        const INT_PTR result = RunWindow(dlg, setups, [&](uitest::DialogDriver& d) {
            EXPECT_EQ(setups, 1);
            ::SendMessageW(d.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
        });
        EXPECT_EQ(result, 1);
    }
    // Runs the live window; the set-up opened at start is accepted as it is.
    INT_PTR RunWindow(CKXWatcherDlg& dlg, int& setups, std::function<void(uitest::DialogDriver&)> script)
    {
        // The window talks to the emulator through the fixture's link, to node 1, the controller
        // the constructor added.
        dlg.SetCommMan(&link.link);
        dlg.SetNodeNo(1);
        // The script waits, for at most 120000 ms, until at least one set-up has run and the model
        // reports its settings applied. Commands sent earlier would meet a window still in its
        // start-up set-up.
        return RunModalWhenReady(
            dlg, [&] { return setups >= 1 && dlg.Model().m_bSettingsApplied; }, std::move(script), 120000);
    }

    // Members are built in declaration order: the language and code page are in place before the
    // settings folder, message boxes, dialogs and emulator exist, and they are undone last.
    ScopedEnv language{"QV_LANG", GetParam()};
    // Code page 932 is the Japanese ANSI page; 1252 is the Western one used for English.
    AnsiCodePageScope codePage{std::string(GetParam()) == "ja" ? 932u : 1252u};
    ScopedSettingsFolder settings;
    ScriptedMessageBox boxes;
    ScriptedDialogs dialogs;
    emu::Emulator emulator;
    EmulatorLink link;
};

TEST_P(TraceSetupPagesTest, WhatThePagesSetIsDrawnSavedAndKept)
{
    // Counts set-up dialogs opened. The first comes at window start, the second edits, the third
    // checks what was kept and presses Escape, and the fourth checks that Escape kept nothing.
    int setups = 0;
    std::function<void(uitest::DialogDriver&)> edit = [&](uitest::DialogDriver& d) {
        // Labels and units.
        KeepPage(d, CTraceSetupDlg::kTabLabel, "trace-setup-label");
        uitest::DialogDriver label = Page(d, IDD_TRACE_LABEL_PAGE);
        label.Retype(IDC_TLBL_LABEL1, u"Axis position");
        label.Retype(IDC_TLBL_UNIT1, u"mm");
        // Two graphs: the channels are spread, 3 and 4 on the second.
        d.ChooseComboEntry(IDC_TSET_GRAPH_COUNT, 1);
        KeepPage(d, CTraceSetupDlg::kTabGraph, "trace-setup-graph");
        uitest::DialogDriver graph = Page(d, IDD_TRACE_GRAPH_PAGE);
        // Combo selections are zero-based graph indexes: channel 2 stays on the first graph, and
        // channels 3 and 4 move to the second.
        EXPECT_EQ(graph.ComboSelection(IDC_TGRP_GRAPH1 + 1), 0);
        EXPECT_EQ(graph.ComboSelection(IDC_TGRP_GRAPH1 + 2), 1);
        EXPECT_EQ(graph.ComboSelection(IDC_TGRP_GRAPH1 + 3), 1);
        // Unticks drawing for channel 4, saved as DRAW_CH4=0 and checked in the picture by the
        // absence of magenta.
        graph.Click(IDC_TGRP_DRAW1 + 3);
        EXPECT_FALSE(graph.Enabled(IDC_TGRP_WIDTH1 + 3)) << "a channel not drawn has nothing to choose";
        // The colour the scripted colour dialog returns must be set before the button that opens
        // that dialog is clicked.
        dialogs.ChooseColor(kTeal);
        graph.Click(IDC_TGRP_COLOUR1);
        // Entry 2 of the width combo is saved as LINE_WIDTH_CH1=3 and draws the teal line three
        // rows thick.
        graph.ChooseComboEntry(IDC_TGRP_WIDTH1, 2);
        // Entry 1 is saved as POSITION_CH1=2, and the picture check places the zero line at 90 %
        // of the graph height.
        graph.ChooseComboEntry(IDC_TGRP_POSITION1, 1);  // "90%"
        // Ratio 0.5 and offset 10 on channel 1.
        KeepPage(d, CTraceSetupDlg::kTabScaling, "trace-setup-scaling");
        uitest::DialogDriver scaling = Page(d, IDD_TRACE_SCALING_PAGE);
        // The ratio field appears only for scaling type 1; the two-point fields stay hidden for
        // that type.
        EXPECT_FALSE(scaling.Visible(IDC_TSCL_RATIO1));
        scaling.ChooseComboEntry(IDC_TSCL_TYPE1, 1);
        EXPECT_TRUE(scaling.Visible(IDC_TSCL_RATIO1));
        EXPECT_FALSE(scaling.Visible(IDC_TSCL_P1_1));
        scaling.Retype(IDC_TSCL_RATIO1, u"0.5");
        scaling.Retype(IDC_TSCL_OFFSET1, u"10");
        // Channel 2 is shown with type 2 only for the picture, then set back to 0, so rtt.ini must
        // still hold SCL_TYPE_CH2=0.
        scaling.ChooseComboEntry(IDC_TSCL_TYPE1 + 1, 2);
        Keep(d, "trace-setup-scaling-chosen");
        scaling.ChooseComboEntry(IDC_TSCL_TYPE1 + 1, 0);
        // Channel 1 by hand from 10 to 60 mm: raw 0 to 100.
        KeepPage(d, CTraceSetupDlg::kTabRange, "trace-setup-range");
        uitest::DialogDriver range = Page(d, IDD_TRACE_RANGE_PAGE);
        EXPECT_FALSE(range.Enabled(IDC_TRNG_LOWER1)) << "an automatic range is not typed";
        // Unticking Auto enables the limit fields; it is saved as AUTO_RANGE_CH1=0.
        range.Click(IDC_TRNG_AUTO1);
        // With ratio 0.5 and offset 10, engineering 10 and 60 map back to raw (10 - 10) / 0.5 = 0
        // and (60 - 10) / 0.5 = 100. These are the MANU_MIN_CH1=0 and MANU_MAX_CH1=100 checked
        // later beside the real values 10 and 60.
        range.Retype(IDC_TRNG_LOWER1, u"10");
        range.Retype(IDC_TRNG_UPPER1, u"60");
        EXPECT_FALSE(d.Enabled(IDC_TSET_FRAME_COLOUR)) << "no frame, no frame colour";
        d.Click(IDC_TSET_TITLE_FRAME);
        dialogs.ChooseColor(RGB(200, 0, 0));
        // The frame colour button is enabled by the frame tick just before. RGB(200, 0, 0) packs
        // to 200, which is how it appears in the saved trace file.
        d.Click(IDC_TSET_FRAME_COLOUR);
        d.Retype(IDC_TSET_TITLE, u"Run 7");
        Keep(d, "trace-setup-range-typed");
        // The level keeps its engineering value through the new scaling:
        // asked once. Enter in a page's field is the dialog's OK.
        boxes.Answer(IDOK, u"");
        range.Key(Qt::Key_Return);
        // ContinueModal returning false means the dialog's modal loop has been told to end, which
        // is the effect of OK.
        EXPECT_FALSE(CWnd::FromHandle(d.Dialog())->ContinueModal()) << "closed by Enter";
    };
    InstallTraceSetupDialog([&](CDialog& setup) {
        ++setups;
        return uitest::RunModal(setup, [&](uitest::DialogDriver& d) {
            // Set-up 1, at window start, falls through to the OK at the end and accepts the
            // settings read from rtt.ini.
            if (setups == 2) return edit(d);
            if (setups == 4) {
                // The third set-up retyped this label and left by Escape, so the label must still
                // be what the second set-up saved.
                EXPECT_EQ(Page(d, IDD_TRACE_LABEL_PAGE).Text(IDC_TLBL_LABEL1), CString(u"Axis position"))
                    << "what Escape left is not kept";
                d.Click(IDCANCEL);
                return;
            }
            if (setups == 3) {
                // Typed labels survive; the scaling and range read back.
                uitest::DialogDriver label = Page(d, IDD_TRACE_LABEL_PAGE);
                EXPECT_EQ(label.Text(IDC_TLBL_LABEL1), CString(u"Axis position"));
                EXPECT_EQ(label.Text(IDC_TLBL_UNIT1), CString(u"mm"));
                uitest::DialogDriver scaling = Page(d, IDD_TRACE_SCALING_PAGE);
                // Combo index 1 is the ratio type, read back from what the second set-up saved.
                EXPECT_EQ(scaling.ComboSelection(IDC_TSCL_TYPE1), 1);
                EXPECT_EQ(scaling.Text(IDC_TSCL_RATIO1), CString(u"0.5"));
                uitest::DialogDriver range = Page(d, IDD_TRACE_RANGE_PAGE);
                // Manual range is read back as an unticked Auto box together with the typed
                // engineering upper limit.
                EXPECT_EQ(range.Check(IDC_TRNG_AUTO1), static_cast<UINT>(BST_UNCHECKED));
                EXPECT_EQ(range.Text(IDC_TRNG_UPPER1), CString(u"60"));
                // Escape in a page's field is the dialog's Cancel.
                ChooseTab(d, CTraceSetupDlg::kTabLabel);
                label.Retype(IDC_TLBL_LABEL1, u"Not kept");
                label.Key(Qt::Key_Escape);
                EXPECT_FALSE(CWnd::FromHandle(d.Dialog())->ContinueModal()) << "closed by Escape";
                return;
            }
            d.Click(IDOK);
        });
    });
    CKXWatcherDlg dlg;
    const std::string saved = settings.Path() + "/pages.trd";
    const INT_PTR result = RunWindow(dlg, setups, [&](uitest::DialogDriver& d) {
        // Commands run synchronously: when this returns, the set-up runner has finished, so the
        // counter can be asserted at once.
        Command(d, ID_KXW_TRACE_SETTING);
        ASSERT_EQ(setups, 2);
        EXPECT_LE(boxes.Shown().size(), 1u);

        Command(d, ID_KXW_START_TRACE);
        // Waits up to 30 s for the trace dialog to exist and for the sample buffer to have
        // wrapped, so the graph holds a full run of samples before stopping.
        ASSERT_TRUE(uitest::WaitUntil([&] { return dlg.GetExecTraceDlg() && dlg.GetPtrLoopedFlag(); }, 30000));
        uitest::DialogDriver(dlg.GetExecTraceDlg()->GetSafeHwnd()).Click(IDC_EXEC_STOP);
        // Stopping is asynchronous; waits up to 10 s until tracing has ended and the trace dialog
        // is gone, then lets the final repaint happen.
        ASSERT_TRUE(uitest::WaitUntil([&] { return !dlg.IsTracing() && !dlg.GetExecTraceDlg(); }, 10000));
        uitest::Pump(50);

        // Channel 1 (teal, 3 pixels) at raw 50, the middle of its 0..100
        // range, so on its zero line at 90 % of the first graph's height.
        const TraceLayout& layout = dlg.Layout();
        ASSERT_EQ(layout.nSplit, 2);
        QPoint origin;
        const QImage image = Picture(d, Art("trace-window-after-pages"), origin);
        // For example, with h = 200: zero = 200 - 9 * 20 - 1 = 19, the row 90 % of the height up
        // from the bottom. With h = 205 integer division gives 205 - 180 - 1 = 24. The second
        // graph starts one row past the first graph's h rows.
        const int h = layout.nGraphHeight;
        const int top1 = layout.rcGraph.top;
        const int top2 = top1 + h + 1;
        const int zero = h - 9 * (h / 10) - 1;
        // Searches columns 5 pixels in from each side of the graph rectangle, so only the plotted
        // lines between the graph's edges are scanned.
        const auto teal = RowsWithColour(image, origin, layout.rcGraph.left + 5, layout.rcGraph.right - 5,
                                         qRgb(0, 128, 128));
        ASSERT_EQ(teal.size(), 3u) << "one line of width 3";
        // teal[1] is the middle of the three rows of the width-3 line; one pixel of rounding is
        // allowed.
        EXPECT_LE(std::abs(teal[1] - (top1 + zero)), 1) << "drawn at its zero line";
        // Pure blue is taken as channel 3's colour and pure magenta as channel 4's; neither was
        // changed on the graph page.
        const auto blue = RowsWithColour(image, origin, layout.rcGraph.left + 5, layout.rcGraph.right - 5,
                                         qRgb(0, 0, 255));
        ASSERT_FALSE(blue.empty()) << "channel 3 is drawn";
        for (int row : blue) EXPECT_GE(row, top2) << "channel 3 on the second graph only";
        const auto magenta = RowsWithColour(image, origin, layout.rcGraph.left + 5, layout.rcGraph.right - 5,
                                            qRgb(255, 0, 255));
        EXPECT_TRUE(magenta.empty()) << "channel 4 is not drawn";

        // Saved while the window still holds the edited labels, units and colours, which the file
        // checks at the end rely on.
        tracetest::SaveTraceAs(dlg, d.Dialog(), CString::FromUtf8(saved));
        Command(d, ID_KXW_TRACE_SETTING);
        EXPECT_EQ(setups, 3);
        Command(d, ID_KXW_TRACE_SETTING);
        EXPECT_EQ(setups, 4);
        ::SendMessageW(d.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(result, 1);

    // Each key is looked up on its own, so a missing one is named in the failure message.
    const std::string rtt = Rtt();
    for (const char* key :
         {"TITLE=Run 7", "SPLIT_NUM=2", "DRAW_CH4=0", "LINE_WIDTH_CH1=3", "GRAPH_NO_CH2=0", "GRAPH_NO_CH3=1",
          "GRAPH_NO_CH4=1", "POSITION_CH1=2", "SCL_TYPE_CH1=1", "RATIO_CH1=0.50000", "OFFSET_CH1=10.00000",
          "SCL_TYPE_CH2=0", "AUTO_RANGE_CH1=0", "MANU_MAX_CH1=100", "MANU_MIN_CH1=0", "MANU_MAX_REAL_CH1=60.00000",
          "MANU_MIN_REAL_CH1=10.00000", "AUTO_RANGE_CH2=1"})
        EXPECT_NE(rtt.find(key), std::string::npos) << key;
    // The trace file keeps what "rtt.ini" does not: labels, units, colours.
    const std::string file = Slurp(saved);
    EXPECT_NE(file.find("Axis position"), std::string::npos);
    // "Run 7" is the title, 1 the ticked frame and 200 the packed RGB(200, 0, 0).
    EXPECT_NE(file.find("Run 7,1,200\r\n"), std::string::npos) << "title, its frame and the frame's colour";
    // The unit may be written with its separator on either side. ",mm" is tried first, and "mm,"
    // only when that is absent.
    EXPECT_NE(file.find(",mm") == std::string::npos ? file.find("mm,") : file.find(",mm"), std::string::npos);
    // The teal colour is stored as its packed decimal value, 8421376.
    EXPECT_NE(file.find(std::to_string(static_cast<int>(kTeal))), std::string::npos);
}

TEST_P(TraceSetupPagesTest, ValuesThePagesCannotTakeAreRefusedOnTheirPage)
{
    // One refusal to provoke: the page to open, what to type on it, and the control that must take
    // the focus once OK is refused.
    struct Case {
        const char* name;
        int tab;
        UINT page;
        // Typed into the page (control, text); a combo choice when text is null.
        std::vector<std::pair<int, const char16_t*>> typed;
        // Unused for range cases, where the null entry is the Auto box.
        int comboChoice;   // for the first control when its text is null
        int faulty;        // the control that takes the focus
    };
    // Each scaling case targets one channel by adding to the first channel's id. Range cases
    // untick Auto on channel 1 first, since typed limits are refused only for a manual range.
    const Case cases[] = {
        {"a zero ratio", CTraceSetupDlg::kTabScaling, IDD_TRACE_SCALING_PAGE,
         {{IDC_TSCL_TYPE1 + 1, nullptr}, {IDC_TSCL_RATIO1 + 1, u"0"}}, 1, IDC_TSCL_RATIO1 + 1},
        {"a ratio beyond any sample", CTraceSetupDlg::kTabScaling, IDD_TRACE_SCALING_PAGE,
         {{IDC_TSCL_TYPE1 + 1, nullptr}, {IDC_TSCL_RATIO1 + 1, u"1e300"}}, 1, IDC_TSCL_RATIO1 + 1},
        {"a ratio that is no number", CTraceSetupDlg::kTabScaling, IDD_TRACE_SCALING_PAGE,
         {{IDC_TSCL_TYPE1 + 1, nullptr}, {IDC_TSCL_RATIO1 + 1, u"half"}}, 1, IDC_TSCL_RATIO1 + 1},
        {"two equal raw points", CTraceSetupDlg::kTabScaling, IDD_TRACE_SCALING_PAGE,
         {{IDC_TSCL_TYPE1 + 2, nullptr}, {IDC_TSCL_P1_1 + 2, u"5"}, {IDC_TSCL_P2_1 + 2, u"5"}}, 2, IDC_TSCL_P1_1 + 2},
        {"two equal scaled points", CTraceSetupDlg::kTabScaling, IDD_TRACE_SCALING_PAGE,
         {{IDC_TSCL_TYPE1 + 2, nullptr}, {IDC_TSCL_P1SC_1 + 2, u"3"}, {IDC_TSCL_P2SC_1 + 2, u"3"}}, 2,
         IDC_TSCL_P1SC_1 + 2},
        {"equal limits", CTraceSetupDlg::kTabRange, IDD_TRACE_RANGE_PAGE,
         {{IDC_TRNG_AUTO1, nullptr}, {IDC_TRNG_LOWER1, u"5"}, {IDC_TRNG_UPPER1, u"5"}}, 0, IDC_TRNG_LOWER1},
        {"a span of one count", CTraceSetupDlg::kTabRange, IDD_TRACE_RANGE_PAGE,
         {{IDC_TRNG_AUTO1, nullptr}, {IDC_TRNG_LOWER1, u"1000"}, {IDC_TRNG_UPPER1, u"1001"}}, 0, IDC_TRNG_LOWER1},
        {"upper below lower", CTraceSetupDlg::kTabRange, IDD_TRACE_RANGE_PAGE,
         {{IDC_TRNG_AUTO1, nullptr}, {IDC_TRNG_LOWER1, u"100"}, {IDC_TRNG_UPPER1, u"-100"}}, 0, IDC_TRNG_LOWER1},
        {"limits beyond 32 bits", CTraceSetupDlg::kTabRange, IDD_TRACE_RANGE_PAGE,
         {{IDC_TRNG_AUTO1, nullptr}, {IDC_TRNG_LOWER1, u"-3000000000"}, {IDC_TRNG_UPPER1, u"3000000000"}}, 0,
         IDC_TRNG_LOWER1},
        {"a limit that is no number", CTraceSetupDlg::kTabRange, IDD_TRACE_RANGE_PAGE,
         {{IDC_TRNG_AUTO1, nullptr}, {IDC_TRNG_UPPER1, u"top"}}, 0, IDC_TRNG_UPPER1},
    };
    int setups = 0;
    InstallTraceSetupDialog([&](CDialog& setup) {
        ++setups;
        return uitest::RunModal(setup, [&](uitest::DialogDriver& d) {
            // The start-up set-up is accepted unchanged; all checks run in the second, opened by
            // the command.
            if (setups == 1) {
                d.Click(IDOK);
                return;
            }
            for (const Case& c : cases) {
                SCOPED_TRACE(c.name);
                // Each case starts from the target page, as a person who
                // typed elsewhere last.
                ChooseTab(d, CTraceSetupDlg::kTabTarget);
                ChooseTab(d, c.tab);
                uitest::DialogDriver page = Page(d, c.page);
                // The texts a case replaces, in typing order, so they can be restored after the
                // refusal.
                std::vector<CString> before;
                for (const auto& [id, text] : c.typed) {
                    if (text) {
                        before.push_back(page.Text(id));
                        page.Retype(id, text);
                    } else if (c.tab == CTraceSetupDlg::kTabRange) {
                        page.Click(id);
                    } else {
                        page.ChooseComboEntry(id, c.comboChoice);
                    }
                }
                // Leaving the faulty page before OK proves that the refusal itself brings that
                // page back to the front.
                ChooseTab(d, CTraceSetupDlg::kTabTarget);
                const std::size_t shown = boxes.Shown().size();
                // One answer is queued for the refusal's message box, which the next check counts.
                boxes.Answer(IDOK, u"");
                d.Click(IDOK);
                EXPECT_EQ(boxes.Shown().size(), shown + 1) << "refused with a message";
                EXPECT_TRUE(::IsWindowVisible(d.Dialog())) << "the dialog stays open";
                EXPECT_EQ(CurrentTab(d), c.tab) << "its page in front";
                EXPECT_EQ(page.Focus(), c.faulty) << "the focus on the faulty field";
                // Put the page back as it was.
                std::size_t i = 0;
                for (auto it = c.typed.rbegin(); it != c.typed.rend(); ++it) {
                    if (it->second) {
                        const CString& text = before[before.size() - 1 - i++];
                        page.Retype(it->first, std::u16string_view(text.GetString(), text.GetLength()));
                    } else if (c.tab == CTraceSetupDlg::kTabRange) {
                        page.Click(it->first);
                    } else {
                        page.ChooseComboEntry(it->first, 0);
                    }
                }
            }
            // Labels and units take no more than they may hold.
            ChooseTab(d, CTraceSetupDlg::kTabLabel);
            uitest::DialogDriver label = Page(d, IDD_TRACE_LABEL_PAGE);
            // 41 characters are typed and 40 are kept, the label field's limit.
            label.Retype(IDC_TLBL_LABEL1 + 1, std::u16string(41, u'x'));
            EXPECT_EQ(label.Text(IDC_TLBL_LABEL1 + 1).GetLength(), 40);
            // "millimetres/sec" has 15 characters, and the unit field keeps the first 14.
            label.Retype(IDC_TLBL_UNIT1 + 2, u"millimetres/sec");
            EXPECT_EQ(label.Text(IDC_TLBL_UNIT1 + 2), CString(u"millimetres/se"));
            // The smallest span that passes, typed on channel 1.
            ChooseTab(d, CTraceSetupDlg::kTabRange);
            uitest::DialogDriver range = Page(d, IDD_TRACE_RANGE_PAGE);
            // Lower 1000 and upper 1002 pass where 1000 and 1001 were refused as a span of one
            // count.
            range.Click(IDC_TRNG_AUTO1);
            range.Retype(IDC_TRNG_LOWER1, u"1000");
            range.Retype(IDC_TRNG_UPPER1, u"1002");
            // A negative ratio turns the raw limits round: the range stays usable.
            ChooseTab(d, CTraceSetupDlg::kTabScaling);
            uitest::DialogDriver scaling = Page(d, IDD_TRACE_SCALING_PAGE);
            scaling.ChooseComboEntry(IDC_TSCL_TYPE1 + 1, 1);
            // With ratio -1 and offset 0, engineering -50 is raw 50 and engineering 50 is raw -50.
            // The raw limits come out reversed and are stored as MANU_MAX_CH2=50 and
            // MANU_MIN_CH2=-50.
            scaling.Retype(IDC_TSCL_RATIO1 + 1, u"-1");
            scaling.Retype(IDC_TSCL_OFFSET1 + 1, u"0");
            ChooseTab(d, CTraceSetupDlg::kTabRange);
            range.Click(IDC_TRNG_AUTO1 + 1);
            range.Retype(IDC_TRNG_LOWER1 + 1, u"-50");
            range.Retype(IDC_TRNG_UPPER1 + 1, u"50");
            const std::size_t shown = boxes.Shown().size();
            d.Click(IDOK);
            // No message box is answered here, so any refusal would show up as a new shown box.
            EXPECT_EQ(boxes.Shown().size(), shown) << "accepted without a word";
        });
    });
    CKXWatcherDlg dlg;
    const INT_PTR result = RunWindow(dlg, setups, [&](uitest::DialogDriver& d) {
        Command(d, ID_KXW_TRACE_SETTING);
        ASSERT_EQ(setups, 2);
        ::SendMessageW(d.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(result, 1);
    // SCL_TYPE_CH3=0 and AUTO_RANGE_CH3=1 show the refused cases were undone. Channel 1 is
    // unscaled, so its raw and real limits are both 1002.
    const std::string rtt = Rtt();
    for (const char* key : {"MANU_MAX_CH1=1002", "MANU_MIN_CH1=1000", "AUTO_RANGE_CH1=0", "MANU_MAX_REAL_CH1=1002.00000",
                            "SCL_TYPE_CH3=0", "AUTO_RANGE_CH3=1", "SCL_TYPE_CH2=1", "RATIO_CH2=-1.00000",
                            "AUTO_RANGE_CH2=0", "MANU_MAX_CH2=50", "MANU_MIN_CH2=-50", "MANU_MAX_REAL_CH2=50.00000",
                            "MANU_MIN_REAL_CH2=-50.00000"})
        EXPECT_NE(rtt.find(key), std::string::npos) << key;
}

TEST_P(TraceSetupPagesTest, TwoEqualPointsFromADamagedSettingsFileAreRefusedNotDividedBy)
{
    // Two equal two-point values on channel 1 would give a zero raw span; the trigger uses source
    // 0 at level 10.
    std::ofstream(settings.Path() + "/Velbrook/Quorvane/rtt.ini", std::ios::binary)
        << "[TRACE_SETTINGS]\r\nTRACE_MODE=0\r\nTRACE_NUM=200\r\n[SCALE_SETTINGS]\r\nSCL_TYPE_CH1=2\r\n"
           "POINT_1_CH1=5\r\nPOINT_2_CH1=5\r\n[TRIGGER_SETTINGS]\r\nSOURCE=0\r\nLEVEL=10\r\n";
    int setups = 0;
    InstallTraceSetupDialog([&](CDialog& setup) {
        ++setups;
        return uitest::RunModal(setup, [&](uitest::DialogDriver& d) {
            // The trigger level is shown as the stored 10, not converted through the two-point
            // scaling with its zero span.
            EXPECT_EQ(d.Text(IDC_TSET_TRIG_LEVEL), CString(u"10")) << "the raw level, not a division by zero";
            boxes.Answer(IDOK, u"");
            d.Click(IDOK);
            EXPECT_EQ(boxes.Shown().size(), 1u) << "the two points are refused";
            EXPECT_EQ(CurrentTab(d), CTraceSetupDlg::kTabScaling);
            EXPECT_EQ(Page(d, IDD_TRACE_SCALING_PAGE).Focus(), IDC_TSCL_P1_1);
            // With scaling set to none, the refused points no longer matter and the second OK is
            // accepted, writing SCL_TYPE_CH1=0.
            Page(d, IDD_TRACE_SCALING_PAGE).ChooseComboEntry(IDC_TSCL_TYPE1, 0);
            d.Click(IDOK);
        });
    });
    RunWindowOnce(setups);
    const std::string rtt = Rtt();
    for (const char* key : {"SCL_TYPE_CH1=0", "LEVEL=10"}) EXPECT_NE(rtt.find(key), std::string::npos) << key;
}

TEST_P(TraceSetupPagesTest, AChosenTargetBringsItsScaleAndRangeToThePages)
{
    // Rows of the compact controller's table, in the order offered.
    constexpr int kCommandPosition = 0;   // scale by K72
    // Combo rows in the order the controller's target table offers them; only these three are
    // used.
    constexpr int kPositionDeviation = 2;  // scale 1
    constexpr int kMotorCurrent = 4;       // scale 0.1, -3000..3000
    // K72 = 3 is what makes channel 4's command position show the ratio 0.001.
    emulator.Controller(1).SetParameter(72, 3);
    int setups = 0;
    InstallTraceSetupDialog([&](CDialog& setup) {
        ++setups;
        return uitest::RunModal(setup, [&](uitest::DialogDriver& d) {
            if (setups == 1) {
                d.Click(IDOK);
                return;
            }
            uitest::DialogDriver target = Page(d, IDD_TRACE_TARGET_PAGE);
            uitest::DialogDriver scaling = Page(d, IDD_TRACE_SCALING_PAGE);
            uitest::DialogDriver range = Page(d, IDD_TRACE_RANGE_PAGE);
            uitest::DialogDriver label = Page(d, IDD_TRACE_LABEL_PAGE);
            // Channel 3 scaled by two points keeps them whatever its target.
            ChooseTab(d, CTraceSetupDlg::kTabScaling);
            // Channel 3 is set to two points before its target changes, to show that a target
            // choice does not overwrite a two-point scaling.
            scaling.ChooseComboEntry(IDC_TSCL_TYPE1 + 2, 2);
            ChooseTab(d, CTraceSetupDlg::kTabTarget);
            target.ChooseComboEntry(IDC_TTGT_DATA1, kMotorCurrent);
            target.ChooseComboEntry(IDC_TTGT_DATA2, kPositionDeviation);
            target.ChooseComboEntry(IDC_TTGT_DATA3, kMotorCurrent);
            target.ChooseComboEntry(IDC_TTGT_DATA4, kCommandPosition);
            ChooseTab(d, CTraceSetupDlg::kTabScaling);
            EXPECT_EQ(scaling.ComboSelection(IDC_TSCL_TYPE1), 1) << "a scale other than 1 is a ratio";
            EXPECT_EQ(scaling.Text(IDC_TSCL_RATIO1), CString(u"0.1"));
            EXPECT_EQ(scaling.ComboSelection(IDC_TSCL_TYPE1 + 1), 0) << "a scale of exactly 1 is none";
            EXPECT_EQ(scaling.ComboSelection(IDC_TSCL_TYPE1 + 2), 2) << "two points stay";
            EXPECT_EQ(scaling.ComboSelection(IDC_TSCL_TYPE1 + 3), 1);
            EXPECT_EQ(scaling.Text(IDC_TSCL_RATIO1 + 3), CString(u"0.001")) << "K72 = 3";
            ChooseTab(d, CTraceSetupDlg::kTabRange);
            EXPECT_EQ(range.Text(IDC_TRNG_LOWER1), CString(u"-3000"));
            EXPECT_EQ(range.Text(IDC_TRNG_UPPER1), CString(u"3000"));
            // Going manual shows the manual limits; what was typed there
            // survives a tick of Auto and back.
            range.Click(IDC_TRNG_AUTO1 + 1);
            EXPECT_EQ(range.Text(IDC_TRNG_UPPER1 + 1), CString(u"1000"));
            range.Retype(IDC_TRNG_LOWER1 + 1, u"5");
            range.Retype(IDC_TRNG_UPPER1 + 1, u"50");
            // Ticking Auto again shows the target's own limit and disables the field; the typed 5
            // and 50 come back on unticking.
            range.Click(IDC_TRNG_AUTO1 + 1);
            EXPECT_EQ(range.Text(IDC_TRNG_UPPER1 + 1), CString(u"100000")) << "the target's own limit";
            EXPECT_FALSE(range.Enabled(IDC_TRNG_UPPER1 + 1));
            range.Click(IDC_TRNG_AUTO1 + 1);
            EXPECT_EQ(range.Text(IDC_TRNG_LOWER1 + 1), CString(u"5"));
            EXPECT_EQ(range.Text(IDC_TRNG_UPPER1 + 1), CString(u"50"));
            ChooseTab(d, CTraceSetupDlg::kTabLabel);
            // Choosing the motor current also brings its unit and its name into the label page.
            EXPECT_EQ(label.Text(IDC_TLBL_UNIT1), CString(u"%"));
            EXPECT_EQ(label.Text(IDC_TLBL_LABEL1), target.Text(IDC_TTGT_DATA1));
            d.Click(IDCANCEL);
        });
    });
    CKXWatcherDlg dlg;
    const INT_PTR result = RunWindow(dlg, setups, [&](uitest::DialogDriver& d) {
        Command(d, ID_KXW_TRACE_SETTING);
        EXPECT_EQ(setups, 2);
        // The scaling the dialog showed for channel 1 is discarded by Cancel, so the model keeps
        // type none.
        EXPECT_EQ(dlg.Model().m_ScaleSet.SCL_TYPE_CH[0], kScaleNone) << "Cancel keeps the window's scaling";
        ::SendMessageW(d.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(result, 1);
}

TEST_P(TraceSetupPagesTest, AShownFileIsRelabelledButItsRecordingIsNotForChanging)
{
    const std::string file = settings.Path() + "/shown.trd";
    const std::string copy = settings.Path() + "/relabelled.trd";
    {
        // The language resources are loaded while saving, which the trace file writer may use for
        // text it writes.
        uitest::ScopedResources resources(u"ZeblLangLib", GetParam());
        CTraceModel model;
        model.m_TraceSet.TRACE_NUM = 100;
        ASSERT_TRUE(model.AllocBuffers());
        // Channel 1 holds a ramp 0 to 100 over indexes 0 to 100.
        for (int i = 0; i <= 100; ++i) model.m_DispData.pCh[0][i] = i;
        int phase = 0;
        // phase is passed by reference to the save call.
        ASSERT_TRUE(SaveTrcDat(CString::FromUtf8(file), model, phase));
    }
    int setups = 0;
    InstallTraceSetupDialog([&](CDialog& setup) {
        ++setups;
        return uitest::RunModal(setup, [&](uitest::DialogDriver& d) {
            uitest::DialogDriver target = Page(d, IDD_TRACE_TARGET_PAGE);
            // The recording's controls give way to read-only texts of the same values.
            ChooseTab(d, CTraceSetupDlg::kTabTarget);
            for (int c = 0; c < kTraceChannelCount; ++c) {
                SCOPED_TRACE(c);
                // For a shown file, the target controls are hidden and a read-only text per
                // channel takes their place.
                EXPECT_FALSE(target.Visible(IDC_TTGT_DATA1 + c));
                EXPECT_FALSE(target.Visible(IDC_TTGT_BIT1 + c));
                EXPECT_TRUE(target.Visible(IDC_TTGT_DATA_RO1 + c));
                EXPECT_FALSE(target.Text(IDC_TTGT_DATA_RO1 + c).IsEmpty()) << "the recorded signal is named";
            }
            const std::pair<int, int> twins[] = {
                {IDC_TSET_INTERVAL, IDC_TSET_INTERVAL_RO},       {IDC_TSET_HUNDREDS, IDC_TSET_HUNDREDS_RO},
                {IDC_TSET_TRIG_MODE, IDC_TSET_TRIG_MODE_RO},     {IDC_TSET_TRIG_SOURCE, IDC_TSET_TRIG_SOURCE_RO},
                {IDC_TSET_PRE_TRIGGER, IDC_TSET_PRE_TRIGGER_RO}, {IDC_TSET_TRIG_LEVEL, IDC_TSET_TRIG_LEVEL_RO},
                {IDC_TSET_TRIG_SLOPE, IDC_TSET_TRIG_SLOPE_RO}};
            for (const auto& [control, twin] : twins) {
                SCOPED_TRACE(control);
                EXPECT_FALSE(d.Visible(control));
                EXPECT_TRUE(d.Visible(twin));
                EXPECT_FALSE(d.Text(twin).IsEmpty());
            }
            // The sample count is shown in hundreds: the file's TRACE_NUM of 100 reads as 1.
            EXPECT_EQ(d.Text(IDC_TSET_HUNDREDS_RO), CString(u"1")) << "the file's 100 samples";
            ChooseTab(d, CTraceSetupDlg::kTabLabel);
            uitest::DialogDriver label = Page(d, IDD_TRACE_LABEL_PAGE);
            EXPECT_TRUE(label.Enabled(IDC_TLBL_LABEL1));
            label.Retype(IDC_TLBL_LABEL1, u"Spindle load");
            Keep(d, "trace-setup-file-shown");
            ChooseTab(d, CTraceSetupDlg::kTabTarget);
            Keep(d, "trace-setup-file-shown-target");
            d.Click(IDOK);
        });
    });
    CKXWatcherDlg dlg;
    // RunDialog rather than RunWindow: the window has no link here, so the only set-up is the one
    // the command opens.
    const INT_PTR result = RunDialog(dlg, [&](uitest::DialogDriver& d) {
        // Dropping the file makes the window show it; the pump lets the drop be handled before the
        // check.
        platform::DeliverDroppedFiles(d.Dialog(), {CString::FromUtf8(file)});
        uitest::Pump(50);
        ASSERT_TRUE(dlg.Model().IsFileShown());
        Command(d, ID_KXW_TRACE_SETTING);
        EXPECT_EQ(setups, 1);
        EXPECT_TRUE(boxes.Shown().empty()) << "nothing of the recording changed: nothing to confirm";
        // The copy is saved after the set-up, so the new label must appear in it.
        tracetest::SaveTraceAs(dlg, d.Dialog(), CString::FromUtf8(copy));
        ::SendMessageW(d.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(result, 1);
    const std::string saved = Slurp(copy);
    EXPECT_NE(saved.find("Spindle load"), std::string::npos);
}

TEST_P(TraceSetupPagesTest, TheOptionsSheetChangesTheWindowAndIsKept)
{
    int setups = 0;
    int sheets = 0;
    InstallTraceSetupDialog([&](CDialog& setup) {
        ++setups;
        return uitest::RunModal(setup, [&](uitest::DialogDriver& d) { d.Click(IDOK); });
    });
    InstallTraceOptionsSheet([&](COptionPSheet& sheet) {
        ++sheets;
        return uitest::RunModal(sheet, [&](uitest::DialogDriver& d) {
            // Setting the active page and pumping makes the sheet create the page window before
            // its handle is wrapped.
            auto page = [&](int index) {
                sheet.SetActivePage(index);
                uitest::Pump(20);
                return uitest::DialogDriver(sheet.GetActivePage()->GetSafeHwnd());
            };
            if (sheets == 1) {
                // Sheet 1 starts from defaults: copy to clipboard is ticked.
                uitest::DialogDriver copy = page(0);
                EXPECT_EQ(copy.Check(IDC_OPT_COPY_CLIPBOARD), static_cast<UINT>(BST_CHECKED));
                Keep(d, "trace-options-screen-copy");
                copy.Click(IDC_OPT_COPY_BITMAP);
                copy.Click(IDC_OPT_AREA_GRAPHS);
                uitest::DialogDriver view = page(1);
                EXPECT_TRUE(view.Enabled(IDC_OPT_VIEW_SCROLL));
                Keep(d, "trace-options-window-view");
                view.Click(IDC_OPT_VIEW_SCROLL);
                uitest::DialogDriver error = page(2);
                EXPECT_TRUE(error.Enabled(IDC_OPT_ERROR_WARN));
                Keep(d, "trace-options-comm-error");
                // The warning box is ticked while it is still enabled. Unticking the check box
                // next disables it, but it keeps its tick, saved as ERROR_DISPLAY=1 with
                // ERROR_CHECK=0.
                error.Click(IDC_OPT_ERROR_WARN);
                error.Click(IDC_OPT_ERROR_CHECK);
                EXPECT_FALSE(error.Enabled(IDC_OPT_ERROR_WARN)) << "nothing to show without the check";
                EXPECT_FALSE(error.Enabled(IDC_OPT_ERROR_STOP));
                EXPECT_FALSE(error.Enabled(IDC_OPT_ERROR_GROUP));
                d.Click(IDOK);
                return;
            }
            // Opened again in a new window: everything as it was left.
            EXPECT_EQ(page(0).Check(IDC_OPT_COPY_BITMAP), static_cast<UINT>(BST_CHECKED));
            EXPECT_EQ(page(0).Check(IDC_OPT_AREA_GRAPHS), static_cast<UINT>(BST_CHECKED));
            uitest::DialogDriver view = page(1);
            // Sheet 2 is opened in a second window before the file is shown, and sheet 3 while it
            // is shown.
            if (sheets == 3) {
                // A shown file is drawn oldest first, and that is not for changing.
                EXPECT_FALSE(view.Enabled(IDC_OPT_VIEW_SCROLL));
                EXPECT_FALSE(view.Enabled(IDC_OPT_VIEW_SWEEP));
                Keep(d, "trace-options-window-view-file");
            } else {
                EXPECT_EQ(view.Check(IDC_OPT_VIEW_SCROLL), static_cast<UINT>(BST_CHECKED));
            }
            uitest::DialogDriver error = page(2);
            EXPECT_EQ(error.Check(IDC_OPT_ERROR_CHECK), static_cast<UINT>(BST_UNCHECKED));
            EXPECT_EQ(error.Check(IDC_OPT_ERROR_WARN), static_cast<UINT>(BST_CHECKED)) << "kept while unchecked";
            // Sheet 2 is accepted and sheet 3 cancelled, so rtt.ini keeps sheet 1's choices.
            d.Click(sheets == 2 ? IDOK : IDCANCEL);
        });
    });
    CString checkOff;
    {
        CKXWatcherDlg dlg;
        const INT_PTR result = RunWindow(dlg, setups, [&](uitest::DialogDriver& d) {
            Command(d, ID_KXW_TOOL_OPTION);
            EXPECT_EQ(sheets, 1);
            // The status text is loaded in the test's language, to be compared with the status
            // bar's panes.
            checkOff = LangLibraryText(IDS_TRACE_ERROR_CHECK_OFF);
            bool shown = false;
            // Any pane may carry the text; the loop only records whether one matches.
            for (int i = 0; i < dlg.StatusBar().GetCount(); ++i)
                shown = shown || dlg.StatusBar().GetPaneText(i) == checkOff;
            EXPECT_TRUE(shown) << "the status bar tells that lines are not checked";
            ::SendMessageW(d.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
        });
        EXPECT_EQ(result, 1);
    }
    // Read after the first window closes: the sheet's choices are kept in the option keys.
    const std::string rtt = Rtt();
    for (const char* key : {"COPY_TO=1", "COPY_AREA=1", "GRAPH_DISP_MODE=1", "ERROR_CHECK=0", "ERROR_DISPLAY=1"})
        EXPECT_NE(rtt.find(key), std::string::npos) << key;

    const std::string file = settings.Path() + "/shown.trd";
    {
        // A trace saved earlier, to be shown in the window.
        uitest::ScopedResources resources(u"ZeblLangLib", GetParam());
        CTraceModel model;
        model.m_TraceSet.TRACE_NUM = 100;
        ASSERT_TRUE(model.AllocBuffers());
        for (int i = 0; i <= 100; ++i) model.m_DispData.pCh[0][i] = i;
        int phase = 0;
        ASSERT_TRUE(SaveTrcDat(CString::FromUtf8(file), model, phase));
    }
    {
        // A new window reads the kept options, and sheet 2 must show them without any change made
        // in this window.
        CKXWatcherDlg dlg;
        const INT_PTR result = RunWindow(dlg, setups, [&](uitest::DialogDriver& d) {
            Command(d, ID_KXW_TOOL_OPTION);
            EXPECT_EQ(sheets, 2);
            // With a trace file shown the view choice is not offered.
            platform::DeliverDroppedFiles(d.Dialog(), {CString::FromUtf8(file)});
            uitest::Pump(50);
            ASSERT_TRUE(dlg.Model().IsFileShown());
            Command(d, ID_KXW_TOOL_OPTION);
            EXPECT_EQ(sheets, 3);
            // The shown file is closed before the window closes.
            Command(d, ID_KXW_FILE_CLOSE);
            ::SendMessageW(d.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
        });
        EXPECT_EQ(result, 1);
    }
}

TEST_P(TraceSetupPagesTest, APositionRangesOverTheTravelOfTheConnectedAxis)
{
    // An axis of 300 mm (two decimals) between its soft limits.
    emulator.Controller(1).SetParameter(1, -300);
    // Parameters 1 and 2 hold the lower and upper soft limits, -300 and 30000 in raw counts.
    emulator.Controller(1).SetParameter(2, 30000);
    int setups = 0;
    InstallTraceSetupDialog([&](CDialog& setup) {
        ++setups;
        return uitest::RunModal(setup, [&](uitest::DialogDriver& d) {
            ChooseTab(d, CTraceSetupDlg::kTabRange);
            uitest::DialogDriver range = Page(d, IDD_TRACE_RANGE_PAGE);
            EXPECT_EQ(range.Check(IDC_TRNG_AUTO1), static_cast<UINT>(BST_CHECKED));
            // Channel 1 records the command position: the travel, not +-10 m.
            EXPECT_EQ(range.Text(IDC_TRNG_LOWER1), CString(u"-300"));
            // The automatic range of the command position follows the soft limits, not the target
            // table's range.
            EXPECT_EQ(range.Text(IDC_TRNG_UPPER1), CString(u"30000"));
            // Channel 3, the position deviation, keeps the table's range.
            EXPECT_EQ(range.Text(IDC_TRNG_UPPER1 + 2), CString(u"100000"));
            Keep(d, "trace-setup-range-travel");
            d.Click(IDOK);
        });
    });
    RunWindowOnce(setups);
}

// The font a control was given: its face, height and character set.
LOGFONT FontOf(HWND control)
{
    // A control without a font object gives a zeroed LOGFONT.
    LOGFONT font{};
    if (CFont* object = CWnd::FromHandle(control)->GetFont()) object->GetLogFont(&font);
    return font;
}

TEST_P(TraceSetupPagesTest, AViewersOptionsSetTheLiveWindowsScreenCopyInTheLanguagesFont)
{
    // Japanese runs expect Shift-JIS fonts of height 12; English runs expect ANSI fonts of height
    // 13.
    const bool japanese = Lang() == "ja";
    CString face;
    {
        uitest::ScopedResources resources(u"ZeblLangLib", GetParam());
        // The expected face name is loaded in the test's language while its resources are in
        // scope.
        face.LoadString(IDS_TRACE_FONT_FACE);
    }
    const auto expectLanguageFont = [&](HWND control, int height) {
        const LOGFONT font = FontOf(control);
        EXPECT_EQ(font.lfCharSet, japanese ? SHIFTJIS_CHARSET : ANSI_CHARSET);
        // lfHeight may be negative, meaning a character height rather than a cell height, so only
        // its size is compared.
        EXPECT_EQ(std::abs(font.lfHeight), height);
        EXPECT_EQ(CString(font.lfFaceName), face);
    };
    // The live window's kept choices: bitmap copy of the graphs, with line checking on.
    std::ofstream(settings.Path() + "/Velbrook/Quorvane/rtt.ini", std::ios::binary)
        << "[TRACE_SETTINGS]\r\nTRACE_NUM=100\r\n[OPTION_SETTINGS]\r\nCOPY_TO=1\r\nCOPY_AREA=1\r\nERROR_CHECK=1\r\n";
    const std::string file = settings.Path() + "/viewed.trd";
    {
        uitest::ScopedResources resources(u"ZeblLangLib", GetParam());
        CTraceModel model;
        model.m_TraceSet.TRACE_NUM = 100;
        ASSERT_TRUE(model.AllocBuffers());
        int phase = 0;
        // The file holds no samples written by the test; it is only opened to give a viewer.
        ASSERT_TRUE(SaveTrcDat(CString::FromUtf8(file), model, phase));
    }
    int sheets = 0;
    InstallTraceOptionsSheet([&](COptionPSheet& sheet) {
        ++sheets;
        return uitest::RunModal(sheet, [&](uitest::DialogDriver& d) {
            CString caption;
            CWnd::FromHandle(d.Dialog())->GetWindowText(caption);
            CString expected;
            expected.LoadString(IDS_TRACE_OPTIONS_CAPTION);
            EXPECT_EQ(caption, expected);
            // The tab control in the sheet's font, the page's controls in the page's.
            if (CTabCtrl* tab = sheet.GetTabControl()) expectLanguageFont(tab->GetSafeHwnd(), japanese ? 12 : 13);
            uitest::DialogDriver copy(sheet.GetActivePage()->GetSafeHwnd());
            expectLanguageFont(copy.Item(IDC_OPT_COPY_CLIPBOARD), japanese ? 12 : 13);
            // Sheet 1 belongs to the viewer, and sheet 2 to the live window opened after it.
            if (sheets == 1) {
                EXPECT_EQ(sheet.GetPageCount(), 1) << "a viewer's sheet has the screen-copy page alone";
                // The live window's choice, which the viewer's sheet starts from.
                EXPECT_EQ(copy.Check(IDC_OPT_COPY_BITMAP), static_cast<UINT>(BST_CHECKED));
                EXPECT_EQ(copy.Check(IDC_OPT_AREA_GRAPHS), static_cast<UINT>(BST_CHECKED));
                Keep(d, "trace-viewer-options");
                // The viewer switches to clipboard and whole-window copy; the live window's sheet
                // must then start from these.
                copy.Click(IDC_OPT_COPY_CLIPBOARD);
                copy.Click(IDC_OPT_AREA_WINDOW);
            } else {
                EXPECT_EQ(sheet.GetPageCount(), 3);
                EXPECT_EQ(copy.Check(IDC_OPT_COPY_CLIPBOARD), static_cast<UINT>(BST_CHECKED)) << "as the viewer left it";
                EXPECT_EQ(copy.Check(IDC_OPT_AREA_WINDOW), static_cast<UINT>(BST_CHECKED));
                // The third page is activated so its controls exist when its font is checked.
                sheet.SetActivePage(2);
                uitest::Pump(20);
                expectLanguageFont(uitest::DialogDriver(sheet.GetActivePage()->GetSafeHwnd()).Item(IDC_OPT_ERROR_CHECK),
                                   japanese ? 12 : 13);
            }
            d.Click(IDOK);
        });
    });
    CKXWatcherDlg dlg;
    const INT_PTR result = RunDialog(dlg, [&](uitest::DialogDriver& d) {
        // The last argument opens the file in a separate viewer window, which the count of viewers
        // then checks.
        OpenTraceFile(dlg, d.Dialog(), CString::FromUtf8(file), true);
        ASSERT_EQ(dlg.ToolWindows()->Viewers().size(), 1u);
        const HWND viewer = dlg.ToolWindows()->Viewers().front()->GetSafeHwnd();
        ::SendMessageW(viewer, WM_COMMAND, ID_KXW_TOOL_OPTION, 0);
        EXPECT_EQ(sheets, 1);
        Command(d, ID_KXW_TOOL_OPTION);
        EXPECT_EQ(sheets, 2);
        ::SendMessageW(d.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(result, 1);
    // The viewer's copy choices reach rtt.ini, while ERROR_CHECK=1, which the viewer's sheet does
    // not offer, is left as it was.
    const std::string rtt = Rtt();
    for (const char* key : {"COPY_TO=0", "COPY_AREA=0", "ERROR_CHECK=1"})
        EXPECT_NE(rtt.find(key), std::string::npos) << key << " in\n" << rtt;
}

// Every test runs twice, once with English and once with Japanese resources and code page.
INSTANTIATE_TEST_SUITE_P(BothLanguages, TraceSetupPagesTest, ::testing::Values("en", "ja"));

}  // namespace
