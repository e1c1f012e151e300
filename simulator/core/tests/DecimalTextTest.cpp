#include "simulator/core/DecimalText.h"

#include "platform/core/CString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

TEST(DecimalRounding, HalvesGoAwayFromZero)
{
    const struct {
        const char* name;
        double value;
        std::int64_t whole;
    } cases[] = {
        {"12.5 up, not to the even 12", 12.5, 13},
        {"-12.5 down", -12.5, -13},
        {"0.5", 0.5, 1},
        {"-0.5", -0.5, -1},
        {"2.5", 2.5, 3},
        {"below a half", 12.49, 12},
        {"above a half", -12.51, -13},
        {"4.35 x 100 lands below 435", 4.35 * 100.0, 435},
        {"1.005 x 100 lands below 100.5", 1.005 * 100.0, 101},
        {"1.001 x 1000 lands below 1001", 1.001 * 1000.0, 1001},
        {"100.1 x 1000 lands below 100100", 100.1 * 1000.0, 100100},
        {"NaN", std::nan(""), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RoundToInt64(c.value), c.whole);
        EXPECT_EQ(RoundToInt32(c.value), static_cast<std::int32_t>(c.whole));
    }
    EXPECT_EQ(RoundToInt32(1e12), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(RoundToInt32(-1e12), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(RoundToInt64(1e300), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(RoundToInt32(std::numeric_limits<double>::infinity()), std::numeric_limits<std::int32_t>::max());
}

TEST(DecimalRounding, ShownTextsRoundHalvesAwayFromZero)
{
    const struct {
        double value;
        int decimals;
        const char16_t* shown;
    } cases[] = {
        {12.5, 0, u"13"},     {0.5, 0, u"1"},        {-2.5, 0, u"-3"},     {0.125, 2, u"0.13"},
        {-0.125, 2, u"-0.13"}, {1.005, 2, u"1.01"},  {12.345, 2, u"12.35"}, {2.675, 2, u"2.68"},
        {-0.001, 2, u"0.00"},  {9999.995, 2, u"10000.00"}, {123.4, 3, u"123.400"}, {1e20, 2, u"100000000000000000000.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.shown).ToUtf8());
        CString text;
        text.Format(u"%.*f", c.decimals, RoundedToDecimals(c.value, c.decimals));
        EXPECT_EQ(text, CString(c.shown));
    }
}

// The fixed text is printf's, value for value: halves of the binary value,
// signs of zero, no decimals, the widest values and what is no number.
TEST(DecimalRounding, FixedTextIsPrintfsText)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        int decimals;
    } cases[] = {
        {0.0, 0},    {0.0, 2},     {-0.0, 0},    {-0.0, 3},   {0.5, 0},      {1.5, 0},     {2.5, 0},
        {0.125, 2},  {0.375, 2},   {1.005, 2},   {2.675, 2},  {-12.345, 2},  {1234.5, 0},  {100.0, 9},
        {-1e-10, 2}, {1e20, 2},    {1.8e308, 9}, {-4.9e-324, 9}, {inf, 2},   {-inf, 0},    {std::nan(""), 2},
        {-std::nan(""), 1}, {123456789.987654321, 6},
    };
    for (const auto& c : cases) {
        CString expected;
        expected.Format(u"%.*f", c.decimals, c.value);
        SCOPED_TRACE(expected.ToUtf8());
        EXPECT_EQ(FixedText(c.value, c.decimals), expected);
    }
}

// The rounded text written from whole numbers is the rounded value's printf
// text: halves either side of zero, values that round to zero from below,
// leading zeros of small values, every place count, the edge where whole
// numbers stop being exact, and what is no number; then a sweep of values as
// a run leaves them (sums of float-ish times and distances).
TEST(DecimalRounding, RoundedFixedTextIsTheRoundedValuesPrintfText)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double cases[] = {
        0.0, -0.0, 0.5, -0.5, 1.5, 2.5, -2.5, 0.125, -0.125, 1.005, 2.675, -0.0004, -0.004, 0.05, 0.0049999,
        12.345, -12.345, 999.9995, 100.1, 1234567.891, -98765.4321, 2251799813685.247, 2251799813685248.0,
        4503599627370497.0, 1e20, -1e20, 1.8e308, 4.9e-324, inf, -inf, std::nan(""),
    };
    for (const double value : cases) {
        for (int decimals = -1; decimals <= 10; ++decimals) {
            const CString expected = FixedText(RoundedToDecimals(value, decimals), decimals);
            SCOPED_TRACE(expected.ToUtf8() + " at " + std::to_string(decimals));
            EXPECT_EQ(RoundedFixedText(value, decimals), expected);
        }
    }
    double value = -50.0;
    for (int i = 0; i < 20000; ++i) {
        value += 0.0071 * (i % 7) + 0.000123;
        for (const int decimals : {0, 2, 3}) {
            const CString expected = FixedText(RoundedToDecimals(value, decimals), decimals);
            ASSERT_EQ(RoundedFixedText(value, decimals), expected) << value << " at " << decimals;
        }
    }
}

}  // namespace
