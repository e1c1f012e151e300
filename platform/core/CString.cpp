/*
 * Implements a UTF-16 string class and the free helpers it relies on: case mapping over a few
 * fixed character ranges, parsing of integers and decimals from char16_t text, and a printf-style
 * formatter over an array of tagged FormatArg values. FormatText reads the format once, collects
 * each conversion into a Spec, takes arguments in order through a single cursor, and passes
 * numbers to snprintf through a rebuilt narrow format string, padding text and characters itself.
 * CString wraps a std::u16string; most of its methods clamp out-of-range indices and counts rather
 * than fail, and turn narrow text into UTF-16 through platform::ToWide.
 */
#include "platform/core/CString.h"

#include "platform/core/CodePage.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

// ---------------------------------------------------------------------------
// Case folding

char16_t ToUpperChar(char16_t c)
{
    // ASCII letters differ by 32, e.g. 'a' (0x61) becomes 'A' (0x41).
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
    // Any other ASCII unit has no case, so the wider ranges below are never tested for it.
    if (c < 0x80) return c;
    // Latin-1 small letters 0xE0–0xFE move down to 0xC0–0xDE; 0xF7, the division sign, has no case
    // and is skipped.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<char16_t>(c - 32);
    // The capital of 0xFF lies outside Latin-1, so it needs its own mapping rather than the -32
    // rule.
    if (c == 0xFF) return 0x178;
    // Final sigma 0x3C2 is left unchanged, so it is not shifted onto 0x3A2.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<char16_t>(c - 32);  // Greek
    if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 32);                 // Cyrillic
    // This Cyrillic block sits 80 above its capitals at 0x400–0x40F, not 32.
    if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 80);
    if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<char16_t>(c - 32);  // full-width Latin
    return c;
}

char16_t ToLowerChar(char16_t c)
{
    // Mirrors ToUpperChar range for range, so a letter mapped one way maps back the other way.
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
    if (c < 0x80) return c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
    if (c == 0x178) return 0xFF;
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return static_cast<char16_t>(c + 32);
    if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 32);
    if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 80);
    if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<char16_t>(c + 32);
    return c;
}

// Case-insensitive comparison orders by lowercase values: "_" (0x5F) against "A" compares 0x5F
// with 0x61 and sorts first.
char16_t FoldCase(char16_t c) { return ToLowerChar(c); }

// ---------------------------------------------------------------------------
// Number parsing

namespace {

// The same six characters that C's isspace accepts in the C locale.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f'; }

// Letters give 10–35 in either case; 99 exceeds every base up to 36, so the digit loop stops at
// any other character.
int DigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'z') return c - u'a' + 10;
    if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
    return 99;
}

// Parses like strtoll but saturates at [lo, hi] and never overflows.
LONGLONG ParseInteger(const char16_t* text, const char16_t** end, int base, LONGLONG lo, LONGLONG hi)
{
    // Null text is parsed as an empty string, so nothing is consumed and 0 is returned.
    const char16_t* p = text ? text : u"";
    // Kept so that a failed parse reports that nothing was consumed, including any blanks and
    // sign.
    const char16_t* start = p;
    while (IsBlank(*p)) ++p;
    bool negative = false;
    if (*p == u'+' || *p == u'-') {
        negative = *p == u'-';
        ++p;
    }
    // The 0x prefix is stripped only when a hex digit follows: "0xg" with base 0 falls through to
    // base 8, parses "0" and leaves end at the 'x'.
    if ((base == 0 || base == 16) && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') && DigitValue(p[2]) < 16) {
        p += 2;
        base = 16;
    } else if (base == 0) {
        // With base 0, a leading zero selects octal, so "017" is 15; otherwise decimal.
        base = (p[0] == u'0') ? 8 : 10;
    }
    // Base 1, negative bases or bases above 36 consume nothing and give 0.
    if (base < 2 || base > 36) {
        if (end) *end = start;
        return 0;
    }
    const char16_t* digits = p;
    // Accumulate as a negative number so that the minimum is reachable.
    const unsigned long long limit = negative ? static_cast<unsigned long long>(-(lo + 1)) + 1
                                              : static_cast<unsigned long long>(hi);
    unsigned long long value = 0;
    bool overflow = false;
    for (; DigitValue(*p) < base; ++p) {
        const unsigned d = static_cast<unsigned>(DigitValue(*p));
        // After an overflow the loop keeps consuming digits, so end still lands after the whole
        // digit run.
        if (!overflow) {
            // Tests value*base+d > limit without computing it: for base 10 and limit 2147483647,
            // value 214748364 with d 8 exceeds (2147483647-8)/10 = 214748363, so it overflows;
            // with d 7 the value becomes exactly 2147483647.
            if (value > (limit - d) / static_cast<unsigned long long>(base)) {
                overflow = true;
            } else {
                value = value * static_cast<unsigned long long>(base) + d;
            }
        }
    }
    // A sign or blanks with no digits after them count as no number, and end goes back to the
    // start.
    if (p == digits) {
        if (end) *end = start;
        return 0;
    }
    if (end) *end = p;
    // Overflow saturates toward the sign, e.g. "-99999999999" as a LONG gives INT32_MIN.
    if (overflow) return negative ? lo : hi;
    // Negating value-1 and then subtracting 1 lets a magnitude of 2^63 become INT64_MIN without
    // overflowing LONGLONG.
    if (negative) return value == 0 ? 0 : -static_cast<LONGLONG>(value - 1) - 1;
    return static_cast<LONGLONG>(value);
}

}  // namespace

LONG WideToLong(const char16_t* text, const char16_t** end, int base)
{
    // The bounds are passed to the 64-bit parser, so the result already fits in 32 bits before the
    // cast.
    return static_cast<LONG>(ParseInteger(text, end, base, INT32_MIN, INT32_MAX));
}

LONGLONG WideToInt64(const char16_t* text, const char16_t** end, int base)
{
    return ParseInteger(text, end, base, INT64_MIN, INT64_MAX);
}

double WideToDouble(const char16_t* text, const char16_t** end)
{
    const char16_t* p = text ? text : u"";
    const char16_t* start = p;
    while (IsBlank(*p)) ++p;
    // Collect the longest prefix that looks like a C-locale number and let
    // strtod do the rounding.
    std::string narrow;
    // Only a sign, ASCII digits and one '.' are copied; hex, "inf" and "nan" are not recognised
    // and count as no digits.
    const char16_t* q = p;
    if (*q == u'+' || *q == u'-') narrow.push_back(static_cast<char>(*q++));
    bool digits = false;
    while (*q >= u'0' && *q <= u'9') {
        narrow.push_back(static_cast<char>(*q++));
        digits = true;
    }
    if (*q == u'.') {
        narrow.push_back('.');
        ++q;
        while (*q >= u'0' && *q <= u'9') {
            narrow.push_back(static_cast<char>(*q++));
            digits = true;
        }
    }
    // "." or "-" alone has no digits, so nothing is consumed and 0.0 is returned.
    if (!digits) {
        if (end) *end = start;
        return 0.0;
    }
    // The exponent is kept only when a digit follows, so for "1e+" end stops at the 'e' and the
    // value is 1.
    if (*q == u'e' || *q == u'E') {
        const char16_t* e = q + 1;
        std::string exp = "e";
        if (*e == u'+' || *e == u'-') exp.push_back(static_cast<char>(*e++));
        if (*e >= u'0' && *e <= u'9') {
            while (*e >= u'0' && *e <= u'9') exp.push_back(static_cast<char>(*e++));
            narrow += exp;
            q = e;
        }
    }
    if (end) *end = q;
    // strtod parses only the prefix already collected, so its own end pointer is not needed.
    return std::strtod(narrow.c_str(), nullptr);
}

// ---------------------------------------------------------------------------
// FormatArg

std::int64_t FormatArg::AsSigned() const
{
    // Every kind is reduced to int64; an unsigned or pointer value above INT64_MAX wraps to a
    // negative number.
    switch (m_kind) {
    case Kind::Signed:
        return m_signed;
    case Kind::Unsigned:
    case Kind::Pointer:
        return static_cast<std::int64_t>(m_unsigned);
    case Kind::Double:
        // NaN and infinities have no integer value and give 0.
        if (!std::isfinite(m_double)) return 0;
        // Doubles near or beyond ±2^63 (about 9.22e18) are clamped before the cast, since
        // converting an out-of-range double to an integer is undefined.
        if (m_double >= 9.2e18) return INT64_MAX;
        if (m_double <= -9.2e18) return INT64_MIN;
        return static_cast<std::int64_t>(m_double);
    // Text kinds have no numeric value and give 0.
    default:
        return 0;
    }
}

// Goes through AsSigned, so -1 becomes 0xFFFFFFFFFFFFFFFF and a double 3.7 becomes 3.
std::uint64_t FormatArg::AsUnsigned() const { return static_cast<std::uint64_t>(AsSigned()); }

double FormatArg::AsDouble() const
{
    switch (m_kind) {
    case Kind::Double:
        return m_double;
    case Kind::Signed:
        return static_cast<double>(m_signed);
    case Kind::Unsigned:
        return static_cast<double>(m_unsigned);
    // Pointers and text give 0.0.
    default:
        return 0.0;
    }
}

std::u16string FormatArg::AsText(bool* isNull) const
{
    // Reset first so the caller sees false for every non-null path.
    if (isNull) *isNull = false;
    if (m_kind == Kind::WideText) {
        if (!m_wide) {
            if (isNull) *isNull = true;
            // A null text pointer prints as "(null)", as the usual printf does, and is flagged
            // through isNull.
            return u"(null)";
        }
        return std::u16string(m_wide);
    }
    if (m_kind == Kind::NarrowText) {
        if (!m_narrow) {
            if (isNull) *isNull = true;
            return u"(null)";
        }
        return platform::ToWide(m_narrow);
    }
    // Numeric kinds have no text form here and give an empty string.
    return {};
}

// ---------------------------------------------------------------------------
// FormatText

namespace {

// One parsed conversion; -1 in width or precision means it was not given.
struct Spec {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alt = false;
    bool zero = false;
    int width = -1;
    int precision = -1;
    enum class Size { Default, Short, Char, Long64, Pointer, Narrow, Wide } size = Size::Default;
};

// Each byte becomes one UTF-16 unit through unsigned char, so bytes above 0x7F land on the Latin-1
// code points rather than negative values.
void AppendAscii(std::u16string& out, const char* s, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<unsigned char>(s[i]));
}

// Rebuilds the narrow printf spec from the parsed fields, e.g. left with width 8 and precision 2
// gives "%-8.2"; the caller appends the length and type.
std::string FlagsText(const Spec& spec, bool withZero)
{
    std::string f = "%";
    if (spec.left) f += '-';
    if (spec.plus) f += '+';
    if (spec.space) f += ' ';
    if (spec.alt) f += '#';
    if (withZero && spec.zero) f += '0';
    if (spec.width >= 0) f += std::to_string(spec.width);
    if (spec.precision >= 0) f += '.' + std::to_string(spec.precision);
    return f;
}

// snprintf returns the full length it needs, so output that does not fit 128 bytes is formatted a
// second time into a buffer of exactly n+1; a negative return appends nothing.
void AppendPrintf(std::u16string& out, const std::string& fmt, auto value)
{
    char small[128];
    const int n = std::snprintf(small, sizeof small, fmt.c_str(), value);
    if (n < 0) return;
    if (static_cast<std::size_t>(n) < sizeof small) {
        AppendAscii(out, small, static_cast<std::size_t>(n));
        return;
    }
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), fmt.c_str(), value);
    AppendAscii(out, big.data(), static_cast<std::size_t>(n));
}

// Pads to the width: "ab" at width 5 gives "   ab", or "000ab" with the zero flag; with
// left-justify the padding goes on the right and is always spaces.
void AppendPadded(std::u16string& out, std::u16string_view text, const Spec& spec)
{
    const int len = static_cast<int>(text.size());
    const int pad = spec.width > len ? spec.width - len : 0;
    if (!spec.left) out.append(static_cast<std::size_t>(pad), spec.zero ? u'0' : u' ');
    out.append(text);
    if (spec.left) out.append(static_cast<std::size_t>(pad), u' ');
}

}  // namespace

std::u16string FormatText(std::u16string_view format, const FormatArg* args, std::size_t count)
{
    std::u16string out;
    out.reserve(format.size() + 16);
    std::size_t next = 0;
    // Arguments are taken strictly in order, including for '*'; once they run out take returns
    // null and that conversion prints nothing.
    auto take = [&]() -> const FormatArg* { return next < count ? &args[next++] : nullptr; };

    const std::size_t n = format.size();
    std::size_t i = 0;
    while (i < n) {
        const char16_t c = format[i];
        if (c != u'%') {
            out.push_back(c);
            ++i;
            continue;
        }
        const std::size_t specStart = i;
        ++i;
        // "%%" is a literal percent and takes no argument.
        if (i < n && format[i] == u'%') {
            out.push_back(u'%');
            ++i;
            continue;
        }
        Spec spec;
        for (; i < n; ++i) {
            const char16_t f = format[i];
            if (f == u'-') spec.left = true;
            else if (f == u'+') spec.plus = true;
            else if (f == u' ') spec.space = true;
            else if (f == u'#') spec.alt = true;
            else if (f == u'0') spec.zero = true;
            else break;
        }
        // A width from an argument may be negative, which means left-justify with its magnitude;
        // INT_MIN maps to INT_MAX because -INT_MIN overflows, and the result is capped at 2^20.
        if (i < n && format[i] == u'*') {
            const FormatArg* a = take();
            int w = a ? static_cast<int>(a->AsSigned()) : 0;
            if (w < 0) {
                spec.left = true;
                w = w == INT_MIN ? INT_MAX : -w;
            }
            spec.width = std::min(w, 1 << 20);
            ++i;
        } else {
            int w = -1;
            // Growth stops once the width reaches 2^20 while the digits are still consumed:
            // "%99999999d" keeps 9999999 and drops the last digit.
            while (i < n && format[i] >= u'0' && format[i] <= u'9') {
                w = (w < 0 ? 0 : w);
                if (w < (1 << 20)) w = w * 10 + (format[i] - u'0');
                ++i;
            }
            spec.width = w;
        }
        if (i < n && format[i] == u'.') {
            ++i;
            // A negative precision from an argument means no precision, as in printf.
            if (i < n && format[i] == u'*') {
                const FormatArg* a = take();
                const int p = a ? static_cast<int>(a->AsSigned()) : 0;
                spec.precision = p < 0 ? -1 : std::min(p, 1 << 20);
                ++i;
            } else {
                // A bare '.' gives precision 0, so "%.f" prints no fraction.
                int p = 0;
                while (i < n && format[i] >= u'0' && format[i] <= u'9') {
                    if (p < (1 << 20)) p = p * 10 + (format[i] - u'0');
                    ++i;
                }
                spec.precision = p;
            }
        }
        // Size prefixes.
        if (i < n) {
            const std::u16string_view rest = format.substr(i);
            if (rest.starts_with(u"I64")) {
                spec.size = Spec::Size::Long64;
                i += 3;
            } else if (rest.starts_with(u"I32")) {
                i += 3;
            } else if (rest.starts_with(u"ll")) {
                spec.size = Spec::Size::Long64;
                i += 2;
            } else if (rest.starts_with(u"hh")) {
                spec.size = Spec::Size::Char;
                i += 2;
            } else if (rest[0] == u'I' || rest[0] == u'z' || rest[0] == u't' || rest[0] == u'j') {
                spec.size = Spec::Size::Pointer;
                ++i;
            } else if (rest[0] == u'h') {
                spec.size = Spec::Size::Short;
                ++i;
            } else if (rest[0] == u'l' || rest[0] == u'w') {
                spec.size = Spec::Size::Wide;  // 32-bit integers; wide text
                ++i;
            } else if (rest[0] == u'L') {
                ++i;
            }
        }
        // A spec cut off before its type letter is copied unchanged, so "50%-5" prints "50%-5".
        if (i >= n) {
            out.append(format.substr(specStart));
            break;
        }
        const char16_t type = format[i++];
        switch (type) {
        case u'd':
        case u'i':
        case u'u':
        case u'o':
        case u'x':
        case u'X': {
            const FormatArg* a = take();
            if (!a) break;
            const bool isSigned = type == u'd' || type == u'i';
            std::string f = FlagsText(spec, true);
            // The 64-bit sizes pass long long through "ll"; signed types use AsSigned and unsigned
            // types AsUnsigned.
            if (spec.size == Spec::Size::Long64 || spec.size == Spec::Size::Pointer) {
                f += "ll";
                f += static_cast<char>(type);
                if (isSigned) AppendPrintf(out, f, static_cast<long long>(a->AsSigned()));
                else AppendPrintf(out, f, static_cast<unsigned long long>(a->AsUnsigned()));
                break;
            }
            f += static_cast<char>(type);
            // The other sizes take the low bits and reinterpret them: %hd of 70000 prints 4464,
            // %hhu of 300 prints 44, and %d of 4294967295 prints -1.
            const std::uint64_t bits = a->AsUnsigned();
            if (spec.size == Spec::Size::Short) {
                if (isSigned) AppendPrintf(out, f, static_cast<int>(static_cast<std::int16_t>(bits)));
                else AppendPrintf(out, f, static_cast<unsigned>(static_cast<std::uint16_t>(bits)));
            } else if (spec.size == Spec::Size::Char) {
                if (isSigned) AppendPrintf(out, f, static_cast<int>(static_cast<std::int8_t>(bits)));
                else AppendPrintf(out, f, static_cast<unsigned>(static_cast<std::uint8_t>(bits)));
            } else {
                // int and long are 32 bits on the original platform.
                if (isSigned) AppendPrintf(out, f, static_cast<int>(static_cast<std::int32_t>(bits)));
                else AppendPrintf(out, f, static_cast<unsigned>(static_cast<std::uint32_t>(bits)));
            }
            break;
        }
        case u'e':
        case u'E':
        case u'f':
        case u'F':
        case u'g':
        case u'G':
        case u'a':
        case u'A': {
            const FormatArg* a = take();
            if (!a) break;
            // Size prefixes are dropped for floating types; a text argument prints as 0.0 through
            // AsDouble.
            std::string f = FlagsText(spec, true);
            f += static_cast<char>(type);
            AppendPrintf(out, f, a->AsDouble());
            break;
        }
        case u'c':
        case u'C': {
            const FormatArg* a = take();
            if (!a) break;
            // 'C' without l/w, or any 'h', treats the value as one narrow byte converted through
            // ToWide; otherwise its low 16 bits are used as a UTF-16 unit directly.
            const bool narrow = (type == u'C' && spec.size != Spec::Size::Wide) || spec.size == Spec::Size::Short;
            char16_t ch;
            if (narrow) {
                const char b = static_cast<char>(a->AsUnsigned() & 0xFF);
                const std::u16string w = platform::ToWide(std::string_view(&b, 1));
                // A byte with no conversion prints as '?'.
                ch = w.empty() ? u'?' : w[0];
            } else {
                ch = static_cast<char16_t>(a->AsUnsigned() & 0xFFFF);
            }
            AppendPadded(out, std::u16string_view(&ch, 1), spec);
            break;
        }
        case u's':
        case u'S': {
            const FormatArg* a = take();
            if (!a) break;
            // Narrow or wide is decided by the argument's kind, not by 's' versus 'S'; the
            // precision truncates in UTF-16 units, so "%.3s" of "hello" gives "hel".
            std::u16string text = a->AsText();
            if (spec.precision >= 0 && static_cast<int>(text.size()) > spec.precision) {
                text.resize(static_cast<std::size_t>(spec.precision));
            }
            AppendPadded(out, text, spec);
            break;
        }
        case u'p': {
            const FormatArg* a = take();
            if (!a) break;
            char buf[32];
            // Always 16 uppercase hex digits; precision and the other flags are ignored and only
            // the width applies, through AppendPadded.
            const int len = std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(a->AsUnsigned()));
            std::u16string text;
            AppendAscii(text, buf, static_cast<std::size_t>(len));
            AppendPadded(out, text, spec);
            break;
        }
        case u'n':
            // Writing through an argument is never honoured.
            take();
            break;
        default:
            // Not a conversion: keep the text as written.
            out.append(format.substr(specStart, i - specStart));
            break;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// CString

CString::CString(const char16_t* text, int length)
{
    // A null pointer or a length of zero or less gives an empty string.
    if (text && length > 0) m_text.assign(text, static_cast<std::size_t>(length));
}

CString::CString(char16_t ch, int repeat)
{
    if (repeat > 0) m_text.assign(static_cast<std::size_t>(repeat), ch);
}

CString::CString(const char* ansi)
{
    // Narrow text is converted by ToWide's default code page; null gives an empty string.
    if (ansi) m_text = platform::ToWide(ansi);
}

CString::CString(const char* ansi, int length)
{
    if (ansi && length > 0) m_text = platform::ToWide(std::string_view(ansi, static_cast<std::size_t>(length)));
}

CString& CString::operator=(const char16_t* text)
{
    // Assigning from our own buffer must work.
    m_text = std::u16string(text ? text : u"");
    return *this;
}

CString& CString::operator=(char16_t ch)
{
    m_text.assign(1, ch);
    return *this;
}

CString& CString::operator=(const char* ansi)
{
    m_text = ansi ? platform::ToWide(ansi) : std::u16string();
    return *this;
}

// UTF-8 is named explicitly, unlike the narrow constructors, which use ToWide's default.
CString CString::FromUtf8(std::string_view utf8) { return CString(platform::ToWide(utf8, CP_UTF8)); }

std::string CString::ToUtf8() const { return platform::FromWide(m_text, CP_UTF8); }

char16_t CString::GetAt(int index) const
{
    // An index out of range returns 0 rather than failing.
    if (index < 0 || index >= GetLength()) return 0;
    return m_text[static_cast<std::size_t>(index)];
}

void CString::SetAt(int index, char16_t ch)
{
    // An index out of range is ignored.
    if (index >= 0 && index < GetLength()) m_text[static_cast<std::size_t>(index)] = ch;
}

CString& CString::operator+=(const CString& s)
{
    m_text += s.m_text;
    return *this;
}

CString& CString::operator+=(const char16_t* s)
{
    if (s) m_text += std::u16string(s);
    return *this;
}

CString& CString::operator+=(char16_t ch)
{
    m_text.push_back(ch);
    return *this;
}

void CString::Append(const char16_t* s, int length)
{
    if (s && length > 0) m_text.append(s, static_cast<std::size_t>(length));
}

CString operator+(const CString& a, const CString& b) { return CString(a.m_text + b.m_text); }
CString operator+(const CString& a, const char16_t* b)
{
    CString r(a);
    r += b;
    return r;
}
CString operator+(const char16_t* a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}
CString operator+(const CString& a, char16_t b)
{
    CString r(a);
    r += b;
    return r;
}
CString operator+(char16_t a, const CString& b)
{
    // The (char, repeat) constructor makes a one-character string from a.
    CString r(a, 1);
    r += b;
    return r;
}

int CString::Compare(const char16_t* other) const
{
    const std::u16string_view o(other ? other : u"");
    // Compares UTF-16 code unit values and normalises the result to -1, 0 or 1.
    const int r = std::u16string_view(m_text).compare(o);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CString::CompareNoCase(const char16_t* other) const
{
    const char16_t* o = other ? other : u"";
    std::size_t i = 0;
    for (;; ++i) {
        // Past the end of m_text a 0 stands in for the terminator, so the shorter string sorts
        // first: "ab" against "abc" ends with 0 against 'c' and returns -1.
        const char16_t a = i < m_text.size() ? FoldCase(m_text[i]) : 0;
        const char16_t b = FoldCase(o[i]);
        if (a != b) return a < b ? -1 : 1;
        if (a == 0) return 0;
    }
}

CString CString::Left(int count) const
{
    if (count <= 0) return CString();
    // A count longer than the string returns the whole string.
    return CString(m_text.substr(0, static_cast<std::size_t>(std::min(count, GetLength()))));
}

CString CString::Right(int count) const
{
    if (count <= 0) return CString();
    const int len = GetLength();
    // A count of the whole length or more returns a full copy.
    if (count >= len) return *this;
    return CString(m_text.substr(static_cast<std::size_t>(len - count)));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const
{
    // A negative start counts as 0; the count is cut to what remains, so "hello".Mid(3, 10) gives
    // "lo".
    if (first < 0) first = 0;
    const int len = GetLength();
    if (first >= len || count <= 0) return CString();
    count = std::min(count, len - first);
    return CString(m_text.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(count)));
}

// start is an in-out cursor: for "a,,b" with "," it returns "a" and sets 2, then "b" and sets 4,
// then an empty string with -1, which ends the loop.
CString CString::Tokenize(const char16_t* delimiters, int& start) const
{
    const std::u16string_view set(delimiters ? delimiters : u"");
    if (start < 0) {
        return CString();
    }
    std::size_t i = static_cast<std::size_t>(start);
    while (i < m_text.size() && set.find(m_text[i]) != std::u16string_view::npos) ++i;
    if (i >= m_text.size()) {
        start = -1;
        return CString();
    }
    std::size_t j = i;
    while (j < m_text.size() && set.find(m_text[j]) == std::u16string_view::npos) ++j;
    // The cursor moves past the delimiter that ended the token, or to the length at the end of the
    // text.
    start = static_cast<int>(j < m_text.size() ? j + 1 : j);
    return CString(m_text.substr(i, j - i));
}

int CString::Find(char16_t ch, int start) const
{
    // A start at or past the length finds nothing.
    if (start < 0 || start >= GetLength()) return -1;
    const auto p = m_text.find(ch, static_cast<std::size_t>(start));
    return p == std::u16string::npos ? -1 : static_cast<int>(p);
}

int CString::Find(const char16_t* sub, int start) const
{
    // Unlike the character search, a start equal to the length is allowed, so an empty sub matches
    // there.
    if (!sub || start < 0 || start > GetLength()) return -1;
    const auto p = m_text.find(sub, static_cast<std::size_t>(start));
    return p == std::u16string::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(char16_t ch) const
{
    const auto p = m_text.rfind(ch);
    return p == std::u16string::npos ? -1 : static_cast<int>(p);
}

int CString::FindOneOf(const char16_t* chars) const
{
    // A null or empty set finds nothing.
    if (!chars || !*chars) return -1;
    const auto p = m_text.find_first_of(chars);
    return p == std::u16string::npos ? -1 : static_cast<int>(p);
}

int CString::Replace(char16_t from, char16_t to)
{
    int count = 0;
    for (auto& c : m_text) {
        if (c == from) {
            c = to;
            ++count;
        }
    }
    return count;
}

int CString::Replace(const char16_t* from, const char16_t* to)
{
    // from and to are copied before m_text is rebuilt, so either may point into this string.
    const std::u16string f(from ? from : u"");
    const std::u16string t(to ? to : u"");
    if (f.empty()) return 0;
    int count = 0;
    std::u16string result;
    std::size_t pos = 0;
    for (;;) {
        // Matches are non-overlapping, left to right: replacing "aa" with "b" in "aaa" gives "ba"
        // and returns 1.
        const auto hit = m_text.find(f, pos);
        if (hit == std::u16string::npos) break;
        result.append(m_text, pos, hit - pos);
        result += t;
        pos = hit + f.size();
        ++count;
    }
    // m_text is only replaced when something matched.
    if (count) {
        result.append(m_text, pos, std::u16string::npos);
        m_text = std::move(result);
    }
    return count;
}

int CString::Remove(char16_t ch)
{
    const auto before = m_text.size();
    std::erase(m_text, ch);
    // Returns how many characters were removed.
    return static_cast<int>(before - m_text.size());
}

int CString::Delete(int index, int count)
{
    if (index < 0) index = 0;
    if (count > 0 && index < GetLength()) {
        // The count is cut to what remains after index; the new length is returned whether or not
        // anything was erased.
        m_text.erase(static_cast<std::size_t>(index), static_cast<std::size_t>(std::min(count, GetLength() - index)));
    }
    return GetLength();
}

void CString::Truncate(int length)
{
    // Only shortens; a length of the current size or more, or below 0, does nothing.
    if (length >= 0 && length < GetLength()) m_text.resize(static_cast<std::size_t>(length));
}

CString& CString::MakeUpper()
{
    for (auto& c : m_text) c = ToUpperChar(c);
    return *this;
}

CString& CString::MakeLower()
{
    for (auto& c : m_text) c = ToLowerChar(c);
    return *this;
}

CString& CString::MakeReverse()
{
    std::reverse(m_text.begin(), m_text.end());
    return *this;
}

namespace {
constexpr char16_t kWhiteSpace[] = u" \t\r\n\v\f";
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char16_t ch) { return TrimRight(ch).TrimLeft(ch); }
CString& CString::Trim(const char16_t* chars) { return TrimRight(chars).TrimLeft(chars); }
CString& CString::TrimLeft() { return TrimLeft(kWhiteSpace); }
CString& CString::TrimRight() { return TrimRight(kWhiteSpace); }

CString& CString::TrimLeft(char16_t ch)
{
    // A one-character, zero-terminated set; a ch of 0 gives an empty set, so nothing is trimmed.
    const char16_t set[2] = {ch, 0};
    return TrimLeft(set);
}

CString& CString::TrimRight(char16_t ch)
{
    const char16_t set[2] = {ch, 0};
    return TrimRight(set);
}

CString& CString::TrimLeft(const char16_t* chars)
{
    if (!chars) return *this;
    const auto p = m_text.find_first_not_of(chars);
    // If every character is in the set, the whole string is erased.
    m_text.erase(0, p == std::u16string::npos ? m_text.size() : p);
    return *this;
}

CString& CString::TrimRight(const char16_t* chars)
{
    if (!chars) return *this;
    const auto p = m_text.find_last_not_of(chars);
    // npos means every character is in the set, so erasing from 0 empties the string.
    m_text.erase(p == std::u16string::npos ? 0 : p + 1);
    return *this;
}

char16_t* CString::GetBuffer(int minLength)
{
    // Grows with zero units up to minLength and never shrinks; the pointer is only valid until the
    // string next changes.
    if (minLength > GetLength()) m_text.resize(static_cast<std::size_t>(minLength));
    return m_text.data();
}

void CString::ReleaseBuffer(int newLength)
{
    // A negative length cuts at the first 0, which is the zero padding GetBuffer left after what
    // the caller wrote.
    if (newLength < 0) {
        const auto p = m_text.find(char16_t(0));
        if (p != std::u16string::npos) m_text.resize(p);
    } else if (newLength <= GetLength()) {
        m_text.resize(static_cast<std::size_t>(newLength));
    }
}
