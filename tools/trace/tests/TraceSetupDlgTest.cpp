// The trace set-up dialog, run from the trace window's set-up command
// against the controller emulator as a person uses it: signals chosen per
// channel, numbers typed, OK answered; then what the controller holds, what
// "rtt.ini" keeps and what a trace records.
#include "tools/trace/ExecTraceDlg.h"
#include "tools/trace/KXWatcherDlg.h"
#include "tools/trace/TraceSetupDlg.h"
#include "tools/tests/DialogTestSupport.h"
#include "tools/trace/tests/TraceTestSupport.h"

#include "resources/tools/ZeblLangLib_ids.h"

#include "tests/support/SavedTrace.h"
#include "tests/support/ui/ScriptedDialogs.h"

#include "platform/core/CodePage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

namespace {

using namespace toolstest;
using namespace tracetest;

// Reads back a trace file written by the watcher; each row holds four values, and the first test
// reads them by position, from row[0] to row[3].
std::vector<std::array<long, 4>> SavedRows(const std::string& path) { return testsupport::ReadSavedTrace(path).rows; }

// Rows of the compact controller's target table, in the order offered.
constexpr int kPositionDeviation = 2;  // target 3
// Each constant is a row in the target combo box, not the target number. Choosing row 2 stores
// target 3 in the controller, as the first test checks through parameter 94.
constexpr int kMotorCurrent = 4;       // target 6
constexpr int kStatusWord = 7;         // target 10, eight bits

// Runs once per language code, which is passed as the parameter; the same code also picks the ANSI
// code page and names the saved pictures.
class TraceSetupDlgTest : public ::testing::TestWithParam<const char*> {
protected:
    TraceSetupDlgTest()
    {
        WriteCommIni(settings, 4);
        auto& controller = emulator.AddController(1, "LB");
        // Parameters 94 to 97 hold the targets of channels 1 to 4, set here to targets 1 to 4.
        // With k = 96, channel 3 gets target 3, so its combo opens on row kPositionDeviation.
        for (int k = 94; k <= 97; ++k) controller.SetParameter(k, k - 93);
        // Parameter 98 is the sampling interval. The dialog shows it as "10" on opening, and the
        // first test checks that it survives a change of targets.
        controller.SetParameter(98, 10);
        // Channel 1 tells the sample's index; the word channels carry the
        // index's two low bits under a high nibble, in hexadecimal as the
        // controller sends a word ("a0" to "a3").
        controller.SetTraceSource([](uint32_t i) {
            char word[16];
            // For index 6, 0xA0 | 2 gives "a2". Bit 1 is then set and bit 0 clear, which is what
            // the row checks in the first test expect.
            std::snprintf(word, sizeof word, "%x", 0xA0u | (i & 3u));
            return std::to_string(i) + "," + std::to_string(i) + "," + word + ",5," + word;
        });
        // This runs in a constructor, where ASSERT cannot be used, so a failed connection is
        // reported and the test body still runs.
        EXPECT_TRUE(link.OpenTcp(emulator.ServeTcp()));
        const std::string dir = settings.Path() + "/Velbrook/Quorvane";
        std::filesystem::create_directories(dir);
        // A known rtt.ini is written in binary mode so the CRLF line endings stay as written.
        // TRACE_NUM=200 is why the hundreds box shows "2" and why Cancel is expected to leave 200.
        std::ofstream(dir + "/rtt.ini", std::ios::binary) << "[TRACE_SETTINGS]\r\nTRACE_MODE=0\r\nTRACE_NUM=200\r\n";
    }
    // The runner is cleared so that no later test calls the setup lambda, which captures this
    // fixture's members.
    ~TraceSetupDlgTest() override { CKXWatcherDlg::SetTraceSetupRunner(nullptr); }

    std::string Rtt() const { return Slurp(settings.Path() + "/Velbrook/Quorvane/rtt.ini"); }
    // A picture for a person to look at, checked as that person would: every
    // text fits, every control lies inside the window, the title is set.
    void Keep(const uitest::DialogDriver& d, const std::string& name) const
    {
        // Pending messages are pumped so the window has painted before the picture is taken.
        uitest::Pump(20);
        EXPECT_TRUE(d.Grab(uitest::ArtifactFolder("trace") + "/" + name + "-" + GetParam() + ".png"));
        uitest::ExpectReadable(d.Dialog(), name + "-" + GetParam());
    }

    ScopedEnv language{"QV_LANG", GetParam()};
    AnsiCodePageScope codePage{std::string(GetParam()) == "ja" ? 932u : 1252u};
    ScopedSettingsFolder settings;
    ScriptedMessageBox boxes;
    ScriptedDialogs dialogs;
    emu::Emulator emulator;
    EmulatorLink link;
};

TEST_P(TraceSetupDlgTest, ChosenTargetsReachTheControllerAndABitTargetRecordsZeroAndOne)
{
    int setups = 0;
    // The first run is the dialog opened automatically when the watcher starts. The second run
    // comes from the set-up command, so `setups` tells the lambda which script to play.
    InstallTraceSetupDialog([&](CDialog& setup) {
        ++setups;
        return uitest::RunModal(setup, [&](uitest::DialogDriver& d) {
            uitest::DialogDriver page(::GetDlgItem(d.Dialog(), IDD_TRACE_TARGET_PAGE));
            if (setups == 1) {
                // Opened at start: the controller's own targets are shown.
                EXPECT_EQ(page.ComboSelection(IDC_TTGT_DATA1), 0);
                EXPECT_EQ(page.ComboSelection(IDC_TTGT_DATA3), kPositionDeviation);
                EXPECT_FALSE(page.Enabled(IDC_TTGT_BIT1)) << "a data target has no bits";
                EXPECT_EQ(d.Text(IDC_TSET_INTERVAL), u"10");
                EXPECT_EQ(d.Text(IDC_TSET_HUNDREDS), u"2");
                EXPECT_FALSE(d.Text(IDC_TSET_TOTAL_TIME).IsEmpty());
                Keep(d, "trace-setup-target");
                d.Click(IDOK);
                return;
            }
            page.ChooseComboEntry(IDC_TTGT_DATA1, kPositionDeviation);
            page.ChooseComboEntry(IDC_TTGT_DATA2, kStatusWord);
            // Choosing the status word, an eight-bit target, must enable the bit combo of that
            // channel.
            EXPECT_TRUE(page.Enabled(IDC_TTGT_BIT2));
            page.ChooseComboEntry(IDC_TTGT_BIT2, 1);
            page.ChooseComboEntry(IDC_TTGT_DATA3, kMotorCurrent);
            page.ChooseComboEntry(IDC_TTGT_DATA4, kStatusWord);
            EXPECT_EQ(page.ComboSelection(IDC_TTGT_BIT4), 0) << "a new target starts at bit 0";
            Keep(d, "trace-setup-target-chosen");
            // The answer is queued before the click, because the confirmation box appears modally
            // inside the click.
            boxes.Answer(IDOK, u"");
            d.Click(IDOK);
        });
    });
    CKXWatcherDlg dlg;
    dlg.SetCommMan(&link.link);
    dlg.SetNodeNo(1);
    const std::string saved = settings.Path() + "/bits.trd";
    // The test script starts only once the opening set-up has been applied, so the command below
    // opens the second run.
    const INT_PTR result = RunModalWhenReady(
        dlg, [&] { return setups == 1 && dlg.Model().m_bSettingsApplied; },
        [&](uitest::DialogDriver& d) {
            Command(d, ID_KXW_TRACE_SETTING);
            ASSERT_EQ(setups, 2);
            EXPECT_EQ(boxes.Shown().size(), 1u) << "the change is confirmed once";
            // Channel 1 gets row 2, stored as target 3. Channels 2 and 4 get the status word,
            // target 10, and channel 3 gets the motor current, target 6.
            EXPECT_EQ(emulator.Controller(1).Parameter(94), 3);
            EXPECT_EQ(emulator.Controller(1).Parameter(95), 10);
            EXPECT_EQ(emulator.Controller(1).Parameter(96), 6);
            EXPECT_EQ(emulator.Controller(1).Parameter(97), 10);
            EXPECT_EQ(emulator.Controller(1).Parameter(98), 10) << "the unchanged interval stays";

            Command(d, ID_KXW_START_TRACE);
            // The trace is stopped only after both conditions hold, so the saved file has rows.
            // Stopping must then close the trace window and end tracing before saving.
            ASSERT_TRUE(uitest::WaitUntil([&] { return dlg.GetExecTraceDlg() && dlg.GetPtrLoopedFlag(); }, 30000));
            uitest::DialogDriver(dlg.GetExecTraceDlg()->GetSafeHwnd()).Click(IDC_EXEC_STOP);
            ASSERT_TRUE(uitest::WaitUntil([&] { return !dlg.IsTracing() && !dlg.GetExecTraceDlg(); }, 10000));
            tracetest::SaveTraceAs(dlg, d.Dialog(), CString::FromUtf8(saved));
            ::SendMessageW(d.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
        },
        120000);
    EXPECT_EQ(result, 1);

    const std::string rtt = Rtt();
    // The chosen targets and bits must also be written to rtt.ini under these keys; bit 0 is
    // stored for channel 4 even though it was never changed.
    for (const char* key : {"SEL_DAT_CH1=3", "SEL_DAT_CH2=10", "SEL_BIT_CH2=1", "SEL_DAT_CH4=10", "SEL_BIT_CH4=0"})
        EXPECT_NE(rtt.find(key), std::string::npos) << key;

    const auto rows = SavedRows(saved);
    ASSERT_FALSE(rows.empty());
    std::set<long> bit1, bit0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row[0]);
        // For index 6, (6 >> 1) & 1 = 1 and 6 & 1 = 0. So channel 2 records bit 1 and channel 4
        // records bit 0 of the same word.
        EXPECT_EQ(row[1], (row[0] >> 1) & 1) << "bit 1 of the word";
        EXPECT_EQ(row[3], row[0] & 1) << "bit 0 of the word";
        bit1.insert(row[1]);
        bit0.insert(row[3]);
    }
    // Both values must appear on each bit channel, which rules out a channel stuck at a constant.
    EXPECT_EQ(bit1, (std::set<long>{0, 1}));
    EXPECT_EQ(bit0, (std::set<long>{0, 1}));
}

TEST_P(TraceSetupDlgTest, AValueOutOfRangeIsRefusedAndCancelLeavesTheWindowAsItWas)
{
    struct Case {
        const char* name;
        int control;
        const char16_t* text;
    };
    // Each text lies just past a limit or is not a number. For example, 51 in the hundreds box
    // means 5100 samples.
    const Case cases[] = {
        {"interval below 10", IDC_TSET_INTERVAL, u"9"},
        {"interval above 1000", IDC_TSET_INTERVAL, u"1001"},
        {"no samples", IDC_TSET_HUNDREDS, u"0"},
        {"more than 5000 samples", IDC_TSET_HUNDREDS, u"51"},
        {"pre-trigger above 100 %", IDC_TSET_PRE_TRIGGER, u"101"},
        {"level beyond 32 bits", IDC_TSET_TRIG_LEVEL, u"3000000000"},
        {"level not a number", IDC_TSET_TRIG_LEVEL, u"ten"},
    };
    int setups = 0;
    InstallTraceSetupDialog([&](CDialog& setup) {
        ++setups;
        return uitest::RunModal(setup, [&](uitest::DialogDriver& d) {
            if (setups == 1) {
                d.Click(IDOK);
                return;
            }
            for (const Case& c : cases) {
                SCOPED_TRACE(c.name);
                // The prior text is put back after each case. Otherwise the next OK click would be
                // refused for the earlier field and not the one under test.
                const CString before = d.Text(c.control);
                d.Retype(c.control, c.text);
                const std::size_t shown = boxes.Shown().size();
                boxes.Answer(IDOK, u"");
                d.Click(IDOK);
                EXPECT_EQ(boxes.Shown().size(), shown + 1) << "the value is refused with a message";
                EXPECT_TRUE(::IsWindowVisible(d.Dialog())) << "the dialog stays open";
                d.Retype(c.control, std::u16string_view(before.GetString(), before.GetLength()));
            }
            // A valid change is made and then cancelled. The count must stay 200, not become 700.
            d.Retype(IDC_TSET_HUNDREDS, u"7");
            d.Click(IDCANCEL);
        });
    });
    CKXWatcherDlg dlg;
    dlg.SetCommMan(&link.link);
    dlg.SetNodeNo(1);
    const INT_PTR result = RunModalWhenReady(
        dlg, [&] { return setups == 1 && dlg.Model().m_bSettingsApplied; },
        [&](uitest::DialogDriver& d) {
            Command(d, ID_KXW_TRACE_SETTING);
            ASSERT_EQ(setups, 2);
            // Cancel must leave the count, interval and pre-trigger unchanged in the model and the
            // interval unchanged in the controller.
            EXPECT_EQ(dlg.Model().m_TraceSet.TRACE_NUM, 200) << "Cancel keeps the count";
            EXPECT_EQ(dlg.Model().m_TraceSet.wInterval, 10);
            EXPECT_EQ(dlg.Model().m_TrigSet.PRE_TRIGGER, 0);
            EXPECT_EQ(emulator.Controller(1).Parameter(98), 10);
            ::SendMessageW(d.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
        },
        120000);
    EXPECT_EQ(result, 1);
}

// The whole suite runs under English and Japanese, so each layout and picture is checked in both
// languages.
INSTANTIATE_TEST_SUITE_P(BothLanguages, TraceSetupDlgTest, ::testing::Values("en", "ja"));

}  // namespace
