#include "controller/ControllerDataFile.h"

#include "controller/NumberText.h"
#include "platform/core/CodePage.h"
#include "platform/core/File.h"

#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

namespace {

// Files up to this size are read whole; a controller's data is some 20 KB.
constexpr ULONGLONG kWholeReadBytes = 16 * 1024 * 1024;

// The lines are parsed as they come, in UTF-16 (controller answers, the line
// reader) or as the file's own bytes when a line is plain ASCII, which reads
// the same in every code page: a whole file is then parsed without being
// converted, and only its texts are.
template <class Char>
using View = std::basic_string_view<Char>;

constexpr std::string_view kPointFieldKeys[] = {"P", "S", "AC", "DC", "Q", "ZL", "ZH", "N", "J", "F", "C", "T"};

template <class Char>
bool StartsWith(View<Char> line, std::string_view key)
{
    if (line.size() < key.size()) return false;
    for (std::size_t i = 0; i < key.size(); ++i)
        if (line[i] != static_cast<Char>(key[i])) return false;
    return true;
}

// The value of a line: everything after its first "="; empty without one.
template <class Char>
View<Char> ValueOf(View<Char> line)
{
    const std::size_t eq = line.find(Char('='));
    return eq == View<Char>::npos ? View<Char>() : line.substr(eq + 1);
}

CString TextOf(std::u16string_view value) { return CString(value); }
CString TextOf(std::string_view value) { return CString(platform::ToWide(value, CP_ACP)); }

// The index between a key and the first "=" (the rest of the line without
// one). Only a plain run of digits counts, so that a stray key such as
// "HOST=1" is not taken for H0.
template <class Char>
bool ParseIndex(View<Char> line, std::size_t keyLength, int& index)
{
    View<Char> text = line.substr(keyLength);
    text = text.substr(0, text.find(Char('=')));
    if (text.empty() || text.size() > 9) return false;
    int value = 0;
    for (Char c : text) {
        const unsigned digit = static_cast<unsigned>(c) - '0';
        if (digit > 9) return false;
        value = value * 10 + static_cast<int>(digit);
    }
    index = value;
    return true;
}

// ParseLeadingInt32 from p on, up to end; p is left after what was taken
// (blanks, sign and digits).
template <class Char>
NumberParse ParseInt32At(const Char*& at, const Char* end, std::int32_t& value)
{
    // A local cursor: written through the reference each step, it would be
    // stored at every digit.
    const Char* p = at;
    while (p < end && (*p == Char(' ') || *p == Char('\t'))) ++p;
    bool negative = false;
    if (p < end && (*p == Char('+') || *p == Char('-'))) negative = *p++ == Char('-');
    const Char* first = p;
    constexpr std::uint64_t kLimit = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) + 1;
    // Leading zeros count for nothing; past ten more digits the number is
    // too large whatever they are, and they are only skipped.
    while (p < end && *p == Char('0')) ++p;
    const Char* significant = p;
    std::uint64_t magnitude = 0;
    for (; p < end; ++p) {
        const unsigned digit = static_cast<unsigned>(static_cast<std::make_unsigned_t<Char>>(*p)) - '0';
        if (digit > 9) break;
        magnitude = magnitude * 10 + digit;
    }
    at = p;
    if (p - significant > 10) magnitude = kLimit + 1;
    if (p == first) {
        value = 0;
        return NumberParse::kNoDigits;
    }
    if (magnitude > kLimit || (!negative && magnitude == kLimit)) return NumberParse::kOutOfRange;
    value = static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude));
    return NumberParse::kOk;
}

template <class Char>
NumberParse ParseInt32(View<Char> text, std::int32_t& value)
{
    const Char* p = text.data();
    return ParseInt32At(p, text.data() + text.size(), value);
}

template <class Char>
bool KeyAt(View<Char> fields, std::size_t at, std::string_view key)
{
    return at < fields.size() && StartsWith(fields.substr(at), key);
}

// The fields of a point line as the writer puts them, in order.
using PointMember = std::int32_t PointRecord::*;
constexpr struct {
    std::string_view key;
    PointMember field;
} kWrittenFields[] = {{"M", &PointRecord::m},   {"P", &PointRecord::p},   {"S", &PointRecord::s},   {"AC", &PointRecord::ac},
                      {"DC", &PointRecord::dc}, {"Q", &PointRecord::q},   {"ZL", &PointRecord::zl}, {"ZH", &PointRecord::zh},
                      {"N", &PointRecord::n},   {"J", &PointRecord::j},   {"F", &PointRecord::f},   {"C", &PointRecord::c},
                      {"T", &PointRecord::t}};

// A number as the writer puts it, p (short of end) moved past it: an
// optional minus and one to ten digits that fit 32 bits. Inlined into each
// field: called, it kept the cursor in memory, stored and loaded a digit.
template <class Char>
__attribute__((always_inline)) inline bool TakeWrittenNumber(const Char*& p, const Char* const end, std::int32_t& value)
{
    const bool negative = *p == Char('-');
    if (negative) ++p;
    const Char* const digits = p;
    // At most ten digits, up to the end: one bound a digit, not two (a
    // point table has some three thousand).
    const Char* const stop = end - digits > 10 ? digits + 10 : end;
    std::int64_t magnitude = 0;
    for (; p < stop; ++p) {
        const unsigned digit = static_cast<unsigned>(static_cast<std::make_unsigned_t<Char>>(*p)) - '0';
        if (digit > 9) break;
        magnitude = magnitude * 10 + digit;
    }
    if (p == digits) return false;
    const std::int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue < std::numeric_limits<std::int32_t>::min() || signedValue > std::numeric_limits<std::int32_t>::max())
        return false;
    value = static_cast<std::int32_t>(signedValue);
    return true;
}

// Field k as the writer puts it, p moved past it: its comma (but the
// first's), its key, an optional minus and one to ten digits that fit 32 bits.
// The key's letters are known here, so that each field is compared with
// constants, not looked up in the table (a line has thirteen).
template <std::size_t K, class Char>
bool TakeWrittenField(const Char*& p, const Char* const end, std::int32_t& value)
{
    constexpr std::string_view key = kWrittenFields[K].key;
    constexpr std::size_t head = (K > 0 ? 1 : 0) + key.size();
    if (static_cast<std::size_t>(end - p) <= head) return false;
    if constexpr (K > 0) {
        if (*p++ != Char(',')) return false;
    }
    if (*p++ != Char(key[0])) return false;
    if constexpr (key.size() == 2) {
        if (*p++ != Char(key[1])) return false;
    }
    return TakeWrittenNumber(p, end, value);
}

template <class Char, std::size_t... K>
bool TakeWrittenFields(const Char*& p, const Char* end, std::int32_t* values, std::index_sequence<K...>)
{
    return (TakeWrittenField<K>(p, end, values[K]) && ...);
}

constexpr std::size_t kWrittenFieldCount = std::size(kWrittenFields);

void StoreWrittenRow(const std::int32_t* values, int number, PointRecord& row)
{
    row.number = number;
    for (std::size_t k = 0; k < kWrittenFieldCount; ++k) row.*kWrittenFields[k].field = values[k];
}

// The fields exactly as the writer puts them ("M1,P-2,...,T0": every key
// right after its comma, every number an optional minus and one to ten digits
// that fit 32 bits, nothing after T's), in one pass. False for anything
// else, with row untouched: the general parser below then takes the line,
// and reads a line of this form to the same values.
template <class Char>
bool ParseWrittenFields(View<Char> fields, int number, PointRecord& row)
{
    constexpr std::size_t kCount = kWrittenFieldCount;
    // Values in a local array, not a record: the copy of a whole record to
    // the row was compiled to a block-move instruction whose start-up took a
    // tenth of a line's time.
    std::int32_t values[kCount];
    const Char* p = fields.data();
    const Char* const end = p + fields.size();
    if (!TakeWrittenFields(p, end, values, std::make_index_sequence<kCount>())) return false;
    // Anything after T's number (an eleventh digit, a blank) is for the
    // general parser; so is an M that it refuses.
    if (p != end || values[0] <= 0) return false;
    StoreWrittenRow(values, number, row);
    return true;
}

template <class Char>
bool ParseFields(View<Char> fields, int number, PointRecord& row)
{
    if (ParseWrittenFields(fields, number, row)) return true;
    PointRecord parsed;
    const std::size_t mAt = fields.find(Char('M'));
    if (mAt == View<Char>::npos) return false;
    const Char* const begin = fields.data();
    const Char* const end = begin + fields.size();
    // A number ends at the first character that cannot be part of it, so its
    // comma is searched for from there on.
    const Char* p = begin + mAt + 1;
    std::int32_t m = 0;
    if (ParseInt32At(p, end, m) == NumberParse::kOutOfRange || m <= 0) return false;
    parsed.number = number;
    parsed.m = m;
    std::size_t cursor = static_cast<std::size_t>(p - begin);
    if (p < end && *p != Char(',')) cursor = fields.find(Char(','), cursor);
    if (cursor == View<Char>::npos) cursor = fields.size();

    for (int k = 0; k < 12; ++k) {
        const std::string_view key = kPointFieldKeys[k];
        // Usually the key comes right after the comma: no search needed (a
        // key starts with a letter, so nothing earlier can match).
        std::size_t at = cursor + 1;
        if (!(cursor < fields.size() && fields[cursor] == Char(',') && KeyAt(fields, at, key))) {
            at = View<Char>::npos;
            for (std::size_t i = cursor; i < fields.size(); ++i) {
                if (KeyAt(fields, i, key)) {
                    at = i;
                    break;
                }
            }
        }
        if (at == View<Char>::npos) {
            // The keys come in order: once one is missing, the rest stay 0.
            cursor = fields.size();
            continue;
        }
        p = begin + at + key.size();
        std::int32_t v = 0;
        if (ParseInt32At(p, end, v) == NumberParse::kOutOfRange) return false;
        parsed.Field(PointRecord::kP + k) = v;
        cursor = static_cast<std::size_t>(p - begin);
        if (p < end && *p != Char(',')) cursor = fields.find(Char(','), cursor);
        if (cursor == View<Char>::npos) cursor = fields.size();
    }
    row = parsed;
    return true;
}

template <class Char>
bool ParsePoint(View<Char> line, ControllerData& data)
{
    if (!StartsWith(line, "PNT")) return false;
    int number = 0;
    if (!ParseIndex(line, 3, number) || number < 1 || number > kPointCount) return false;
    return ParseFields(ValueOf(line), number, data.points[static_cast<std::size_t>(number - 1)]);
}

template <class Char>
bool ParseParameter(View<Char> line, RobotParameterSet& set)
{
    if (!StartsWith(line, "K")) return false;
    int n = 0;
    if (!ParseIndex(line, 1, n) || n < 1 || n > kKParamCount) return false;
    std::int32_t v = 0;
    if (ParseInt32(ValueOf(line), v) != NumberParse::kOk) return false;
    set.K(n) = v;
    return true;
}

template <class Char>
bool ParseHParameter(View<Char> line, RobotParameterSet& set)
{
    if (!StartsWith(line, "H")) return false;
    int n = 0;
    if (!ParseIndex(line, 1, n) || n < 0 || n >= kHParamCount) return false;
    std::int32_t v = 0;
    if (ParseInt32(ValueOf(line), v) != NumberParse::kOk) return false;
    set.H(n) = v;
    return true;
}

template <class Char>
void ApplyLine(View<Char> line, ControllerData& data, bool withRobot, bool withPoints, bool withParameters)
{
    if (line.empty()) return;
    // The keys differ in their first letters (IF and IPADDR aside), so the
    // first letter picks the one key that may match.
    switch (line[0]) {
    case Char('C'):
        if (StartsWith(line, "CONT")) data.controller = TextOf(ValueOf(line));
        break;
    case Char('U'):
        if (StartsWith(line, "USER")) data.user = TextOf(ValueOf(line));
        break;
    case Char('R'):
        if (!withRobot || !StartsWith(line, "ROBOT")) break;
        data.robot = TextOf(ValueOf(line));
        if (RobotParameterSet* set = data.FirstParamSet()) set->name = data.robot;
        break;
    case Char('I'):
        if (StartsWith(line, "IF")) {
            data.interfaceText = TextOf(ValueOf(line));
        } else if (StartsWith(line, "IPADDR")) {
            if (DottedToHexAddress(TextOf(ValueOf(line)).view(), data.ipAddress) != 0) data.ipAddress.Empty();
        }
        break;
    case Char('V'):
        if (StartsWith(line, "VER")) data.version = TextOf(ValueOf(line));
        break;
    case Char('D'):
        if (StartsWith(line, "DBVER")) data.dbVersion = TextOf(ValueOf(line));
        break;
    case Char('M'):
        if (StartsWith(line, "MASK") && DottedToHexAddress(TextOf(ValueOf(line)).view(), data.subnetMask) != 0)
            data.subnetMask.Empty();
        break;
    case Char('G'):
        if (StartsWith(line, "GATEWAY") && DottedToHexAddress(TextOf(ValueOf(line)).view(), data.gateway) != 0)
            data.gateway.Empty();
        break;
    case Char('P'):
        if (withPoints) ParsePoint(line, data);
        break;
    case Char('K'):
        if (RobotParameterSet* set = data.FirstParamSet(); withParameters && set) ParseParameter(line, *set);
        break;
    case Char('H'):
        if (RobotParameterSet* set = data.FirstParamSet(); withParameters && set) ParseHParameter(line, *set);
        break;
    default: break;
    }
}

// Lines of a file exactly as the writer puts them are read in one pass from
// their first byte, which finds their end as well; any other line is cut at
// its line feed and goes the general way, which reads a writer's line to the
// same values. Such a line is plain ASCII, which reads the same in every
// code page, and begins where the previous one ended: a line feed is never
// part of a double-byte character.

// The start of the next line when p is at a line end (CR LF, LF, a CR or
// nothing at the end of the text, as the lines are cut); null otherwise.
const char* AfterLineEnd(const char* p, const char* end)
{
    if (p == end) return end;
    if (*p == '\n') return p + 1;
    if (*p == '\r' && (p + 1 == end || p[1] == '\n')) return p + 1 == end ? end : p + 2;
    return nullptr;
}

// One to three digits, p moved past them: every point and parameter number
// the writer puts.
bool TakeShortIndex(const char*& p, const char* end, int& index)
{
    const char* const first = p;
    const char* const stop = end - p > 3 ? p + 3 : end;
    int value = 0;
    for (; p < stop; ++p) {
        const unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0';
        if (digit > 9) break;
        value = value * 10 + static_cast<int>(digit);
    }
    index = value;
    return p != first;
}

// "PNT12=M1,P1000,...,T0" and its line end into its slot: the start of the
// next line, or null, with data untouched, for any other line.
const char* TakeWrittenPointLine(const char* p, const char* end, ControllerData& data)
{
    if (end - p < 5 || p[0] != 'P' || p[1] != 'N' || p[2] != 'T') return nullptr;
    p += 3;
    int number = 0;
    if (!TakeShortIndex(p, end, number) || p == end || *p != '=' || number < 1 || number > kPointCount) return nullptr;
    ++p;
    std::int32_t values[kWrittenFieldCount];
    if (!TakeWrittenFields(p, end, values, std::make_index_sequence<kWrittenFieldCount>())) return nullptr;
    const char* const next = AfterLineEnd(p, end);
    if (!next || values[0] <= 0) return nullptr;
    StoreWrittenRow(values, number, data.points[static_cast<std::size_t>(number - 1)]);
    return next;
}

// "K12=-5" (K1 to K138) or "H3=7" (H0 to H7) and its line end into the set:
// the start of the next line, or null, with the set untouched, for any
// other line.
const char* TakeWrittenParameterLine(const char* p, const char* end, RobotParameterSet& set)
{
    const char key = *p++;
    int n = 0;
    if (!TakeShortIndex(p, end, n) || end - p < 2 || *p != '=') return nullptr;
    ++p;
    std::int32_t value = 0;
    if (!TakeWrittenNumber(p, end, value)) return nullptr;
    const char* const next = AfterLineEnd(p, end);
    if (!next) return nullptr;
    if (key == 'K' && n >= 1 && n <= kKParamCount) {
        set.K(n) = value;
    } else if (key == 'H' && n < kHParamCount) {
        set.H(n) = value;
    } else {
        return nullptr;
    }
    return next;
}

bool IsAscii(std::string_view bytes)
{
    unsigned char any = 0;
    for (char b : bytes) any |= static_cast<unsigned char>(b);
    return any < 0x80;
}

// A text value written on one line: a line break in it would start a new
// line of the file, so each break becomes one blank.
CString OneLine(const CString& text)
{
    if (text.FindOneOf(u"\r\n") < 0) return text;
    std::u16string out;
    const std::u16string& in = text.str();
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == u'\r') {
            if (i + 1 < in.size() && in[i + 1] == u'\n') ++i;
            out.push_back(u' ');
        } else if (in[i] == u'\n') {
            out.push_back(u' ');
        } else {
            out.push_back(in[i]);
        }
    }
    return CString(std::move(out));
}

void AppendTextLine(CString& out, const char16_t* key, const CString& value)
{
    out += key;
    out += u'=';
    out += OneLine(value);
    out += u"\r\n";
}

void AppendAddressLine(CString& out, const char16_t* key, const CString& hex)
{
    CString dotted;
    HexToDottedAddress(hex.view(), dotted);  // empties the value on failure
    out += key;
    out += u'=';
    out += dotted;
    out += u"\r\n";
}

// A point row goes into the file only when the reader will take it back.
bool IsWrittenRow(const PointRecord& row) { return row.number != 0 && row.m > 0; }

}  // namespace

NumberParse ParseLeadingInt32(std::u16string_view text, std::int32_t& value) { return ParseInt32(text, value); }

bool ParsePointFields(std::u16string_view fields, int number, PointRecord& row)
{
    return ParseFields(fields, number, row);
}

bool ParsePointLine(std::u16string_view line, ControllerData& data) { return ParsePoint(line, data); }

bool ParseParameterLine(std::u16string_view line, RobotParameterSet& set) { return ParseParameter(line, set); }

bool ParseHParameterLine(std::u16string_view line, RobotParameterSet& set) { return ParseHParameter(line, set); }

void ApplyControllerDataLine(std::u16string_view line, ControllerData& data, bool withRobot, bool withPoints,
                             bool withParameters)
{
    ApplyLine(line, data, withRobot, withPoints, withParameters);
}

CString FormatControllerDataText(const ControllerData& data, bool withRobot, bool withPoints, bool withParameters)
{
    CString out;
    AppendTextLine(out, u"CONT", data.controller);
    AppendTextLine(out, u"USER", data.user);
    if (withRobot)
        AppendTextLine(out, u"ROBOT", data.robot);
    else
        out += u"\r\n";
    AppendTextLine(out, u"IF", data.interfaceText);
    AppendTextLine(out, u"VER", data.version);
    AppendTextLine(out, u"DBVER", data.dbVersion);
    AppendAddressLine(out, u"IPADDR", data.ipAddress);
    AppendAddressLine(out, u"MASK", data.subnetMask);
    AppendAddressLine(out, u"GATEWAY", data.gateway);

    if (withPoints) {
        for (int slot = 0; slot < kPointCount; ++slot) {
            const PointRecord& r = data.points[static_cast<std::size_t>(slot)];
            if (!IsWrittenRow(r)) continue;
            // The slot decides where the row comes back, so it is the number written.
            out.AppendFormat(u"PNT%d=M%d,P%d,S%d,AC%d,DC%d,Q%d,ZL%d,ZH%d,N%d,J%d,F%d,C%d,T%d\r\n", slot + 1, r.m, r.p,
                             r.s, r.ac, r.dc, r.q, r.zl, r.zh, r.n, r.j, r.f, r.c, r.t);
        }
    }
    if (withParameters) {
        if (const RobotParameterSet* set = data.FirstParamSet()) {
            for (int n = 1; n <= kKParamCount; ++n) out.AppendFormat(u"K%d=%d\r\n", n, set->K(n));
            for (int n = 0; n < kHParamCount; ++n) out.AppendFormat(u"H%d=%d\r\n", n, set->H(n));
        }
    }
    return out;
}

bool ControllerDataStore::WriteControllerDataFile(const char16_t* path, const ControllerData& data, bool withRobot,
                                                  bool withPoints, bool withParameters) const
{
    const std::string bytes =
        platform::FromWide(FormatControllerDataText(data, withRobot, withPoints, withParameters).view(), CP_ACP);
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::modeAtomic | CFile::typeBinary)) return false;
    if (!file.Write(bytes.data(), static_cast<UINT>(bytes.size()))) {
        file.Abort();
        return false;
    }
    return file.Close() != FALSE;
}

bool ControllerDataStore::ReadControllerDataFile(const char16_t* path, ControllerData& data, bool withRobot,
                                                 bool withPoints, bool withParameters, FileFault* fault) const
{
    std::string bytes;
    FileFault readFault = FileFault::kNone;
    const platform::WholeFileRead read = platform::ReadWholeFile(path, bytes, kWholeReadBytes, readFault);
    if (fault) *fault = readFault;
    if (read == platform::WholeFileRead::kFailed) return false;
    // Lines go into a copy so that a read that fails half-way changes nothing.
    ControllerData working = data;
    const auto apply = [&](std::u16string_view line) {
        ApplyControllerDataLine(line, working, withRobot, withPoints, withParameters);
    };
    bool ok = true;
    if (read == platform::WholeFileRead::kRead) {
        // A data file of any sensible size, read whole: the lines are cut
        // from it as the line reader cuts them. Line ends and the keys' and
        // numbers' characters are never part of a double-byte character, so
        // a line converted alone reads as it would in the whole text.
        RobotParameterSet* const set = working.FirstParamSet();
        const char* p = bytes.data();
        const char* const end = p + bytes.size();
        while (ok && p < end) {
            const char* next = nullptr;
            if (*p == 'P') {
                if (withPoints) next = TakeWrittenPointLine(p, end, working);
            } else if ((*p == 'K' || *p == 'H') && withParameters && set) {
                next = TakeWrittenParameterLine(p, end, *set);
            }
            if (next) {
                p = next;
                continue;
            }
            const auto* feed = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            std::string_view line(p, static_cast<std::size_t>((feed ? feed : end) - p));
            p = feed ? feed + 1 : end;
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            // No line longer than the format holds, counted in the file's bytes
            // as the line reader counts them.
            if (line.size() > kControllerDataLineLimit) {
                ok = false;
                if (fault) *fault = FileFault::kLineTooLong;
            } else if (IsAscii(line)) {
                ApplyLine(line, working, withRobot, withPoints, withParameters);
            } else {
                apply(platform::ToWide(line, CP_ACP));
            }
        }
    } else {
        // Far beyond any controller's data: line by line, never all at once.
        CStdioFile lines(CP_ACP);
        lines.SetLineLimit(kControllerDataLineLimit);
        if (!lines.Open(path, CFile::modeRead | CFile::typeText)) {
            if (fault) *fault = lines.GetFault();
            return false;
        }
        CString line;
        while (lines.ReadString(line)) apply(line.view());
        ok = !lines.Failed();
        if (fault) *fault = lines.GetFault();
        lines.Close();
    }
    if (!ok) return false;
    data = std::move(working);
    return true;
}
