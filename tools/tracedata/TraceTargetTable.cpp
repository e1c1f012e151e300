/*
 * Builds the list of traceable targets from two comma-separated resource tables. TableLines cuts
 * the bytes into lines and converts them to wide text; Fields splits a line at every comma and
 * keeps empty fields. Parse first fills one row per data-table line, then attaches each bit-table
 * line's names to the row with the same number, so the bit table can only name targets the data
 * table already has. Load picks the resource pair for the controller type before parsing;
 * SelectRow and the text helpers then read the finished rows.
 */
#include "tools/tracedata/TraceTargetTable.h"

#include "controller/ControllerParameters.h"
#include "tools/tracedata/TraceSettings.h"

#include "platform/core/CodePage.h"
#include "platform/core/ResourceModule.h"

#include <cmath>

namespace {

// Number, name, unit, bit count, lower limit, upper limit and scale, in that order.
constexpr int kDataFields = 7;

// The lines of a table up to "EOD", without comments and empty lines.
std::vector<CString> TableLines(std::string_view bytes)
{
    std::vector<CString> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        start = end + 1;
        // CR LF and bare LF both end a line; a last line without LF is still taken.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Only the first three bytes are compared, so any line beginning with them ends the table.
        if (line.substr(0, 3) == "EOD") break;
        // Comment lines are recognised only when "#" is the very first byte.
        if (line.empty() || line.front() == '#') continue;
        lines.emplace_back(platform::ToWide(line));
    }
    return lines;
}

// Every field between separators, empty ones included.
std::vector<CString> Fields(const CString& line)
{
    // "a,,b" gives three fields with an empty middle one, a trailing comma gives an empty last
    // field, and a line without commas gives one field.
    std::vector<CString> fields;
    int start = 0;
    for (;;) {
        const int comma = line.Find(u',', start);
        if (comma < 0) {
            fields.push_back(line.Mid(start));
            return fields;
        }
        fields.push_back(line.Mid(start, comma - start));
        start = comma + 1;
    }
}

}  // namespace

double K72Scale(std::int32_t nK72)
{
    double power = 1.0;
    double base = 10.0;
    // Square-and-multiply over the bits of d. Example: d = 3 gives power 10 and base 100 at the
    // first bit, then power 1000 at the second, so the result is 0.001.
    for (auto e = static_cast<std::uint32_t>(PositionDecimals(nK72)); e; e >>= 1) {
        if (e & 1u) power *= base;
        base *= base;
    }
    return 1.0 / power;
}

void CTraceTargetTable::TableIds(const CString& strControllerType, UINT& nDataId, UINT& nBitId)
{
    // A type text containing either mark selects the second pair of tables; every other type,
    // including an empty one, uses the first pair.
    const bool lb = strControllerType.Find(u"KX-LB") >= 0 || strControllerType.Find(u"N3") >= 0;
    nDataId = lb ? IDR_TRACE_DATA_TABLE_LB : IDR_TRACE_DATA_TABLE;
    nBitId = lb ? IDR_TRACE_BIT_TABLE_LB : IDR_TRACE_BIT_TABLE;
}

CTraceTargetTable::Result CTraceTargetTable::Load(const CString& strControllerType, std::int32_t nK72,
                                                  const Parameters& parameters)
{
    UINT dataId = 0;
    UINT bitId = 0;
    TableIds(strControllerType, dataId, bitId);
    const auto data = platform::FindResourceBytes(platform::ResourceKey(u"CSV"), platform::ResourceKey(dataId));
    const auto bits = platform::FindResourceBytes(platform::ResourceKey(u"CSV"), platform::ResourceKey(bitId));
    // If either table is absent, no rows are kept, so a table from an earlier type cannot remain.
    if (!data || !bits) {
        m_rows.clear();
        return Result::Missing;
    }
    return Parse(*data, *bits, nK72, parameters);
}

CTraceTargetTable::Result CTraceTargetTable::Parse(std::string_view dataTable, std::string_view bitTable,
                                                   std::int32_t nK72, const Parameters& parameters)
{
    // A limit is a number, or names a parameter of the controller.
    const auto limit = [&](const CString& field, std::int32_t fallback) {
        // field[0] is safe to read because empty fields are rejected before the lambda runs. "K1"
        // looks up parameter 1; a name that is not known falls back to the row's default.
        if (field[0] != u'K' && field[0] != u'k') return static_cast<std::int32_t>(_wtoi(field));
        const auto known = parameters.find(_wtoi(field.Mid(1)));
        return known == parameters.end() ? fallback : known->second;
    };
    // Rows are cleared up front; rows parsed before a malformed line stay in the list when
    // Malformed is returned.
    m_rows.clear();
    for (const CString& line : TableLines(dataTable)) {
        const std::vector<CString> fields = Fields(line);
        // Fields beyond the seventh are ignored.
        if (static_cast<int>(fields.size()) < kDataFields) return Result::Malformed;
        for (int i = 0; i < kDataFields; ++i)
            if (fields[i].IsEmpty()) return Result::Malformed;
        TraceTargetRow row;
        row.nNumber = _wtoi(fields[0]);
        row.strName = fields[1];
        row.strUnit = fields[2];
        row.nBitCount = _wtoi(fields[3]);
        // Bits are indexes 0 to 31: a count outside that is no target's.
        if (row.nBitCount < 0 || row.nBitCount > kMaxBitIndex + 1) return Result::Malformed;
        row.nLowerLimit = limit(fields[4], row.nLowerLimit);
        row.nUpperLimit = limit(fields[5], row.nUpperLimit);
        // Any scale starting with "K72" uses the controller's K72, whatever follows it; any other
        // text is read as a real number.
        row.dScale = fields[6].Left(3) == u"K72" ? K72Scale(nK72) : _wtof(fields[6]);
        m_rows.push_back(std::move(row));
    }
    for (const CString& line : TableLines(bitTable)) {
        const std::vector<CString> fields = Fields(line);
        // Fields always returns at least one field, so fields[0] exists even for a line without
        // commas.
        const std::int32_t number = _wtoi(fields[0]);
        for (TraceTargetRow& row : m_rows) {
            if (row.nNumber != number) continue;
            // Empty fields are skipped rather than stored, so later names move down. Example:
            // "5,A,,C" for a 3-bit target stores A at index 0 and C at index 1.
            for (std::size_t i = 1; i < fields.size(); ++i) {
                // Names beyond the row's bit count are dropped, so a data target (count 0) gets
                // none.
                if (static_cast<std::int32_t>(row.bitNames.size()) >= row.nBitCount) break;
                if (!fields[i].IsEmpty()) row.bitNames.push_back(fields[i]);
            }
            // Only the first row with the number receives names.
            break;
        }
    }
    return Result::Ok;
}

int CTraceTargetTable::SelectRow(std::int32_t nTarget, std::int32_t nBit, std::int32_t& nSelectedBit) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const TraceTargetRow& row = m_rows[i];
        // A bit target matches only if the requested bit is below its count. Example: target 7
        // with 8 bits and bit 10 does not match, so the first row with bit 0 is chosen. A data
        // target always reports bit 0.
        if (row.nNumber == nTarget && (row.nBitCount == 0 || row.nBitCount > nBit)) {
            nSelectedBit = row.nBitCount == 0 ? 0 : nBit;
            return static_cast<int>(i);
        }
    }
    nSelectedBit = 0;
    return m_rows.empty() ? -1 : 0;
}

namespace {

CString BitName(const TraceTargetRow& row, int bit)
{
    // A stored name is used only if the index is inside the list and the name is neither empty nor
    // "NULL"; otherwise the loaded prefix plus the index is used, for example prefix + "12".
    if (bit >= 0 && bit < static_cast<int>(row.bitNames.size()) && !row.bitNames[bit].IsEmpty() &&
        row.bitNames[bit] != u"NULL")
        return row.bitNames[bit];
    CString prefix;
    prefix.LoadString(IDS_TRACE_BIT_DEFAULT);
    CString name;
    name.Format(u"%s%d", prefix.GetString(), bit);
    return name;
}

}  // namespace

CString CTraceTargetTable::BitEntryText(const TraceTargetRow& row, int nBit)
{
    CString text;
    text.Format(u"%d: %s", nBit, BitName(row, nBit).GetString());
    return text;
}

CString CTraceTargetTable::LabelText(const TraceTargetRow& row, int nBit)
{
    // Data targets are labelled by name alone; bit targets add the bit's name after ": ".
    if (row.nBitCount == 0) return row.strName;
    return row.strName + u": " + BitName(row, nBit);
}

CString CTraceTargetTable::UnitText(const TraceTargetRow& row)
{
    return row.strUnit == u"NULL" ? CString() : row.strUnit;
}
