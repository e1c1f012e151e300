// The block the manager hands to the simulator through shared memory: any
// bytes where the record lies (cut or padded to its size). A block is taken
// only when a controller data file could have carried it: then what the
// simulator takes, written as a data file and read back, is what it took;
// and the block the simulator would hand back is one that is taken in turn.
#include "fuzz/FuzzSupport.h"
#include "controller/ControllerDataFile.h"
#include "controller/SharedMemoryLink.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SharedControllerRecord record;
    std::memset(&record, 0, sizeof record);
    std::memcpy(&record, data, std::min(size, sizeof record));
    if (CSharedMemoryLink::CheckRecord(record) != CSharedMemoryLink::RecordFault::kFits) return 0;

    ControllerDataStore store;
    ControllerDataSlot taken;
    store.AllocControllerData(taken);
    if (!CSharedMemoryLink::FromRecord(record, *taken)) __builtin_trap();

    // Through the data file's text and its reader.
    const CString text = FormatControllerDataText(*taken, true, true, true);
    ControllerDataSlot read;
    store.AllocControllerData(read);
    std::u16string_view rest = text.view();
    while (!rest.empty()) {
        const std::size_t end = rest.find(u'\n');
        std::u16string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::u16string_view::npos ? rest.size() : end + 1);
        if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
        ApplyControllerDataLine(line, *read, true, true, true);
    }
    if (read->controller != taken->controller || read->robot != taken->robot ||
        read->interfaceText != taken->interfaceText || read->version != taken->version ||
        read->dbVersion != taken->dbVersion)
        __builtin_trap();
    for (int slot = 0; slot < kPointCount; ++slot) {
        const PointRecord& a = taken->points[static_cast<std::size_t>(slot)];
        if (a.number == 0) continue;  // an unused row is not in the file
        const PointRecord& b = read->points[static_cast<std::size_t>(slot)];
        for (int field = 0; field < PointRecord::kFieldCount; ++field)
            if (a.Field(field) != b.Field(field)) __builtin_trap();
    }
    if (read->FirstParamSet()->values != taken->FirstParamSet()->values) __builtin_trap();

    // What the simulator hands back is taken by the manager.
    SharedControllerRecord back;
    if (!CSharedMemoryLink::ToRecord(*taken, back) ||
        CSharedMemoryLink::CheckRecord(back) != CSharedMemoryLink::RecordFault::kFits)
        __builtin_trap();
    return 0;
}
