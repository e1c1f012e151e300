/*
 * Text helpers for the trace windows: trimming number texts, writing times, splitting paths, and
 * proposing save names. FormatTraceTime works on the decimal digits of the time rounded to 0.1 ms,
 * not on the double itself, so its output depends only on that rounding.
 */
#include "tools/tracedata/TraceText.h"

#include <cmath>
#include <cstdio>
#include <string>

CString TrimNumberText(const CString& strText)
{
    // Without a point the zeros are significant, so "100" is left as it is.
    if (strText.Find(u'.') < 0) return strText;
    CString text = strText;
    text.TrimRight(u'0');
    text.TrimRight(u'.');
    return text;
}

CString FormatTraceTime(double dTimeMs)
{
    if (!std::isfinite(dTimeMs)) return CString(u"ERROR");
    const double magnitude = std::fabs(dTimeMs);
    // The first call only measures the length; the second writes into a buffer of that size plus
    // its terminator.
    const int length = std::snprintf(nullptr, 0, "%.1f", magnitude);
    if (length <= 0) return CString(u"ERROR");
    std::string rounded(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(rounded.data(), rounded.size(), "%.1f", magnitude);
    rounded.resize(static_cast<std::size_t>(length));

    // Digits of the value at one decimal, without the point and leading zeros.
    std::string digits;
    for (char c : rounded) {
        // Leading zeros and the point are dropped, so the digits count tenths of a millisecond.
        // Example: 12.5 gives "125"; 0.0 gives "".
        if (c >= '0' && c <= '9' && !(digits.empty() && c == '0')) digits += c;
    }
    // No digits means the time rounded to 0.0 ms: exactly zero reads "0s", any other such value
    // (such as 0.04) reads "ERROR".
    if (digits.empty()) return CString(dTimeMs == 0.0 ? u"0s" : u"ERROR");
    std::size_t zeros = 0;
    while (zeros < digits.size() && digits[digits.size() - 1 - zeros] == '0') ++zeros;

    std::string text;
    // From 1000 ms on, the last four digits are the fraction of a second. Example: 1234.5 gives
    // "12345", so "1.2345s"; 1500.0 gives "15000" with three trailing zeros, so "1.5s"; 2000.0
    // gives "20000", so "2s".
    if (magnitude >= 1000.0) {
        if (zeros >= 4) {
            text = digits.substr(0, digits.size() - 4);
        } else {
            text = digits.substr(0, digits.size() - 4) + "." + digits.substr(digits.size() - 4);
            text.resize(text.size() - zeros);
        }
        text += "s";
    } else if (magnitude >= 1.0) {
        // The last digit is the tenth: "125" gives "12.5ms" and "120" gives "12ms".
        if (digits.back() != '0') {
            text = digits.substr(0, digits.size() - 1) + "." + digits.substr(digits.size() - 1);
        } else {
            text = digits.substr(0, digits.size() - 1);
        }
        text += "ms";
    } else {
        char micro[32];
        // Below 1 ms the value is written as whole microseconds: 0.5 gives "500us".
        std::snprintf(micro, sizeof micro, "%.0fus", magnitude * 1000.0);
        text = micro;
    }
    // The sign is added after formatting, so negative times mirror positive ones.
    if (dTimeMs < 0) text.insert(text.begin(), '-');
    return CString::FromUtf8(text);
}

CString FileNameOfPath(const CString& strPath)
{
    const int slash = strPath.ReverseFind(u'/');
    const int backslash = strPath.ReverseFind(u'\\');
    // The later of the two separators wins, so mixed separators are handled.
    const int last = slash > backslash ? slash : backslash;
    if (last < 0) return strPath;
    return strPath.Mid(last + 1);
}

CString FileTitleOfPath(const CString& strPath)
{
    const CString name = FileNameOfPath(strPath);
    const int dot = name.Find(u'.');
    // A dot at position 0 (a name such as ".trd") keeps the whole name; otherwise everything from
    // the first dot on is cut: "a.b.trd" gives "a".
    if (dot <= 0) return name;
    return name.Left(dot);
}

CString SuggestTraceFileName(const CString& strTitle, const std::tm& when)
{
    CString stem = strTitle;
    stem.Trim();
    for (int i = 0; i < stem.GetLength(); ++i) {
        const char16_t c = stem[i];
        // Control characters, reserved characters and dots all become "_".
        if (c < 0x20 || CString(u"\\/:*?\"<>|.").Find(c) >= 0) stem.SetAt(i, u'_');
    }
    if (stem.IsEmpty()) stem = u"trace";
    CString name;
    // std::tm counts years from 1900 and months from 0, hence the corrections.
    name.Format(u"%s_%04d%02d%02d_%02d%02d%02d.trd", stem.GetString(), when.tm_year + 1900, when.tm_mon + 1,
                when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    return name;
}
