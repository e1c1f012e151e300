/*
 * Tests for CTraceAcquisition, in three layers. ParseSampleLine is checked alone on single lines.
 * ExtractTest feeds text to an acquisition with no link, the way the link would hand it over, and
 * checks the monitor ring, trigger traces, the manual trigger, repeat and line errors.
 * LiveTraceTest connects over TCP to an emulated controller on node 1 and checks the settings
 * commands, both trace kinds and closing. Link events reach the acquisition only through the
 * LinkWindow callback, and trace completion only through the message posted to ExecWindow.
 */
#include "tools/tracedata/TraceAcquisition.h"
#include "tools/tests/ToolsTestSupport.h"

#include "tests/support/ScriptedMessageBox.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace toolstest;

// The test texts are written as UTF-8 std::string and turned into the CString and u16 views the
// acquisition takes.
CString W(const std::string& utf8) { return CString::FromUtf8(utf8); }

TEST(SampleLineTest, ParsesExactlyFourChannelFieldsAfterTheFirst)
{
    // One sample line and what it should yield. values is read only when ok is true.
    struct Case {
        const char* name;
        const char* line;
        bool bitTarget;  // channel 2 records bit 4 of a hexadecimal value
        bool ok;
        std::int32_t values[4];
    };
    // The bit cases use bit 4: 0x1f is 11111 in binary, so bit 4 reads 1, and 0x0f is 01111, so it
    // reads 0. Decimal fields beyond 32 bits clamp to INT32_MAX and INT32_MIN instead of failing
    // the line.
    const Case cases[] = {
        {"four decimal fields", "12,1,-2,3,4\r", false, true, {1, -2, 3, 4}},
        {"LF of the previous line in the skipped field", "\n12,1,2,3,4\r", false, true, {1, 2, 3, 4}},
        {"empty third field stores 0", "12,1,2,,4\r", false, true, {1, 2, 0, 4}},
        {"comma before the CR stores 0 in channel 4", "12,1,2,3,\r", false, true, {1, 2, 3, 0}},
        {"six fields", "12,1,2,3,4,5\r", false, false, {}},
        {"four fields", "12,1,2,3\r", false, false, {}},
        {"an empty line", "\r", false, false, {}},
        {"a reply line", "OK.1\r", false, false, {}},
        {"bit 4 of 0x1f is set", "12,1,1f,3,4\r", true, true, {1, 1, 3, 4}},
        {"bit 4 of 0x0f is clear", "12,1,0f,3,4\r", true, true, {1, 0, 3, 4}},
        {"a value beyond 32 bits saturates", "12,99999999999,-99999999999,3,4\r", false, true,
         {2147483647, -2147483647 - 1, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tracesettag set;
        // Channel 2 is read as a bit of a hexadecimal field only when bBitTarget is set, and
        // SEL_BIT_CH picks that bit.
        set.bBitTarget[1] = c.bitTarget;
        set.SEL_BIT_CH[1] = 4;
        SampleSet data;
        // A set for N = 2 has slots 0..2. Each line is stored into slot 1 with N passed as 2.
        ASSERT_EQ(AllocSampleSet(data, 2), 1);
        EXPECT_EQ(CTraceAcquisition::ParseSampleLine(W(c.line).view(), set, data, 1, 2) != FALSE, c.ok);
        if (c.ok) {
            // A rejected line's slot is not checked, because no values are expected from it.
            for (int ch = 0; ch < kTraceChannelCount; ++ch) EXPECT_EQ(data.pCh[ch][1], c.values[ch]) << "ch " << ch;
        }
        FreeSampleSet(data);
    }

    // A bit index of 200 lies past the 32 bits of 0xffffffff, yet the line is accepted and the
    // channel reads 0.
    tracesettag far;
    far.bBitTarget[0] = 1;
    far.SEL_BIT_CH[0] = 200;
    SampleSet data;
    ASSERT_EQ(AllocSampleSet(data, 0), 1);
    EXPECT_TRUE(CTraceAcquisition::ParseSampleLine(u"0,ffffffff,0,0,0\r", far, data, 0, 0));
    EXPECT_EQ(data.pCh[0][0], 0) << "a bit beyond the value is clear";
    // A set allocated for N = 0 has only slot 0, so slot 1 is refused.
    EXPECT_FALSE(CTraceAcquisition::ParseSampleLine(u"0,1,2,3,4\r", far, data, 1, 0)) << "slot past N";
    FreeSampleSet(data);
}

// Sample lines "<index>,<ch1>,0,0,0" for a run of channel-1 values.
CString SampleLines(int firstIndex, const std::vector<int>& values)
{
    std::string text;
    int index = firstIndex;
    // Each line ends in CR LF, with channels 2 to 4 at zero, so only channel 1 carries the values
    // under test.
    for (int v : values) text += std::to_string(index++) + "," + std::to_string(v) + ",0,0,0\r\n";
    return W(text);
}

// Returns count consecutive integers starting at from. Ramp(40, 7) gives 40..46.
std::vector<int> Ramp(int from, int count)
{
    std::vector<int> values;
    for (int i = 0; i < count; ++i) values.push_back(from + i);
    return values;
}

// A model and its acquisition without link: the test hands the text over as
// the link would.
class ExtractTest : public ::testing::Test {
protected:
    // Sets the sample count N and the trace mode before allocating. The tests pass 0 with
    // StartMonitorTrace and 1 with StartTriggerTrace.
    void Setup(int n, int mode)
    {
        model.m_TraceSet.TRACE_NUM = n;
        model.m_TraceSet.TRACE_MODE = mode;
        ASSERT_TRUE(model.AllocBuffers());
    }
    void Feed(const CString& text) { acquisition.TakeText(text.view()); }
    // Three lines, all of them dropped: a reply, a line without fields and an empty line. They
    // match the three lines dropped after each start.
    void FeedSkipped() { Feed(u"OK.1\r\nx\r\n\r\n"); }

    ScriptedMessageBox boxes;
    CTraceModel model;
    // Declared after model, so the model the acquisition holds is already built when the
    // acquisition is constructed.
    CTraceAcquisition acquisition{model};
};

TEST_F(ExtractTest, MonitorTraceFillsTheRingAndWraps)
{
    Setup(4, 0);
    acquisition.StartMonitorTrace();
    EXPECT_EQ(model.GetUpdatePointer(), 0);
    EXPECT_TRUE(model.IsTracing());
    FeedSkipped();
    EXPECT_EQ(acquisition.GetLinesSkipped(), 3);
    // The ring has N + 1 = 5 slots. The line "3,bad" is rejected, so 10..14 fill slots 0..4, the
    // pointer wraps to 0 and the looped flag is set.
    Feed(SampleLines(0, {10, 11, 12}) + u"3,bad\r\n" + SampleLines(3, {13, 14}));
    EXPECT_EQ(model.GetUpdatePointer(), 0) << "five good samples fill slots 0..4";
    EXPECT_EQ(model.GetPtrLoopedFlag(), 1);
    // Sample 15 overwrites slot 0. The last line has no CR, so it stays in the receiver behind the
    // LF left from the previous line.
    Feed(SampleLines(5, {15}) + u"6,16,0,0");
    EXPECT_EQ(model.GetUpdatePointer(), 1);
    EXPECT_EQ(model.m_DispData.pCh[0][0], 15);
    EXPECT_EQ(model.m_DispData.pCh[0][4], 14);
    EXPECT_EQ(acquisition.Receiver().Snapshot(), CString(u"\n6,16,0,0")) << "a line without its CR waits";

    // FALSE here means no link error was reported during the trace (compare
    // ALineErrorStopsATraceOrEndsAWaitingCommand).
    EXPECT_FALSE(acquisition.StopMonitorTrace());
    EXPECT_FALSE(model.IsTracing());
    EXPECT_EQ(model.m_TrigState.bActive, 0);

    acquisition.StartMonitorTrace();
    EXPECT_EQ(model.GetUpdatePointer(), 0);
    EXPECT_EQ(model.GetPtrLoopedFlag(), 0);
    EXPECT_EQ(model.m_DispData.pCh[0][0], 0) << "a new trace starts from a cleared set";
    // After the restart, values 1, 2 and 3 fall into the three dropped lines, so only 4 is stored,
    // in slot 0.
    Feed(SampleLines(0, {1, 2, 3, 4}));
    EXPECT_EQ(model.GetUpdatePointer(), 1) << "the first three lines after each start are dropped";
    EXPECT_EQ(model.m_DispData.pCh[0][0], 4);
}

// The link hands its text over in reads that end anywhere: in a line, between
// its CR and LF, in a reply. However the stream is cut, the ring holds the
// same samples, the first three lines are dropped, and what arrives while no
// trace runs stays whole for a waiting command.
TEST_F(ExtractTest, TextIsCutIntoSamplesHoweverTheLinkSplitsIt)
{
    // Reply, bad line and empty line are the three dropped lines. "7,1,2,3" has too few fields and
    // is rejected. That leaves the eight good samples 40..47.
    const std::u16string stream(
        (CString(u"OK.1\r\n9,bad\r\n\r\n") + SampleLines(0, Ramp(40, 7)) + u"7,1,2,3\r\n" + SampleLines(7, {47}))
            .view());
    std::vector<std::int32_t> whole;
    // The whole stream in one piece first, then fixed piece sizes. Each size cuts lines, CR LF
    // pairs and the reply at different places.
    for (std::size_t piece : {stream.size(), std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5},
                              std::size_t{7}, std::size_t{11}, std::size_t{13}}) {
        SCOPED_TRACE(piece);
        CTraceModel m;
        CTraceAcquisition a(m);
        m.m_TraceSet.TRACE_NUM = 5;
        ASSERT_TRUE(m.AllocBuffers());
        // Before any start, text is not parsed but kept whole in the receiver for a command.
        a.TakeText(u"OK.1\r\n@?K9");
        EXPECT_EQ(a.Receiver().Snapshot(), CString(u"OK.1\r\n@?K9")) << "no trace: the text is the command's";
        a.StartMonitorTrace();
        for (std::size_t at = 0; at < stream.size(); at += piece)
            a.TakeText(std::u16string_view(stream).substr(at, piece));
        EXPECT_EQ(a.GetLinesSkipped(), 3);
        EXPECT_EQ(m.GetUpdatePointer(), 2) << "eight good samples in a ring of six";
        EXPECT_EQ(m.GetPtrLoopedFlag(), 1);
        // The final CR ends the last line, and its LF stays behind as the start of the next one.
        EXPECT_EQ(a.Receiver().Snapshot(), CString(u"\n")) << "only the unfinished line is kept";
        a.StopMonitorTrace();
        a.TakeText(u"8,99,0,0,0\r\n");
        EXPECT_EQ(m.GetUpdatePointer(), 2) << "nothing is stored once the trace has stopped";
        // The first run's ring is the reference that every other cut must match.
        if (whole.empty()) whole = m.m_DispData.pCh[0];
        EXPECT_EQ(m.m_DispData.pCh[0], whole);
    }
    // N = 5 gives six slots. 40..45 fill slots 0..5, then 46 and 47 overwrite slots 0 and 1,
    // leaving the pointer at 2.
    EXPECT_EQ(whole, (std::vector<std::int32_t>{46, 47, 42, 43, 44, 45}));
}

TEST_F(ExtractTest, TriggerTracesKeepThePreTriggerPartAroundTheTrigger)
{
    struct Case {
        const char* name;
        int n;
        int preTrigger;
        std::uint8_t slope;
        std::vector<int> values;
        int level;
        int triggerValue;  // channel 1 at the trigger sample
        int triggerPos;    // where it lands in the display set
    };
    std::vector<int> falling = Ramp(0, 30);
    for (int& v : falling) v = 100 - v;
    // The third case needs 5 pre-trigger samples (50 % of 10). The crossing at sample 1 has only
    // one sample before it, so the crossing at sample 8 is taken, and value 9 lands at 5. Falling
    // case: the ramp 100, 99 and on reaches 85 at sample 15, and 30 % of 10 places it at 3.
    const Case cases[] = {
        {"20 % of 1000: the trigger lands at 200", 1000, 20, 0, Ramp(0, 3000), 1500, 1500, 200},
        {"no pre-trigger: the trigger sample is the first", 10, 0, 0, Ramp(0, 40), 5, 5, 0},
        {"all pre-trigger: the trigger sample is the last", 10, 100, 0, Ramp(0, 40), 15, 15, 10},
        {"level crossed before the pre-trigger part is full: the next crossing", 10, 50, 0,
         std::vector<int>{0, 9, 0, 0, 0, 0, 0, 0, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, 5, 9, 5},
        {"falling slope", 10, 30, 1, falling, 85, 85, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTraceModel m;
        CTraceAcquisition a(m);
        m.m_TraceSet.TRACE_NUM = c.n;
        m.m_TraceSet.TRACE_MODE = 1;
        // Gives channel 1 a target so that the level is watched. Without one the trace triggers at
        // once (see ASourceWithoutTargetRecordsAtOnce).
        m.m_TraceSet.SEL_DAT_CH[0] = 7;
        m.m_TrigSet.PRE_TRIGGER = static_cast<std::uint8_t>(c.preTrigger);
        m.m_TrigSet.SLOPE = c.slope;
        m.m_TrigSet.LEVEL = c.level;
        ASSERT_TRUE(m.AllocBuffers());
        a.StartTriggerTrace();
        ASSERT_EQ(m.m_TrigState.bActive, 1);
        // Appends to the receiver and extracts in one step instead of going through TakeText.
        a.Receiver().Append(u"OK.1\r\nx\r\ny\r\n");
        a.Receiver().Append(SampleLines(0, c.values));
        a.ExtractLines();
        ASSERT_EQ(m.m_TrigState.bActive, 0) << "complete";
        EXPECT_EQ(m.m_TrigState.nPreTriggerCount, c.n * c.preTrigger / 100);
        // Until this runs, m_nTriggerPos and the display set are not examined; the test reads them
        // only afterwards.
        a.EndTriggerTrace();
        EXPECT_EQ(m.m_nTriggerPos, c.triggerPos);
        EXPECT_EQ(m.m_DispData.pCh[0][c.triggerPos], c.triggerValue);
        // On a rising slope the sample just before the trigger must still be below the level.
        if (c.slope == 0 && c.triggerPos > 0) {
            EXPECT_LT(m.m_DispData.pCh[0][c.triggerPos - 1], c.level);
        }
        // Time order: consecutive samples of a ramp differ by one.
        if (c.values == Ramp(0, static_cast<int>(c.values.size()))) {
            for (int i = 1; i <= c.n; ++i) ASSERT_EQ(m.m_DispData.pCh[0][i], m.m_DispData.pCh[0][i - 1] + 1) << i;
        }
        EXPECT_EQ(m.m_bDataPresent, 1);
        EXPECT_FALSE(m.IsTracing());
    }
}

TEST_F(ExtractTest, ASourceWithoutTargetRecordsAtOnce)
{
    // N = 10 in trigger mode, but no target is set for channel 1.
    Setup(10, 1);
    model.m_TrigSet.PRE_TRIGGER = 50;
    acquisition.StartTriggerTrace();
    EXPECT_EQ(model.m_TrigState.bTriggered, 1);
    // With no target the trace triggers at start, and the 50 % pre-trigger is not applied: all N
    // samples follow the trigger.
    EXPECT_EQ(model.m_TrigState.nPostTriggerCount, 10);
    FeedSkipped();
    Feed(SampleLines(0, Ramp(100, 10)));
    EXPECT_EQ(model.m_TrigState.bActive, 1);
    Feed(SampleLines(10, {110, 111}));
    // Samples 100..109 are ten, one short of the N + 1 = 11 needed, and 110 completes the trace.
    // 111 arrives after completion.
    EXPECT_EQ(model.m_TrigState.bActive, 0) << "complete after N + 1 samples";
    acquisition.EndTriggerTrace();
    EXPECT_EQ(model.m_DispData.pCh[0][0], 100);
    EXPECT_EQ(model.m_DispData.pCh[0][10], 110);
}

TEST_F(ExtractTest, TheManualTriggerWorksOnlyOnceThePreTriggerPartIsFull)
{
    Setup(10, 1);
    model.m_TraceSet.SEL_DAT_CH[0] = 3;
    model.m_TrigSet.SOURCE = 4;  // no channel watched
    // Five pre-trigger samples are needed. Three have arrived when the first ManualTrigger is
    // called, so it is ignored.
    model.m_TrigSet.PRE_TRIGGER = 50;
    acquisition.StartTriggerTrace();
    FeedSkipped();
    Feed(SampleLines(0, Ramp(0, 3)));
    acquisition.ManualTrigger();
    EXPECT_EQ(model.m_TrigState.bTriggered, 0) << "pre-trigger part not full";
    Feed(SampleLines(3, Ramp(3, 30)));
    EXPECT_EQ(model.m_TrigState.bTriggered, 0) << "a source of 4 never triggers by itself";
    EXPECT_EQ(model.m_TrigState.bActive, 1);
    // Now 33 samples (0..32) have arrived, so the trigger takes effect, and the next sample, 33,
    // becomes the trigger sample.
    acquisition.ManualTrigger();
    EXPECT_EQ(model.m_TrigState.bTriggered, 1);
    // After the trigger, N - 5 + 1 = 6 samples are needed. 33..37 are five, so 38 completes the
    // trace.
    Feed(SampleLines(33, Ramp(33, 5)));
    EXPECT_EQ(model.m_TrigState.bActive, 1) << "the part after the trigger is one short";
    Feed(SampleLines(38, {38}));
    EXPECT_EQ(model.m_TrigState.bActive, 0);
    acquisition.EndTriggerTrace();
    EXPECT_EQ(model.m_nTriggerPos, 5);
    EXPECT_EQ(model.m_DispData.pCh[0][5], 33);
    // Slot 5 holds the trigger sample 33, and the five slots before it hold 28..32.
    EXPECT_EQ(model.m_DispData.pCh[0][0], 28);
}

TEST_F(ExtractTest, RepeatShowsTheTraceAndArmsAgain)
{
    Setup(4, 1);
    model.m_TraceSet.SEL_DAT_CH[0] = 3;
    model.m_TrigSet.LEVEL = 10;
    acquisition.StartTriggerTrace();
    FeedSkipped();
    // With level 10, values 5..9 stay below it, and 10 crosses it and lands at slot 0.
    Feed(SampleLines(0, Ramp(5, 12)));
    ASSERT_EQ(model.m_TrigState.bActive, 0);
    // Shows the finished trace and arms a new trigger while the stream keeps running.
    acquisition.RepeatTriggerTrace();
    EXPECT_EQ(model.m_DispData.pCh[0][0], 10);
    EXPECT_EQ(model.m_TrigState.bActive, 1);
    EXPECT_EQ(model.m_TrigState.bTriggered, 0);
    EXPECT_TRUE(model.IsTracing()) << "the stream goes on";
    // The zeros fall below level 10 again, so 20 is the next crossing, and 20..24 are the N + 1 =
    // 5 samples that complete the trace.
    Feed(SampleLines(12, {0, 0, 20, 21, 22, 23, 24}));
    EXPECT_EQ(model.m_TrigState.bActive, 0);
    acquisition.EndTriggerTrace();
    EXPECT_EQ(model.m_DispData.pCh[0][0], 20);
}

TEST_F(ExtractTest, ALineErrorStopsATraceOrEndsAWaitingCommand)
{
    Setup(4, 0);
    // With no trace running, a line error is answered in the receiver as an NG reply for node 2,
    // so a command waiting on it ends.
    acquisition.SetNodeNo(2);
    EXPECT_EQ(acquisition.OnLineError(), CTraceAcquisition::LineError::Reported);
    EXPECT_EQ(acquisition.Receiver().Snapshot(), CString(u"NG.2\r\n"));

    acquisition.StartMonitorTrace();
    // With error display on, a line error during a trace only asks for a warning and leaves
    // bLinkError clear.
    model.m_Options.ERROR_DISPLAY = 1;
    EXPECT_EQ(acquisition.OnLineError(), CTraceAcquisition::LineError::ShowWarning);
    EXPECT_EQ(model.m_TrigState.bLinkError, 0);
    model.m_Options.ERROR_DISPLAY = 0;
    // With display off, the error stops the trace, and the following stop returns TRUE to report
    // it.
    EXPECT_EQ(acquisition.OnLineError(), CTraceAcquisition::LineError::StopTrace);
    EXPECT_TRUE(acquisition.StopMonitorTrace()) << "the stop reports the link error";

    acquisition.StartMonitorTrace();
    // With ERROR_CHECK 0, the error is only reported, and the stop returns FALSE.
    model.m_Options.ERROR_CHECK = 0;
    EXPECT_EQ(acquisition.OnLineError(), CTraceAcquisition::LineError::Reported);
    EXPECT_FALSE(acquisition.StopMonitorTrace());
}

// Counts the completion messages of the trigger trace.
class ExecWindow : public CWnd {
public:
    // A hidden window whose handle is given to the acquisition as the execution window.
    ExecWindow() { CreateEx(0, AfxRegisterWndClass(0), u"", 0, RECT{}, nullptr, 0); }
    ~ExecWindow() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Only completion messages are counted, and every other message goes to the default
        // handling.
        if (message == WM_TRACE_COMPLETE) {
            ++completed;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    int completed = 0;
};

// A live trace window's acquisition over a real link to the emulator.
class LiveTraceTest : public ::testing::Test {
protected:
    LiveTraceTest()
        : window([this](LPARAM lParam) {
              // LOWORD of lParam carries the link event: reads go to OnDataReceived and errors to
              // OnLineError.
              if (LOWORD(lParam) == LINK_EVENT_READ) acquisition.OnDataReceived();
              else if (LOWORD(lParam) == LINK_EVENT_ERROR) acquisition.OnLineError();
          })
    {
        emu::ControllerModel& c = emulator.AddController(1, "LB");
        c.SetControllerName("LB-C1");
        c.SetRobot("RB-7");
        c.SetVersion("2.00.001");
        // Parameters 94 to 97 hold the four channels' targets and 98 the interval, as the settings
        // test reads and writes them. 72 and 9 come back as nK72 and nK9.
        c.SetParameter(72, 3);
        c.SetParameter(9, 44);
        c.SetParameter(94, 5);
        c.SetParameter(95, 6);
        c.SetParameter(98, 2);
        // The link posts its events to window, the acquisition sends through the link to node 1,
        // and completion messages go to exec.
        link.link.AttatchWnd(window.m_hWnd);
        acquisition.SetCommMan(&link.link);
        acquisition.SetNodeNo(1);
        acquisition.SetExecWindow(exec.m_hWnd);
    }

    ScopedSettingsFolder settings;
    ScriptedMessageBox boxes;
    emu::Emulator emulator;
    EmulatorLink link;
    CTraceModel model;
    CTraceAcquisition acquisition{model};
    ExecWindow exec;
    LinkWindow window;
};

TEST_F(LiveTraceTest, ReadsAndWritesTheControllersTraceSettings)
{
    ASSERT_TRUE(link.OpenTcp(emulator.ServeTcp()));
    // Once a trace has ended, command replies are left to the commands.
    acquisition.StartMonitorTrace();
    acquisition.StopMonitorTrace();
    // The value of option board 8 is read back as m_nOptionBank.
    emulator.Controller(1).SetOptionBoard(8, 3);
    ASSERT_TRUE(acquisition.InitSetting());
    EXPECT_EQ(model.m_RobConSet.strController, CString(u"LB-C1"));
    EXPECT_EQ(model.m_RobConSet.strRobot, CString(u"RB-7"));
    EXPECT_EQ(model.m_RobConSet.strVersion, CString(u"2.00.001"));
    EXPECT_EQ(model.m_RobConSet.nK72, 3);
    EXPECT_EQ(model.m_RobConSet.nK9, 44);
    EXPECT_EQ(model.m_nOptionBank, 3);

    tracesettag set;
    set.SEL_DAT_CH[0] = 5;
    set.SEL_BIT_CH[0] = 2;
    set.SEL_BIT_CH[1] = 3;
    // A channel whose target (5) matches parameter 94 keeps its bit 2. Channel 2 takes 6 from
    // parameter 95 with bit 0.
    ASSERT_EQ(acquisition.GetTraceSet(set), 1);
    EXPECT_EQ(set.SEL_DAT_CH[0], 5);
    EXPECT_EQ(set.SEL_BIT_CH[0], 2) << "an unchanged target keeps its bit";
    EXPECT_EQ(set.SEL_DAT_CH[1], 6);
    EXPECT_EQ(set.SEL_BIT_CH[1], 0) << "a new target starts at bit 0";
    EXPECT_EQ(set.wInterval, 2);

    set.SEL_DAT_CH[2] = 11;
    set.SEL_DAT_CH[3] = 12;
    set.wInterval = 9;
    set.byTargetChange = 0x04 | 0x80;  // channel 3's target, channel 4's bit only
    // Only the flagged interval and the flagged targets are written. Channel 3's target goes to
    // parameter 96, and channel 4's unflagged target leaves 97 as it was.
    set.byChangeFlags = kIntervalChanged;
    ASSERT_EQ(acquisition.SetTraceSet(set), 1);
    EXPECT_EQ(emulator.Controller(1).Parameter(96), 11);
    EXPECT_EQ(emulator.Controller(1).Parameter(97), 0) << "a changed bit alone is not written";
    EXPECT_EQ(emulator.Controller(1).Parameter(98), 9);

    // Every K command now gets an NG reply, so writing channel 1's target fails and SetTraceSet
    // returns 0.
    emulator.Script().OnKeyword("K", emu::Fault::Ng(0x43));
    set.byTargetChange = 0x01;
    EXPECT_EQ(acquisition.SetTraceSet(set), 0);
}

TEST_F(LiveTraceTest, AMonitorTraceRecordsTheStreamInOrder)
{
    emu::ControllerModel& c = emulator.Controller(1);
    c.SetParameter(98, 1);
    // Channel 4 is a bit target: its field is hexadecimal.
    c.SetTraceSource([](uint32_t i) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%x", (i % 2) << 3);
        return std::to_string(i) + "," + std::to_string(i) + "," + std::to_string(-static_cast<int>(i)) + ",7," + hex;
    });
    ASSERT_TRUE(link.OpenTcp(emulator.ServeTcp()));
    model.m_TraceSet.TRACE_NUM = 100;
    model.m_TraceSet.bBitTarget[3] = 1;
    model.m_TraceSet.SEL_BIT_CH[3] = 3;
    ASSERT_TRUE(model.AllocBuffers());

    acquisition.StartMonitorTrace();
    ASSERT_TRUE(PumpUntil([&] { return model.GetPtrLoopedFlag() == 1; }));
    // Samples are taken out of the link as they arrive, so its input buffer stays empty.
    EXPECT_EQ(link.link.GetInBuff(), CString()) << "the samples do not pile up in the link's buffer";
    EXPECT_FALSE(acquisition.StopMonitorTrace());
    ASSERT_TRUE(PumpUntil([&] { return emulator.ReceivedCommands().size() >= 2; }));
    const std::vector<std::string> commands = emulator.ReceivedCommands();
    // The stream is switched on and off with K99 for node 1.
    EXPECT_EQ(commands.front(), "@K99.1=1");
    EXPECT_EQ(commands.back(), "@K99.1=0");
    // Lets any samples still in flight arrive after the stop before the ring is checked.
    PumpFor(100ms);

    // Every slot holds one sample whole; older slots hold older samples.
    const int n = 100;
    // The update pointer is the next slot to write, so the newest sample sits one slot before it.
    // With N = 100 and the pointer at 0, that is slot 100.
    const int newest = (model.GetUpdatePointer() + n) % (n + 1);
    for (int k = 0; k < n; ++k) {
        // Walks back from the newest slot. The last older slot is the update pointer itself, the
        // oldest sample.
        const int slot = (newest + n + 1 - k) % (n + 1);
        const int older = (slot + n) % (n + 1);
        const std::int32_t index = model.m_DispData.pCh[0][slot];
        ASSERT_EQ(model.m_DispData.pCh[1][slot], -index) << slot;
        ASSERT_EQ(model.m_DispData.pCh[2][slot], 7) << slot;
        ASSERT_EQ(model.m_DispData.pCh[3][slot], index % 2) << slot;
        // A link that falls behind loses samples, never reorders them.
        ASSERT_LT(model.m_DispData.pCh[0][older], index) << slot;
    }
}

TEST_F(LiveTraceTest, ATriggerTraceCompletesAndTellsTheExecutionWindow)
{
    emu::ControllerModel& c = emulator.Controller(1);
    c.SetParameter(98, 1);
    // Channel 1 is a sawtooth of i % 200, so it crosses level 150 rising once every 200 samples.
    c.SetTraceSource([](uint32_t i) { return std::to_string(i) + "," + std::to_string(i % 200) + ",0,0,0"; });
    ASSERT_TRUE(link.OpenTcp(emulator.ServeTcp()));
    model.m_TraceSet.TRACE_MODE = 1;
    model.m_TraceSet.TRACE_NUM = 100;
    model.m_TraceSet.SEL_DAT_CH[0] = 5;
    model.m_TrigSet.PRE_TRIGGER = 20;
    model.m_TrigSet.LEVEL = 150;
    ASSERT_TRUE(model.AllocBuffers());

    acquisition.StartTriggerTrace();
    ASSERT_TRUE(PumpUntil([&] { return exec.completed == 1; }));
    acquisition.EndTriggerTrace();
    // 20 % of 100 places the trigger sample at 20.
    EXPECT_EQ(model.m_nTriggerPos, 20);
    EXPECT_GE(model.m_DispData.pCh[0][20], 150);
    EXPECT_LT(model.m_DispData.pCh[0][19], 150) << "the level is crossed at the trigger sample";
    EXPECT_LT(model.m_DispData.pCh[0][0], model.m_DispData.pCh[0][19]) << "the pre-trigger part is older";
    ASSERT_TRUE(PumpUntil([&] { return emulator.ReceivedCommands().size() >= 2; }));
    // After completion the acquisition switches the stream off without being told.
    EXPECT_EQ(emulator.ReceivedCommands().back(), "@K99.1=0");
}

TEST_F(LiveTraceTest, ClosingStopsTheStreamAndTheProgramUnlessToldNot)
{
    ASSERT_TRUE(link.OpenTcp(emulator.ServeTcp()));
    struct Case {
        const char* name;
        std::int32_t optionBank;
        bool shift;
        bool stops;
    };
    // A plain close sends both the stream stop and STOP. Holding Shift or having option bank 8 set
    // sends only the stream stop.
    for (const Case& c : {Case{"plain close", 0, false, true}, Case{"Shift held", 0, true, false},
                          Case{"option bank 8 set", 1, false, false}}) {
        SCOPED_TRACE(c.name);
        emulator.ClearLog();
        model.m_nOptionBank = c.optionBank;
        EXPECT_EQ(acquisition.CloseController(c.shift), 1);
        ASSERT_TRUE(PumpUntil([&] { return emulator.ReceivedCommands().size() >= (c.stops ? 2u : 1u); }));
        PumpFor(50ms);
        std::vector<std::string> expected = {"@K99.1=0"};
        if (c.stops) expected.push_back("@STOP.1");
        EXPECT_EQ(emulator.ReceivedCommands(), expected);
    }
    // Marks the model as tracing directly, without starting a stream, to see that a close is
    // refused and sends nothing.
    model.m_bTracing = 1;
    emulator.ClearLog();
    EXPECT_EQ(acquisition.CloseController(false), 0) << "ignored while tracing";
    PumpFor(50ms);
    EXPECT_TRUE(emulator.ReceivedCommands().empty());
    model.m_bTracing = 0;
}

}  // namespace
