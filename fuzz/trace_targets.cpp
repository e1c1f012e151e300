// The tables of traceable signals (a data table and a bit table, 8-bit text):
// parsed as the trace set-up parses them, then every row offered as the
// set-up offers it: its label and unit, and one entry per bit of a bit
// target. The input is the K72 byte, then the data table, a NUL byte, the bit
// table; the controller's soft limits K1 and K2 are known.
#include "fuzz/FuzzSupport.h"
#include "tools/tracedata/TraceSettings.h"
#include "tools/tracedata/TraceTargetTable.h"

#include <set>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view bytes = fuzz::AsBytes(data, size);
    const std::int32_t k72 = static_cast<std::int8_t>(fuzz::TakeByte(bytes));
    const auto [dataTable, bitTable] = fuzz::SplitAt(bytes, std::string_view("\0", 1));
    CTraceTargetTable table;
    if (table.Parse(dataTable, bitTable, k72, {{1, -50000}, {2, 50000}}) != CTraceTargetTable::Result::Ok) return 0;
    for (const TraceTargetRow& row : table.Rows()) {
        // A bit target names bits 0 to 31 at most; the set-up lists each one.
        if (row.nBitCount < 0 || row.nBitCount > kMaxBitIndex + 1) __builtin_trap();
        if (static_cast<std::int32_t>(row.bitNames.size()) > row.nBitCount) __builtin_trap();
        CTraceTargetTable::LabelText(row, 0);
        CTraceTargetTable::UnitText(row);
        for (int bit = 0; bit < row.nBitCount; ++bit) {
            CTraceTargetTable::BitEntryText(row, bit);
            CTraceTargetTable::LabelText(row, bit);
        }
        std::int32_t selectedBit = -1;
        const int selected = table.SelectRow(row.nNumber, row.nBitCount > 0 ? row.nBitCount - 1 : 0, selectedBit);
        if (selected < 0 || selected >= static_cast<int>(table.Rows().size()) || selectedBit < 0) __builtin_trap();
    }
    // A number no row has selects the first row.
    std::set<std::int32_t> numbers;
    for (const TraceTargetRow& row : table.Rows()) numbers.insert(row.nNumber);
    std::int32_t unknown = 0x7FFFFFFF;
    while (numbers.count(unknown)) --unknown;
    std::int32_t bit = 0;
    if (table.SelectRow(unknown, 31, bit) != (table.Rows().empty() ? -1 : 0) || bit != 0) __builtin_trap();
    return 0;
}
