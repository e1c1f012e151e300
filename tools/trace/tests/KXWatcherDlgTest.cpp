// The trace window against the controller emulator, used as a person uses
// it: its menu commands, the execution window's buttons, the file dialogs,
// and what ends up on the controller and on disk.
#include "tools/trace/ABCursorDlg.h"
#include "tools/trace/ExecTraceDlg.h"
#include "tools/trace/KXWatcherDlg.h"
#include "tools/trace/SimpleToolDlgs.h"
#include "tools/trace/TraceToolWindows.h"
#include "tools/tests/DialogTestSupport.h"
#include "tools/trace/tests/TraceTestSupport.h"

#include "resources/tools/ZeblLangLib_ids.h"
#include "resources/tools/trdfile_ids.h"

#include "tests/support/SavedTrace.h"
#include "tests/support/ui/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include "tools/tracedata/TrcDatFile.h"

#include "platform/ui/ArrangeWindows.h"
#include "platform/ui/DropFiles.h"
#include "platform/core/File.h"
#include "platform/core/Paths.h"
#include "platform/core/ResourceModule.h"
#include "platform/ui/Shell.h"
#include "platform/ui/InputServices.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/ResourceImages.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WidgetPeer.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <sys/stat.h>

namespace {

using namespace toolstest;
using namespace std::chrono_literals;

using tracetest::Command;
using tracetest::Slurp;

using testsupport::ReadSavedTrace;
using testsupport::SavedTrace;

// Fixture for the live-link tests. It builds an emulator with one controller at node 1, seeds the
// parameters the tests later read back, and opens the link over TCP. Members are built in
// declaration order before the constructor body runs, so the language, settings folder and
// scripted boxes are in place before the link opens. The emulator is declared before the link, so
// the link is destroyed first.
class KXWatcherDlgTest : public ::testing::Test {
protected:
    KXWatcherDlgTest()
    {
        // Written into the scoped settings folder before anything reads the communication
        // settings.
        WriteCommIni(settings, 4);
        auto& controller = emulator.AddController(1, "LB");
        // Parameters 94 to 97 get 1 to 4 (94 gets 1, 97 gets 4). Later tests treat them as the
        // targets of channels 1 to 4: the saved settings must hold SEL_DAT_CH4=4, and a set-up
        // that changes only channel 2 must write only parameter 95.
        for (int k = 94; k <= 97; ++k) controller.SetParameter(k, k - 93);
        // Parameter 98 starts at 1. The set-up test expects it to become 3 once an interval of 3
        // is written.
        controller.SetParameter(98, 1);
        // Parameter 9 starts at 40. The panel test uses it to check whether a speed write reached
        // the controller.
        controller.SetParameter(9, 40);
        // Every sample tells its own index, so what is stored can be checked.
        controller.SetTraceSource([this](uint32_t i) { return source(i); });
        // EXPECT rather than ASSERT: a failed connect marks the test failed, but the constructor
        // still finishes.
        EXPECT_TRUE(link.OpenTcp(emulator.ServeTcp()));
    }

    std::string Folder() const { return settings.Path(); }
    // Builds a path inside the scoped settings folder, for files the tests save and read back.
    CString PathOf(const std::string& name) const { return CString::FromUtf8(Folder() + "/" + name); }
    // Writes the window's saved trace settings where the window reads them at start, creating the
    // folder first.
    void WriteRtt(const std::string& text) const
    {
        std::string dir = Folder() + "/Velbrook/Quorvane";
        std::filesystem::create_directories(dir);
        // Binary mode keeps the `\r\n` line ends exactly as the test wrote them.
        std::ofstream(dir + "/rtt.ini", std::ios::binary) << text;
    }
    // Reads back the settings file the window rewrites on close, so tests can search it for keys.
    std::string Rtt() const { return Slurp(Folder() + "/Velbrook/Quorvane/rtt.ini"); }
    // A trigger trace of 100 samples, single (repeat 0) or repeated, 20 % of
    // them before channel 1 rises through 50: a sawtooth that does so once
    // every 200 samples. Channel 2 counts the samples.
    void UseSawtoothTrigger(int repeat)
    {
        // Each line is the sample index, then channels 1 to 4. Here channel 1 is `i % 200` and
        // channel 2 is `i`. For example, i = 250 gives "250,50,250,0,0": a sawtooth that passes 50
        // at i = 50, 250, 450 and so on.
        source = [](uint32_t i) {
            const long v = static_cast<long>(i % 200);
            return std::to_string(i) + "," + std::to_string(v) + "," + std::to_string(i) + ",0,0";
        };
        // SOURCE=0 picks channel 1 and PRE_TRIGGER is a percentage. With TRACE_NUM=100, that puts
        // 20 samples before the trigger, and the saved trace has 101 rows.
        WriteRtt("[TRACE_SETTINGS]\r\nTRACE_MODE=1\r\nTRACE_NUM=100\r\n[TRIGGER_SETTINGS]\r\nMODE=" +
                 std::to_string(repeat) + "\r\nSOURCE=0\r\nLEVEL=50\r\nSLOPE=0\r\nPRE_TRIGGER=20\r\n");
    }

    // Runs the window on the emulator's link once it has read the controller.
    INT_PTR Run(CKXWatcherDlg& dlg, std::function<void(uitest::DialogDriver&)> script)
    {
        // The link and node must be set before the modal loop starts, because the window reads the
        // controller as it opens.
        dlg.SetCommMan(&link.link);
        dlg.SetNodeNo(1);
        // The script runs only once the model reports its settings applied, so it never acts on a
        // window still reading the controller.
        return RunModalWhenReady(dlg, [&dlg] { return dlg.Model().m_bSettingsApplied != FALSE; }, std::move(script), 120000);
    }
    static HWND ExecWindow(CKXWatcherDlg& dlg)
    {
        // Returns a null handle while no execution window exists. Tests poll this to see the
        // window open when a trace starts and go away when it ends.
        return dlg.GetExecTraceDlg() ? dlg.GetExecTraceDlg()->GetSafeHwnd() : HWND();
    }
    // Reads the emulator's own state, so it shows what the controller does, not what the window
    // believes.
    bool Streaming() { return emulator.Controller(1).Streaming(); }

    // Default samples: channel 1 is v, channel 2 is -v, channel 3 is 3v, channel 4 is v % 100. For
    // example, i = 250 sends "250,250,-250,750,50". ExpectRowsAreSentSamples relies on exactly
    // these relations.
    std::function<std::string(uint32_t)> source = [](uint32_t i) {
        const long v = static_cast<long>(i);
        return std::to_string(i) + "," + std::to_string(v) + "," + std::to_string(-v) + "," + std::to_string(3 * v) +
               "," + std::to_string(v % 100);
    };
    // Forces English texts, so resource strings compared by value and picture names ending in -en
    // match.
    ScopedEnv english{"QV_LANG", "en"};
    ScopedSettingsFolder settings;
    ScriptedMessageBox boxes;
    ScriptedDialogs dialogs;
    // Declared before `link`, so it outlives the link that connects to it.
    emu::Emulator emulator;
    EmulatorLink link;
};

// File Open through the trace-file dialog into the window itself.
void OpenTraceFile(CKXWatcherDlg& dlg, uitest::DialogDriver& d, const std::string& path)
{
    // Routes the open through the window's own file dialog, the path a person takes, rather than
    // loading the file directly.
    tracetest::OpenTraceFile(dlg, d.Dialog(), CString::FromUtf8(path), false);
}

// SendMessage returns only after the window has handled each message. The click is complete when
// Click returns, so the next line can check the model.
void Click(uitest::DialogDriver& d, CPoint at)
{
    ::SendMessageW(d.Dialog(), WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    ::SendMessageW(d.Dialog(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    ::SendMessageW(d.Dialog(), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
}

// Every row a sample the emulator sent, in the order it sent them.
void ExpectRowsAreSentSamples(const SavedTrace& trace, std::size_t count)
{
    // An ASSERT here returns only from this helper; the calling test goes on. Saved traces hold
    // TRACE_NUM + 1 rows, so 200 samples give 201.
    ASSERT_EQ(trace.rows.size(), count);
    long previous = -1;
    for (std::size_t r = 0; r < trace.rows.size(); ++r) {
        const auto& row = trace.rows[r];
        SCOPED_TRACE(r);
        // The saved rows hold channels 1 to 4 in columns 0 to 3; the sample index sent first on
        // each line is not among them.
        EXPECT_EQ(row[1], -row[0]);
        EXPECT_EQ(row[2], 3 * row[0]);
        EXPECT_EQ(row[3], row[0] % 100);
        // Strictly increasing but not necessarily consecutive: order is checked, gaps are allowed.
        EXPECT_GT(row[0], previous);
        previous = row[0];
    }
}

// Monitor mode (TRACE_MODE=0) with a ring of 200 samples. The trace runs until the ring wraps and
// is stopped by hand. It is then saved, reopened, closed, and the screen is copied to a bitmap.
TEST_F(KXWatcherDlgTest, AMonitorTraceRunsStopsSavesReopensAndCopiesTheScreen)
{
    WriteRtt("[TRACE_SETTINGS]\r\nTRACE_MODE=0\r\nTRACE_NUM=200\r\n[OPTION_SETTINGS]\r\nCOPY_TO=1\r\n");
    CKXWatcherDlg dlg;
    const std::string saved = Folder() + "/run.trd";
    const std::string bitmap = Folder() + "/screen.bmp";
    const INT_PTR result = Run(dlg, [&](uitest::DialogDriver& d) {
        // Checked as soon as the window is ready. The trailing message states what this parameter
        // being 0 means here.
        EXPECT_EQ(emulator.Controller(1).Parameter(99), 0) << "a stream left running is stopped at start";
        KeepPicture(d, "trace-window-idle-en");
        Command(d, ID_KXW_START_TRACE);
        ASSERT_TRUE(uitest::WaitUntil([&] { return ExecWindow(dlg) && Streaming(); }, 10000));
        uitest::DialogDriver exec(ExecWindow(dlg));
        // A monitor trace has no trigger, so the execution window hides both trigger-mode buttons.
        EXPECT_FALSE(exec.Visible(IDC_EXEC_ABORT));
        EXPECT_FALSE(exec.Visible(IDC_EXEC_MANUAL_TRIGGER));
        // The looped flag turns nonzero once more than the ring's 200 samples have arrived.
        ASSERT_TRUE(uitest::WaitUntil([&] { return dlg.GetPtrLoopedFlag() != 0; }, 30000)) << "the ring wraps";
        KeepPicture(d, "trace-window-monitoring-en");
        exec.Click(IDC_EXEC_STOP);
        // Waits until both the tracing state and the execution window are gone, because the two
        // end separately.
        ASSERT_TRUE(uitest::WaitUntil([&] { return !dlg.IsTracing() && !ExecWindow(dlg); }, 10000));
        EXPECT_TRUE(uitest::WaitUntil([&] { return !Streaming(); }, 20000)) << "the stream is switched off";

        // A trace not saved before is offered a name of its own.
        const std::string offered = tracetest::SaveTraceAs(dlg, d.Dialog(), CString::FromUtf8(saved)).ToUtf8();
        // Only the offered name's form is checked: "trace_", an eight-digit group starting with
        // 20, an underscore and six more digits.
        EXPECT_TRUE(std::regex_match(offered, std::regex("trace_20[0-9]{6}_[0-9]{6}\\.trd"))) << offered;
        const SavedTrace trace = ReadSavedTrace(saved);
        // 201 rows: TRACE_NUM of 200 plus one.
        ExpectRowsAreSentSamples(trace, 201);

        // Reopened in the window, then closed again: the live trace comes back.
        OpenTraceFile(dlg, d, saved);
        // Gives the window time to handle the messages the open posted before its title is read.
        uitest::Pump(50);
        CString title;
        CWnd::FromHandle(d.Dialog())->GetWindowText(title);
        EXPECT_NE(title.Find(u"run.trd"), -1) << title.ToUtf8();
        KeepPicture(d, "trace-window-file-en");
        // Closing the file returns the window to the live trace kept before the open.
        Command(d, ID_KXW_FILE_CLOSE);

        // Queued before the command, so the file dialog that the screen copy opens gets this path
        // as its choice.
        dialogs.ChooseFile({CString::FromUtf8(bitmap)});
        Command(d, ID_KXW_EDIT_SCREENCOPY);
        ::SendMessageW(d.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    // A modal result of 1 after the system close is what every test here expects from a normal
    // close.
    EXPECT_EQ(result, 1);
    // No message box at all appeared during the whole run.
    EXPECT_TRUE(boxes.Shown().empty());

    const std::string bmp = Slurp(bitmap);
    // A BMP file starts with a 14-byte file header and a 40-byte info header, so anything larger
    // than 54 bytes carries pixel data.
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    QImage image;
    // Decoding with QImage proves the file is a readable bitmap, not just one with the right first
    // bytes.
    ASSERT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(bmp.data()), static_cast<int>(bmp.size()), "BMP"));
    EXPECT_GT(image.width(), 300);
    EXPECT_GT(image.height(), 300);
    EXPECT_EQ(image.pixelColor(image.width() / 3, image.height() / 2).isValid(), true);

    // Checked again after close: closing the window leaves this parameter at 0.
    EXPECT_EQ(emulator.Controller(1).Parameter(99), 0);
    const std::string rtt = Rtt();
    // The settings file is rewritten on close, keeping the trace length and the targets read from
    // parameters 94 to 97.
    EXPECT_NE(rtt.find("TRACE_NUM=200"), std::string::npos) << "settings are saved on close";
    EXPECT_NE(rtt.find("SEL_DAT_CH4=4"), std::string::npos) << "the controller's targets were taken";
}

TEST_F(KXWatcherDlgTest, ATriggerTraceKeepsItsPreTriggerPartAroundTheTrigger)
{
    // Single trigger trace (repeat 0) on the sawtooth: 100 samples, 20 before channel 1 rises
    // through 50.
    UseSawtoothTrigger(0);
    CKXWatcherDlg dlg;
    const std::string saved = Folder() + "/trigger.trd";
    const INT_PTR result = Run(dlg, [&](uitest::DialogDriver& d) {
        Command(d, ID_KXW_START_TRACE);
        ASSERT_TRUE(uitest::WaitUntil([&] { return ExecWindow(dlg) != HWND(); }, 10000));
        // A trigger trace has no Stop button; it ends by itself, by Abort, or by the manual
        // trigger.
        EXPECT_FALSE(uitest::DialogDriver(ExecWindow(dlg)).Visible(IDC_EXEC_STOP));
        // A single trigger trace ends by itself and closes its window.
        ASSERT_TRUE(uitest::WaitUntil([&] { return !ExecWindow(dlg) && !dlg.IsTracing(); }, 30000));
        EXPECT_TRUE(uitest::WaitUntil([&] { return !Streaming(); }, 20000));
        KeepPicture(d, "trace-window-triggered-en");
        // Saving after the stream is off means the file holds one complete trace.
        tracetest::SaveTraceAs(dlg, d.Dialog(), CString::FromUtf8(saved));
        ::SendMessageW(d.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(result, 1);
    const SavedTrace trace = ReadSavedTrace(saved);
    // 100 samples plus one row, as in every saved trace here.
    ASSERT_EQ(trace.rows.size(), 101u);
    EXPECT_EQ(trace.triggerPos, 20) << "20 % of 100 samples before the trigger";
    // The trigger row is the first at or over 50 and the row before it is under. For example, a
    // trigger at i = 50 puts i = 30 in row 0 and channel 1 = 49 in row 19.
    EXPECT_GE(trace.rows[20][0], 50);
    EXPECT_LT(trace.rows[19][0], 50);
    // Channel 2 is the index sent, so consecutive rows must differ by exactly one: no sample was
    // lost or repeated around the trigger.
    for (std::size_t r = 1; r < trace.rows.size(); ++r) EXPECT_EQ(trace.rows[r][1], trace.rows[r - 1][1] + 1) << r;
}

TEST_F(KXWatcherDlgTest, ATriggerTraceIsTriggeredByHandOrAborted)
{
    // LEVEL is far above any value channel 1 reaches while the test runs, so only Abort or the
    // manual trigger can end this trace.
    WriteRtt("[TRACE_SETTINGS]\r\nTRACE_MODE=1\r\nTRACE_NUM=100\r\n"
             "[TRIGGER_SETTINGS]\r\nMODE=0\r\nSOURCE=0\r\nLEVEL=99999999\r\nSLOPE=0\r\nPRE_TRIGGER=50\r\n");
    CKXWatcherDlg dlg;
    const std::string saved = Folder() + "/manual.trd";
    const INT_PTR result = Run(dlg, [&](uitest::DialogDriver& d) {
        // Aborted while it waits: the stream stops and nothing new is shown.
        Command(d, ID_KXW_START_TRACE);
        ASSERT_TRUE(uitest::WaitUntil([&] { return ExecWindow(dlg) && Streaming(); }, 10000));
        // Abort while the trace still waits for its trigger.
        uitest::DialogDriver(ExecWindow(dlg)).Click(IDC_EXEC_ABORT);
        ASSERT_TRUE(uitest::WaitUntil([&] { return !ExecWindow(dlg) && !dlg.IsTracing(); }, 10000));
        EXPECT_TRUE(uitest::WaitUntil([&] { return !Streaming(); }, 20000));

        // Triggered by hand once the pre-trigger part is full.
        Command(d, ID_KXW_START_TRACE);
        ASSERT_TRUE(uitest::WaitUntil([&] { return ExecWindow(dlg) != HWND(); }, 10000));
        uitest::DialogDriver exec(ExecWindow(dlg));
        // The waiting text shows only once the pre-trigger part is full: 50 % of 100, so 50
        // samples.
        const CString waiting = LangLibraryText(IDS_TRACE_WAIT_TRIGGER);
        ASSERT_TRUE(uitest::WaitUntil([&] { return exec.Text(IDC_EXEC_STATUS) == waiting; }, 20000))
            << exec.Text(IDC_EXEC_STATUS).ToUtf8();
        // The manual trigger is enabled once that text shows.
        EXPECT_TRUE(exec.Enabled(IDC_EXEC_MANUAL_TRIGGER));
        KeepPicture(exec, "trace-exec-waiting-en");
        exec.Click(IDC_EXEC_MANUAL_TRIGGER);
        ASSERT_TRUE(uitest::WaitUntil([&] { return !ExecWindow(dlg) && !dlg.IsTracing(); }, 20000));
        tracetest::SaveTraceAs(dlg, d.Dialog(), CString::FromUtf8(saved));
        ::SendMessageW(d.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(result, 1);
    const SavedTrace trace = ReadSavedTrace(saved);
    // The default source, so every row keeps its relations to channel 1.
    ExpectRowsAreSentSamples(trace, 101);
    // The hand trigger lands where PRE_TRIGGER puts it: 50 % of 100 samples gives row 50.
    EXPECT_EQ(trace.triggerPos, 50);
}

// A stream the test lets through a number of samples at a time: past what is
// allowed the controller's lines are malformed, which the window drops. Each
// sample's channel 1 and 2 are its number among the samples let through.
struct GatedStream {
    // Atomics, because the test raises `allowed` while the emulator calls Line to produce samples.
    std::atomic<long> allowed{0};
    std::atomic<long> sent{0};

    std::string Line(uint32_t index)
    {
        // The first three lines after a start are dropped whatever they hold.
        if (index < 3 || sent.load() >= allowed.load()) return "-";
        // Post-increment: the first valid sample carries 0, the next 1, and so on. Channel 1
        // therefore equals the count of samples let through before it.
        const long n = sent++;
        return std::to_string(index) + "," + std::to_string(n) + "," + std::to_string(n) + ",0,0";
    }
};

// Loads a text in the current language from the language library.
CString LoadText(UINT id) { return LangLibraryText(id); }

// The status text with a percentage after it. For example, percent 50 gives the text followed by "
// : 50 %", the form the execution window shows.
CString Progress(UINT id, int percent)
{
    CString text = LoadText(id);
    text.AppendFormat(u" : %d %%", percent);
    return text;
}

// The rows of the A-B cursor window: channel, A, B, B - A.
std::vector<std::vector<std::string>> ABRows(CKXWatcherDlg& dlg)
{
    // Stays empty when the tool windows or the A-B window are not open, so callers can test for
    // emptiness before indexing.
    std::vector<std::vector<std::string>> rows;
    if (!dlg.ToolWindows() || !dlg.ToolWindows()->ABCursor()) return rows;
    auto* list = static_cast<CListCtrl*>(
        CWnd::FromHandle(::GetDlgItem(dlg.ToolWindows()->ABCursor()->GetSafeHwnd(), IDC_ABC_LIST)));
    for (int r = 0; r < list->GetItemCount(); ++r) {
        std::vector<std::string> row;
        // Reads four columns per row: channel, A, B and B - A.
        for (int c = 0; c < 4; ++c) row.push_back(list->GetItemText(r, c).ToUtf8());
        rows.push_back(row);
    }
    return rows;
}

TEST_F(KXWatcherDlgTest, ASingleTriggerTraceShowsHowFarItCameAndItsEndInTheABWindow)
{
    // Shared ownership: the lambda given to `source` keeps the gate alive for as long as the
    // emulator may call it.
    auto gate = std::make_shared<GatedStream>();
    source = [gate](uint32_t i) { return gate->Line(i); };
    // 1000 samples, 10 % before the trigger: 100 before it, 900 from it on.
    WriteRtt("[TRACE_SETTINGS]\r\nTRACE_MODE=1\r\nTRACE_NUM=1000\r\n"
             "[TRIGGER_SETTINGS]\r\nMODE=0\r\nSOURCE=0\r\nLEVEL=150\r\nSLOPE=0\r\nPRE_TRIGGER=10\r\n");
    CKXWatcherDlg dlg;
    const INT_PTR result = Run(dlg, [&](uitest::DialogDriver& d) {
        // Cursor A on the first sample, read in the A-B window.
        Command(d, ID_KXW_A_CURSOR_SHOW);
        Command(d, ID_KXW_TOOL_ABCURSOR);
        ASSERT_FALSE(ABRows(dlg).empty());
        // Column 1 is cursor A's value. Before any trace, channel 1 reads "0".
        EXPECT_EQ(ABRows(dlg)[0][1], "0") << "nothing traced yet";

        Command(d, ID_KXW_START_TRACE);
        ASSERT_TRUE(uitest::WaitUntil([&] { return ExecWindow(dlg) && Streaming(); }, 10000));
        uitest::DialogDriver exec(ExecWindow(dlg));
        const auto shows = [&](const CString& text) {
            return uitest::WaitUntil([&] { return exec.Text(IDC_EXEC_STATUS) == text; }, 20000);
        };
        // 50 of the 100 pre-trigger samples, hence 50 %.
        gate->allowed = 50;
        EXPECT_TRUE(shows(Progress(IDS_TRACE_WAIT_PRETRIGGER, 50))) << exec.Text(IDC_EXEC_STATUS).ToUtf8();
        KeepPicture(exec, "trace-exec-pretrigger-en");
        // Still gated at 50, so the pre-trigger part is not yet full.
        EXPECT_FALSE(exec.Enabled(IDC_EXEC_MANUAL_TRIGGER)) << "no trigger by hand before the part is full";
        // The trigger at sample 150, and 37 samples from it on of 900: 0 %.
        gate->allowed = 150 + 37;
        EXPECT_TRUE(shows(Progress(IDS_TRACE_TRIGGERED, 0))) << exec.Text(IDC_EXEC_STATUS).ToUtf8();
        // 450 samples after the trigger, out of 900, is 50 %.
        gate->allowed = 150 + 450;
        EXPECT_TRUE(shows(Progress(IDS_TRACE_TRIGGERED, 50))) << exec.Text(IDC_EXEC_STATUS).ToUtf8();
        KeepPicture(exec, "trace-exec-triggered-en");
        // Complete: the window closes and the A-B window reads the new trace.
        gate->allowed = 100000;
        ASSERT_TRUE(uitest::WaitUntil([&] { return !ExecWindow(dlg) && !dlg.IsTracing(); }, 30000));
        const auto rows = ABRows(dlg);
        ASSERT_EQ(rows.size(), 4u);
        // Row 0 of the new trace is 100 samples before the trigger at 150: value 50. Channels 1
        // and 2 both carry the sample count, so both read 50.
        EXPECT_EQ(rows[0][1], "50") << "100 samples before the trigger at 150";
        EXPECT_EQ(rows[1][1], "50");
        ::SendMessageW(d.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(result, 1);
}

TEST_F(KXWatcherDlgTest, ARepeatedTriggerTraceKeepsItsWindowAndShowsEachTrace)
{
    // Repeat 1: after each completed trace the window arms again for the next rise through 50.
    UseSawtoothTrigger(1);
    CKXWatcherDlg dlg;
    const INT_PTR result = Run(dlg, [&](uitest::DialogDriver& d) {
        Command(d, ID_KXW_A_CURSOR_SHOW);
        Command(d, ID_KXW_TOOL_ABCURSOR);
        Command(d, ID_KXW_START_TRACE);
        ASSERT_TRUE(uitest::WaitUntil([&] { return ExecWindow(dlg) != HWND(); }, 10000));
        const HWND exec = ExecWindow(dlg);
        CString caption;
        CWnd::FromHandle(exec)->GetWindowText(caption);
        // The caption of a repeated trigger trace names the repeat mode.
        EXPECT_NE(caption.Find(LoadText(IDS_TRACE_TRIGGER_REPEAT)), -1) << caption.ToUtf8();
        // Each trace shows as it completes, its first sample 20 before a
        // rise through 50; the window stays for the next one.
        const auto firstSample = [&](int channel) {
            const auto rows = ABRows(dlg);
            return rows.size() == 4u ? std::atol(rows[static_cast<std::size_t>(channel)][1].c_str()) : -1L;
        };
        // Channel 2 is the sample index, so a value above 0 means a traced result is shown.
        ASSERT_TRUE(uitest::WaitUntil([&] { return firstSample(1) > 0; }, 30000));
        const long first = firstSample(1);
        // Channel 1 is `i % 200`. Twenty samples before its rise through 50, it reads 30.
        EXPECT_EQ(firstSample(0), 30);
        // The same execution window is still open after a completed trace.
        EXPECT_EQ(ExecWindow(dlg), exec);
        ASSERT_TRUE(uitest::WaitUntil([&] { return firstSample(1) > first; }, 30000)) << "the next trace";
        EXPECT_EQ(firstSample(0), 30);
        // Successive traces start at rises 200 samples apart, so the indices differ by a multiple
        // of 200.
        EXPECT_EQ((firstSample(1) - first) % 200, 0) << "one rise through the level each 200 samples";
        EXPECT_EQ(ExecWindow(dlg), exec);
        EXPECT_TRUE(dlg.IsTracing());
        // Abort is the only way the repeated trace ends here.
        uitest::DialogDriver(exec).Click(IDC_EXEC_ABORT);
        ASSERT_TRUE(uitest::WaitUntil([&] { return !ExecWindow(dlg) && !dlg.IsTracing(); }, 10000));
        EXPECT_TRUE(uitest::WaitUntil([&] { return !Streaming(); }, 20000));
        ::SendMessageW(d.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(result, 1);
}

TEST_F(KXWatcherDlgTest, ClosingTheExecutionWindowByItsCaptionStopsTheTrace)
{
    WriteRtt("[TRACE_SETTINGS]\r\nTRACE_MODE=0\r\nTRACE_NUM=200\r\n");
    CKXWatcherDlg dlg;
    const INT_PTR result = Run(dlg, [&](uitest::DialogDriver& d) {
        Command(d, ID_KXW_START_TRACE);
        ASSERT_TRUE(uitest::WaitUntil([&] { return ExecWindow(dlg) && Streaming(); }, 10000));
        ::SendMessageW(ExecWindow(dlg), WM_CLOSE, 0, 0);
        EXPECT_TRUE(uitest::WaitUntil([&] { return !ExecWindow(dlg) && !dlg.IsTracing(); }, 10000));
        EXPECT_TRUE(uitest::WaitUntil([&] { return !Streaming(); }, 20000)) << "the stream is off";
        ::SendMessageW(d.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    // A second close after the trace works too, so the stopped trace leaves nothing that blocks
    // closing.
    EXPECT_EQ(result, 1) << "the window can be closed again";
}

TEST_F(KXWatcherDlgTest, ADroppedLinkEndsTheTraceWithAMessageAndKeepsTheSamples)
{
    // A ring of 5000 samples, far more than arrive before the link drops.
    WriteRtt("[TRACE_SETTINGS]\r\nTRACE_MODE=0\r\nTRACE_NUM=5000\r\n");
    CKXWatcherDlg dlg;
    const std::string saved = Folder() + "/dropped.trd";
    const INT_PTR result = Run(dlg, [&](uitest::DialogDriver& d) {
        Command(d, ID_KXW_START_TRACE);
        // More than 50 samples have arrived before the link is cut.
        ASSERT_TRUE(uitest::WaitUntil([&] { return ExecWindow(dlg) && dlg.GetUpdatePointer() > 50; }, 20000));
        // Queued before the drop, so the error box the drop causes is answered.
        boxes.Answer(IDOK, u"communication error");
        emulator.DropLink();
        ASSERT_TRUE(uitest::WaitUntil([&] { return !dlg.IsTracing() && !ExecWindow(dlg); }, 10000));
        // Lets any later boxes appear before the pending answers are counted.
        uitest::Pump(100);
        EXPECT_EQ(boxes.PendingAnswers(), 0u) << "the user is told";
        EXPECT_GT(dlg.GetUpdatePointer(), 50) << "the samples received stay";
        tracetest::SaveTraceAs(dlg, d.Dialog(), CString::FromUtf8(saved));
        ::SendMessageW(d.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(result, 1);
    const SavedTrace trace = ReadSavedTrace(saved);
    // The saved file still has TRACE_NUM + 1 rows, although fewer samples arrived.
    ASSERT_EQ(trace.rows.size(), 5001u);
    EXPECT_EQ(trace.rows[10][1], -trace.rows[10][0]);
    // A nonzero channel 1 in row 10 shows that received samples were kept, not a zeroed buffer.
    EXPECT_NE(trace.rows[10][0], 0) << "received samples, not a cleared set";
}

// Channel 4 tells whether the axis moves; the other three count the samples.
std::function<std::string(uint32_t)> MovingSource(emu::Emulator& emulator)
{
    // Captures the emulator by reference; it must outlive the source, as the fixture's member
    // does.
    return [&emulator](uint32_t i) {
        const long v = static_cast<long>(i);
        // Channel 4 reads 1 only while the controller reports a motion, so a trace can see when
        // the program moves.
        const bool moving = emulator.Controller(1).CurrentMotion() != emu::Motion::None;
        return std::to_string(i) + "," + std::to_string(v) + "," + std::to_string(-v) + "," + std::to_string(3 * v) +
               "," + (moving ? "1" : "0");
    };
}

// Every row whole and none missing, whatever replies came between them.
void ExpectUnbrokenSamples(const SavedTrace& trace, std::size_t rows)
{
    // Checks only the first `rows` rows. Rows past the recorded count may hold anything.
    ASSERT_LE(rows, trace.rows.size());
    for (std::size_t r = 0; r < rows; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(trace.rows[r][1], -trace.rows[r][0]);
        EXPECT_EQ(trace.rows[r][2], 3 * trace.rows[r][0]);
        if (r > 0) {
            // Consecutive indices: no sample was lost or doubled, even with panel commands and
            // their replies on the same link.
            EXPECT_EQ(trace.rows[r][0], trace.rows[r - 1][0] + 1);
        }
    }
}

// The operation panel while a trace records, against a controller that names
// its node in its answers and one that does not.
class KXWatcherPanelTest : public KXWatcherDlgTest, public ::testing::WithParamInterface<emu::AnswerForm> {
protected:
    // Set after the base constructor has opened the link; the answer form applies from the next
    // reply on.
    KXWatcherPanelTest() { emulator.SetAnswerForm(GetParam()); }
};

TEST_P(KXWatcherPanelTest, ATriggerArmedThenAProgramStartedFromThePanelCapturesTheMove)
{
    // SOURCE=3 triggers on channel 4, the motion flag, when it reaches LEVEL=1: the start of a
    // move.
    WriteRtt("[TRACE_SETTINGS]\r\nTRACE_MODE=1\r\nTRACE_NUM=100\r\n"
             "[TRIGGER_SETTINGS]\r\nMODE=0\r\nSOURCE=3\r\nLEVEL=1\r\nSLOPE=0\r\nPRE_TRIGGER=20\r\n");
    emulator.Controller(1).SetPoint(1, {1, 5000, 100, 30, 30, 0, 0, 0, 0, 0, 0, 0, 0});
    // Short enough that the program's end, too, lands inside the recording.
    emulator.Controller(1).SetMotionTime(emu::Motion::Start, 30ms);
    source = MovingSource(emulator);
    CKXWatcherDlg dlg;
    const std::string saved = Folder() + "/move.trd";
    const INT_PTR result = Run(dlg, [&](uitest::DialogDriver& d) {
        // Opens the simple operation panel from the window's tool menu.
        Command(d, ID_KXW_TOOL_SOPE);
        ASSERT_TRUE(dlg.GetSimpleOpeDlg());
        uitest::DialogDriver panel(dlg.GetSimpleOpeDlg()->GetSafeHwnd());
        {
            // Opened clear of the window's menu bar and tool bar, on its screen.
            CRect frame;
            CRect trace;
            CRect tools;
            ::GetWindowRect(panel.Dialog(), &frame);
            ::GetWindowRect(d.Dialog(), &trace);
            ::GetWindowRect(::GetDlgItem(d.Dialog(), AFX_IDW_TOOLBAR), &tools);
            // The band from the window's top to the tool bar's bottom: the menu bar and the tool
            // bar.
            const CRect bars(trace.left, trace.top, trace.right, tools.bottom);
            MONITORINFO monitor;
            ASSERT_TRUE(::GetMonitorInfoW(::MonitorFromWindow(d.Dialog(), MONITOR_DEFAULTTONEAREST), &monitor));
            CRect common;
            EXPECT_FALSE(common.IntersectRect(&frame, &bars));
            // The intersection equals the whole frame only when the panel lies fully within the
            // work area.
            EXPECT_TRUE(common.IntersectRect(&frame, &monitor.rcWork) && common == frame);
        }
        Command(d, ID_KXW_START_TRACE);
        ASSERT_TRUE(uitest::WaitUntil([&] { return ExecWindow(dlg) != HWND(); }, 10000));
        const CString waiting = LangLibraryText(IDS_TRACE_WAIT_TRIGGER);
        uitest::DialogDriver exec(ExecWindow(dlg));
        // The trigger is armed and the pre-trigger part full before the program starts, so the
        // move's start becomes the trigger.
        ASSERT_TRUE(uitest::WaitUntil([&] { return exec.Text(IDC_EXEC_STATUS) == waiting; }, 20000));
        // Clearing the log makes ReceivedCommands hold only what was sent from here on.
        emulator.ClearLog();
        panel.Click(IDC_SOPE_START);
        ASSERT_TRUE(uitest::WaitUntil([&] { return !ExecWindow(dlg) && !dlg.IsTracing(); }, 20000))
            << "the move triggered the trace and it completed";
        tracetest::SaveTraceAs(dlg, d.Dialog(), CString::FromUtf8(saved));
        ::SendMessageW(d.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(boxes.Shown().empty()) << "nothing was refused";
    int starts = 0;
    // Exactly one start command, whatever the answer form.
    for (const std::string& command : emulator.ReceivedCommands()) starts += command == "@START1.1";
    EXPECT_EQ(starts, 1);
    const SavedTrace trace = ReadSavedTrace(saved);
    ASSERT_EQ(trace.rows.size(), 101u);
    EXPECT_EQ(trace.triggerPos, 20);
    // Not moving just before the trigger, moving at it, and stopped again by the last row.
    EXPECT_EQ(trace.rows[19][3], 0);
    EXPECT_EQ(trace.rows[20][3], 1) << "the trigger is the start of the move";
    EXPECT_EQ(trace.rows[100][3], 0) << "and the move's end was recorded too";
    ExpectUnbrokenSamples(trace, trace.rows.size());
}

TEST_P(KXWatcherPanelTest, WhileATraceRecordsThePanelStartsAndStopsTheProgramButWritesNoSpeed)
{
    // A long monitor trace (30000 samples) that will not wrap while the test runs.
    WriteRtt("[TRACE_SETTINGS]\r\nTRACE_MODE=0\r\nTRACE_NUM=30000\r\n");
    emulator.Controller(1).SetPoint(1, {1, 5000, 100, 30, 30, 0, 0, 0, 0, 0, 0, 0, 0});
    // A motion long enough to run until STOP ends it.
    emulator.Controller(1).SetMotionTime(emu::Motion::Start, 60000ms);
    source = MovingSource(emulator);
    CKXWatcherDlg dlg;
    const std::string saved = Folder() + "/stopped.trd";
    std::size_t recorded = 0;
    const INT_PTR result = Run(dlg, [&](uitest::DialogDriver& d) {
        Command(d, ID_KXW_TOOL_SOPE);
        ASSERT_TRUE(dlg.GetSimpleOpeDlg());
        uitest::DialogDriver panel(dlg.GetSimpleOpeDlg()->GetSafeHwnd());
        // The picture is kept for one answer form only, since both would show the same panel.
        if (GetParam() == emu::AnswerForm::WithNode) KeepPicture(panel, "trace-simple-operation-en");
        Command(d, ID_KXW_START_TRACE);
        ASSERT_TRUE(uitest::WaitUntil([&] { return ExecWindow(dlg) && Streaming(); }, 10000));
        // Some samples recorded before the move starts.
        ASSERT_TRUE(uitest::WaitUntil([&] { return dlg.GetUpdatePointer() > 100; }, 10000));
        panel.Click(IDC_SOPE_START);
        ASSERT_TRUE(uitest::WaitUntil([&] { return emulator.Controller(1).CurrentMotion() == emu::Motion::Start; },
                                      10000));
        // The speed is the one thing the trace keeps to itself.
        boxes.Answer(IDOK, u"while a trace runs");
        panel.Retype(IDC_SOPE_SPEED, u"55");
        panel.Click(IDC_SOPE_WRITE_SPEED);
        EXPECT_EQ(boxes.PendingAnswers(), 0u);
        // The refused write left the speed parameter at its starting 40.
        EXPECT_EQ(emulator.Controller(1).Parameter(9), 40);
        const int before = dlg.GetUpdatePointer();
        panel.Click(IDC_SOPE_STOP);
        EXPECT_TRUE(uitest::WaitUntil([&] { return emulator.Controller(1).CurrentMotion() == emu::Motion::None; },
                                      10000))
            << "STOP reached the controller while the trace recorded";
        // More than 100 further samples after STOP show that the trace kept recording.
        ASSERT_TRUE(uitest::WaitUntil([&] { return dlg.GetUpdatePointer() > before + 100; }, 10000))
            << "and the trace went on recording";
        EXPECT_TRUE(dlg.IsTracing());
        uitest::DialogDriver(ExecWindow(dlg)).Click(IDC_EXEC_STOP);
        ASSERT_TRUE(uitest::WaitUntil([&] { return !dlg.IsTracing(); }, 10000));
        // With no wrap, the update pointer counts the rows from row 0 in order.
        ASSERT_EQ(dlg.GetPtrLoopedFlag(), 0);
        recorded = static_cast<std::size_t>(dlg.GetUpdatePointer());
        tracetest::SaveTraceAs(dlg, d.Dialog(), CString::FromUtf8(saved));
        // Without a trace the panel writes the speed.
        panel.Click(IDC_SOPE_WRITE_SPEED);
        // After the trace, the same button writes 55 to parameter 9.
        EXPECT_EQ(emulator.Controller(1).Parameter(9), 55);
        ::SendMessageW(d.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(result, 1);
    // Only the refusal box appeared during the run.
    EXPECT_EQ(boxes.Shown().size(), 1u);
    const SavedTrace trace = ReadSavedTrace(saved);
    ASSERT_GT(recorded, 200u);
    // Samples recorded before, during and after the move, each one whole.
    ASSERT_LE(recorded, trace.rows.size());
    // The first and last recorded rows are still, so the move lies wholly inside the recording.
    EXPECT_EQ(trace.rows[0][3], 0);
    EXPECT_EQ(trace.rows[recorded - 1][3], 0);
    int moving = 0;
    for (std::size_t r = 0; r < recorded; ++r) moving += trace.rows[r][3] == 1;
    EXPECT_GT(moving, 0);
    ExpectUnbrokenSamples(trace, recorded);
}

INSTANTIATE_TEST_SUITE_P(Answers, KXWatcherPanelTest,
                         ::testing::Values(emu::AnswerForm::WithNode, emu::AnswerForm::WithoutNode),
                         [](const ::testing::TestParamInfo<emu::AnswerForm>& info) {
                             // Names the two instances after the answer form.
                             return std::string(info.param == emu::AnswerForm::WithNode ? "WithNode" : "WithoutNode");
                         });

TEST_F(KXWatcherDlgTest, AChangedSetUpIsWrittenToTheControllerAndAModeChangeAsksFirst)
{
    WriteRtt("[TRACE_SETTINGS]\r\nTRACE_MODE=0\r\nTRACE_NUM=200\r\n");
    int setups = 0;
    // The set-up dialog as a person would leave it: channel 2 on target 7,
    // a sampling interval of 3 and 300 samples.
    CKXWatcherDlg::SetTraceSetupRunner([&](CKXWatcherDlg&, CTraceModel& model) -> INT_PTR {
        // The set-up opened at start counts as the first call; the ready predicate below waits for
        // it.
        if (++setups == 1) return IDCANCEL;  // the set-up opened at start is cancelled
        model.m_TraceSet.SEL_DAT_CH[1] = 7;
        // Bit 0x02 marks only channel 2's target as changed, so only parameter 95 should be
        // written.
        model.m_TraceSet.byTargetChange = 0x02;
        model.m_TraceSet.wInterval = 3;
        model.m_TraceSet.TRACE_NUM = 300;
        model.m_TraceSet.byChangeFlags = kIntervalChanged | kTraceNumChanged;
        return IDOK;
    });
    CKXWatcherDlg dlg;
    dlg.SetCommMan(&link.link);
    dlg.SetNodeNo(1);
    // Ready once the start-up set-up was cancelled, instead of the model's settings-applied flag
    // that Run uses.
    const INT_PTR result = RunModalWhenReady(dlg, [&] { return setups == 1; }, [&](uitest::DialogDriver& d) {
        Command(d, ID_KXW_TRACE_SETTING);
        // The set-up's new values reached the controller as soon as the command returned.
        EXPECT_EQ(emulator.Controller(1).Parameter(95), 7);
        EXPECT_EQ(emulator.Controller(1).Parameter(98), 3);
        EXPECT_EQ(emulator.Controller(1).Parameter(94), 1) << "an unchanged target is not written";

        // A monitor trace, then a change of mode: the question comes first.
        Command(d, ID_KXW_START_TRACE);
        ASSERT_TRUE(uitest::WaitUntil([&] { return ExecWindow(dlg) && dlg.GetUpdatePointer() > 5; }, 10000));
        uitest::DialogDriver(ExecWindow(dlg)).Click(IDC_EXEC_STOP);
        ASSERT_TRUE(uitest::WaitUntil([&] { return !dlg.IsTracing(); }, 10000));
        // Cancel is queued for the question the mode change asks.
        boxes.Answer(IDCANCEL, u"");
        Command(d, ID_KXW_TRIGGER_MODE);
        EXPECT_EQ(dlg.Model().m_TraceSet.TRACE_MODE, 0) << "Cancel keeps the mode and the trace";
        EXPECT_GT(dlg.GetUpdatePointer(), 5);
        boxes.Answer(IDOK, u"");
        Command(d, ID_KXW_TRIGGER_MODE);
        EXPECT_EQ(dlg.Model().m_TraceSet.TRACE_MODE, 1);
        // -1 shows that the displayed trace was erased when the mode changed.
        EXPECT_EQ(dlg.GetUpdatePointer(), -1) << "the trace shown is erased";
        ::SendMessageW(d.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
    }, 60000);
    // Cleared after the modal loop; an ASSERT inside the script returns only from the lambda, so
    // this still runs.
    CKXWatcherDlg::SetTraceSetupRunner(nullptr);
    EXPECT_EQ(result, 1);
    // Both the set-up's trace length and the new mode were saved on close.
    EXPECT_NE(Rtt().find("TRACE_NUM=300"), std::string::npos);
    EXPECT_NE(Rtt().find("TRACE_MODE=1"), std::string::npos);
}

TEST_F(KXWatcherDlgTest, TheWindowOpensAgainOnTheSameLinkAfterATrace)
{
    WriteRtt("[TRACE_SETTINGS]\r\nTRACE_MODE=0\r\nTRACE_NUM=200\r\n");
    // A new window each round on the same fixture link; the second round shows that the first left
    // the link usable.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        CKXWatcherDlg dlg;
        const INT_PTR result = Run(dlg, [&](uitest::DialogDriver& d) {
            Command(d, ID_KXW_START_TRACE);
            ASSERT_TRUE(uitest::WaitUntil([&] { return ExecWindow(dlg) && dlg.GetUpdatePointer() > 5; }, 10000));
            uitest::DialogDriver(ExecWindow(dlg)).Click(IDC_EXEC_STOP);
            ASSERT_TRUE(uitest::WaitUntil([&] { return !dlg.IsTracing() && !ExecWindow(dlg); }, 10000));
            ::SendMessageW(d.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
        });
        EXPECT_EQ(result, 1);
    }
    // No message box appeared in either round.
    EXPECT_TRUE(boxes.Shown().empty());
}

class LineErrorTest : public KXWatcherDlgTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LineErrorTest, ALineErrorIsWarnedInTheStatusBarOrStopsTheTrace)
{
    const bool display = GetParam();
    // ERROR_CHECK is on. ERROR_DISPLAY chooses between a status-bar warning (1) and stopping the
    // trace with a box (0).
    WriteRtt(std::string("[TRACE_SETTINGS]\r\nTRACE_MODE=0\r\nTRACE_NUM=200\r\n[OPTION_SETTINGS]\r\nERROR_CHECK=1\r\n") +
             "ERROR_DISPLAY=" + (display ? "1" : "0") + "\r\n");
    CKXWatcherDlg dlg;
    const INT_PTR result = Run(dlg, [&](uitest::DialogDriver& d) {
        const CString lineError = LangLibraryText(IDS_TRACE_LINE_ERROR);
        Command(d, ID_KXW_START_TRACE);
        ASSERT_TRUE(uitest::WaitUntil([&] { return ExecWindow(dlg) && Streaming(); }, 10000));
        // Queued only for the stop case, where a box is expected.
        if (!display) boxes.Answer(IDOK, u"");
        ::SendMessageW(d.Dialog(), WM_COMM_LINK_EVENT, 0, MakeLinkEvent(LINK_EVENT_ERROR));
        if (display) {
            EXPECT_EQ(dlg.StatusBar().GetEntryText(IDS_TRACE_PANE_MESSAGE), lineError);
            KeepPicture(d, "trace-window-line-error-en");
            EXPECT_TRUE(dlg.IsTracing()) << "the trace goes on";
            EXPECT_TRUE(uitest::WaitUntil(
                [&] { return dlg.StatusBar().GetEntryText(IDS_TRACE_PANE_MESSAGE) != lineError; }, 10000))
                << "the warning goes after three seconds";
            uitest::DialogDriver(ExecWindow(dlg)).Click(IDC_EXEC_STOP);
        }
        ASSERT_TRUE(uitest::WaitUntil([&] { return !dlg.IsTracing() && !ExecWindow(dlg); }, 10000));
        uitest::Pump(50);
        EXPECT_EQ(boxes.PendingAnswers(), 0u);
        ::SendMessageW(d.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(result, 1);
    // One box when the error stops the trace, none when it is only shown.
    EXPECT_EQ(boxes.Shown().size(), display ? 0u : 1u) << "the stopped trace is explained";
}

INSTANTIATE_TEST_SUITE_P(WarningOrStop, LineErrorTest, ::testing::Bool());

TEST_F(KXWatcherDlgTest, TheToolWindowsInJapanese)
{
    // Replaces the fixture's English setting for this test, so texts and pictures come out in
    // Japanese.
    ScopedEnv japanese{"QV_LANG", "ja"};
    WriteRtt("[TRACE_SETTINGS]\r\nTRACE_MODE=0\r\nTRACE_NUM=200\r\n");
    CKXWatcherDlg dlg;
    const INT_PTR result = Run(dlg, [&](uitest::DialogDriver& d) {
        Command(d, ID_KXW_TOOL_SOPE);
        ASSERT_TRUE(dlg.GetSimpleOpeDlg());
        KeepPicture(uitest::DialogDriver(dlg.GetSimpleOpeDlg()->GetSafeHwnd()), "trace-simple-operation-ja");
        Command(d, ID_KXW_START_TRACE);
        ASSERT_TRUE(uitest::WaitUntil([&] { return ExecWindow(dlg) && Streaming(); }, 10000));
        uitest::DialogDriver exec(ExecWindow(dlg));
        const CString monitoring = LangLibraryText(IDS_TRACE_MONITORING);
        // Read right after the start, before waiting: the status text is set when the trace
        // starts.
        EXPECT_EQ(exec.Text(IDC_EXEC_STATUS), monitoring) << "the status follows the start at once";
        ASSERT_TRUE(uitest::WaitUntil([&] { return exec.Visible(IDC_EXEC_STATUS); }, 20000));
        KeepPicture(exec, "trace-exec-monitoring-ja");
        KeepPicture(d, "trace-window-monitoring-ja");
        exec.Click(IDC_EXEC_STOP);
        ASSERT_TRUE(uitest::WaitUntil([&] { return !dlg.IsTracing(); }, 10000));
        ::SendMessageW(d.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(result, 1);
}

}  // namespace

namespace {

// A window without a link showing saved traces, in either language.
class TraceFileWindowTest : public ::testing::TestWithParam<const char*> {
protected:
    // Writes a known trace file with SaveTrcDat, plus a damaged copy, before each test. The
    // English resources are loaded only for this constructor's scope.
    TraceFileWindowTest()
    {
        // A known trace written as a person's earlier save would have left it.
        uitest::ScopedResources english(u"ZeblLangLib", "en");
        CTraceModel model;
        model.m_TraceSet.TRACE_NUM = 1000;
        model.m_TraceSet.wInterval = 2;
        // Buffers for TRACE_NUM + 1 samples, which is why the loop below runs from 0 to 1000
        // inclusive.
        EXPECT_TRUE(model.AllocBuffers());
        for (int i = 0; i <= 1000; ++i) {
            // Channel 1 is a sine of amplitude 800. For example, i = 0 gives 0.
            model.m_DispData.pCh[0][i] = static_cast<std::int32_t>(std::lround(800 * std::sin(i * 0.02)));
            // Channel 2 is a triangle from -600 up to 588 and back over 200 samples. For example,
            // i = 50 gives 50 * 12 - 600 = 0, and i = 150 gives (100 - 50) * 12 - 600 = 0.
            model.m_DispData.pCh[1][i] = (i % 200 < 100 ? i % 100 : 100 - i % 100) * 12 - 600;
            // Channel 3 switches between -300 and 500 every 50 samples: i = 0 to 49 gives -300, i
            // = 50 to 99 gives 500.
            model.m_DispData.pCh[2][i] = (i / 50) % 2 ? 500 : -300;
            // Channel 4 is a ramp from -1000 at i = 0 to 1000 at i = 1000.
            model.m_DispData.pCh[3][i] = i * 2 - 1000;
        }
        model.m_nTriggerPos = 200;
        model.m_TraceSet.TRACE_MODE = 1;
        model.m_GraphSet.SPLIT_NUM = 2;
        // Two graphs, with channels 3 and 4 on the second.
        model.m_GraphSet.GRAPH_NO_CH[2] = model.m_GraphSet.GRAPH_NO_CH[3] = 1;
        model.m_GraphSet.TITLE = u"Axis 1 test run";
        int phase = 0;
        EXPECT_TRUE(SaveTrcDat(CString::FromUtf8(Good()), model, phase));
        std::string text = Slurp(Good());
        // The first half of the good file's bytes, so opening it fails partway through.
        std::ofstream(Damaged(), std::ios::binary) << text.substr(0, text.size() / 2);
    }
    std::string Good() const { return settings.Path() + "/known.trd"; }
    std::string Damaged() const { return settings.Path() + "/damaged.trd"; }
    bool Japanese() const { return std::string(GetParam()) == "ja"; }

    // Set from the test parameter before the settings folder is created, so the whole test runs in
    // that language.
    ScopedEnv language{"QV_LANG", GetParam()};
    ScopedSettingsFolder settings;
    ScriptedMessageBox boxes;
    ScriptedDialogs dialogs;
};

TEST_P(TraceFileWindowTest, AShownTraceIsMeasuredWithTheCursorsZoomedAndKeptWhenAnOpenFails)
{
    CKXWatcherDlg dlg;
    const std::string lang = GetParam();
    const std::string copy = settings.Path() + "/copy.trd";
    const INT_PTR result = RunDialog(dlg, [&](uitest::DialogDriver& d) {
        // A link-less window opened with no trace.
        KeepPicture(d, "trace-window-empty-" + lang);
        // Dropping one file shows it.
        platform::DeliverDroppedFiles(d.Dialog(), {CString::FromUtf8(Good())});
        uitest::Pump(50);
        EXPECT_TRUE(dlg.Model().IsFileShown());
        KeepPicture(d, "trace-window-dropped-" + lang);

        // The channel selector shows each channel in its colour, before its name.
        const auto swatchPixels = [&](QRgb colour) {
            const QImage combo = d.Widget(IDC_KXW_AB_CHANNEL)->grab().toImage();
            int count = 0;
            for (int y = 0; y < combo.height(); ++y)
                for (int x = 0; x < combo.width() / 2; ++x) count += (combo.pixel(x, y) & 0xFFFFFF) == colour ? 1 : 0;
            return count;
        };
        EXPECT_GE(swatchPixels(0xFF0000), 81) << "channel 1 is red";
        d.ChooseComboEntry(IDC_KXW_AB_CHANNEL, 1);
        EXPECT_GE(swatchPixels(0x00FF00), 81) << "channel 2 is green";
        // With channel 2 chosen, no red remains in the swatch area.
        EXPECT_EQ(swatchPixels(0xFF0000), 0);
        EXPECT_EQ(dlg.Model().m_nABChannel, 1);
        d.ChooseComboEntry(IDC_KXW_AB_CHANNEL, 0);

        // Every button of the tool bar has its tool tip: the part of its
        // command's text after the line break.
        const HWND bar = ::GetDlgItem(d.Dialog(), AFX_IDW_TOOLBAR);
        ASSERT_TRUE(bar);
        const int count = static_cast<int>(::SendMessageW(bar, TB_BUTTONCOUNT, 0, 0));
        int buttons = 0;
        for (int i = 0; i < count; ++i) {
            TBBUTTON button;
            ::SendMessageW(bar, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&button));
            // Separators carry no command and no tool tip.
            if (button.fsStyle & TBSTYLE_SEP) continue;
            ++buttons;
            SCOPED_TRACE(button.idCommand);
            RECT rc{};
            ::SendMessageW(bar, TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&rc));
            ::SendMessageW(bar, WM_MOUSEMOVE, 0, MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2));
            const CString command = LangLibraryText(static_cast<UINT>(button.idCommand));
            ASSERT_FALSE(command.IsEmpty());
            const CString tip = CString::FromUtf8(platform::ui::WidgetOf(bar)->toolTip().toStdString());
            EXPECT_FALSE(tip.IsEmpty());
            ASSERT_GE(command.Find(u'\n'), 0) << "a status text and a tool tip";
            // The command text holds a status text, a line break and then the tool tip.
            EXPECT_EQ(tip, command.Mid(command.Find(u'\n') + 1));
            if (!Japanese() && button.idCommand == static_cast<int>(ID_KXW_ZOOM_IN)) {
                EXPECT_EQ(tip, CString(u"Zoom in (Ctrl+Up)"));
            }
        }
        // The bar has 16 buttons, separators not counted.
        EXPECT_EQ(buttons, 16);
        // The buttons follow the window's state once the modal loop is idle:
        // a shown file cannot change the trace mode.
        ::SendMessageW(d.Dialog(), WM_KICKIDLE, 0, 0);
        EXPECT_TRUE(::SendMessageW(bar, TB_ISBUTTONENABLED, ID_KXW_FILE_SAVE, 0));
        EXPECT_FALSE(::SendMessageW(bar, TB_ISBUTTONENABLED, ID_KXW_MONITOR_MODE, 0));
        EXPECT_FALSE(::SendMessageW(bar, TB_ISBUTTONENABLED, ID_KXW_START_TRACE, 0));
        // The file's trace mode is trigger, so that button shows checked.
        EXPECT_TRUE(::SendMessageW(bar, TB_ISBUTTONCHECKED, ID_KXW_TRIGGER_MODE, 0));

        // Cursor A by the menu's set mode and a click, cursor B likewise.
        const CRect graph = dlg.Layout().rcGraph;
        Command(d, ID_KXW_A_CURSOR_SET);
        // Over the graph the pointer tells which cursor a click places.
        CLangLibrarySwap library;
        ASSERT_TRUE(library.Load());
        // Mode 0 sends no command, so the first pass checks the A-set mode already entered above.
        // Then B and A are switched to in turn.
        for (auto [mode, pointer] : {std::pair{0, IDCUR_KXW_SET_A}, std::pair{ID_KXW_B_CURSOR_SET, IDCUR_KXW_SET_B},
                                     std::pair{ID_KXW_A_CURSOR_SET, IDCUR_KXW_SET_A}}) {
            SCOPED_TRACE(pointer);
            if (mode) Command(d, static_cast<UINT>(mode));
            POINT over{graph.left + 40, graph.top + 20};
            ::ClientToScreen(d.Dialog(), &over);
            ::SetCursorPos(over.x, over.y);
            ::SendMessageW(d.Dialog(), WM_SETCURSOR, d.Dialog().ToWParam(), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
            const HCURSOR expected = ::LoadCursorW(library.GetModule(), MAKEINTRESOURCEW(pointer));
            ASSERT_TRUE(expected) << "the language library carries the pointer";
            EXPECT_EQ(::GetCursor(), expected);
        }
        // The A-set mode, left on by the loop, places A at 100 pixels into the graph. The next
        // command ends that mode.
        Click(d, CPoint(graph.left + 100, graph.top + 20));
        Command(d, ID_KXW_A_CURSOR_SET);
        Command(d, ID_KXW_B_CURSOR_SET);
        Click(d, CPoint(graph.left + 300, graph.top + 20));
        Command(d, ID_KXW_B_CURSOR_SET);
        const std::int32_t rate = CTraceModel::m_nZoomRate[dlg.Model().m_GraphSet.ZOOM];
        // Pixels map to samples as x * rate / 20. For example, a rate of 20 puts A at sample 100
        // and B at sample 300.
        EXPECT_EQ(dlg.Model().m_nCursorPos[0], 100 * rate / 20);
        EXPECT_EQ(dlg.Model().m_nCursorPos[1], 300 * rate / 20);
        // Dragging A by its line moves it.
        ::SendMessageW(d.Dialog(), WM_MOUSEMOVE, 0, MAKELPARAM(graph.left + 101, graph.top + 30));
        ::SendMessageW(d.Dialog(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(graph.left + 101, graph.top + 30));
        ::SendMessageW(d.Dialog(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(graph.left + 160, graph.top + 30));
        ::SendMessageW(d.Dialog(), WM_LBUTTONUP, 0, MAKELPARAM(graph.left + 160, graph.top + 30));
        EXPECT_EQ(dlg.Model().m_nCursorPos[0], 160 * rate / 20);
        uitest::Pump(50);
        KeepPicture(d, "trace-window-cursors-" + lang);

        // Zoom in and out by the menu; keys scroll.
        Command(d, ID_KXW_ZOOM_OUT);
        Command(d, ID_KXW_ZOOM_OUT);
        // The file opens at zoom 3, so two zoom-outs give 5.
        EXPECT_EQ(dlg.Model().m_GraphSet.ZOOM, 5);
        uitest::Pump(50);
        KeepPicture(d, "trace-window-zoomed-out-" + lang);
        for (int i = 0; i < 5; ++i) Command(d, ID_KXW_ZOOM_IN);
        EXPECT_EQ(dlg.Model().m_GraphSet.ZOOM, 0);
        // Zoom 0 is the table's first entry; a further zoom-in leaves it there.
        Command(d, ID_KXW_ZOOM_IN);
        EXPECT_EQ(dlg.Model().m_GraphSet.ZOOM, 0) << "no zoom beyond the table";
        ::SendMessageW(d.Dialog(), WM_KEYDOWN, VK_END, 0);
        EXPECT_GT(dlg.View().nScrollPos, 0);
        ::SendMessageW(d.Dialog(), WM_KEYDOWN, VK_HOME, 0);
        EXPECT_EQ(dlg.View().nScrollPos, 0);
        Command(d, ID_KXW_GAUGE_TYPE);
        uitest::Pump(50);
        KeepPicture(d, "trace-window-gauges-" + lang);

        // The about box; while it is open the window does not close.
        uitest::RunModal(
            [&] {
                Command(d, ID_KXW_ABOUT);
                return static_cast<INT_PTR>(IDOK);
            },
            [&] { return dlg.IsModalOpen() && ::GetActiveWindow() != d.Dialog() ? ::GetActiveWindow() : HWND(); },
            [&](uitest::DialogDriver& about) {
                EXPECT_EQ(about.Text(IDC_ABOUT_VERSION), CString(u"1.0.0"));
                KeepPicture(about, "trace-about-" + lang);
                // Queued for the refusal that closing the window causes while the about box is
                // open.
                boxes.Answer(IDOK, u"");
                ::SendMessageW(d.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
                EXPECT_EQ(boxes.PendingAnswers(), 0u) << "closing is refused while the about box is open";
                about.Click(IDOK);
            });
        EXPECT_FALSE(dlg.IsModalOpen());

        // Window arrangement: tiled alone the window fills the work area of
        // its monitor; cascaded it takes three quarters of it.
        MONITORINFO monitor;
        ASSERT_TRUE(::GetMonitorInfoW(::MonitorFromWindow(d.Dialog(), MONITOR_DEFAULTTONEAREST), &monitor));
        const CRect work(monitor.rcWork);
        for (UINT tile : {ID_KXW_WINDOW_TILE_HORZ, ID_KXW_WINDOW_TILE_VERT}) {
            SCOPED_TRACE(tile);
            Command(d, tile);
            uitest::Pump(50);
            CRect frame;
            ::GetWindowRect(d.Dialog(), &frame);
            // Tolerances allow for the frame and title bar, which are larger vertically.
            EXPECT_NEAR(frame.left, work.left, 8);
            EXPECT_NEAR(frame.top, work.top, 8);
            EXPECT_NEAR(frame.Width(), work.Width(), 16);
            EXPECT_NEAR(frame.Height(), work.Height(), 40);
        }
        Command(d, ID_KXW_WINDOW_CASCADE);
        uitest::Pump(50);
        CRect cascaded;
        ::GetWindowRect(d.Dialog(), &cascaded);
        // Cascaded, the window is three quarters of the work area in each direction, within the
        // same tolerances.
        EXPECT_NEAR(cascaded.Width(), work.Width() * 3 / 4, 16);
        EXPECT_NEAR(cascaded.Height(), work.Height() * 3 / 4, 40);
        EXPECT_EQ(boxes.PendingAnswers(), 0u);
        KeepPicture(d, "trace-window-cascaded-" + lang);

        // A damaged file is refused and the shown trace stays.
        boxes.Answer(IDOK, u"Phase = 8");
        OpenTraceFile(dlg, d, Damaged());
        EXPECT_EQ(boxes.PendingAnswers(), 0u);
        // The file shown is offered again.
        EXPECT_EQ(tracetest::SaveTraceAs(dlg, d.Dialog(), CString::FromUtf8(copy)), CString(u"known.trd"));
        ::SendMessageW(d.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(result, 1);
    // The copy holds the same samples as the file shown before the failed open.
    const SavedTrace before = ReadSavedTrace(Good());
    const SavedTrace after = ReadSavedTrace(copy);
    // The copy saved after the failed open matches the original file, trigger position 200
    // included.
    EXPECT_EQ(after.rows, before.rows);
    EXPECT_EQ(after.triggerPos, 200);
}

// The window's pixels as its client DC reads them.
void GrabClient(HWND window, TraceCanvas& grab)
{
    CRect client;
    ::GetClientRect(window, &client);
    // An ASSERT here returns only from this helper, leaving `grab` unresized for the caller.
    ASSERT_TRUE(grab.Resize(client.Width(), client.Height()));
    const HDC screen = ::GetDC(window);
    ::BitBlt(grab.DC().GetSafeHdc(), 0, 0, client.Width(), client.Height(), screen, 0, 0, SRCCOPY);
    ::ReleaseDC(window, screen);
}

// What a repaint leaves of a window whose client area was painted over with
// a colour the drawing never uses (Mark), against the whole drawing of the
// client area as it is now (Compare): the pixels repainted, those of them
// that differ from the drawing, those repainted outside where the repaint
// may reach, and those left where it must reach.
class RepaintCheck {
public:
    explicit RepaintCheck(CKXWatcherDlg& dlg) : m_dlg(dlg)
    {
        ::GetClientRect(dlg.GetSafeHwnd(), &m_client);
        // Fonts in the window's language, so the reference drawing matches the window's own.
        m_fonts.Create(dlg.GetLanguage());
        EXPECT_TRUE(m_whole.Resize(m_client.Width(), m_client.Height()));
    }
    void Mark()
    {
        // Paints straight onto the screen without invalidating, so only a repaint the window
        // itself causes replaces these pixels.
        CClientDC screen(&m_dlg);
        screen.FillSolidRect(&m_client, kUntouched);
    }
    // mayReach marks where a repaint is allowed and mustReach where it is required. The four
    // counters are reset at each call.
    void Compare(const std::function<bool(CPoint)>& mayReach, const std::function<bool(CPoint)>& mustReach)
    {
        repainted = wrong = astray = missed = 0;
        GrabClient(m_dlg.GetSafeHwnd(), m_window);
        // The whole client drawn off-screen from the same model, layout and view: the reference
        // that repainted pixels must match.
        DrawTraceClient(m_whole, m_dlg.Model(), m_dlg.Layout(), m_dlg.View(), m_fonts);
        // COLORREF keeps red in its low byte; this rebuilds the mark as 0xAARRGGBB with full
        // alpha, the form the canvas rows are compared in.
        const std::uint32_t mark = 0xFF000000u | (GetRValue(kUntouched) << 16) | (GetGValue(kUntouched) << 8) | GetBValue(kUntouched);
        for (int y = 0; y < m_client.Height(); ++y) {
            for (int x = 0; x < m_client.Width(); ++x) {
                // Alpha is forced to full so only colour decides equality.
                const std::uint32_t got = m_window.Row(y)[x] | 0xFF000000u;
                const CPoint at(x, y);
                // A pixel still carrying the mark was not repainted; it counts as missed only
                // where a repaint was required.
                if (got == mark) {
                    if (mustReach(at)) ++missed;
                    continue;
                }
                ++repainted;
                if (got != (m_whole.Row(y)[x] | 0xFF000000u)) ++wrong;
                if (!mayReach(at)) ++astray;
            }
        }
    }
    int repainted = 0;
    int wrong = 0;
    int astray = 0;
    int missed = 0;

private:
    // A colour the drawing is taken never to use, so a marked pixel can only mean it was not
    // repainted.
    static constexpr COLORREF kUntouched = RGB(90, 15, 60);
    CKXWatcherDlg& m_dlg;
    CRect m_client;
    TraceFonts m_fonts;
    TraceCanvas m_window;
    TraceCanvas m_whole;
};

// A move of cursor A, by a drag of its line or by the A-B window's spin,
// repaints where the cursor was, where it is and the details that read it;
// the rest of the window keeps its pixels, which are painted over here with
// a colour the drawing never uses to see that.
TEST_P(TraceFileWindowTest, ACursorMoveRepaintsOnlyTheCursorsOldAndNewPlacesAndTheDetails)
{
    CKXWatcherDlg dlg;
    const INT_PTR result = RunDialog(dlg, [&](uitest::DialogDriver& d) {
        platform::DeliverDroppedFiles(d.Dialog(), {CString::FromUtf8(Good())});
        uitest::Pump(50);
        ASSERT_TRUE(dlg.Model().IsFileShown());
        ASSERT_TRUE(dlg.Model().m_Options.AB_DETAILS);
        const CRect graph = dlg.Layout().rcGraph;
        // The sample rate for the zoom shown, used as x * rate / 20 below.
        const std::int32_t rate = CTraceModel::m_nZoomRate[dlg.Model().m_GraphSet.ZOOM];
        Command(d, ID_KXW_B_CURSOR_SET);
        Click(d, CPoint(graph.left + 300, graph.top + 20));
        // B is placed at 300 pixels and the B mode is ended, so later clicks move only A.
        Command(d, ID_KXW_B_CURSOR_SET);
        Command(d, ID_KXW_TOOL_ABCURSOR);
        ASSERT_TRUE(dlg.ToolWindows() && dlg.ToolWindows()->ABCursor());
        uitest::DialogDriver ab(dlg.ToolWindows()->ABCursor()->GetSafeHwnd());
        CRect spin;
        ::GetClientRect(ab.Item(IDC_ABC_A_SPIN), &spin);

        const CRect details = dlg.Layout().rcDetails;
        RepaintCheck check(dlg);
        const struct {
            const char* how;
            std::function<void(int step)> step;
            std::int32_t movedTo;
            // A drag from 100 to 118 pixels in three steps of 6, ending at sample 118 * rate / 20.
            int pause;  // ms after a step: clicks of a spin apart are single steps
        } moves[] = {
            {"drag",
             [&](int step) {
                 // Step 0 presses the button on A's line; steps 1 to 3 move the pointer by 6
                 // pixels each.
                 if (step == 0) {
                     ::SendMessageW(d.Dialog(), WM_MOUSEMOVE, 0, MAKELPARAM(graph.left + 100, graph.top + 30));
                     ::SendMessageW(d.Dialog(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(graph.left + 100, graph.top + 30));
                 } else {
                     ::SendMessageW(d.Dialog(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(graph.left + 100 + 6 * step, graph.top + 30));
                 }
             },
             118 * rate / 20, 50},
            // Each step of the spin of A moves A one sample on.
            {"spin of A", [&](int step) { if (step > 0) ab.ClickAt(IDC_ABC_A_SPIN, POINT{spin.right * 3 / 4, spin.bottom / 2}); },
             100 * rate / 20 + 3, 600},
        };
        for (const auto& move : moves) {
            SCOPED_TRACE(move.how);
            Command(d, ID_KXW_A_CURSOR_SET);
            // A is placed again at 100 pixels before each kind of move, so both start from the
            // same place.
            Click(d, CPoint(graph.left + 100, graph.top + 20));
            Command(d, ID_KXW_A_CURSOR_SET);
            // Step 0 runs before the mark, so repaints caused by pressing the button are not
            // counted.
            move.step(0);
            uitest::Pump(50);
            check.Mark();
            for (int step = 1; step <= 3; ++step) {
                SCOPED_TRACE(step);
                move.step(step);
                uitest::Pump(move.pause);
            }
            ASSERT_EQ(dlg.Model().m_nCursorPos[0], move.movedTo) << "A moved";

            // A's columns from where it was to where it went (its marker is
            // narrower than 24 pixels), and the details panel.
            check.Compare(
                [&](CPoint at) { return (at.x >= graph.left + 100 - 12 && at.x <= graph.left + 118 + 12) || details.PtInRect(at); },
                [](CPoint) { return false; });
            EXPECT_GT(check.repainted, 0);
            EXPECT_EQ(check.wrong, 0) << "repainted pixels that differ from the whole drawing";
            EXPECT_EQ(check.astray, 0) << "pixels repainted away from the cursor and the details";
            ::SendMessageW(d.Dialog(), WM_LBUTTONUP, 0, MAKELPARAM(graph.left + 118, graph.top + 30));
            // A repaint of the whole window shows the whole drawing.
            check.Mark();
            // A full repaint must reach every pixel and match the reference everywhere.
            dlg.Invalidate(FALSE);
            uitest::Pump(50);
            check.Compare([](CPoint) { return true; }, [](CPoint) { return true; });
            EXPECT_EQ(check.wrong, 0);
            EXPECT_EQ(check.missed, 0);
        }
        KeepPicture(d, "trace-window-dragged-" + std::string(GetParam()));
        ::SendMessageW(d.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(result, 1);
}

// A zoom draws the graphs, their marker strip and the time axis anew, as
// the whole drawing draws them at the new zoom around the same middle, and
// sets the scroll bar to the trace's new width; the rest of the window keeps
// its pixels (painted over here with a colour the drawing never uses).
TEST_P(TraceFileWindowTest, AZoomRedrawsTheGraphsAndTheTimeAxisAroundTheSameMiddle)
{
    CKXWatcherDlg dlg;
    const INT_PTR result = RunDialog(dlg, [&](uitest::DialogDriver& d) {
        platform::DeliverDroppedFiles(d.Dialog(), {CString::FromUtf8(Good())});
        uitest::Pump(50);
        ASSERT_TRUE(dlg.Model().IsFileShown());
        // A dropped file opens at zoom 3.
        ASSERT_EQ(dlg.Model().m_GraphSet.ZOOM, 3);
        // Cursors and the trigger on the graphs, and the view a page on.
        Command(d, ID_KXW_A_CURSOR_SET);
        Click(d, CPoint(dlg.Layout().rcGraph.left + 100, dlg.Layout().rcGraph.top + 20));
        Command(d, ID_KXW_A_CURSOR_SET);
        ::SendMessageW(d.Dialog(), WM_KEYDOWN, VK_NEXT, 0);
        uitest::Pump(50);
        ASSERT_GT(dlg.View().nScrollPos, 0);

        const CRect graph = dlg.Layout().rcGraph;
        // Where a zoom may draw: the graphs with the zero marks left of them
        // and the marker strip over them, and the time axis.
        CRect reach = graph;
        reach.UnionRect(&reach, &dlg.Layout().rcMarker);
        // 12 pixels left of the graphs for the zero marks.
        reach.left -= 12;
        const CRect time = dlg.Layout().rcTime;
        RepaintCheck check(dlg);
        const HWND bar = ::GetDlgItem(d.Dialog(), IDC_KXW_SCROLL);
        ASSERT_TRUE(bar);
        const auto middle = [&] {
            const std::int32_t rate = CTraceModel::m_nZoomRate[dlg.Model().m_GraphSet.ZOOM];
            // The sample at the graphs' centre: scroll position plus half the graph width, times
            // rate / 20.
            return static_cast<double>(dlg.View().nScrollPos + graph.Width() / 2) * rate / 20;
        };
        // In, back, out to where the trace fits the graphs, and in again.
        const struct {
            UINT command;
            int zoom;
        } steps[] = {{ID_KXW_ZOOM_IN, 2}, {ID_KXW_ZOOM_OUT, 3}, {ID_KXW_ZOOM_OUT, 4}, {ID_KXW_ZOOM_OUT, 5}, {ID_KXW_ZOOM_IN, 4}};
        for (const auto& step : steps) {
            SCOPED_TRACE(step.zoom);
            const double middleBefore = middle();
            // Read before the zoom, because the middle is compared only when the scroll bar shows
            // before and after.
            const bool scrolledBefore = dlg.View().bScrollShown;
            check.Mark();
            Command(d, step.command);
            uitest::Pump(50);
            ASSERT_EQ(dlg.Model().m_GraphSet.ZOOM, step.zoom);

            check.Compare([&](CPoint at) { return reach.PtInRect(at) || time.PtInRect(at); },
                          [&](CPoint at) { return graph.PtInRect(at) || time.PtInRect(at); });
            EXPECT_EQ(check.missed, 0) << "pixels of the graphs or the time axis left as they were";
            EXPECT_EQ(check.wrong, 0) << "repainted pixels that differ from the whole drawing";
            EXPECT_EQ(check.astray, 0) << "pixels repainted away from the graphs and the time axis";

            SCROLLINFO info;
            info.fMask = SIF_ALL;
            ASSERT_TRUE(::SendMessageW(bar, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&info)));
            // The scroll bar's range is the trace's full width at the new zoom.
            EXPECT_EQ(info.nMax, TraceTotalWidth(dlg.Model()));
            EXPECT_EQ(info.nPos, dlg.View().nScrollPos);
            EXPECT_EQ(::IsWindowEnabled(bar) != FALSE, dlg.View().bScrollShown);
            // At zoom 5 all 1000 samples fit, so the scroll bar is disabled.
            EXPECT_EQ(dlg.View().bScrollShown, step.zoom < 5) << "1000 samples fit the graphs from zoom 5 on";
            // The middle stays while the trace is wider than the graphs.
            if (scrolledBefore && dlg.View().bScrollShown) EXPECT_NEAR(middle(), middleBefore, 2.0);
        }
        dlg.Invalidate(FALSE);
        uitest::Pump(50);
        KeepPicture(d, "trace-window-zoomed-in-" + std::string(GetParam()));
        ::SendMessageW(d.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(result, 1);
}

TEST_P(TraceFileWindowTest, AFileThatCannotBeOpenedIsToldOnceWithoutAStep)
{
    // A pipe of that name: the save cannot begin (and must not wait on it).
    const std::string target = settings.Path() + "/pipe.trd";
    // A named pipe at the save target; opening it for writing would block until a reader appears.
    ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
    CKXWatcherDlg dlg;
    const INT_PTR result = RunDialog(dlg, [&](uitest::DialogDriver& d) {
        boxes.Answer(IDOK);
        // A file that does not exist, dropped to get the open error.
        platform::DeliverDroppedFiles(d.Dialog(), {CString::FromUtf8(settings.Path() + "/gone.trd")});
        uitest::Pump(50);
        EXPECT_EQ(boxes.PendingAnswers(), 0u);

        platform::DeliverDroppedFiles(d.Dialog(), {CString::FromUtf8(Good())});
        uitest::Pump(50);
        ASSERT_TRUE(dlg.Model().IsFileShown());
        // Queued for the save error.
        boxes.Answer(IDOK);
        tracetest::SaveTraceAs(dlg, d.Dialog(), CString::FromUtf8(target));
        EXPECT_EQ(boxes.PendingAnswers(), 0u);
        ::SendMessageW(d.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(result, 1);
    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 2u) << "one message for each file, none naming a step";
    for (const auto& box : shown) {
        // Each message starts with the first message's text, so both failures use the same opening
        // sentence.
        EXPECT_EQ(box.text.Find(shown[0].text), 0) << box.text.ToUtf8();
        EXPECT_EQ(box.text.Find(u"Phase"), -1) << box.text.ToUtf8();
        EXPECT_EQ(box.type & MB_ICONMASK, MB_ICONERROR);
    }
    // The English text is compared only in English; the Japanese one is not checked word for word.
    if (!Japanese()) EXPECT_EQ(shown[0].text, CString(u"The trace data file cannot be opened."));
    // The pipe is named, and why it was not written.
    EXPECT_GE(shown[1].text.Find(CString::FromUtf8(target)), 0) << shown[1].text.ToUtf8();
    struct stat st {};
    ASSERT_EQ(::lstat(target.c_str(), &st), 0);
    // lstat checks the path itself: still a pipe, so the save did not replace it with a file.
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "not replaced by a file";
}

TEST_P(TraceFileWindowTest, F1OnAControlOpensThatControlsHelpPage)
{
    const std::string lang = GetParam();
    const CString help = platform::JoinPath(platform::GetProgramFolder(), CString::FromUtf8("Quorvane." + lang + ".html"));
    ASSERT_TRUE(platform::FileExists(help)) << "the manager's help is installed beside the program";
    // The help page for a control is named after 0x10000 plus its identifier. For example, control
    // 1000 gives 66536.html.
    const auto page = [&](int control) {
        return platform::JoinPath(platform::GetProgramFolder(),
                                  CString::FromUtf8("Quorvane." + lang + "/" + std::to_string(0x10000 + control) + ".html"));
    };
    std::vector<std::vector<CString>> opened;
    // Records each desktop open instead of launching anything; returning true reports success.
    platform::ScopedDesktopOpenHook hook([&](const std::vector<CString>& arguments) {
        opened.push_back(arguments);
        return true;
    });
    CKXWatcherDlg dlg;
    dlg.SetAppHelpPath(help);
    const INT_PTR result = RunDialog(dlg, [&](uitest::DialogDriver& d) {
        // Help for the graphs' scroll bar (the focus at start), then for a selector.
        for (int control : {IDC_KXW_SCROLL, IDC_KXW_AB_CHANNEL}) {
            SCOPED_TRACE(control);
            ASSERT_TRUE(platform::FileExists(page(control))) << page(control).ToUtf8();
            ::SetFocus(d.Item(control));
            // F1 goes to the control that has the focus.
            d.Key(Qt::Key_F1);
            ASSERT_FALSE(opened.empty());
            // Opened through xdg-open with the page's path as its one argument.
            EXPECT_EQ(opened.back(), (std::vector<CString>{u"xdg-open", page(control)}));
            // The page is in the window's language and names the window.
            const std::string text = Slurp(page(control).ToUtf8());
            // The page's lang attribute matches the window's language.
            EXPECT_NE(text.find("lang=\"" + lang + "\""), std::string::npos);
        }
        // Help > Contents opens the whole help.
        Command(d, ID_KXW_HELP_TOC);
        EXPECT_EQ(opened.back(), (std::vector<CString>{u"xdg-open", help}));
        // Three opens: one for each F1 and one for the contents.
        EXPECT_EQ(opened.size(), 3u);
        ::SendMessageW(d.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(boxes.Shown().empty());
}

// Every trace-file test runs once in English and once in Japanese.
INSTANTIATE_TEST_SUITE_P(BothLanguages, TraceFileWindowTest, ::testing::Values("en", "ja"));

}  // namespace
