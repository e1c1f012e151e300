#include "controller/PointFields.h"

#include "controller/NumberText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr std::int32_t kRawPositionDigits = 9999999;

std::int64_t PowerOfTen(int d)
{
    std::int64_t p = 1;
    for (int i = 0; i < d; ++i) p *= 10;
    return p;
}

std::int32_t Saturate32(std::int64_t v)
{
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Half away from zero; a value within a few units in the last place of a half
// counts as that half, so that binary scaling (1.005 x 100) does not decide.
std::int64_t RoundNearest(double scaled)
{
    if (std::isnan(scaled)) return 0;
    const double magnitude = std::fabs(scaled);
    const double whole = std::floor(magnitude);
    const double tolerance = 8.0 * std::numeric_limits<double>::epsilon() * std::max(1.0, magnitude);
    double rounded = magnitude - whole >= 0.5 - tolerance ? whole + 1.0 : whole;
    constexpr double kLimit = 9223372036854775807.0;
    rounded = std::min(rounded, kLimit);
    const std::int64_t r = static_cast<std::int64_t>(rounded);
    return scaled < 0 ? -r : r;
}

}  // namespace

std::int32_t PositionLimit(int decimals)
{
    const int d = std::clamp(decimals, 0, kMaxPositionDecimals);
    const std::int64_t scale = PowerOfTen(d);
    const std::int64_t whole = (kRawPositionDigits / scale) % 10000;
    return static_cast<std::int32_t>(whole * scale + kRawPositionDigits % scale);
}

PointFields::PointFields() : PointFields(nullptr) {}

PointFields::PointFields(const RobotParameterSet* set)
{
    auto k = [set](int n) { return set ? set->K(n) : 0; };
    m_positionDecimals = set ? ::PositionDecimals(*set) : 0;
    m_units = set ? SpeedUnitsOf(*set) : SpeedUnits::kPercent;
    const auto pd = static_cast<std::uint8_t>(m_positionDecimals);
    const std::int32_t limit = PositionLimit(m_positionDecimals);
    const bool physical = m_units == SpeedUnits::kPhysical;
    const std::uint8_t speedDecimals = physical ? 2 : 0;
    const std::int32_t sDefault = physical ? k(44) : 100;
    const std::int32_t acDefault = physical ? k(48) : 100;
    m_fields = {{
        {PointField::kLabel, 0, 0, 1, 255},
        {PointField::kList, 0, 1, 1, 8},
        {PointField::kDecimal, pd, 0, -limit, limit},
        {PointField::kDecimal, speedDecimals, sDefault, 1, std::max(sDefault, 1)},
        {PointField::kDecimal, speedDecimals, acDefault, 1, std::max(acDefault, 1)},
        {PointField::kWhole, 0, k(53), 1, 100},
        {PointField::kWhole, 0, k(52), 1, std::max(k(52), 1)},
        {PointField::kDecimal, pd, 0, -limit, limit},
        {PointField::kDecimal, pd, 0, -limit, limit},
        {PointField::kDecimal, pd, k(54), 0, limit},
        {PointField::kWhole, 0, 0, 0, 255},
        {PointField::kWhole, 0, 0, 0, 9999999},
        {PointField::kWhole, 0, 0, 0, 255},
        {PointField::kWhole, 0, 0, 0, 30000},
    }};
    // A parameter left at 0 (a DC or Q default of 0) must not give a new
    // point a value its own field refuses: the controller would take a
    // deceleration or a current limit of 0.
    for (std::size_t f = PointRecord::kM; f < m_fields.size(); ++f) {
        PointField& field = m_fields[f];
        field.defaultValue = std::clamp(field.defaultValue, field.minimum, std::max(field.minimum, field.maximum));
    }
}

CString PointFields::Text(int field, std::int32_t raw) const
{
    return FormatFixedDecimals(raw, (*this)[field].decimals);
}

std::int32_t PointFields::ToRaw(int field, double value, RawRounding rounding) const
{
    const PointField& f = (*this)[field];
    const double scale = static_cast<double>(PowerOfTen(f.decimals));
    if (std::isnan(value)) value = 0.0;
    const double shown = std::clamp(value, f.minimum / scale, f.maximum / scale);
    const std::int64_t raw =
        rounding == RawRounding::kCut ? RoundToDecimals(shown, f.decimals) : RoundNearest(shown * scale);
    // The limits divided by 10^d are not exact in binary; the raw value never leaves them.
    return Saturate32(std::clamp<std::int64_t>(raw, f.minimum, f.maximum));
}

std::optional<std::int32_t> PointFields::ParseText(int field, std::u16string_view text, TypedDigits digits) const
{
    const PointField& f = (*this)[field];
    const bool accepted = digits == TypedDigits::kCut
                              ? IsNumericText(text, kMaxPositionDecimals, true)
                              : IsNumericText(text, f.decimals, f.kind == PointField::kDecimal);
    // An empty text passes the check but holds no value.
    if (!accepted || text.empty()) return std::nullopt;
    return ToRaw(field, NumericTextToDouble(text), RawRounding::kCut);
}
