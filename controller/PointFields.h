// The fields of a point-table row as the controller's parameters define them:
// per field its kind, decimals, default, limits, and the one conversion
// between a raw value and the text a person reads or types. The point grid,
// the point input dialog and the simulator's point list all take their
// fields from here, so a raw value reads the same in every window and a typed
// text comes back as the same raw value everywhere.
#pragma once

#include "controller/ControllerParameters.h"
#include "controller/PointRecord.h"
#include "platform/core/CString.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// One field's settings; the limits and the default are raw (scaled) values.
struct PointField {
    // How the field is edited.
    enum Kind : std::uint8_t { kNone = 0, kList = 1, kWhole = 2, kDecimal = 3, kLabel = 9 };

    std::uint8_t kind = kNone;
    std::uint8_t decimals = 0;
    std::int32_t defaultValue = 0;
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
};

// How digits typed beyond a field's decimals are taken.
enum class TypedDigits {
    // Cut (after half a hundredth of a raw unit away from zero): the point grid.
    kCut,
    // Refused: the text is not a value of the field, and neither is a minus
    // sign in a whole-number field (the point input dialog).
    kRefused,
};

// How a number is brought to raw units.
enum class RawRounding {
    // x * 10^d moved 0.005 away from zero and cut: the manager's rule.
    kCut,
    // x * 10^d rounded half away from zero: the simulator's rule.
    kNearest,
};

// The largest position, in raw units, for d decimals: 9999999 / 10^d with its
// whole part held to four digits, so 9999 for d = 0, 9999.99 for d = 2 and
// 0.009999999 for d = 9. The most negative position is its negation.
std::int32_t PositionLimit(int decimals);

class PointFields {
public:
    // The fields of a controller whose parameters are all 0.
    PointFields();
    // The fields of this parameter set (K44, K48, K52, K53, K54, K71, K72);
    // no set counts as all parameters 0.
    explicit PointFields(const RobotParameterSet* set);

    const PointField& operator[](int field) const { return m_fields[static_cast<std::size_t>(field)]; }
    int PositionDecimals() const { return m_positionDecimals; }
    SpeedUnits Units() const { return m_units; }

    // The raw value as text with the field's decimals ("123.45" for 12345
    // with 2); exact, the same in every window.
    CString Text(int field, std::int32_t raw) const;

    // A number in the field's units held within its limits and brought to
    // raw units.
    std::int32_t ToRaw(int field, double value, RawRounding rounding = RawRounding::kCut) const;

    // Typed text in the user's number locale as a raw value held within the
    // field's limits; nothing when the text is empty or not a number.
    std::optional<std::int32_t> ParseText(int field, std::u16string_view text, TypedDigits digits) const;

private:
    std::array<PointField, PointRecord::kFieldCount> m_fields{};
    int m_positionDecimals = 0;
    SpeedUnits m_units = SpeedUnits::kPercent;
};
