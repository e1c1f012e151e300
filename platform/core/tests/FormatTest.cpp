/*
 * Checks the wide-string formatting, editing and number conversion routines against fixed
 * expectations. Each test builds its values, runs them through CString, the _wtoi and WideTo*
 * parsers or platform::AppendDecimal, and compares the results. The format cases sit in a table of
 * lambdas so that one loop can run all of them. No state is shared between tests. The last test
 * ties the parts together: AppendDecimal's digits must parse back with WideToInt64 and must match
 * Format's %I64d output.
 */
#include "platform/core/CString.h"
#include "platform/core/CodePage.h"
#include "platform/core/DecimalDigits.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace {

// Converts to UTF-8 so each comparison is between a std::string and a narrow expected literal.
std::string Utf8(const CString& s) { return s.ToUtf8(); }

TEST(Format, WindowsWidePrintfRules)
{
    struct Row {
        const char* name;
        // Each row builds its string in a capture-less lambda, which converts to this plain
        // function pointer, so the table can stay a const array.
        CString (*make)();
        const char* expected;
    };
    // Worked cases from the rows: %hd of 70000 keeps the low 16 bits, 70000 - 65536 = 4464. %.0f
    // of 2.5 gives 2. %u of -1 gives 4294967295. A missing argument drops the conversion, so a%db
    // becomes ab. An unknown conversion like %y and a trailing % are copied as they stand.
    const Row rows[] = {
        {"plain %d", [] { CString s; s.Format(u"%d", 42); return s; }, "42"},
        {"negative %d", [] { CString s; s.Format(u"%d", -7); return s; }, "-7"},
        {"wide %s", [] { CString s; s.Format(u"[%s]", u"abc"); return s; }, "[abc]"},
        {"CString %s", [] { CString s; s.Format(u"%s!", CString(u"名前")); return s; }, "名前!"},
        {"narrow %S", [] { CString s; s.Format(u"%S", "narrow"); return s; }, "narrow"},
        {"narrow %hs", [] { CString s; s.Format(u"%hs", "hs"); return s; }, "hs"},
        {"%02X", [] { CString s; s.Format(u"%02X", 10); return s; }, "0A"},
        {"%02x of byte", [] { CString s; s.Format(u"NG.=%02x", 0x1F); return s; }, "NG.=1f"},
        {"%-8d|", [] { CString s; s.Format(u"%-8d|", 12); return s; }, "12      |"},
        {"%8d", [] { CString s; s.Format(u"%8d", 12); return s; }, "      12"},
        {"%.4f", [] { CString s; s.Format(u"%.4f", 3.14159265); return s; }, "3.1416"},
        {"%.0f", [] { CString s; s.Format(u"%.0f", 2.5); return s; }, "2"},
        {"%I64d", [] { CString s; s.Format(u"%I64d", INT64_C(1234567890123)); return s; }, "1234567890123"},
        {"%lld", [] { CString s; s.Format(u"%lld", INT64_C(-9000000000)); return s; }, "-9000000000"},
        {"%d is 32-bit", [] { CString s; s.Format(u"%d", INT64_C(0x100000005)); return s; }, "5"},
        {"%u of -1", [] { CString s; s.Format(u"%u", -1); return s; }, "4294967295"},
        {"%%", [] { CString s; s.Format(u"100%%"); return s; }, "100%"},
        {"%c wide", [] { CString s; s.Format(u"%c", u'あ'); return s; }, "あ"},
        {"%5s", [] { CString s; s.Format(u"%5s|", u"ab"); return s; }, "   ab|"},
        {"%-5s", [] { CString s; s.Format(u"%-5s|", u"ab"); return s; }, "ab   |"},
        {"%.2s", [] { CString s; s.Format(u"%.2s", u"abcdef"); return s; }, "ab"},
        {"%*d", [] { CString s; s.Format(u"%*d", 4, 7); return s; }, "   7"},
        {"%+d", [] { CString s; s.Format(u"%+d", 5); return s; }, "+5"},
        {"%04x", [] { CString s; s.Format(u"%04x", 0x4E2D); return s; }, "4e2d"},
        {"%d:%02d:%02d", [] { CString s; s.Format(u"%d:%02d:%02d", 1, 2, 3); return s; }, "1:02:03"},
        {"%hd truncates", [] { CString s; s.Format(u"%hd", 70000); return s; }, "4464"},
        {"%e", [] { CString s; s.Format(u"%.2e", 12345.0); return s; }, "1.23e+04"},
        {"%g", [] { CString s; s.Format(u"%g", 0.5); return s; }, "0.5"},
        {"null %s", [] { CString s; s.Format(u"%s", static_cast<const char16_t*>(nullptr)); return s; }, "(null)"},
        {"missing argument", [] { CString s; s.Format(u"a%db"); return s; }, "ab"},
        {"trailing %", [] { CString s; s.Format(u"50%"); return s; }, "50%"},
        {"double to %d", [] { CString s; s.Format(u"%d", 2.9); return s; }, "2"},
        {"int to %f", [] { CString s; s.Format(u"%.1f", 3); return s; }, "3.0"},
        {"%%.%df nested", [] { CString s; s.Format(u"%%.%df", 3); return s; }, "%.3f"},
        {"AppendFormat", [] { CString s(u"x="); s.AppendFormat(u"%d", 9); return s; }, "x=9"},
        {"%p", [] { CString s; s.Format(u"%p", reinterpret_cast<void*>(0x12AB)); return s; }, "00000000000012AB"},
        {"unknown conversion kept", [] { CString s; s.Format(u"%y", 1); return s; }, "%y"},
    };
    for (const auto& row : rows) {
        // The EXPECT line is the same for every row, so the trace adds the row's name to any
        // failure.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Utf8(row.make()), row.expected);
    }
}

TEST(CStringOps, SlicingSearchAndEditing)
{
    // After Trim the text is @?CONT.1, eight characters, with C at 2, the dot at 6 and 1 at 7.
    CString s(u"  @?CONT.1  ");
    s.Trim();
    EXPECT_EQ(s, u"@?CONT.1");
    EXPECT_EQ(s.Left(2), u"@?");
    EXPECT_EQ(s.Right(2), u".1");
    EXPECT_EQ(s.Mid(2, 4), u"CONT");
    EXPECT_EQ(s.Mid(7), u"1");
    // Out-of-range starts and counts clamp instead of failing: Mid past the end and Left(-1) give
    // empty, and Right(99) gives the whole string.
    EXPECT_EQ(s.Mid(99), u"");
    EXPECT_EQ(s.Left(-1), u"");
    EXPECT_EQ(s.Right(99), s);
    EXPECT_EQ(s.Find(u'.'), 6);
    EXPECT_EQ(s.Find(u"CONT"), 2);
    EXPECT_EQ(s.Find(u"x"), -1);
    EXPECT_EQ(s.Find(u'C', 50), -1);
    EXPECT_EQ(s.ReverseFind(u'T'), 5);
    // Returns the first position holding any character of the set; N at 4 comes before the dot at
    // 6.
    EXPECT_EQ(s.FindOneOf(u"N."), 4);
    // Reading past the end is expected to give 0, not to fail.
    EXPECT_EQ(s.GetAt(100), 0);

    CString r(u"a,b,,c");
    // Returns the number of occurrences replaced, three commas here, and the text grows from 6 to
    // 9 characters.
    EXPECT_EQ(r.Replace(u",", u";;"), 3);
    EXPECT_EQ(r, u"a;;b;;;;c");
    // Returns how many characters were removed, the six semicolons.
    EXPECT_EQ(r.Remove(u';'), 6);
    EXPECT_EQ(r, u"abc");
    // A count running past the end deletes only up to the end.
    r.Delete(1, 10);
    EXPECT_EQ(r, u"a");

    CString t(u"K1=10, K2=20");
    // pos carries the tokenizer's place between calls; each call returns the next token between
    // delimiters and advances pos.
    int pos = 0;
    EXPECT_EQ(t.Tokenize(u", ", pos), u"K1=10");
    EXPECT_EQ(t.Tokenize(u", ", pos), u"K2=20");
    // With no token left the call returns empty and sets pos to -1, the value a Tokenize loop
    // tests to stop.
    EXPECT_EQ(t.Tokenize(u", ", pos), u"");
    EXPECT_EQ(pos, -1);

    EXPECT_EQ(CString(u"Even").CompareNoCase(u"EVEN"), 0);
    // Case folding also covers full-width letters.
    EXPECT_EQ(CString(u"ＡＢＣ").CompareNoCase(u"ａｂｃ"), 0);
    EXPECT_LT(CString(u"abc").CompareNoCase(u"ABD"), 0);
    EXPECT_EQ(CString(u"crlf").MakeUpper(), u"CRLF");

    CString b;
    // The caller writes directly into the buffer; ReleaseBuffer with no length takes the length up
    // to the zero written at p[2], giving hi.
    char16_t* p = b.GetBuffer(10);
    p[0] = u'h';
    p[1] = u'i';
    p[2] = 0;
    b.ReleaseBuffer();
    EXPECT_EQ(b, u"hi");
}

// Parsing skips leading spaces, stops at the first non-digit, gives 0 when no digits start the
// text, and clamps out-of-range values to the type's limits instead of wrapping.
TEST(NumberParsing, LenientAndSaturating)
{
    EXPECT_EQ(_wtoi(u"  42abc"), 42);
    EXPECT_EQ(_wtoi(u"-17"), -17);
    EXPECT_EQ(_wtoi(u"abc"), 0);
    EXPECT_EQ(_wtoi(u"99999999999999999999"), INT32_MAX);
    EXPECT_EQ(_wtoi(u"-99999999999999999999"), INT32_MIN);
    // 9223372036854775808 is one past INT64_MAX, so it clamps; with a minus sign it is exactly
    // INT64_MIN and is kept.
    EXPECT_EQ(WideToInt64(u"9223372036854775808"), INT64_MAX);
    EXPECT_EQ(WideToInt64(u"-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(WideToLong(u"ff", nullptr, 16), 255);
    const char16_t* end = nullptr;
    // end is set to the first character not consumed, here the x after -12.5e1, which is -125.
    EXPECT_DOUBLE_EQ(WideToDouble(u" -12.5e1x", &end), -125.0);
    EXPECT_EQ(*end, u'x');
    EXPECT_DOUBLE_EQ(WideToDouble(u".5"), 0.5);
    // An exponent marker with no digits is not consumed, so 1e reads as 1.
    EXPECT_DOUBLE_EQ(WideToDouble(u"1e"), 1.0);
}

TEST(NumberWriting, DecimalDigitsAppendToWhatIsThere)
{
    struct Case {
        LONGLONG value;
        const char16_t* text;
    };
    // INT32_MIN and INT64_MIN have no positive counterpart of the same width, so their digits
    // cannot come from negating the value first.
    const Case cases[] = {
        {0, u"0"},
        {7, u"7"},
        {-1, u"-1"},
        {10, u"10"},
        {-100, u"-100"},
        {INT32_MAX, u"2147483647"},
        {INT32_MIN, u"-2147483648"},
        {INT64_MAX, u"9223372036854775807"},
        {INT64_MIN, u"-9223372036854775808"},
    };
    for (const Case& c : cases) {
        std::u16string text;
        platform::AppendDecimal(text, c.value);
        EXPECT_EQ(text, c.text) << c.value;
        // What is there stays in front, and the digits read back as the value.
        text = u"MV ";
        platform::AppendDecimal(text, c.value);
        EXPECT_EQ(text, std::u16string(u"MV ") + c.text) << c.value;
        // Parsing from offset 3 skips the MV prefix and must give back the original value.
        EXPECT_EQ(WideToInt64(text.c_str() + 3), c.value);
        CString printed;
        // Format's %I64d must print the same digits that AppendDecimal wrote.
        printed.Format(u"%I64d", c.value);
        EXPECT_EQ(printed, c.text) << c.value;
    }
}

}  // namespace
