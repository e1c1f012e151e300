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
    char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text.append(digits, end);
}

}  // namespace platform
