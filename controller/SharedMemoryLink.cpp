/*
 * Exchanges a ControllerData with a shared record through a library loaded by name. Load binds the
 * exports and asks the library to allocate; only on success does it keep the library and the
 * deallocate, write and read entries. Release undoes this, and the destructor calls it. Writes and
 * reads fail while nothing is allocated, and reads also need data that already has a first
 * parameter set. ToRecord and FromRecord copy fields one to one, and CheckRecord vets a read
 * record before ReadCheckedController lets it in.
 */
#include "controller/SharedMemoryLink.h"

#include <cstring>

// The record's arrays must match the table's and the parameter list's sizes, so the copy loops
// below cover every point and value on both sides.
static_assert(kSharedPointCount == kPointCount);
static_assert(kSharedPointFields == PointRecord::kFieldCount);
static_assert(kSharedParamCount == kParamCount);

namespace {

CString TextOf(const char16_t* field)
{
    const std::u16string_view text = SharedTextOf(field);
    return CString(text.data(), static_cast<int>(text.size()));
}

// A text field as the writer leaves it: a terminator inside the field, zero
// after it, and a text that one line of a data file could hold.
bool TextFits(const char16_t* field)
{
    const std::size_t units = SharedTextOf(field).size();
    if (units >= static_cast<std::size_t>(kSharedTextUnits))
        return false;
    for (std::size_t i = units; i < static_cast<std::size_t>(kSharedTextUnits); ++i) {
        if (field[i] != 0)
            return false;
    }
    for (std::size_t i = 0; i < units; ++i) {
        const char16_t c = field[i];
        if (c == u'\r' || c == u'\n')
            return false;
        // Surrogates must come in high-then-low pairs. A lone low unit, or a high unit that is
        // last or not followed by a low unit, rejects the field; a valid pair is stepped over.
        const bool high = c >= 0xD800 && c <= 0xDBFF;
        const bool low = c >= 0xDC00 && c <= 0xDFFF;
        if (low)
            return false;
        if (high) {
            if (i + 1 >= units || field[i + 1] < 0xDC00 || field[i + 1] > 0xDFFF)
                return false;
            ++i;
        }
    }
    return true;
}

}  // namespace

CSharedMemoryLink::CSharedMemoryLink(const char16_t* libraryName) : m_libraryName(libraryName) {}

CSharedMemoryLink::~CSharedMemoryLink() { Release(); }

BOOL CSharedMemoryLink::Load()
{
    if (m_allocated)
        return TRUE;
    // The library is held locally first: on any early return its destructor frees it, and nothing
    // is kept until allocation has worked.
    LoadedLibrary library(m_libraryName.GetString());
    const auto deallocate = library.Bind<PFN_DeallocateMemory>("DeallocateMemory");
    const auto writeCont = library.Bind<PFN_WriteContData>("WriteContData");
    const auto readCont = library.Bind<PFN_ReadContData>("ReadContData");
    const auto writePosition = library.Bind<PFN_WritePositionData>("WritePositionData");
    const auto readPosition = library.Bind<PFN_ReadPositionData>("ReadPositionData");
    const auto allocate = library.Bind<PFN_AllocateMemory>("AllocateMemory");
    if (!deallocate || !writeCont || !readCont || !writePosition || !readPosition || !allocate)
        return FALSE;
    if (allocate() != 1) {
        // Whatever a failed allocation left mapped goes with the library.
        deallocate();
        return FALSE;
    }
    // Moving hands the loaded module to the member, so the library stays loaded for as long as the
    // kept entries may be called.
    m_library = std::move(library);
    m_deallocateMemory = deallocate;
    m_writeContData = writeCont;
    m_readContData = readCont;
    m_allocated = 1;
    return TRUE;
}

void CSharedMemoryLink::Release()
{
    if (!m_allocated)
        return;
    // The deallocate entry lives in the library, so it must run before Free unloads it. Clearing
    // the flag makes a second Release, such as the destructor's, do nothing.
    m_deallocateMemory();
    m_deallocateMemory = nullptr;
    m_writeContData = nullptr;
    m_readContData = nullptr;
    m_allocated = 0;
    m_library.Free();
}

bool CSharedMemoryLink::WriteController(const ControllerData& data)
{
    if (!m_allocated)
        return false;
    SharedControllerRecord record;
    if (!ToRecord(data, record))
        return false;
    return m_writeContData(record) == 1;
}

bool CSharedMemoryLink::ReadController(ControllerData& data)
{
    if (!m_allocated || !data.FirstParamSet())
        return false;
    SharedControllerRecord record;
    // The record is zeroed first, so any part the read leaves unwritten holds zeros rather than
    // stack contents.
    std::memset(&record, 0, sizeof record);
    if (m_readContData(&record) != 1)
        return false;
    return FromRecord(record, data);
}

CSharedMemoryLink::ReadResult CSharedMemoryLink::ReadCheckedController(ControllerData& data)
{
    if (!m_allocated || !data.FirstParamSet())
        return ReadResult::kFailed;
    SharedControllerRecord record;
    std::memset(&record, 0, sizeof record);
    if (m_readContData(&record) != 1)
        return ReadResult::kFailed;
    // A record that was read but breaks a rule is refused without touching data, so the caller can
    // tell bad content from a failed read.
    if (CheckRecord(record) != RecordFault::kFits)
        return ReadResult::kRefused;
    return FromRecord(record, data) ? ReadResult::kRead : ReadResult::kFailed;
}

CSharedMemoryLink::RecordFault CSharedMemoryLink::CheckRecord(const SharedControllerRecord& record)
{
    for (const char16_t* field : {record.controller, record.robot, record.interfaceText, record.version,
                                  record.databaseVersion, record.extraText, record.paramSetName}) {
        if (!TextFits(field))
            return RecordFault::kText;
    }
    if (record.padding != 0)
        return RecordFault::kPadding;
    for (int slot = 0; slot < kSharedPointCount; ++slot) {
        // Slot n may hold only point number n + 1 or 0, so slot 4 must carry number 5, and a used
        // slot also needs M of at least 1. Faults are checked in the order texts, padding, points,
        // and the first found is returned.
        const std::int32_t number = record.points[slot][PointRecord::kNumber];
        if (number == 0)
            continue;
        if (number != slot + 1)
            return RecordFault::kPointNumber;
        if (record.points[slot][PointRecord::kM] < 1)
            return RecordFault::kPointType;
    }
    return RecordFault::kFits;
}

bool CSharedMemoryLink::ToRecord(const ControllerData& data, SharedControllerRecord& record)
{
    const RobotParameterSet* set = data.FirstParamSet();
    if (!set)
        return false;
    // Zeroing the whole record first means the padding, and whatever each text field's text does
    // not cover, start as zero; CheckRecord and TextFits demand this when the record is read back.
    std::memset(&record, 0, sizeof record);
    PutSharedText(record.controller, data.controller.str());
    PutSharedText(record.robot, data.robot.str());
    PutSharedText(record.interfaceText, data.interfaceText.str());
    PutSharedText(record.version, data.version.str());
    PutSharedText(record.databaseVersion, data.dbVersion.str());
    PutSharedText(record.extraText, data.typeText.str());
    for (int slot = 0; slot < kSharedPointCount; ++slot) {
        for (int field = 0; field < kSharedPointFields; ++field)
            record.points[slot][field] = data.points[static_cast<std::size_t>(slot)].Field(field);
    }
    PutSharedText(record.paramSetName, set->name.str());
    // FromRecord does not read the controller index back; the set keeps its own.
    record.paramSetControllerIndex = set->controllerIndex;
    for (int i = 0; i < kSharedParamCount; ++i)
        record.paramValues[i] = set->values[static_cast<std::size_t>(i)];
    return true;
}

bool CSharedMemoryLink::FromRecord(const SharedControllerRecord& record, ControllerData& data)
{
    RobotParameterSet* set = data.FirstParamSet();
    if (!set)
        return false;
    // There is no check here: ReadController copies whatever was read, while ReadCheckedController
    // runs CheckRecord first.
    data.controller = TextOf(record.controller);
    data.robot = TextOf(record.robot);
    data.interfaceText = TextOf(record.interfaceText);
    data.version = TextOf(record.version);
    data.dbVersion = TextOf(record.databaseVersion);
    data.typeText = TextOf(record.extraText);
    for (int slot = 0; slot < kSharedPointCount; ++slot) {
        for (int field = 0; field < kSharedPointFields; ++field)
            data.points[static_cast<std::size_t>(slot)].Field(field) = record.points[slot][field];
    }
    // The simulator names the set after the robot; the record's set name is
    // not read back.
    set->name = data.robot;
    for (int i = 0; i < kSharedParamCount; ++i)
        set->values[static_cast<std::size_t>(i)] = record.paramValues[i];
    return true;
}
