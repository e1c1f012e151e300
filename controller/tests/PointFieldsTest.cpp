/*
 * Checks PointFields, which derives each point column's decimals, limits and default from a robot
 * parameter set. It also checks the round trip between raw integers and the text a user types.
 * Params builds a set from the parameters the fields read. The tests check that K72 is held to 0–9
 * on every path, that the position limit keeps both four whole digits and seven raw digits, which
 * parameter feeds which field, and that Text, ParseText and ToRaw agree for every decimals and
 * both unit kinds. Typed input is either cut or refused and held to the limits.
 */
#include "controller/NumberText.h"
#include "controller/PointFields.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The flags value is 1 for physical speed units and 2 for percent. Parameters 44, 48, 52, 53 and
// 54 get distinct values, so the field test can tell which one feeds the S default, the AC and Q
// maxima and the DC and N defaults.
RobotParameterSet Params(int k72, bool physical)
{
    RobotParameterSet set;
    set.K(kParamPositionDecimals) = k72;
    set.K(kParamPointFlags) = physical ? 1 : 2;
    set.K(44) = 80000;
    set.K(48) = 30;
    set.K(52) = 70;
    set.K(53) = 60;
    set.K(54) = 10;
    return set;
}

// A view over the text's own characters; it is valid only while the text lives.
std::u16string_view View(const CString& text) { return {text.GetString(), static_cast<std::size_t>(text.GetLength())}; }

TEST(PositionDecimals, OneRuleHoldsK72WithinZeroToNine)
{
    struct Case {
        std::int32_t k72;
        int decimals;
    } cases[] = {{-2147483647 - 1, 0}, {-1, 0}, {0, 0}, {2, 2}, {5, 5}, {9, 9}, {10, 9}, {255, 9}, {2147483647, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k72);
        EXPECT_EQ(PositionDecimals(c.k72), c.decimals);
        RobotParameterSet set;
        set.K(72) = c.k72;
        EXPECT_EQ(PositionDecimals(set), c.decimals);
        EXPECT_EQ(PointFields(&set).PositionDecimals(), c.decimals);
        EXPECT_EQ(PointFields(&set)[PointRecord::kP].decimals, c.decimals);
    }
}

TEST(PositionLimit, KeepsFourWholeDigitsAndSevenRawDigits)
{
    // The limit grows one digit per decimal until it reaches seven raw digits (at 3 decimals) and
    // then stays there. With 4 decimals only three whole digits remain, hence 999.9999.
    const std::int32_t expected[] = {9999, 99999, 999999, 9999999, 9999999, 9999999,
                                     9999999, 9999999, 9999999, 9999999};
    for (int d = 0; d <= 9; ++d) EXPECT_EQ(PositionLimit(d), expected[d]) << d;
    EXPECT_EQ(PositionLimit(-4), 9999);
    // With no set the position field has 0 decimals, so the limit shows as 9999.
    EXPECT_EQ(PointFields(nullptr).Text(PointRecord::kP, PositionLimit(0)), CString(u"9999"));
    RobotParameterSet set = Params(4, false);
    EXPECT_EQ(PointFields(&set).Text(PointRecord::kP, PositionLimit(4)), CString(u"999.9999"));
}

TEST(PointFields, NamedParametersGiveTheFields)
{
    const RobotParameterSet percent = Params(3, false);
    const RobotParameterSet physical = Params(3, true);
    const PointFields p(&percent);
    const PointFields u(&physical);
    EXPECT_EQ(p.Units(), SpeedUnits::kPercent);
    EXPECT_EQ(u.Units(), SpeedUnits::kPhysical);
    // In percent mode S has no decimals with default and maximum 100. In physical mode it has 2
    // decimals and its default comes from K(44).
    EXPECT_EQ(p[PointRecord::kS].decimals, 0);
    EXPECT_EQ(p[PointRecord::kS].defaultValue, 100);
    EXPECT_EQ(p[PointRecord::kS].maximum, 100);
    EXPECT_EQ(u[PointRecord::kS].decimals, 2);
    EXPECT_EQ(u[PointRecord::kS].defaultValue, 80000);
    EXPECT_EQ(u[PointRecord::kAC].maximum, 30);
    EXPECT_EQ(u[PointRecord::kDC].defaultValue, 60);
    EXPECT_EQ(u[PointRecord::kQ].maximum, 70);
    EXPECT_EQ(u[PointRecord::kN].defaultValue, 10);
    EXPECT_EQ(u[PointRecord::kN].minimum, 0);
    EXPECT_EQ(u[PointRecord::kP].minimum, -9999999);
    // A parameter of 0 never gives a default that the field refuses.
    const PointFields empty;
    EXPECT_EQ(empty[PointRecord::kDC].defaultValue, 1);
    EXPECT_EQ(empty[PointRecord::kQ].defaultValue, 1);
    EXPECT_EQ(empty[PointRecord::kP].decimals, 0);
    RobotParameterSet flags;
    // K71 is read as two flags: 3 sets both, while 2 sets only acceleration optimised.
    flags.K(71) = 3;
    EXPECT_TRUE(PhysicalSpeedUnits(flags));
    EXPECT_TRUE(AccelerationOptimised(flags));
    flags.K(71) = 2;
    EXPECT_FALSE(PhysicalSpeedUnits(flags));
    EXPECT_TRUE(AccelerationOptimised(flags));
    // SetNodeNumber stores the number in K(38), where NodeNumber reads it back.
    SetNodeNumber(flags, 7);
    EXPECT_EQ(NodeNumber(flags), 7);
    EXPECT_EQ(flags.K(38), 7);
}

// For every K72 the controller may hold and both unit kinds: each field's text
// of a raw value is typed back into the same raw value, whichever rule takes
// the typed digits and whichever rounding brings them to raw units.
TEST(PointFields, TextAndTypedTextAgreeForEveryDecimalsAndUnits)
{
    for (int k72 = 0; k72 <= 9; ++k72) {
        for (bool physical : {false, true}) {
            const RobotParameterSet set = Params(k72, physical);
            const PointFields fields(&set);
            for (int f = PointRecord::kP; f < PointRecord::kFieldCount; ++f) {
                const PointField& field = fields[f];
                // Each field's minimum, maximum and default are tested, plus those sample values
                // that fall inside its limits.
                std::vector<std::int32_t> raws = {field.minimum, field.maximum, field.defaultValue};
                for (std::int32_t r : {1, 7, 12, 99, 12345, -1, -12345, 5000001})
                    if (r >= field.minimum && r <= field.maximum) raws.push_back(r);
                for (std::int32_t raw : raws) {
                    SCOPED_TRACE(testing::Message() << "K72 " << k72 << (physical ? " units" : " percent") << " field "
                                                    << f << " raw " << raw);
                    const CString text = fields.Text(f, raw);
                    // Text is exactly the raw value with the field's decimals.
                    EXPECT_EQ(text, FormatFixedDecimals(raw, field.decimals));
                    // Both typed-digit modes and both roundings must return the raw value, because
                    // the text never has more digits than the field keeps.
                    EXPECT_EQ(fields.ParseText(f, View(text), TypedDigits::kCut), raw);
                    EXPECT_EQ(fields.ParseText(f, View(text), TypedDigits::kRefused), raw);
                    const double shown = NumericTextToDouble(View(text));
                    EXPECT_EQ(fields.ToRaw(f, shown, RawRounding::kCut), raw);
                    EXPECT_EQ(fields.ToRaw(f, shown, RawRounding::kNearest), raw);
                }
            }
        }
    }
}

TEST(PointFields, TypedTextIsHeldWithinTheLimits)
{
    // K72 2 in percent mode, so position values carry two decimals and reach at most 9999.99.
    const RobotParameterSet set = Params(2, false);
    const PointFields fields(&set);
    struct Case {
        int field;
        const char16_t* text;
        TypedDigits digits;
        std::optional<std::int32_t> raw;
    } cases[] = {
        {PointRecord::kP, u"12345", TypedDigits::kCut, 999999},     // 9999.99, the limit
        {PointRecord::kP, u"-12345", TypedDigits::kCut, -999999},
        {PointRecord::kP, u"1.239", TypedDigits::kCut, 123},        // cut, not rounded
        {PointRecord::kP, u"1.239", TypedDigits::kRefused, std::nullopt},
        {PointRecord::kP, u"-1.5", TypedDigits::kRefused, -150},
        {PointRecord::kN, u"-1.5", TypedDigits::kCut, 0},
        {PointRecord::kS, u"150", TypedDigits::kCut, 100},
        {PointRecord::kS, u"0", TypedDigits::kCut, 1},
        {PointRecord::kDC, u"-5", TypedDigits::kCut, 1},
        {PointRecord::kDC, u"-5", TypedDigits::kRefused, std::nullopt},
        {PointRecord::kT, u"99999", TypedDigits::kCut, 30000},
        {PointRecord::kP, u"abc", TypedDigits::kCut, std::nullopt},
        {PointRecord::kP, u"1.2.3", TypedDigits::kCut, std::nullopt},
        {PointRecord::kP, u"", TypedDigits::kCut, std::nullopt},
        {PointRecord::kP, u"1e3", TypedDigits::kCut, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.field << " " << CString(c.text).ToUtf8());
        EXPECT_EQ(fields.ParseText(c.field, c.text, c.digits), c.raw);
    }
    // 12.345 becomes 1234.5 raw units, which rounds to 1235 and cuts to 1234. A huge value is held
    // to the limit 999999.
    EXPECT_EQ(fields.ToRaw(PointRecord::kP, 12.345, RawRounding::kNearest), 1235);
    EXPECT_EQ(fields.ToRaw(PointRecord::kP, 12.345, RawRounding::kCut), 1234);
    EXPECT_EQ(fields.ToRaw(PointRecord::kP, 1e300, RawRounding::kNearest), 999999);
}

TEST(PointFields, TypedTextFollowsTheUsersDecimalSeparator)
{
    // The locale is changed by hand. Only EXPECT checks follow, so the restore at the end always
    // runs.
    const NumberLocale saved = GetNumberLocale();
    SetNumberLocale({u',', u'-'});
    const RobotParameterSet set = Params(3, true);
    const PointFields fields(&set);
    EXPECT_EQ(fields.ParseText(PointRecord::kP, u"-12,345", TypedDigits::kRefused), -12345);
    // Under a comma locale a full stop is not a separator and the text is refused.
    EXPECT_EQ(fields.ParseText(PointRecord::kP, u"12.345", TypedDigits::kRefused), std::nullopt);
    SetNumberLocale(saved);
}

}  // namespace
