// Number helpers of the simulator: typed decimals in the user's separator,
// saturating conversions.
#pragma once

#include "platform/core/CString.h"

#include <cstdint>
#include <string_view>

// The text read like the run-time library's wcstod in the C locale (leading
// blanks, sign, digits, one decimal point, as far as they go; 0 when none),
// with the user's decimal separator read as the decimal point too, so that
// "12,5" typed under a comma locale is 12.5 and not 12.
double ParseDecimalText(std::u16string_view text, char16_t decimalSeparator);

// The value cut toward zero and held within 32 bits; NaN gives 0.
std::int32_t TruncToInt32(double value);

// The value rounded to a whole number, halves away from zero (12.5 gives 13,
// -12.5 gives -13; printf's "%.0f" would give 12), held within 32 (64) bits;
// NaN gives 0. A value a few units in the last place from a half, as binary
// arithmetic leaves 1.005 x 100, counts as that half.
std::int32_t RoundToInt32(double value);
std::int64_t RoundToInt64(double value);

// The value rounded to `decimals` places the same way, for a "%.*f" that then
// shows exactly that value: RoundedToDecimals(0.125, 2) is 0.13, and -0.001
// gives 0 (not -0, which would show as "-0.00").
double RoundedToDecimals(double value, int decimals);

// The text printf's "%.*f" gives for the value with `decimals` places (0 to
// 9), without going through a format: a result table formats a thousand
// numbers a run.
CString FixedText(double value, int decimals);

// FixedText(RoundedToDecimals(value, decimals), decimals): the rounded
// value's digits are those of a whole number of hundredths (or whatever the
// places are) when it fits in one, which is written without a float format.
CString RoundedFixedText(double value, int decimals);

// 10 to the power of n, for small n of either sign.
double PowerOfTen(int n);
