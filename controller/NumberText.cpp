/*
 * Converts between numbers and the texts the manager shows, stores and reads: fixed-point values,
 * minute counts, hexadecimal numbers and IPv4 addresses. Checks and reads of typed numbers share
 * one process-wide NumberLocale, which InitNumberLocale fills at start-up and each reader copies
 * once per call. Addresses come in two families: DWORD forms that never fail, and text-to-text
 * forms that return -1 on malformed input.
 */
#include "controller/NumberText.h"

#include "controller/SharedText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <langinfo.h>
#include <locale.h>

namespace {

// Holds '.' and '-' until InitNumberLocale or SetNumberLocale changes it, so checks work even when
// the user's settings cannot be read.
NumberLocale g_numberLocale;

int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// First character of a locale string in UTF-8 (the separators are ASCII or a
// short multi-byte sequence).
bool FirstCharacter(const char* text, char16_t& out)
{
    if (!text || !*text) return false;
    const CString wide = CString::FromUtf8(text);
    if (wide.IsEmpty()) return false;
    out = wide[0];
    return true;
}

}  // namespace

NumberLocale GetNumberLocale() { return g_numberLocale; }

void SetNumberLocale(const NumberLocale& locale) { g_numberLocale = locale; }

void InitNumberLocale()
{
    // A private locale object answers for the user's settings; the process
    // locale, which other threads format with, stays "C".
    locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    // Without a user locale the function returns before touching either character, so both keep
    // their earlier values.
    if (!user) return;
    char16_t ch = 0;
    if (FirstCharacter(nl_langinfo_l(RADIXCHAR, user), ch)) g_numberLocale.decimalSeparator = ch;
    freelocale(user);
    // POSIX locales carry no negative sign for plain numbers; "-" is what the
    // user's keyboard and every locale in use here give.
    g_numberLocale.negativeSign = u'-';
}

std::int64_t RoundToDecimals(double x, int decimals)
{
    // Worked: 1.234 with 2 decimals scales to 123.4, is nudged to 123.405 and cut to 123. Likewise
    // -0.996 gives -99.6, then -99.605, then -99. The nudge is in raw units, applied after
    // scaling.
    double scaled = decimals > 0 ? x * std::pow(10.0, decimals) : x;
    scaled += scaled < 0 ? -0.005 : 0.005;
    if (std::isnan(scaled)) return 0;
    // 2^63 is exactly representable; anything at or beyond it saturates.
    constexpr double kLimit = 9223372036854775808.0;
    if (scaled >= kLimit) return INT64_MAX;
    if (scaled <= -kLimit) return INT64_MIN;
    return static_cast<std::int64_t>(scaled);
}

bool IsNumericText(std::u16string_view text, int decimals, bool negativeAllowed)
{
    const NumberLocale locale = g_numberLocale;
    bool separatorSeen = false;
    int digitsAfter = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= u'0' && c <= u'9') {
            // Only fraction digits are counted: with 2 decimals "1.25" passes and "1.255" fails at
            // its third one. Whole digits are unlimited.
            if (separatorSeen && ++digitsAfter > decimals) return false;
        } else if (c == locale.decimalSeparator) {
            if (separatorSeen || decimals < 1) return false;
            separatorSeen = true;
        } else if (c == locale.negativeSign) {
            if (!negativeAllowed || i != 0) return false;
        } else {
            return false;
        }
    }
    return true;
}

double NumericTextToDouble(std::u16string_view text)
{
    const NumberLocale locale = g_numberLocale;
    // Locale characters become their C-locale forms so WideToDouble can read the text: with a ','
    // separator "-1,5" becomes "-1.5".
    std::u16string c;
    c.reserve(text.size());
    for (char16_t ch : text) {
        if (ch == locale.decimalSeparator)
            c.push_back(u'.');
        else if (ch == locale.negativeSign)
            c.push_back(u'-');
        else
            c.push_back(ch);
    }
    return WideToDouble(c.c_str());
}

int ParseHexByte(std::u16string_view text)
{
    if (text.size() == 1) {
        const int d = HexDigit(text[0]);
        return d < 0 ? -1 : 16 * d;
    }
    if (text.size() == 2) {
        const int hi = HexDigit(text[0]);
        const int lo = HexDigit(text[1]);
        return hi < 0 || lo < 0 ? -1 : 16 * hi + lo;
    }
    return -1;
}

int DottedToHexAddress(std::u16string_view dotted, CString& hex)
{
    int parts[4] = {};
    std::size_t start = 0;
    for (int part = 0; part < 4; ++part) {
        std::size_t stop = dotted.find(u'.', start);
        const bool last = part == 3;
        if (last) {
            if (stop != std::u16string_view::npos) return -1;  // a fifth part
            stop = dotted.size();
        } else if (stop == std::u16string_view::npos) {
            return -1;  // fewer than four parts
        }
        const std::u16string_view piece = dotted.substr(start, stop - start);
        // The length check comes first, so value stays at most 999 and the 255 test alone decides
        // the range.
        if (piece.size() > 3) return -1;
        int value = 0;
        for (char16_t c : piece) {
            if (c < u'0' || c > u'9') return -1;
            value = value * 10 + (c - u'0');
        }
        if (value > 255) return -1;
        parts[part] = value;
        start = stop + 1;
    }
    // hex is written only after all four parts have passed, so every failure leaves it as it was.
    hex.Format(u"%02x%02x%02x%02x", parts[0], parts[1], parts[2], parts[3]);
    return 0;
}

int HexToDottedAddress(std::u16string_view hex, CString& dotted)
{
    int bytes[4] = {};
    for (int i = 0; i < 4; ++i) {
        const std::size_t at = static_cast<std::size_t>(i) * 2;
        // The bounds check comes before substr, so a text under eight characters fails at its
        // first incomplete pair rather than passing a one-character tail to ParseHexByte.
        const int b = at + 2 <= hex.size() ? ParseHexByte(hex.substr(at, 2)) : -1;
        if (b < 0) {
            dotted.Empty();
            return -1;
        }
        bytes[i] = b;
    }
    dotted.Format(u"%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
    return 0;
}

CString FormatFixedDecimals(int value, int decimals)
{
    decimals = std::clamp(decimals, 0, 9);
    // Digits from the right into a buffer: tables format thousands of these
    // at a time, and the general formatter costs many times more.
    char16_t buffer[24];
    // The longest result is twelve units, INT_MIN with 9 decimals giving "-2.147483648", so
    // twenty-four is ample.
    char16_t* const end = buffer + std::size(buffer);
    char16_t* p = end;
    // The negation runs in 64 bits, so INT_MIN gives 2147483648 without overflow.
    std::uint64_t magnitude = value < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(value))
                                        : static_cast<std::uint64_t>(value);
    // All `decimals` fraction digits are written first, leading zeros included. For 7 with 3, the
    // digits "7", "0", "0" are followed by "." and the do-loop's whole digit "0", giving "0.007".
    for (int i = 0; i < decimals; ++i) {
        *--p = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    }
    if (decimals > 0) *--p = u'.';
    do {
        *--p = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *--p = u'-';
    return CString(std::u16string_view(p, static_cast<std::size_t>(end - p)));
}

CString FormatDuration(unsigned minutes)
{
    CString text;
    text.Format(u"%d:%02d:%02d", minutes / 1440, minutes % 1440 / 60, minutes % 60);
    return text;
}

DWORD ParseHexNumber(std::u16string_view text)
{
    // Keeping only the last eight digits means the shifts never push a digit out of 32 bits; "1g"
    // reads as 0x10.
    if (text.size() > 8) text.remove_prefix(text.size() - 8);
    DWORD value = 0;
    for (char16_t c : text) {
        const int digit = HexDigit(c);
        value = (value << 4) | static_cast<DWORD>(digit < 0 ? 0 : digit);
    }
    return value;
}

CString FormatIpAddress(DWORD address)
{
    CString text;
    text.Format(u"%d.%d.%d.%d", (address >> 24) & 0xFF, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                address & 0xFF);
    return text;
}

DWORD ParseIpAddress(const CString& dotted)
{
    CString rest = dotted;
    DWORD address = 0;
    for (int part = 0; part < 4; ++part) {
        const CString token = NextToken(rest, u".");
        address = (address << 8) | (static_cast<DWORD>(_wtoi(token.GetString())) & 0xFF);
    }
    return address;
}
