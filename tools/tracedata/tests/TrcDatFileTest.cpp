/*
 * Checks that SaveTrcDat and LoadTrcDat carry a trace through a CRLF text file and back. The file
 * holds a start marker, blocks of header and value lines each closed by an empty line, the
 * samples, the trigger position and the reversed marker. A load that stops reports the step it
 * reached through its phase argument and leaves the target contents untouched. TrcDatFailureText
 * turns a result into the message the calling window shows. Saves refuse pipes and devices, and
 * keep the old file whole when they fail. ShowFile and CloseFile swap the live trace for a loaded
 * file and back.
 */
#include "tools/tracedata/TrcDatFile.h"
#include "tools/tests/ToolsTestSupport.h"

#include "tests/support/ScriptedMessageBox.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <sstream>

namespace {

using namespace toolstest;

// A live trace of N samples per channel with every record set.
void FillModel(CTraceModel& model, int n)
{
    // The count is set before AllocBuffers. Each channel then has n + 1 sample slots, as the loops
    // up to i <= n show.
    model.m_TraceSet.TRACE_MODE = 0;
    model.m_TraceSet.TRACE_NUM = n;
    ASSERT_TRUE(model.AllocBuffers());
    model.m_RobConSet.strController = u"LB";
    model.m_RobConSet.strVersion = u"1.02.003";
    model.m_RobConSet.strRobot = u"RB-100";
    model.m_TraceSet.wInterval = 7;
    model.m_TrigSet = TraceTriggerSettings{1, 2, 1, 30, -500, 0};
    model.m_GraphSet.TITLE = u"Axis run";
    model.m_GraphSet.bTitleFrame = 1;
    // This colour is written as the decimal 1193046 in the file.
    model.m_GraphSet.crTitleFrame = 0x123456;
    model.m_GraphSet.SPLIT_NUM = 2;
    model.m_GraphSet.ZOOM = 5;
    for (int ch = 0; ch < kTraceChannelCount; ++ch) {
        // Values near the top of 16 bits and bits 28 to 31 sit just inside the limits the loader
        // checks.
        model.m_TraceSet.SEL_DAT_CH[ch] = static_cast<std::uint16_t>(60000 + ch);
        model.m_TraceSet.SEL_BIT_CH[ch] = static_cast<std::uint8_t>(28 + ch);
        model.m_GraphSet.GRAPH_NO_CH[ch] = ch / 2;
        model.m_GraphSet.POSITION_CH[ch] = 11 - ch;
        model.m_GraphSet.LINE_WIDTH_CH[ch] = 3;
        // Channel 1's empty unit is saved as NULL.
        model.m_GraphSet.strUnit[ch] = ch == 1 ? CString() : CString(u"mm");
        model.m_RangeSet.nUpperLimit[ch] = 3000 + ch;
        model.m_RangeSet.MANU_MIN_REAL_CH[ch] = -0.5 - ch;
        model.m_ScaleSet.SCL_TYPE_CH[ch] = ch % 3;
        model.m_ScaleSet.POINT_2_SC_CH[ch] = 0.25 * ch;
        // Even channels count up and odd ones count down, so a row read back out of order or from
        // the wrong channel shows.
        for (int i = 0; i <= n; ++i) model.m_DispData.pCh[ch][i] = (ch + 1) * 100000 + i * (ch % 2 ? -1 : 1);
    }
    // An empty label is saved as NULL. The other labels keep their defaults, such as CH4.
    model.m_GraphSet.strLabel[2] = CString();
    // For n = 1000 the trigger sits at row 500.
    model.m_nTriggerPos = n / 2;
}

class TrcDatFileTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the settings folder and the message catcher exist
    // before the English module loads.
    TrcDatFileTest() { EXPECT_TRUE(language.Loaded()); }
    std::string NativePath(const char* name) const { return settings.Path() + "/" + name; }
    CString PathOf(const char* name) const { return CString::FromUtf8(NativePath(name)); }
    // The lines of a small trace saved under the name.
    std::vector<std::string> SavedLines(const char* name);

    ScopedSettingsFolder settings;
    ScriptedMessageBox boxes;
    ScopedTestLanguage language{"en"};
};

TEST_F(TrcDatFileTest, ASavedTraceLoadsBackWithEveryRecordAndTheRingUnrolled)
{
    // Each case gives the ring's looped flag, its update pointer and the slot the saved rows
    // should start from.
    struct Case {
        const char* name;
        int looped;
        int updatePointer;
        int firstSlot;
    };
    const Case cases[] = {
        {"a ring that has wrapped starts at the update pointer", 1, 400, 400},
        {"a ring that has not wrapped starts at 0", 0, 400, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTraceModel model;
        FillModel(model, 1000);
        model.m_bPtrLooped = c.looped;
        model.m_nUpdatePointer = c.updatePointer;
        int phase = -1;
        ASSERT_TRUE(SaveTrcDat(PathOf("run.trd"), model, phase));
        EXPECT_EQ(phase, kTrdPhaseDone);

        TraceFileContents file;
        ASSERT_TRUE(LoadTrcDat(PathOf("run.trd"), file, phase));
        EXPECT_EQ(phase, kTrdPhaseDone);
        EXPECT_EQ(file.robCon.strVersion, CString(u"1.02.003"));
        EXPECT_EQ(file.traceSet.TRACE_NUM, 1000);
        EXPECT_EQ(file.traceSet.wInterval, 7);
        EXPECT_EQ(file.trigSet.PRE_TRIGGER, 30);
        EXPECT_EQ(file.trigSet.SOURCE, 2);
        EXPECT_EQ(file.trigSet.LEVEL, -500);
        EXPECT_EQ(file.graphSet.TITLE, CString(u"Axis run"));
        EXPECT_EQ(file.graphSet.crTitleFrame, 0x123456u);
        EXPECT_EQ(file.graphSet.SPLIT_NUM, 2);
        EXPECT_EQ(file.graphSet.ZOOM, 5);
        EXPECT_TRUE(file.graphSet.strUnit[1].IsEmpty()) << "an empty unit is written NULL and read back empty";
        EXPECT_TRUE(file.graphSet.strLabel[2].IsEmpty());
        EXPECT_EQ(file.graphSet.strLabel[3], CString(u"CH4"));
        for (int ch = 0; ch < kTraceChannelCount; ++ch) {
            SCOPED_TRACE(ch);
            EXPECT_EQ(file.traceSet.SEL_DAT_CH[ch], 60000 + ch);
            EXPECT_EQ(file.traceSet.SEL_BIT_CH[ch], 28 + ch);
            EXPECT_EQ(file.graphSet.POSITION_CH[ch], 11 - ch);
            EXPECT_EQ(file.graphSet.crChannel[ch], model.m_GraphSet.crChannel[ch]);
            EXPECT_EQ(file.rangeSet.nUpperLimit[ch], 3000 + ch);
            EXPECT_DOUBLE_EQ(file.rangeSet.MANU_MIN_REAL_CH[ch], -0.5 - ch);
            EXPECT_EQ(file.scaleSet.SCL_TYPE_CH[ch], ch % 3);
            EXPECT_DOUBLE_EQ(file.scaleSet.POINT_2_SC_CH[ch], 0.25 * ch);
            for (int row = 0; row <= 1000; ++row) {
                // The saved rows unroll the 1001-slot ring. With a wrapped ring and pointer 400,
                // row 0 is slot 400 and row 601 is slot 0.
                const int slot = (c.firstSlot + row) % 1001;
                ASSERT_EQ(file.data.pCh[ch][row], model.m_DispData.pCh[ch][slot]) << "row " << row;
            }
        }
        EXPECT_EQ(file.nTriggerPos, 500);
    }
    // No message box appears: failures come back as values.
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(TrcDatFileTest, TheFileHasMarkersEmptyLinesAndNullTexts)
{
    CTraceModel model;
    FillModel(model, 2);
    model.m_RobConSet.strRobot = CString();
    model.m_GraphSet.TITLE = CString();
    model.m_GraphSet.strLabel[0] = u"speed, actual";
    int phase = 0;
    ASSERT_TRUE(SaveTrcDat(PathOf("small.trd"), model, phase));
    const std::string text = testsupport::Slurp(NativePath("small.trd"));

    // rfind(..., 0) == 0 tests that the text starts with the marker, the controller block and an
    // empty NULL robot.
    EXPECT_EQ(text.rfind("[Trace Data File]\r\n\r\nController,Version,Robot\r\nLB,1.02.003,NULL\r\n\r\n", 0), 0u)
        << text.substr(0, 120);
    EXPECT_NE(text.find("Trigger Mode,Pre-trigger,Source,Level,Slope\r\n1,30,2,-500,1\r\n\r\n"), std::string::npos);
    EXPECT_NE(text.find("Title,Title Frame,Frame Colour\r\nNULL,1,1193046\r\n"), std::string::npos);
    // A comma inside a text is saved as a semicolon, and the semicolon stays on load.
    EXPECT_NE(text.find("Label Ch.1,Label Ch.2,Label Ch.3,Label Ch.4\r\nspeed; actual,CH2,NULL,CH4\r\n"),
              std::string::npos)
        << "a separator inside a text would shift every later value";
    EXPECT_NE(text.find("\r\n\r\nTrigger Position\r\n1\r\n\r\n]eliF ataD ecarT["), std::string::npos);
    // The last 19 bytes are the 17-character reversed marker and its CRLF.
    EXPECT_EQ(text.substr(text.size() - 19), "]eliF ataD ecarT[\r\n") << "no empty line after the end marker";

    TraceFileContents file;
    ASSERT_TRUE(LoadTrcDat(PathOf("small.trd"), file, phase));
    EXPECT_TRUE(file.robCon.strRobot.IsEmpty());
    EXPECT_TRUE(file.graphSet.TITLE.IsEmpty());
    EXPECT_EQ(file.graphSet.strLabel[0], CString(u"speed; actual"));
}

// The lines of a good file of N = 2, to damage one at a time.
std::vector<std::string> Lines(const std::string& text)
{
    // Lines split on CRLF and keep a final piece that has no CRLF. A text ending in CRLF gives no
    // trailing empty line.
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::vector<std::string> TrcDatFileTest::SavedLines(const char* name)
{
    CTraceModel model;
    FillModel(model, 2);
    int phase = 0;
    EXPECT_TRUE(SaveTrcDat(PathOf(name), model, phase));
    return Lines(testsupport::Slurp(NativePath(name)));
}

std::string Join(const std::vector<std::string>& lines)
{
    std::string text;
    // Every line, the last included, ends with CRLF, as a saved file does.
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

int IndexOf(const std::vector<std::string>& lines, const std::string& label)
{
    // This returns the first line starting with the label, or -1. Adding 1 gives the value line
    // under a header, and a missing header gives 0, which the ASSERT_GT checks catch.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(label, 0) == 0) return static_cast<int>(i);
    return -1;
}

TEST_F(TrcDatFileTest, ADamagedFileIsRefusedAtItsStepAndChangesNothing)
{
    CTraceModel model;
    FillModel(model, 2);
    int phase = 0;
    ASSERT_TRUE(SaveTrcDat(PathOf("good.trd"), model, phase));
    const std::vector<std::string> good = Lines(testsupport::Slurp(NativePath("good.trd")));
    const int traceValues = IndexOf(good, "Trace Mode") + 1;
    const int zoomValues = IndexOf(good, "Graphs,Zoom") + 1;
    const int firstSample = IndexOf(good, "Data Ch.1") + 1;
    const int position = IndexOf(good, "Trigger Position") + 1;
    const int targets = IndexOf(good, "Target Ch.1") + 1;
    const int bits = IndexOf(good, "Bit Ch.1") + 1;
    const int trigger = IndexOf(good, "Trigger Mode") + 1;
    const int draw = IndexOf(good, "Draw Ch.1") + 1;
    const int autoRange = IndexOf(good, "Auto Range Ch.1") + 1;
    const int manualMax = IndexOf(good, "Manual Max Ch.1") + 1;
    const int scaling = IndexOf(good, "Scaling Ch.1") + 1;
    for (int index : {targets, bits, trigger, draw, autoRange, manualMax, scaling}) ASSERT_GT(index, 0);
    ASSERT_GT(traceValues, 0);
    ASSERT_GT(zoomValues, 0);
    ASSERT_GT(firstSample, 0);
    ASSERT_GT(position, 0);

    struct Case {
        const char* name;
        std::function<void(std::vector<std::string>&)> damage;
        int phase;
    };
    // Each case damages one line of the good file and gives the phase where loading must stop. For
    // example, index 3 is the controller value line, after the marker, an empty line and the
    // header.
    const Case cases[] = {
        {"no start marker", [](auto& l) { l[0] = "something else"; }, 0},
        {"a field lost from the controller line", [](auto& l) { l[3] = "LB,,RB-100"; }, 1},
        {"a trace count that is no number", [&](auto& l) { l[traceValues] = "0,two,7"; }, 2},
        {"a trace count of 0", [&](auto& l) { l[traceValues] = "0,0,7"; }, 2},
        {"a trace count beyond the set-up's range", [&](auto& l) { l[traceValues] = "0,100001,7"; }, 2},
        {"a block that does not end with an empty line", [&](auto& l) { l[traceValues + 5] = "x"; }, 2},
        {"a zoom index out of range", [&](auto& l) { l[zoomValues] = "2,8"; }, 4},
        {"a target beyond 16 bits", [&](auto& l) { l[targets] = "1,65536,3,4"; }, 2},
        {"a negative target", [&](auto& l) { l[targets] = "1,-1,3,4"; }, 2},
        {"a bit index beyond 31", [&](auto& l) { l[bits] = "0,32,0,0"; }, 2},
        {"a trigger source above 4", [&](auto& l) { l[trigger] = "1,30,5,-500,0"; }, 3},
        {"a slope above 1", [&](auto& l) { l[trigger] = "1,30,2,-500,2"; }, 3},
        {"a pre-trigger above 100", [&](auto& l) { l[trigger] = "1,101,2,-500,0"; }, 3},
        {"a draw flag of 2", [&](auto& l) { l[draw] = "1,2,1,1"; }, 4},
        {"an auto-range flag of -1", [&](auto& l) { l[autoRange] = "1,-1,1,1"; }, 5},
        {"a manual maximum equal to its minimum", [&](auto& l) { l[manualMax] = "1000,-1000,1000,1000"; }, 5},
        {"a scale type of 3", [&](auto& l) { l[scaling] = "0,1,3,0"; }, 6},
        {"a sample that is no number", [&](auto& l) { l[firstSample + 1] = "1,2,x,4"; }, 7},
        {"cut inside the samples", [&](auto& l) { l.resize(firstSample + 2); }, 7},
        {"a trigger position past the samples", [&](auto& l) { l[position] = "3"; }, 7},
        {"no end marker", [](auto& l) { l.pop_back(); }, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = good;
        c.damage(lines);
        testsupport::Spit(NativePath("bad.trd"), Join(lines));
        TraceFileContents file;
        // The title is set before the load and checked after, so a load that stops must write
        // nothing into the contents.
        file.graphSet.TITLE = u"untouched";
        int failedAt = -1;
        EXPECT_FALSE(LoadTrcDat(PathOf("bad.trd"), file, failedAt));
        EXPECT_EQ(failedAt, c.phase);
        EXPECT_EQ(file.graphSet.TITLE, CString(u"untouched"));
        EXPECT_FALSE(file.data.IsAllocated());
    }
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(TrcDatFileTest, AFileWrittenInOneLanguageOpensInTheOther)
{
    // One file is written with the Japanese module loaded and the other with English. Each must
    // load under the other language.
    const std::string japanesePath = NativePath("japanese.trd");
    const std::string englishPath = NativePath("english.trd");
    {
        ScopedTestLanguage ja("ja");
        ASSERT_TRUE(ja.Loaded());
        CTraceModel model;
        FillModel(model, 3);
        int phase = 0;
        ASSERT_TRUE(SaveTrcDat(CString::FromUtf8(japanesePath), model, phase));
    }
    {
        CTraceModel model;
        FillModel(model, 3);
        int phase = 0;
        ASSERT_TRUE(SaveTrcDat(CString::FromUtf8(englishPath), model, phase));
    }
    TraceFileContents file;
    int phase = -1;
    EXPECT_TRUE(LoadTrcDat(CString::FromUtf8(japanesePath), file, phase)) << "Japanese file, English interface";
    EXPECT_EQ(phase, kTrdPhaseDone);
    EXPECT_EQ(file.graphSet.TITLE, CString(u"Axis run"));
    {
        ScopedTestLanguage ja("ja");
        TraceFileContents back;
        EXPECT_TRUE(LoadTrcDat(CString::FromUtf8(englishPath), back, phase)) << "English file, Japanese interface";
        EXPECT_EQ(phase, kTrdPhaseDone);
    }
}

TEST_F(TrcDatFileTest, AFileOfAnOlderVersionWithTheJapaneseMarkerOpens)
{
    std::vector<std::string> lines = SavedLines("old.trd");
    int phase = 0;
    // The code page is switched so the marker bytes below are taken as Shift-JIS text.
    AnsiCodePageScope japanese(CP_SHIFT_JIS);
    // "[トレースデータファイル]" and its reverse in the Japanese code page.
    lines.front() = "[\x83" "g\x83" "\x8c" "\x81" "[\x83" "X\x83" "f\x81" "[\x83" "^\x83" "t\x83" "@\x83" "C\x83" "\x8b" "]";
    // The last line gets the reversed marker in the same code page.
    lines.back() = "]\x83" "\x8b" "\x83" "C\x83" "@\x83" "t\x83" "^\x81" "[\x83" "f\x83" "X\x81" "[\x83" "\x8c" "\x83" "g[";
    testsupport::Spit(NativePath("old.trd"), Join(lines));
    TraceFileContents file;
    EXPECT_TRUE(LoadTrcDat(PathOf("old.trd"), file, phase));
    EXPECT_EQ(phase, kTrdPhaseDone);
}

TEST_F(TrcDatFileTest, TextsAreCutToTheLengthsTheWindowShows)
{
    CTraceModel model;
    FillModel(model, 2);
    // Saving and loading again cuts the title from 80 to 50, the unit from 30 to 14 and the label
    // from 90 to 40.
    model.m_GraphSet.TITLE = CString(u'T', 80);
    model.m_GraphSet.strUnit[0] = CString(u'u', 30);
    model.m_GraphSet.strLabel[1] = CString(u'l', 90);
    int phase = 0;
    ASSERT_TRUE(SaveTrcDat(PathOf("long.trd"), model, phase));
    TraceFileContents file;
    ASSERT_TRUE(LoadTrcDat(PathOf("long.trd"), file, phase));
    EXPECT_EQ(file.graphSet.TITLE, CString(u'T', 50));
    EXPECT_EQ(file.graphSet.strUnit[0], CString(u'u', 14));
    EXPECT_EQ(file.graphSet.strLabel[1], CString(u'l', 40));
}

TEST_F(TrcDatFileTest, AFailedSaveLeavesTheOldFileWhole)
{
    CTraceModel model;
    FillModel(model, 5);
    int phase = 0;
    ASSERT_TRUE(SaveTrcDat(PathOf("keep.trd"), model, phase));
    const std::string before = testsupport::Slurp(NativePath("keep.trd"));

    // The set-up changed the count but the samples were not reallocated yet.
    model.m_TraceSet.TRACE_NUM = 7;
    // The buffers hold 5 + 1 rows but the count says 7, so the save stops at phase 7 and the old
    // file keeps its bytes.
    EXPECT_FALSE(SaveTrcDat(PathOf("keep.trd"), model, phase));
    EXPECT_EQ(phase, 7);
    EXPECT_EQ(testsupport::Slurp(NativePath("keep.trd")), before);

    // The result has a status, and it also tests as a bool in the EXPECT_FALSE and ASSERT_TRUE
    // checks elsewhere.
    EXPECT_EQ(SaveTrcDat(PathOf("keep.trd"), model, phase).status, TrcDatResult::Status::Stopped);
}

TEST_F(TrcDatFileTest, APipeADeviceOrAnOverlongLineIsRefusedByName)
{
    std::vector<std::string> lines = SavedLines("good.trd");
    int phase = 0;
    // The controller line, grown far beyond what its three texts can be.
    lines[3] = "LB," + std::string(1 << 20, '9') + ",RB-100";
    testsupport::Spit(NativePath("long.trd"), Join(lines));
    // A FIFO with no writer and a link to an endless device. Both are refused as CannotOpen at
    // phase 0, and the message names the path and the reason.
    ASSERT_EQ(::mkfifo(NativePath("pipe.trd").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", NativePath("zero.trd"));

    for (const char* name : {"pipe.trd", "zero.trd"}) {
        SCOPED_TRACE(name);
        TraceFileContents file;
        const TrcDatResult result = LoadTrcDat(PathOf(name), file, phase);
        EXPECT_EQ(result.status, TrcDatResult::Status::CannotOpen);
        EXPECT_EQ(phase, 0);
        const CString text = TrcDatFailureText(result, IDS_TRD_CANNOT_LOAD, phase);
        EXPECT_GE(text.Find(u"cannot be opened"), 0) << text.ToUtf8();
        EXPECT_GE(text.Find(PathOf(name)), 0) << text.ToUtf8();
        EXPECT_GE(text.Find(u"is a folder, a device or a pipe"), 0) << text.ToUtf8();
        // Nor is one replaced by a saved trace.
        CTraceModel model;
        FillModel(model, 2);
        EXPECT_EQ(SaveTrcDat(PathOf(name), model, phase).status, TrcDatResult::Status::CannotOpen);
    }
    // The refused save left the pipe a pipe, not a regular file.
    EXPECT_FALSE(std::filesystem::is_regular_file(NativePath("pipe.trd")));
    TraceFileContents file;
    const TrcDatResult result = LoadTrcDat(PathOf("long.trd"), file, phase);
    EXPECT_EQ(result.status, TrcDatResult::Status::Stopped);
    EXPECT_EQ(phase, 1);
    EXPECT_FALSE(file.data.IsAllocated());
    const CString text = TrcDatFailureText(result, IDS_TRD_CANNOT_LOAD, phase);
    // The message shows the phase plus one: phase 1 reads as "Phase = 2".
    EXPECT_GE(text.Find(u"Phase = 2"), 0) << text.ToUtf8();
    EXPECT_GE(text.Find(PathOf("long.trd")), 0) << text.ToUtf8();
    EXPECT_GE(text.Find(u"has a line longer than 4096 bytes"), 0) << text.ToUtf8();
    EXPECT_TRUE(boxes.Shown().empty()) << "the window that asked tells the user";
}


TEST_F(TrcDatFileTest, FailuresAreValuesWithTheMessageTheWindowShows)
{
    CTraceModel model;
    FillModel(model, 5);
    int phase = -1;
    TraceFileContents file;
    testsupport::Spit(NativePath("damaged.trd"), "not a trace\r\n");
    // A 250-character name, with an existing file under it that the save must replace.
    const std::string longName(250, 'n');
    testsupport::Spit(NativePath(longName.c_str()), "an old file\r\n");
    ASSERT_TRUE(SaveTrcDat(PathOf("saved.trd"), model, phase));
    struct Row {
        const char* name;
        std::function<TrcDatResult()> run;
        TrcDatResult::Status status;
        int phase;
        UINT stepMessage;
        const char16_t* text;
    };
    const Row rows[] = {
        {"save into a folder that is not there", [&] { return SaveTrcDat(PathOf("no-such-folder/x.trd"), model, phase); },
         TrcDatResult::Status::CannotOpen, 0, IDS_TRD_CANNOT_SAVE, u"cannot be opened"},
        {"load of a file that is not there", [&] { return LoadTrcDat(PathOf("missing.trd"), file, phase); },
         TrcDatResult::Status::CannotOpen, 0, IDS_TRD_CANNOT_LOAD, u"cannot be opened"},
        {"load of a file without the marker", [&] { return LoadTrcDat(PathOf("damaged.trd"), file, phase); },
         TrcDatResult::Status::Stopped, 0, IDS_TRD_CANNOT_LOAD, u"The trace data file cannot be read.\nPhase = 1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        phase = -1;
        const TrcDatResult result = row.run();
        EXPECT_FALSE(result);
        EXPECT_EQ(result.status, row.status);
        EXPECT_EQ(phase, row.phase);
        const CString text = TrcDatFailureText(result, row.stepMessage, phase);
        EXPECT_NE(text.Find(row.text), -1) << text.ToUtf8();
        // Only a stopped read or write names a phase. A file that could not be opened has none.
        EXPECT_EQ(text.Find(u"Phase") != -1, row.status == TrcDatResult::Status::Stopped)
            << "a file that could not be opened has no step to name";
    }
    // A name as long as the file system takes still leaves room for the
    // temporary file the save writes first.
    EXPECT_TRUE(SaveTrcDat(PathOf(longName.c_str()), model, phase));
    // The replaced file now matches an ordinary save of the same model.
    EXPECT_EQ(testsupport::Slurp(NativePath(longName.c_str())), testsupport::Slurp(NativePath("saved.trd")));
    // A result built by hand with status Stopped. Phase 7 is shown as 8.
    EXPECT_EQ(TrcDatFailureText({TrcDatResult::Status::Stopped, {}}, IDS_TRD_CANNOT_LOAD, 7),
              CString(u"The trace data file cannot be read.\nPhase = 8"));
    EXPECT_TRUE(boxes.Shown().empty()) << "the window that asked tells the user";
}

TEST_F(TrcDatFileTest, ShowingAFileAndClosingItBringsBackTheLiveTraceExactly)
{
    CTraceModel other;
    FillModel(other, 3);
    int phase = 0;
    ASSERT_TRUE(SaveTrcDat(PathOf("other.trd"), other, phase));

    CTraceModel live;
    live.m_TraceSet.TRACE_NUM = 10;
    ASSERT_TRUE(live.AllocBuffers());
    for (int i = 0; i <= 10; ++i) live.m_DispData.pCh[1][i] = i * i;
    live.m_nUpdatePointer = 4;
    live.m_bPtrLooped = 1;
    live.m_bDataPresent = 1;
    live.m_GraphSet.TITLE = u"live";
    live.m_Options.GRAPH_DISP_MODE = 1;

    TraceFileContents file;
    ASSERT_TRUE(LoadTrcDat(PathOf("other.trd"), file, phase));
    // Showing the file takes its count, buffers and set-up, reports an update pointer of -1 and
    // sets the display mode to 0.
    live.ShowFile(file);
    EXPECT_TRUE(live.IsFileShown());
    EXPECT_EQ(live.m_TraceSet.TRACE_NUM, 3);
    EXPECT_EQ(live.m_nAllocatedNum, 3);
    EXPECT_EQ(live.m_GraphSet.TITLE, CString(u"Axis run"));
    EXPECT_EQ(live.m_DispData.pCh[0][3], other.m_DispData.pCh[0][3]);
    EXPECT_EQ(live.GetUpdatePointer(), -1);
    EXPECT_EQ(live.m_Options.GRAPH_DISP_MODE, 0);

    // A second file shown over the first keeps the live copy taken before.
    TraceFileContents again;
    ASSERT_TRUE(LoadTrcDat(PathOf("other.trd"), again, phase));
    live.ShowFile(again);

    // Closing brings back the live count, samples, ring pointer and looped flag. A second close
    // returns false because no file is shown.
    ASSERT_TRUE(live.CloseFile());
    EXPECT_FALSE(live.IsFileShown());
    EXPECT_EQ(live.m_TraceSet.TRACE_NUM, 10);
    EXPECT_EQ(live.m_nAllocatedNum, 10);
    EXPECT_TRUE(live.HasBuffers());
    EXPECT_EQ(live.m_GraphSet.TITLE, CString(u"live"));
    EXPECT_EQ(live.m_Options.GRAPH_DISP_MODE, 1);
    for (int i = 0; i <= 10; ++i) EXPECT_EQ(live.m_DispData.pCh[1][i], i * i);
    EXPECT_EQ(live.GetUpdatePointer(), 4);
    EXPECT_EQ(live.GetPtrLoopedFlag(), 1);
    EXPECT_FALSE(live.CloseFile());
}

}  // namespace
