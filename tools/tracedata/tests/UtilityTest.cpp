/*
 * Unit tests for the text helpers, the trace scaling conversions and the sample set functions,
 * written as gtest cases that mostly run through tables of rows, with SCOPED_TRACE naming each
 * row. The text tests turn UTF-8 literals into CString through W and compare the results. The
 * scaling tests fill TraceScaleSettings for one channel at a time and check both directions of
 * conversion, including degenerate settings and a seeded random round trip. The sample set tests
 * call allocation, copy, clear, reallocation, free and move in a fixed order, because each return
 * value depends on whether a set is allocated and how many samples it holds.
 */
#include "tools/tracedata/SampleSet.h"
#include "tools/tracedata/TraceScaling.h"
#include "tools/tracedata/TraceText.h"
#include "tools/link/TextUtility.h"

#include "tests/support/ScriptedMessageBox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <utility>

namespace {

// Lets table rows stay plain char strings, including rows with non-ASCII bytes.
CString W(const char* utf8) { return CString::FromUtf8(utf8); }

TEST(TextUtilityTest, CutsTokensLinesAndHeads)
{
    struct Case {
        const char* name;
        const char* text;
        char16_t ch;
        int start;
        const char* token;
    };
    // TokenTo should return the text up to and including the first ch at or after start, or empty
    // when none follows. CutTokenTo should return the same token and remove exactly its length
    // from the source.
    const Case tokens[] = {
        {"first line with its CR", "a\rb\r", u'\r', 0, "a\r"},
        {"from a later start", "a\rb\r", u'\r', 2, "b\r"},
        {"character missing after start", "a\rb", u'\r', 2, ""},
        {"start past the end", "a\r", u'\r', 5, ""},
    };
    for (const Case& c : tokens) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TokenTo(W(c.text), c.ch, c.start), W(c.token));
        CString text = W(c.text);
        const CString cut = CutTokenTo(text, c.ch, c.start);
        EXPECT_EQ(cut, W(c.token));
        // For example, cutting "a\rb\r" from start 0 gives "a\r" and leaves 2 of its 4 characters,
        // while an empty cut leaves the text at full length.
        EXPECT_EQ(text.GetLength(), W(c.text).GetLength() - cut.GetLength());
    }

    struct LastCase {
        const char* name;
        const char* text;
        const char* last;
    };
    // LastLine keeps a trailing LF with the final CR, and it returns text that has no CR whole.
    const LastCase lasts[] = {
        {"answer then OK", "x\r\nOK.\r\n", "OK.\r\n"},
        {"single CR at the end", "OK.1\r", "OK.1\r"},
        {"no CR", "abc", "abc"},
        {"three lines", "a\r\nb\r\nc\r\n", "c\r\n"},
        {"last line without LF yet", "K1.1=5\r\nOK.1\r", "OK.1\r"},
    };
    for (const LastCase& c : lasts) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LastLine(W(c.text), u'\r'), W(c.last));
    }

    // The head is the text before the first separator; the argument keeps what follows, without
    // the separator.
    CString address = u"192.168.0.1";
    EXPECT_EQ(SplitHead(address, u'.'), CString(u"192"));
    EXPECT_EQ(address, CString(u"168.0.1"));
    // With no separator, the whole text is the head and the argument is left empty.
    CString single = u"1";
    EXPECT_EQ(SplitHead(single, u'.'), CString(u"1"));
    EXPECT_TRUE(single.IsEmpty());
}

TEST(TraceTextTest, TrimsNumbersAndFormatsTimes)
{
    struct Trim {
        const char* in;
        const char* out;
    };
    // Zeros after the point are dropped, and so is the point when nothing follows it, while
    // integers without a point keep their zeros.
    for (const Trim& c : {Trim{"1.500", "1.5"}, Trim{"2.000", "2"}, Trim{"-0.2500", "-0.25"}, Trim{"100", "100"},
                          Trim{"0.0000", "0"}}) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(TrimNumberText(W(c.in)), W(c.out));
    }

    struct Time {
        double ms;
        const char* text;
    };
    // Input is in milliseconds. Whole seconds and above print as seconds (2000 gives 2s), smaller
    // values as milliseconds, and values below 1 ms as microseconds (0.5 gives 500us). 999.96
    // becomes 1000ms rather than seconds, and both 0.04 and NaN give ERROR.
    const Time times[] = {
        {2000.0, "2s"},     {1234.5, "1.2345s"}, {1500.0, "1.5s"},   {20000.0, "20s"},   {12.5, "12.5ms"},
        {12.0, "12ms"},     {0.5, "500us"},      {-3.0, "-3ms"},     {0.0, "0s"},        {0.04, "ERROR"},
        {999.96, "1000ms"}, {1.0, "1ms"},        {-1500.0, "-1.5s"}, {1000.1, "1.0001s"},
        {std::numeric_limits<double>::quiet_NaN(), "ERROR"},
    };
    for (const Time& c : times) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatTraceTime(c.ms), W(c.text));
    }
}

TEST(TraceTextTest, TakesFileNamesAndTitlesFromPaths)
{
    struct Case {
        const char* path;
        const char* name;
        const char* title;
    };
    // The name is what follows the last slash or backslash. The title cuts the name at its first
    // dot, so data.v2.trd gives data, but a name that starts with a dot stays whole.
    const Case cases[] = {
        {"C:\\traces\\data.trd", "data.trd", "data"},
        {"/home/user/traces/data.trd", "data.trd", "data"},
        {"data.v2.trd", "data.v2.trd", "data"},
        {"/tmp/.hidden", ".hidden", ".hidden"},
        {"plain", "plain", "plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileNameOfPath(W(c.path)), W(c.name));
        EXPECT_EQ(FileTitleOfPath(W(c.path)), W(c.title));
    }
}

TEST(TraceTextTest, SuggestsANameFromTheTitleAndTheTime)
{
    // tm_year counts from 1900 and tm_mon from zero, so the suffix shows the month one higher than
    // tm_mon.
    std::tm when{};
    when.tm_year = 2025 - 1900;
    when.tm_mon = 5;
    when.tm_mday = 1;
    when.tm_hour = 14;
    when.tm_min = 3;
    when.tm_sec = 9;
    struct Case {
        const char* title;
        const char* name;
    };
    const Case cases[] = {
        {"", "trace_20250601_140309.trd"},
        {"   ", "trace_20250601_140309.trd"},
        {"Axis 1 test run", "Axis 1 test run_20250601_140309.trd"},
        {" padded ", "padded_20250601_140309.trd"},
        // Nothing that names a folder or a pattern, or cuts the title short.
        {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j_20250601_140309.trd"},
        {"v1.2 speed", "v1_2 speed_20250601_140309.trd"},
        {"\xe8\xbb\xb8\xef\xbc\x91", "\xe8\xbb\xb8\xef\xbc\x91_20250601_140309.trd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const CString name = SuggestTraceFileName(W(c.title), when);
        EXPECT_EQ(name, W(c.name));
        // FileTitleOfPath cuts at the first dot, so this holds only while the suggested stem
        // contains no dot.
        EXPECT_EQ(FileTitleOfPath(name) + u".trd", name) << "the title is the whole stem";
    }
}

TEST(TraceScalingTest, ConvertsKnownValues)
{
    TraceScaleSettings s;
    s.SCL_TYPE_CH[0] = kScaleRatio;
    s.RATIO_CH[0] = 0.5;
    s.OFFSET_CH[0] = 10.0;
    s.SCL_TYPE_CH[1] = kScaleTwoPoint;
    s.POINT_1_CH[1] = 1000.0;
    s.POINT_1_SC_CH[1] = 10.0;
    s.POINT_2_CH[1] = 0.0;
    s.POINT_2_SC_CH[1] = 0.0;
    s.SCL_TYPE_CH[3] = 7;  // unknown types pass values through

    // Ratio type: 100 * 0.5 + 10 = 60. In reverse, (60 - 10) / 0.5 = 100, and (60.9 - 10) / 0.5 =
    // 101.8, which truncates to 101.
    EXPECT_DOUBLE_EQ(ScaleToEngineering(s, 0, 100), 60.0);
    EXPECT_EQ(ScaleToRaw(s, 0, 60.0), 100);
    EXPECT_EQ(ScaleToRaw(s, 0, 60.9), 101);
    // The two points are raw 1000 to 10 and raw 0 to 0, so raw 500 lies halfway and gives 5.0.
    EXPECT_DOUBLE_EQ(ScaleToEngineering(s, 1, 500), 5.0);
    EXPECT_EQ(ScaleToRaw(s, 1, 5.0), 500);
    // Channel 2 keeps default settings, which the test expects to pass values through unchanged.
    EXPECT_DOUBLE_EQ(ScaleToEngineering(s, 2, -7), -7.0);
    EXPECT_EQ(ScaleToRaw(s, 2, -7.9), -7) << "truncated toward zero";
    EXPECT_DOUBLE_EQ(ScaleToEngineering(s, 3, 42), 42.0);
}

TEST(TraceScalingTest, DegenerateScalingsGiveNoUndefinedRawValue)
{
    TraceScaleSettings s;
    s.SCL_TYPE_CH[0] = kScaleRatio;
    s.RATIO_CH[0] = 0.0;
    s.SCL_TYPE_CH[1] = kScaleTwoPoint;
    s.POINT_1_CH[1] = s.POINT_2_CH[1] = 3.0;
    s.SCL_TYPE_CH[2] = kScaleTwoPoint;
    s.POINT_1_SC_CH[2] = s.POINT_2_SC_CH[2] = 4.0;

    // The zero ratio gives 10 / 0, which saturates to the int64 maximum, while 0 / 0 gives 0.
    EXPECT_EQ(ScaleToRaw(s, 0, 10.0), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(ScaleToRaw(s, 0, 0.0), 0) << "0/0";
    // Both raw points are 3.0 and the scaled points are left at their defaults; the expected raw
    // value is 0.
    EXPECT_EQ(ScaleToRaw(s, 1, 1.0), 0);
    // Equal scaled points of 4.0 with 5.0 asked for saturate to the int64 maximum.
    EXPECT_EQ(ScaleToRaw(s, 2, 5.0), std::numeric_limits<std::int64_t>::max());
    // On the pass-through channel, 1e300 is beyond int64 and saturates. -1e12 fits in int64, but
    // ClampToRaw32 pins it to the int32 minimum.
    EXPECT_EQ(ScaleToRaw(s, 3, 1e300), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(ClampToRaw32(ScaleToRaw(s, 3, -1e12)), std::numeric_limits<std::int32_t>::min());
}

TEST(TraceScalingTest, RawValuesSurviveTheRoundTripThroughEngineeringUnits)
{
    // The fixed seed makes all 2000 rows reproducible, so a failing row number can be run again.
    std::mt19937 random(20240611);
    std::uniform_real_distribution<double> factor(-50.0, 50.0);
    std::uniform_int_distribution<std::int32_t> raw(-1000000, 1000000);
    for (int i = 0; i < 2000; ++i) {
        TraceScaleSettings s;
        const int ch = i % kTraceChannelCount;
        // Types 1 and 2 alternate while the channel cycles through kTraceChannelCount.
        s.SCL_TYPE_CH[ch] = 1 + i % 2;
        s.RATIO_CH[ch] = factor(random);
        s.OFFSET_CH[ch] = factor(random);
        s.POINT_1_CH[ch] = raw(random);
        // raw % 5000 lies in -4999..4999, so POINT_2 exceeds POINT_1 by 2 to 10000 and the raw
        // points never coincide.
        s.POINT_2_CH[ch] = s.POINT_1_CH[ch] + 1 + raw(random) % 5000 + 5000;
        s.POINT_1_SC_CH[ch] = factor(random);
        // The scaled points differ by at least 1.0.
        s.POINT_2_SC_CH[ch] = s.POINT_1_SC_CH[ch] + 1.0 + std::fabs(factor(random));
        // Ratios smaller than 1e-3 in size are skipped, so the inverse never divides by less than
        // that.
        if (std::fabs(s.RATIO_CH[ch]) < 1e-3) continue;
        const std::int32_t value = raw(random);
        const double engineering = ScaleToEngineering(s, ch, value);
        ASSERT_TRUE(std::isfinite(engineering));
        // Truncation may lose one count to rounding; never more.
        const std::int64_t back = ScaleToRaw(s, ch, engineering);
        ASSERT_LE(std::llabs(back - value), 1) << "row " << i << " type " << s.SCL_TYPE_CH[ch];
    }
}

// Alloc with n gives each channel n + 1 samples, indices 0..n, as Size() of 4 for n = 3 and the
// writes at index 3 show.
TEST(SampleSetTest, AllocatesCopiesClearsAndFreesWhole)
{
    SampleSet a;
    SampleSet b;
    // On a set that was never allocated, free, clear and realloc all return 0.
    EXPECT_EQ(FreeSampleSet(a), 0);
    EXPECT_EQ(ClearSampleSet(a, 3), 0);
    EXPECT_EQ(ReallocSampleSet(a, 3), 0);
    EXPECT_FALSE(a.IsAllocated()) << "realloc of an empty set allocates nothing";

    ASSERT_EQ(AllocSampleSet(a, 3), 1);
    const std::int32_t* first = a.pCh[0].data();
    // A second Alloc returns 0 and keeps the existing arrays and size, so growing a set goes
    // through ReallocSampleSet.
    EXPECT_EQ(AllocSampleSet(a, 10), 0);
    EXPECT_EQ(a.pCh[0].data(), first) << "an allocated set keeps its arrays";
    EXPECT_EQ(a.Size(), 4u);
    for (int ch = 0; ch < kTraceChannelCount; ++ch)
        for (int i = 0; i <= 3; ++i) a.pCh[ch][i] = ch * 10 + i;

    // Copy returns 0 until the destination is allocated.
    EXPECT_EQ(CopySampleSet(b, a, 3), 0) << "destination not allocated";
    ASSERT_EQ(AllocSampleSet(b, 3), 1);
    ASSERT_EQ(CopySampleSet(b, a, 3), 1);
    EXPECT_EQ(b.pCh[3][3], 33);
    // Clearing a leaves b's values intact, so the copy went into b's own arrays.
    ASSERT_EQ(ClearSampleSet(a, 3), 1);
    EXPECT_EQ(a.pCh[3][3], 0);
    EXPECT_EQ(b.pCh[2][1], 21);

    // Realloc to 1000 makes index 1000 writable.
    ASSERT_EQ(ReallocSampleSet(b, 1000), 1);
    b.pCh[3][1000] = 5;
    EXPECT_EQ(FreeSampleSet(a), 1);
    EXPECT_EQ(FreeSampleSet(b), 1);
    EXPECT_FALSE(b.IsAllocated());
}

// A set owns its arrays: a move hands them over whole and leaves the source
// empty, and a count beyond what a set holds is refused rather than written
// past its end.
TEST(SampleSetTest, OwnsItsArraysAndRefusesCountsBeyondThem)
{
    SampleSet a;
    ASSERT_EQ(AllocSampleSet(a, 3), 1);
    a.pCh[2][3] = 7;
    SampleSet b = std::move(a);
    EXPECT_FALSE(a.IsAllocated());
    ASSERT_TRUE(b.IsAllocated());
    EXPECT_EQ(b.pCh[2][3], 7);
    EXPECT_EQ(AllocSampleSet(a, 3), 1) << "a moved-from set allocates again";

    SampleSet wide;
    ASSERT_EQ(AllocSampleSet(wide, 10), 1);
    wide.pCh[0][10] = 9;
    // After Alloc with 3, b holds indices 0..3, so a count of 10 is too large whichever side b is
    // on. The kept 9 and 7 show that a refused call changes neither set.
    EXPECT_EQ(CopySampleSet(wide, b, 10), 0) << "the source holds 4 samples, not 11";
    EXPECT_EQ(wide.pCh[0][10], 9);
    EXPECT_EQ(CopySampleSet(b, wide, 10), 0) << "the destination holds 4 samples, not 11";
    EXPECT_EQ(ClearSampleSet(b, 10), 0);
    EXPECT_EQ(b.pCh[2][3], 7);
    // A count that fits both sets copies indices 0..3 and leaves wide's later samples alone.
    EXPECT_EQ(CopySampleSet(wide, b, 3), 1) << "a shorter count copies the front";
    EXPECT_EQ(wide.pCh[2][3], 7);
    EXPECT_EQ(wide.pCh[0][10], 9);
}

TEST(SampleSetTest, InvalidCountsAllocateNothingAndShowNothing)
{
    // boxes collects any message boxes shown during the test; the empty check below expects
    // invalid counts to fail without showing one.
    ScriptedMessageBox boxes;
    SampleSet set;
    EXPECT_EQ(AllocSampleSet(set, -1), 0);
    EXPECT_FALSE(set.IsAllocated());
    // A count of INT_MAX would need INT_MAX + 1 samples; the call returns 0 and leaves the set
    // unallocated.
    EXPECT_EQ(AllocSampleSet(set, std::numeric_limits<int>::max()), 0);
    EXPECT_FALSE(set.IsAllocated());
    EXPECT_TRUE(boxes.Shown().empty());
}

}  // namespace
