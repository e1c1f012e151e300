/*
 * Turns the text of style declarations into changes of an HtmlStyle. ApplyDeclarations lower-cases
 * a block and hands it to ApplyLowerCaseDeclarations, which scans "name: value" pairs separated by
 * ";" and passes each to ApplyProperty. ApplyProperty dispatches on the name to field setters, to
 * ParseSizeValue for measures and to the ColorContext for colours. Sizes are measured against a
 * SizeUnits object, so the same text gives other pixels for another font or device. Unknown names
 * and unreadable values leave the style as it was.
 */
#include "htmltip/HtmlStyleParser.h"

#include "htmltip/HtmlMath.h"
#include "htmltip/MarkupScanner.h"

#include <algorithm>
#include <cstdint>

namespace htmltip {

namespace {

// Clamps in 64 bits before narrowing, so a product such as a number times the pixels per inch
// cannot wrap; negative results become 0 and anything above kMaxSizeValue becomes kMaxSizeValue.
int ClampSize(std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, 0, kMaxSizeValue)); }

int ParseFontWeight(std::u16string_view value)
{
    // An empty value resets to the normal weight like the keyword does. The four keywords give
    // fixed weights; any other text goes through ParseDecimal and is held to 0 … 1000, so "1200"
    // gives 1000.
    if (value.empty() || value == u"normal") return 400;
    if (value == u"bold") return 700;
    if (value == u"bolder") return 900;
    if (value == u"lighter") return 100;
    return std::clamp(ParseDecimal(value), 0, 1000);
}

void ApplyTextDecoration(std::u16string_view value, HtmlStyle& style)
{
    // A value made only of separators, or an empty one, is read as "none", so an empty
    // text-decoration clears all three lines instead of leaving them.
    if (value.find_first_not_of(u" ,\t\r\n") == std::u16string_view::npos) value = u"none";
    MarkupScanner scanner(value);
    // One word per turn: separators are skipped, and the loop stops once SkipAll stops at u'\0'.
    while (scanner.SkipAll(u" ,\t\r\n") != u'\0') {
        const std::u16string_view word = scanner.TakeUntilOneOf(u" ,\t\r\n");
        // Words act in order, so "underline none" ends with no lines while "none underline" ends
        // with only the underline; unknown words change nothing.
        if (word == u"none") {
            style.underline = style.strikeOut = style.overline = 0;
        } else if (word == u"underline") {
            style.underline = 1;
        } else if (word == u"line-through") {
            style.strikeOut = 1;
        } else if (word == u"overline") {
            style.overline = 1;
        }
    }
}

void ApplyBorderWidth(std::u16string_view value, HtmlStyle& style, const SizeUnits& units)
{
    // The keywords scale the current width: 4 becomes 3 for "thin" and 5 for "thick". "medium"
    // keeps it, and any other text is a size value with the current width as fallback.
    if (value == u"thin") {
        style.borderWidth = htmltip::MulDiv(style.borderWidth, 75, 100);
    } else if (value == u"thick") {
        style.borderWidth = ClampSize(htmltip::MulDiv(style.borderWidth, 125, 100));
    } else if (value != u"medium") {
        style.borderWidth = ParseSizeValue(value, style.borderWidth, false, units);
    }
    // Width and style are kept in step: a width of 0 turns the border off, and a nonzero width
    // with no style turns on a solid one.
    if (style.borderWidth == 0) {
        style.borderStyle = kBorderNone;
    } else if (style.borderStyle == kBorderNone) {
        style.borderStyle = kBorderSolid;
    }
}

void ApplyBorderStyle(std::u16string_view value, HtmlStyle& style)
{
    // An empty value or "none" turns the border off; an unknown word keeps the current style.
    if (value.empty() || value == u"none") {
        style.borderStyle = kBorderNone;
    } else if (value == u"solid") {
        style.borderStyle = kBorderSolid;
    } else if (value == u"dotted") {
        style.borderStyle = kBorderDotted;
    } else if (value == u"dashed") {
        style.borderStyle = kBorderDashed;
    } else if (value == u"double") {
        style.borderStyle = kBorderDouble;
    }
    // A visible style with no width would draw nothing, so it gets at least one unit.
    if (style.borderStyle != kBorderNone && style.borderWidth == 0) style.borderWidth = 1;
}

std::u16string_view TrimRightBlanks(std::u16string_view text)
{
    // Only trailing blanks are cut; an all-blank text gives an empty view.
    const std::size_t last = text.find_last_not_of(kBlanks);
    return last == std::u16string_view::npos ? std::u16string_view() : text.substr(0, last + 1);
}

}  // namespace

std::u16string ToLowerText(std::u16string_view text)
{
    // Character by character through ToLowerChar, so the result has the same length and positions
    // as the input.
    std::u16string lower(text);
    for (char16_t& ch : lower) ch = ToLowerChar(ch);
    return lower;
}

COLORREF ColorContext::LookupName(std::u16string_view name, COLORREF fallback) const
{
    // With the colour mode off every lookup gives the disabled colour before any vocabulary is
    // asked; without a vocabulary a name gives the fallback.
    if (!colorMode) return disabledColor;
    return vocabulary ? vocabulary->LookupColorName(name, fallback) : fallback;
}

COLORREF ColorContext::Value(std::u16string_view text, COLORREF fallback) const
{
    // Names met while parsing go through LookupName, so with the colour mode off a colour name
    // also comes out as the disabled colour.
    return ParseColorValueWith(text, fallback,
                           [this](std::u16string_view name, COLORREF fb) { return LookupName(name, fb); });
}

COLORREF ColorContext::PropertyValue(std::u16string_view text, COLORREF fallback) const
{
    // Here the mode is tested first, so with it off every form of value gives the disabled colour,
    // not only names.
    return colorMode ? Value(text, fallback) : disabledColor;
}

int ParseSizeValue(std::u16string_view text, int fallback, bool htmlSizes, const SizeUnits& units)
{
    // An empty text keeps the fallback.
    if (text.empty()) return fallback;
    // Percent of the fallback: a leading sign is skipped, and with fallback 12 the text "150%"
    // gives MulDiv(12, 150, 100) = 18; without digits the fallback stays.
    if (text.back() == u'%') {
        std::u16string_view number = text.substr(0, text.size() - 1);
        if (!number.empty() && (number.front() == u'+' || number.front() == u'-')) number.remove_prefix(1);
        bool digits = false;
        const int percent = ParseDecimal(number, &digits);
        if (!digits) return fallback;
        return ClampSize(htmltip::MulDiv(fallback, percent, 100));
    }
    // The sign is dropped, so "-5px" measures like "5px".
    if (text.front() == u'+' || text.front() == u'-') text.remove_prefix(1);
    bool digits = false;
    const std::int64_t n = ParseDecimal(text, &digits);
    // The unit is the last two characters; perInch is worked out once for the units measured in
    // inches.
    const std::u16string_view unit = text.size() >= 2 ? text.substr(text.size() - 2) : std::u16string_view();
    const std::int64_t perInch = n * units.LogPixelsY();
    if (unit == u"px") return digits ? ClampSize(n) : fallback;
    if (unit == u"ex") return digits ? ClampSize(n * units.XHeight()) : fallback;
    if (unit == u"em") return digits ? ClampSize(n * units.CharHeight()) : fallback;
    // Inch-based units use the device's pixels per inch: at 96, "1in" is 96, "12pt" is 12 × 96 /
    // 72 = 16, and "10mm" is 960 / 25.4 = 37.8, truncated to 37.
    if (unit == u"in") return digits ? ClampSize(perInch) : fallback;
    if (unit == u"cm") return digits ? ClampSize(static_cast<std::int64_t>(perInch / 2.54)) : fallback;
    if (unit == u"mm") return digits ? ClampSize(static_cast<std::int64_t>(perInch / 25.4)) : fallback;
    if (unit == u"pt") return digits ? ClampSize(perInch / 72) : fallback;
    if (unit == u"pc") return digits ? ClampSize(perInch / 6) : fallback;
    // No known unit: the text is read again as an unsigned number, and without digits the fallback
    // is kept.
    const std::uint32_t plain = ParseUnsignedNumber(text, &digits);
    if (!digits) return fallback;
    // With htmlSizes the numbers 1 to 7 index the table, so "3" gives 12; other numbers, or any
    // number without htmlSizes, are pixels, clamped.
    if (htmlSizes && plain >= 1 && plain <= 7) {
        static constexpr int kHtmlSizes[] = {8, 10, 12, 14, 18, 24, 36};
        return kHtmlSizes[plain - 1];
    }
    return ClampSize(plain);
}

int ParseBackgroundEffect(std::u16string_view text, int current, const SizeUnits& units)
{
    static constexpr struct {
        const char16_t* name;
        int effect;
    } kEffects[] = {
        {u"transparent", -1}, {u"solid", 0},      {u"hgradient", 1},   {u"vgradient", 2},  {u"hcgradient", 3},
        {u"vcgradient", 4},   {u"3hgradient", 5}, {u"3vgradient", 6},  {u"noise", 7},      {u"diagshade", 8},
        {u"hshade", 9},       {u"vshade", 10},    {u"hbump", 11},      {u"vbump", 12},     {u"softbump", 13},
        {u"hardbump", 14},    {u"metal", 15},
    };
    // An empty text keeps the current effect.
    if (text.empty()) return current;
    // Names are compared exactly, so they must come in lower case. "transparent" gives -1, a value
    // no size value can give, since those are at least 0.
    for (const auto& entry : kEffects) {
        if (text == entry.name) return entry.effect;
    }
    // Any other text is a size value with the current effect as fallback and no HTML sizes: "3"
    // selects effect 3, and an unreadable text keeps the current effect.
    return ParseSizeValue(text, current, false, units);
}

void ApplyProperty(std::u16string_view name, std::u16string_view value, HtmlStyle& style, const StyleContext& context)
{
    const ColorContext& colors = context.colors;
    if (name == u"font-size") {
        // With HTML sizes, so "font-size:3" gives 12 while "font-size:3px" gives 3.
        style.size = ParseSizeValue(value, style.size, true, context.units);
    } else if (name == u"font-family") {
        // An empty family keeps the current face.
        if (!value.empty()) style.face = CString(value);
    } else if (name == u"font-style") {
        // For each keyword property here an empty value resets the field to its default, and an
        // unknown keyword leaves the field as it was.
        if (value.empty() || value == u"normal") {
            style.italic = 0;
        } else if (value == u"italic" || value == u"oblique") {
            style.italic = 1;
        }
    } else if (name == u"font-weight") {
        style.weight = ParseFontWeight(value);
    } else if (name == u"text-align") {
        if (value.empty() || value == u"left") {
            style.horizontalAlign = kAlignLeft;
        } else if (value == u"center") {
            style.horizontalAlign = kAlignCenter;
        } else if (value == u"right") {
            style.horizontalAlign = kAlignRight;
        } else if (value == u"justify") {
            style.horizontalAlign = kAlignJustify;
        }
    } else if (name == u"text-transform") {
        if (value.empty() || value == u"none") {
            style.textTransform = kTransformNone;
        } else if (value == u"uppercase") {
            style.textTransform = kTransformUpper;
        } else if (value == u"lowercase") {
            style.textTransform = kTransformLower;
        } else if (value == u"capitalize") {
            style.textTransform = kTransformCapitalize;
        }
    } else if (name == u"color") {
        // Through PropertyValue, so with the colour mode off the text colour becomes the disabled
        // colour whatever the value.
        style.textColor = colors.PropertyValue(value, style.textColor);
    } else if (name == u"background-color") {
        // With the colour mode off the background goes transparent rather than taking the disabled
        // colour; otherwise it turns opaque and the colour is parsed with the current one as
        // fallback.
        if (value.empty() || value == u"transparent" || !colors.colorMode) {
            style.backgroundMode = kBackgroundTransparent;
        } else {
            style.backgroundMode = kBackgroundOpaque;
            style.backgroundColor = colors.Value(value, style.backgroundColor);
        }
    } else if (name == u"text-decoration") {
        ApplyTextDecoration(value, style);
    } else if (name == u"vertical-align") {
        if (value.empty() || value == u"baseline") {
            style.verticalAlign = kVAlignBaseline;
        } else if (value == u"middle" || value == u"vcenter") {
            style.verticalAlign = kVAlignMiddle;
        } else if (value == u"top") {
            style.verticalAlign = kVAlignTop;
        } else if (value == u"bottom") {
            style.verticalAlign = kVAlignBottom;
        }
    } else if (name == u"border-color") {
        // One colour for both the light and the dark edge of the border.
        style.borderColorLight = colors.PropertyValue(value, style.borderColorLight);
        style.borderColorDark = style.borderColorLight;
    } else if (name == u"border-width" || name == u"size") {
        // The property "size" is handled exactly like "border-width".
        ApplyBorderWidth(value, style, context.units);
    } else if (name == u"border-style") {
        ApplyBorderStyle(value, style);
    } else if (name == u"margin") {
        style.cellPadding = ParseSizeValue(value, style.cellPadding, false, context.units);
    } else if (name == u"padding") {
        style.cellSpacing = ParseSizeValue(value, style.cellSpacing, false, context.units);
    }
}

void ApplyDeclarations(std::u16string_view declarations, HtmlStyle& style, const StyleContext& context)
{
    // The whole block is lower-cased, values included, so a quoted face name reaches the style in
    // lower case.
    ApplyLowerCaseDeclarations(ToLowerText(declarations), style, context);
}

void ApplyLowerCaseDeclarations(std::u16string_view lower, HtmlStyle& style, const StyleContext& context)
{
    MarkupScanner scanner(lower);
    // One declaration per turn, each applied at once, so a later declaration of the same property
    // overrides an earlier one.
    while (scanner.SkipToWordStart()) {
        // The name ends at a blank or a colon, so "color :red" and "color:red" read alike.
        const std::u16string_view name = scanner.TakeUntilOneOf(u" \t\r\n:");
        std::u16string_view value;
        // Without a colon the value stays empty and the property is still applied, which resets
        // most keyword properties to their defaults.
        if (scanner.SkipBlanksAndTake(u':')) {
            scanner.SkipAll(kBlanks);
            // A quoted value runs to the next quote, semicolons included; the closing quote is
            // then stepped over.
            if (scanner.Peek() == u'"') {
                scanner.Advance();
                value = scanner.TakeUntilOneOf(u"\"");
                scanner.Advance();
            } else {
                // Blanks before the ";" belong to the layout of the sheet, not to the value.
                value = TrimRightBlanks(scanner.TakeUntilOneOf(u";"));
            }
        }
        // Unknown names pass through ApplyProperty without effect.
        ApplyProperty(name, value, style, context);
    }
}

}  // namespace htmltip
