/*
 * Checks CNumberEdit, a numeric edit field, by driving a real window. It covers the typing filter
 * of its Manager and Simulator variants, how set values are clamped, rounded and written, and how
 * text is read back. It also covers the limits its setters accept and when its text is rewritten:
 * on a mode or format change, on focus loss, on Enter and after a paste. Each table row builds its
 * own ScopedNumberLocale, which fixes the decimal separator and minus sign, and then a fresh
 * NumberEditFixture, so no text, format or locale carries over between rows. Results are compared
 * as ASCII through Narrow.
 */
#include "WidgetTestSupport.h"

#include "manager/widgets/NumberEdit.h"
#include "platform/ui/Button.h"

#include <QClipboard>
#include <QGuiApplication>

#include <cmath>
#include <limits>
#include <string>

namespace {

using widgettest::HostDialog;
using widgettest::ScopedNumberLocale;

// Control ids of the field and the second edit; the Enter test reuses kEditId as the item id in
// its dialog template, and DialogDriver addresses the field by it.
constexpr int kEditId = 100;
constexpr int kOtherId = 101;
// U+2212, used as the locale's minus sign in place of the hyphen.
constexpr char16_t kUnicodeMinus = u'\u2212';

// Maps each UTF-16 unit below 0x80 to its char and every other unit to '?', so results compare as
// std::string; a U+2212 on either side becomes '?', as any other non-ASCII unit would.
std::string Narrow(const CString& text)
{
    std::string out;
    for (const char16_t ch : text.view()) out += ch < 0x80 ? static_cast<char>(ch) : '?';
    return out;
}

// A host with the field under test and a second edit to move the focus to.
class NumberEditFixture {
public:
    // The field gets ES_AUTOHSCROLL so text wider than its 140-pixel box still goes in. Focus ends
    // on the field, so moving it to other later makes the field lose focus.
    explicit NumberEditFixture(NumberEditVariant variant = NumberEditVariant::Manager) : edit(variant)
    {
        EXPECT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, RECT{10, 10, 150, 32},
                                &host, kEditId));
        EXPECT_TRUE(other.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, RECT{10, 40, 150, 62}, &host, kOtherId));
        edit.SetFocus();
    }

    // Each character as the character message a key gives.
    void TypeChars(std::u16string_view text)
    {
        // Sends WM_CHAR straight to the field with a repeat count of 1 in lParam, so the field's
        // own character handling runs without a keyboard.
        for (const char16_t ch : text) edit.SendMessage(WM_CHAR, ch, 1);
        uitest::Pump(0);
    }

    // Rows with selStart -1 rely on this: typed characters are then appended to the row's before
    // text.
    void SetTextAndCaretAtEnd(const CString& text)
    {
        edit.SetWindowText(text);
        edit.SetSel(text.GetLength(), text.GetLength());
    }

    CString Text() const
    {
        CString text;
        edit.GetWindowText(text);
        return text;
    }

    // Members are built in declaration order, so host exists before edit and other are created as
    // its children, and it is destroyed after them.
    HostDialog host;
    CNumberEdit edit;
    CEdit other;
};

// The rows show that mode 0 is the real mode and mode 1 the integer mode. realWidth and decimals
// go to SetRealFormat and intWidth to SetDigits, and only the Manager test applies them.
struct TypingCase {
    const char* name;
    int mode;
    int realWidth;
    int decimals;
    int intWidth;
    char16_t separator;
    char16_t minus;
    const char16_t* before;
    int selStart;  // -1: the caret at the end
    int selEnd;
    const char16_t* typed;
    const char16_t* expected;
};

TEST(NumberEditTest, TypingFilterOfManagerFields)
{
    // Worked limits: real format 4 and 2 allows 4 + 2 = 6 digits, so "12345678" stops at "123456",
    // while a sign and a separator still fit ("-1234.56", 8 characters). Integer width 8 allows
    // "-12345678". With real format 10 and 5 the field still stops at nine characters.
    const TypingCase cases[] = {
        {"digits in a real field", 0, 4, 2, 8, u'.', u'-', u"", -1, -1, u"12", u"12"},
        {"letters and blanks refused", 0, 4, 2, 8, u'.', u'-', u"", -1, -1, u"1a B2", u"12"},
        {"separator once in a real field", 0, 4, 2, 8, u'.', u'-', u"", -1, -1, u"1.2.3", u"1.23"},
        {"separator refused in an integer field", 1, 4, 2, 8, u'.', u'-', u"", -1, -1, u"1.2", u"12"},
        {"minus typed after digits is undone", 0, 4, 2, 8, u'.', u'-', u"", -1, -1, u"12-", u"12"},
        {"second minus refused", 0, 4, 2, 8, u'.', u'-', u"", -1, -1, u"--5", u"-5"},
        {"real 4 and 2 takes six digits", 0, 4, 2, 8, u'.', u'-', u"", -1, -1, u"12345678", u"123456"},
        {"real 4 and 2 with sign and separator", 0, 4, 2, 8, u'.', u'-', u"", -1, -1, u"-1234.567", u"-1234.56"},
        {"decimals not limited while typing", 0, 4, 2, 8, u'.', u'-', u"", -1, -1, u"1.2345", u"1.2345"},
        {"integer 8 takes eight digits and a sign", 1, 4, 2, 8, u'.', u'-', u"", -1, -1, u"-123456789", u"-12345678"},
        {"never more than nine characters", 0, 10, 5, 8, u'.', u'-', u"", -1, -1, u"1234567890", u"123456789"},
        {"locale comma accepted once", 0, 4, 2, 8, u',', u'-', u"", -1, -1, u"1,5,", u"1,5"},
        {"full stop refused where the separator is a comma", 0, 4, 2, 8, u',', u'-', u"", -1, -1, u"1.5", u"15"},
        {"locale minus sign typed", 0, 4, 2, 8, u'.', kUnicodeMinus, u"", -1, -1, u"\u22125", u"\u22125"},
        {"hyphen refused where the minus sign is another", 0, 4, 2, 8, u'.', kUnicodeMinus, u"", -1, -1, u"-5", u"5"},
        {"full field refuses a digit", 0, 4, 2, 8, u'.', u'-', u"123456", -1, -1, u"7", u"123456"},
        {"selected digit of a full field is replaced", 0, 4, 2, 8, u'.', u'-', u"123456", 2, 3, u"9", u"129456"},
        {"backspace works in a full field", 0, 4, 2, 8, u'.', u'-', u"123456", -1, -1, u"\b", u"12345"},
        {"control characters refused", 0, 4, 2, 8, u'.', u'-', u"12", -1, -1, u"\x01\x03\x16\x18\x1a\r\t", u"12"},
    };
    // The clipboard holds digits so that the 0x16 (Ctrl+V) in the control-character row would show
    // "77" if a typed control character pasted.
    QGuiApplication::clipboard()->setText(QStringLiteral("77"));
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedNumberLocale locale(c.separator, c.minus);
        NumberEditFixture f;
        // The format is set up before any text goes in, so the filter already applies the row's
        // limits to the first typed character.
        ASSERT_TRUE(f.edit.SetMode(c.mode));
        f.edit.SetRealFormat(c.realWidth, c.decimals);
        f.edit.SetDigits(c.intWidth, c.decimals);
        // SetRealFormat runs again after SetDigits so that the row's real width and decimals are
        // the last ones set, whatever SetDigits changed.
        f.edit.SetRealFormat(c.realWidth, c.decimals);
        f.SetTextAndCaretAtEnd(c.before);
        if (c.selStart >= 0) f.edit.SetSel(c.selStart, c.selEnd);
        f.TypeChars(c.typed);
        EXPECT_EQ(Narrow(f.Text()), Narrow(CString(c.expected)));
    }
}

// The Simulator variant takes no format from the rows. Its defaults allow nine digits, plus one
// character for a sign and one more for a full stop only, so under a comma locale "12345678,9"
// stops at "12345678," (nine characters). It reads the hyphen as minus whatever the locale.
TEST(NumberEditTest, TypingFilterOfSimulatorFields)
{
    const TypingCase cases[] = {
        {"nine digits in an integer field", 1, 4, 2, 8, u'.', u'-', u"", -1, -1, u"1234567890", u"123456789"},
        {"a full field refuses although all is selected", 1, 4, 2, 8, u'.', u'-', u"123456789", 0, 9, u"1",
         u"123456789"},
        {"ten characters with a sign", 0, 4, 2, 8, u'.', u'-', u"", -1, -1, u"-1234567890", u"-123456789"},
        {"eleven with a sign and a full stop", 0, 4, 2, 8, u'.', u'-', u"", -1, -1, u"-12345678.901", u"-12345678.9"},
        {"a comma separator does not raise the allowance", 0, 4, 2, 8, u',', u'-', u"", -1, -1, u"12345678,9",
         u"12345678,"},
        {"the hyphen is the minus sign whatever the locale", 0, 4, 2, 8, u'.', kUnicodeMinus, u"", -1, -1,
         u"\u2212-5", u"-5"},
        {"minus after digits is undone", 1, 4, 2, 8, u'.', u'-', u"", -1, -1, u"12-", u"12"},
        {"separator refused in an integer field", 1, 4, 2, 8, u'.', u'-', u"", -1, -1, u"1.2", u"12"},
    };
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedNumberLocale locale(c.separator, c.minus);
        NumberEditFixture f(NumberEditVariant::Simulator);
        ASSERT_TRUE(f.edit.SetMode(c.mode));
        f.SetTextAndCaretAtEnd(c.before);
        if (c.selStart >= 0) f.edit.SetSel(c.selStart, c.selEnd);
        f.TypeChars(c.typed);
        EXPECT_EQ(Narrow(f.Text()), Narrow(CString(c.expected)));
    }
}

// Goes through DialogDriver keystrokes instead of WM_CHAR. In "1x2.5.6" the letter and the second
// full stop are refused, leaving "12.56", and Backspace then removes the last digit.
TEST(NumberEditTest, KeysTypedThroughTheKeyboardPassTheFilter)
{
    NumberEditFixture f;
    uitest::DialogDriver driver(f.host.GetSafeHwnd());
    driver.Type(kEditId, u"1x2.5.6");
    EXPECT_EQ(Narrow(f.Text()), "12.56");
    driver.Key(Qt::Key_Backspace);
    EXPECT_EQ(Narrow(f.Text()), "12.5");
}

// value is used by SetReal and, cast to int, by SetInt; text is used only by Reformat.
struct ValueCase {
    const char* name;
    int mode;
    char16_t separator;
    char16_t minus;
    // What is done to the field: a value set, or a text reformatted.
    enum class Action { SetReal, SetInt, Reformat } action;
    double value;
    const char16_t* text;
    const char16_t* expected;
};

// The Manager defaults give a real range of ±9999.00 with two decimals and an integer range up to
// 999999999. So 12.346 rounds to 12.35, 99999 and infinity clamp to 9999.00, and NaN, empty text
// or text without a number become zero.
TEST(NumberEditTest, ValuesAreClampedAndFormatted)
{
    using A = ValueCase::Action;
    const ValueCase cases[] = {
        {"rounded to the decimals", 0, u'.', u'-', A::SetReal, 12.346, u"", u"12.35"},
        {"above the maximum", 0, u'.', u'-', A::SetReal, 99999, u"", u"9999.00"},
        {"below the minimum", 0, u'.', u'-', A::SetReal, -99999, u"", u"-9999.00"},
        {"a negative value rounding to zero has no sign", 0, u'.', u'-', A::SetReal, -0.001, u"", u"0.00"},
        {"not a number counts as zero", 0, u'.', u'-', A::SetReal, std::nan(""), u"", u"0.00"},
        {"infinity is clamped", 0, u'.', u'-', A::SetReal, std::numeric_limits<double>::infinity(), u"", u"9999.00"},
        {"integer above the maximum", 1, u'.', u'-', A::SetInt, 2000000000, u"", u"999999999"},
        {"empty real field", 0, u'.', u'-', A::Reformat, 0, u"", u"0.00"},
        {"empty integer field", 1, u'.', u'-', A::Reformat, 0, u"", u"0"},
        {"pasted letters keep the leading number", 0, u'.', u'-', A::Reformat, 0, u"12abc", u"12.00"},
        {"text without a number", 1, u'.', u'-', A::Reformat, 0, u"abc", u"0"},
        {"integer field drops the decimals", 1, u'.', u'-', A::Reformat, 0, u"12.7", u"12"},
        {"huge exponent is clamped", 0, u'.', u'-', A::Reformat, 0, u"1e999", u"9999.00"},
        {"locale comma written", 0, u',', u'-', A::SetReal, 1.5, u"", u"1,50"},
        {"locale comma read", 0, u',', u'-', A::Reformat, 0, u"2,25", u"2,25"},
        {"locale minus written", 0, u'.', kUnicodeMinus, A::SetReal, -1.5, u"", u"\u22121.50"},
        {"locale minus read", 1, u'.', kUnicodeMinus, A::Reformat, 0, u"\u22127", u"\u22127"},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedNumberLocale locale(c.separator, c.minus);
        NumberEditFixture f;
        ASSERT_TRUE(f.edit.SetMode(c.mode));
        switch (c.action) {
        case A::SetReal: f.edit.SetRealValue(c.value); break;
        // The cast keeps 2000000000, which fits an int, so the clamp the row sees is the field's
        // own.
        case A::SetInt: f.edit.SetIntValue(static_cast<int>(c.value)); break;
        case A::Reformat:
            f.edit.SetWindowText(c.text);
            f.edit.Reformat();
            break;
        }
        EXPECT_EQ(Narrow(f.Text()), Narrow(CString(c.expected)));
    }
}

TEST(NumberEditTest, ReadingTakesTheLeadingNumberInTheUsersCharacters)
{
    // Under a comma and U+2212 locale, "−3,75xyz" reads as -3.75 and as int -3, with the trailing
    // letters ignored. Eleven nines exceed int and read as INT_MAX rather than wrapping.
    ScopedNumberLocale locale(u',', kUnicodeMinus);
    NumberEditFixture f;
    f.edit.SetWindowText(u"\u22123,75xyz");
    EXPECT_DOUBLE_EQ(f.edit.GetRealValue(), -3.75);
    EXPECT_EQ(f.edit.GetIntValue(), -3);
    f.edit.SetWindowText(u"99999999999");
    EXPECT_EQ(f.edit.GetIntValue(), std::numeric_limits<int>::max());
}

TEST(NumberEditTest, SettersRefuseWhatIsOutOfTheirLimits)
{
    NumberEditFixture manager;
    NumberEditFixture simulator(NumberEditVariant::Simulator);
    // Manager real widths go up to 10 and Simulator widths up to 14, and the decimals may not
    // exceed the width. Only modes 0 and 1 are accepted, and an integer range with equal bounds is
    // refused.
    EXPECT_TRUE(manager.edit.SetRealFormat(6, 2));
    EXPECT_FALSE(manager.edit.SetRealFormat(2, 6));
    EXPECT_FALSE(manager.edit.SetRealFormat(11, 2));
    EXPECT_FALSE(manager.edit.SetRealFormat(12, 0));
    EXPECT_TRUE(simulator.edit.SetRealFormat(12, 0));
    EXPECT_TRUE(simulator.edit.SetRealFormat(14, 5));
    EXPECT_FALSE(simulator.edit.SetRealFormat(15, 2));
    EXPECT_FALSE(manager.edit.SetMode(2));
    EXPECT_FALSE(manager.edit.SetIntRange(5, 5));

    // Width 10 sets the real format only.
    EXPECT_FALSE(manager.edit.SetDigits(10, 2));
    // Real mode now admits "1234567890.12" (10 + 2 digits), while integer mode keeps 8 digits plus
    // a sign, so nine digits don't fit.
    EXPECT_TRUE(manager.edit.FitsFormat(u"1234567890.12"));
    manager.edit.SetMode(CNumberEdit::kIntegerMode);
    EXPECT_TRUE(manager.edit.FitsFormat(u"-12345678"));
    EXPECT_FALSE(manager.edit.FitsFormat(u"123456789"));
}

TEST(NumberEditTest, RealRangeSetsTheIntegerRangeTruncated)
{
    NumberEditFixture f;
    // Both truncate to 0: only the real range is stored.
    EXPECT_FALSE(f.edit.SetRealRange(0.5, 0.1));
    // The first argument is the maximum: 0.9 is written as 0.50.
    f.edit.SetRealValue(0.9);
    EXPECT_EQ(Narrow(f.Text()), "0.50");
    f.edit.SetMode(CNumberEdit::kIntegerMode);
    // The refused call left the earlier integer range in place, so 5 passes.
    f.edit.SetIntValue(5);
    EXPECT_EQ(Narrow(f.Text()), "5");

    // 300 and 0 truncate to an integer range of 0 to 300, so 500 is written as 300 and -5 as 0.
    EXPECT_TRUE(f.edit.SetRealRange(300, 0));
    f.edit.SetIntValue(500);
    EXPECT_EQ(Narrow(f.Text()), "300");
    f.edit.SetIntValue(-5);
    EXPECT_EQ(Narrow(f.Text()), "0");

    // Bounds beyond int saturate instead of overflowing.
    EXPECT_TRUE(f.edit.SetRealRange(1e12, -1e12));
    // With ±1e12 the integer range saturates at int's limits, so INT_MAX passes unchanged.
    f.edit.SetIntValue(std::numeric_limits<int>::max());
    EXPECT_EQ(Narrow(f.Text()), "2147483647");
}

TEST(NumberEditTest, ModeAndFormatChangesRewriteTheText)
{
    NumberEditFixture f;
    f.edit.SetWindowText(u"12.5");
    // Each change rewrites the text: 12.5 loses its decimals in integer mode (12), gets two back
    // in real mode (12.00) and gets three under format 6, 3 (12.000).
    f.edit.SetMode(CNumberEdit::kIntegerMode);
    EXPECT_EQ(Narrow(f.Text()), "12");
    f.edit.SetMode(CNumberEdit::kRealMode);
    EXPECT_EQ(Narrow(f.Text()), "12.00");
    f.edit.SetRealFormat(6, 3);
    EXPECT_EQ(Narrow(f.Text()), "12.000");
}

TEST(NumberEditTest, FocusLossReformats)
{
    NumberEditFixture f;
    // Typed text stays as typed until the field loses focus; moving the focus to other pads 7.1 to
    // the two default decimals.
    f.TypeChars(u"7.1");
    f.other.SetFocus();
    uitest::Pump(0);
    EXPECT_EQ(Narrow(f.Text()), "7.10");
}

TEST(NumberEditTest, PastedTextStaysUntilReformattedAndAMisplacedSignIsUndone)
{
    NumberEditFixture f;
    // A paste is not filtered: the letters stay until focus loss, when only the leading number is
    // kept.
    QGuiApplication::clipboard()->setText(QStringLiteral("12abc"));
    f.edit.SendMessage(WM_PASTE);
    EXPECT_EQ(Narrow(f.Text()), "12abc");
    f.other.SetFocus();
    uitest::Pump(0);
    EXPECT_EQ(Narrow(f.Text()), "12.00");

    // A paste that would put a sign inside the number leaves what was there.
    f.SetTextAndCaretAtEnd(u"5");
    QGuiApplication::clipboard()->setText(QStringLiteral("-3"));
    f.edit.SendMessage(WM_PASTE);
    // "-3" after "5" would give "5-3", so the field goes back to "5".
    EXPECT_EQ(Narrow(f.Text()), "5");
}

TEST(NumberEditTest, RepairEndsWhenTheTextBeforeWasNoBetter)
{
    NumberEditFixture f;
    {
        // Under another minus sign "1-2" is an ordinary text.
        ScopedNumberLocale other(u'.', kUnicodeMinus);
        // The brace ends the U+2212 locale before the hyphen one is made, so the typing below
        // happens with the hyphen as minus.
        f.SetTextAndCaretAtEnd(u"1-2");
    }
    ScopedNumberLocale hyphen(u'.', u'-');
    // Typing 3 gives "1-23", a sign inside the number. Going back to "1-2" would keep that sign,
    // so the field ends with the hyphen dropped, "123", instead of reverting.
    f.TypeChars(u"3");
    EXPECT_EQ(Narrow(f.Text()), "123");
}

// A dialog that counts its default button.
class DefaultButtonDialog : public CDialog {
public:
    int okCount = 0;
    // Counts each OnOK without calling the base, so the default-button press leaves the dialog
    // open for the checks.
    void OnOK() override { ++okCount; }
};

TEST(NumberEditTest, EnterReformatsAndStillPressesTheDefaultButton)
{
    const platform::DialogTemplate t =
        uitest::TemplateBuilder(200, 80, WS_POPUP | WS_CAPTION)
            .Extended()
            .Font()
            .Item(u"Edit", kEditId, WS_BORDER | WS_TABSTOP, 5, 5, 80, 12)
            .Item(u"Button", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 100, 50, 50, 14, u"OK");

    // Builds the dialog from an in-memory template and subclasses its Edit item as CNumberEdit.
    // Return must both reformat 5 to 5.00 and reach the default button exactly once.
    DefaultButtonDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(t));
    dialog.ShowWindow(SW_SHOW);
    CNumberEdit field;
    ASSERT_TRUE(field.SubclassDlgItem(kEditId, &dialog));
    uitest::DialogDriver driver(dialog.GetSafeHwnd());
    driver.Type(kEditId, u"5");
    driver.Key(Qt::Key_Return);
    CString text;
    field.GetWindowText(text);
    EXPECT_EQ(Narrow(text), "5.00");
    EXPECT_EQ(dialog.okCount, 1);
    dialog.DestroyWindow();
    uitest::FlushDeletedWidgets();
}

TEST(NumberEditTest, ColoursComeFromTheFieldOnlyOnceSet)
{
    NumberEditFixture f;
    CDC memory;
    // The memory DC receives the colours the reflected handler sets, where they can be read back.
    ASSERT_TRUE(memory.CreateCompatibleDC(nullptr));
    CDC* dc = &memory;
    // Without a brush the parent's colours apply.
    EXPECT_FALSE(f.edit.SendMessage(WM_REFLECT_BASE + WM_CTLCOLOR, dc->GetSafeHdc().ToWParam(), CTLCOLOR_EDIT));
    f.edit.SetBackColour(RGB(255, 204, 204), FALSE);
    f.edit.SetTextColour(RGB(0, 0, 128), FALSE);
    // With both colours set, the reflected message returns nonzero, and the DC passed in wParam
    // carries the back and text colours.
    EXPECT_TRUE(f.edit.SendMessage(WM_REFLECT_BASE + WM_CTLCOLOR, dc->GetSafeHdc().ToWParam(), CTLCOLOR_EDIT));
    EXPECT_EQ(dc->GetBkColor(), RGB(255, 204, 204));
    EXPECT_EQ(dc->GetTextColor(), RGB(0, 0, 128));
}

}  // namespace
