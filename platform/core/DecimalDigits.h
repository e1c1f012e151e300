// Whole numbers written into UTF-16 text piece by piece, for texts built many
// times over (command lines, result tables) where parsing a printf format for
// each number would show.
#pragma once

#include "platform/core/WinTypes.h"

#include <charconv>
#include <string>

namespace platform {

// Appends the decimal digits of value, a minus sign first when negative, as
// the wide printf's %I64d writes them.
inline void AppendDecimal(std::u16string& text, LONGLONG value)
{
    char digits[24];  // the 19 digits and the sign of the most negative value
    const char* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    // Widened in place: an append of a range of another character type
    // builds a passing string first.
    const std::size_t from = text.size();
    text.resize(from + static_cast<std::size_t>(end - digits));
    char16_t* into = text.data() + from;
    for (const char* digit = digits; digit != end; ++digit) *into++ = static_cast<char16_t>(*digit);
}

}  // namespace platform
