// The shared-memory link: the record's bytes as they land in the real
// exchange library's block, a round trip through it, and the link's life
// with stand-ins (tests/lib) that report every call, fail on purpose or lack
// one export.
#include "controller/SharedMemoryLink.h"

#include "controller/LoadedLibrary.h"
#include "controller/tests/Fixtures.h"
#include "controller/tests/StandInLog.h"
#include "platform/core/tests/RuntimeFolderScope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
using Bytes = std::vector<unsigned char>;

// Size of one record: the layout rows in RecordLayoutFieldByField end at 17856 + 584 = 18440, the
// last row being 146 four-byte parameter values.
constexpr std::size_t kRecordBytes = 18440;

// The tests rely on a slot from the store having a first parameter set for FirstParamSet; a plain
// ControllerData, as in DataWithoutParameterSetIsRefused, has none.
ControllerDataSlot NewData()
{
    ControllerDataSlot data;
    ControllerDataStore().AllocControllerData(data);
    return data;
}

// Data with every carried field set, negative numbers and a text outside
// the basic plane included.
ControllerDataSlot SampleData()
{
    ControllerDataSlot data = NewData();
    data->controller = u"KX-Q05";
    // The user text and the three address texts are not carried by the record: SampleRecordBytes
    // has no place for them, and a read leaves them as the reader had them.
    data->user = u"not carried";
    data->robot = u"A";
    data->interfaceText = u"PIO";
    data->version = u"V1.23 \U0001F600";
    data->dbVersion = u"2.01.03";
    data->ipAddress = u"c0a80002";
    data->subnetMask = u"ffffff00";
    data->gateway = u"c0a80001";
    data->typeText = u"Q05";
    // Only every 127th slot is set; with the 255 slots of the point rows that is slots 0, 127 and
    // 254, so the first, a middle and the last. Slot 254, field 13 gets 255 * 100 + 13 - 50 =
    // 25463.
    for (int slot = 0; slot < kPointCount; slot += 127) {
        for (int field = 0; field < PointRecord::kFieldCount; ++field)
            data->points[static_cast<std::size_t>(slot)].Field(field) = (slot + 1) * 100 + field - 50;
    }
    // The extreme values at both ends of the set check the full signed 32-bit range.
    RobotParameterSet& set = *data->FirstParamSet();
    set.name = u"B";
    set.controllerIndex = 5;
    for (int i = 0; i < kParamCount; ++i)
        set.values[static_cast<std::size_t>(i)] = i * 7 - 500;
    set.values[0] = INT32_MIN;
    set.values[kParamCount - 1] = INT32_MAX;
    return data;
}

// Writes each UTF-16 unit low byte first, two bytes per unit, and no terminator, so the zeros
// already in the buffer end the text. A character outside the basic plane arrives as its surrogate
// pair and takes four bytes.
void PutText(Bytes& bytes, std::size_t offset, std::u16string_view text)
{
    for (char16_t unit : text) {
        bytes[offset++] = static_cast<unsigned char>(unit & 0xFF);
        bytes[offset++] = static_cast<unsigned char>(unit >> 8);
    }
}

// Casting to unsigned first makes the shifts well defined for negative values; the bytes go low
// first, so INT32_MIN becomes 00 00 00 80.
void PutInt(Bytes& bytes, std::size_t offset, std::int32_t value)
{
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes[offset + static_cast<std::size_t>(i)] = static_cast<unsigned char>(u >> (8 * i));
}

// The record of SampleData, built from the format's offsets alone.
Bytes SampleRecordBytes()
{
    // Starts all zero, so every unit after a text's end and the two padding bytes at 17850 are
    // expected to be zero.
    Bytes bytes(kRecordBytes, 0);
    PutText(bytes, 0, u"KX-Q05");
    PutText(bytes, 510, u"A");
    PutText(bytes, 1020, u"PIO");
    PutText(bytes, 1530, u"V1.23 \U0001F600");
    PutText(bytes, 2040, u"2.01.03");
    PutText(bytes, 2550, u"Q05");
    // Point rows start at 3060 and take 56 bytes each, 14 fields of 4 bytes; slot 127 starts at
    // 3060 + 127 * 56 = 10172.
    for (int slot = 0; slot < kPointCount; slot += 127) {
        for (int field = 0; field < 14; ++field)
            PutInt(bytes, 3060 + static_cast<std::size_t>(slot) * 56 + static_cast<std::size_t>(field) * 4,
                   (slot + 1) * 100 + field - 50);
    }
    // The set name follows the point rows at 3060 + 255 * 56 = 17340; the controller index comes
    // after two padding bytes, and the values start at 17856.
    PutText(bytes, 17340, u"B");
    PutInt(bytes, 17852, 5);
    for (int i = 0; i < kParamCount; ++i)
        PutInt(bytes, 17856 + static_cast<std::size_t>(i) * 4, i * 7 - 500);
    // Overwrites the first and last values as SampleData does; the last one sits at 17856 + 145 *
    // 4 = 18436, the final four bytes of the record.
    PutInt(bytes, 17856, INT32_MIN);
    PutInt(bytes, 17856 + 145 * 4, INT32_MAX);
    return bytes;
}

// The first block as the exchange library holds it, read past the link.
Bytes BlockBytes()
{
    // Opens the exchange library by itself and reads the block with ReadContData without going
    // through CSharedMemoryLink, so the bytes are the library's own copy and not what the link
    // decodes.
    LoadedLibrary library(kSharedMemoryLibraryName);
    const auto read = library.Bind<PFN_ReadContData>("ReadContData");
    SharedControllerRecord record;
    // With 0x5A in every byte, any byte the read leaves untouched shows up as a mismatch and
    // cannot pass as an expected zero.
    std::memset(&record, 0x5A, sizeof record);
    // A missing export or a failed read gives an empty vector, which the caller's size check turns
    // into a failure.
    if (!read || read(&record) != 1)
        return Bytes();
    const auto* begin = reinterpret_cast<const unsigned char*>(&record);
    return Bytes(begin, begin + sizeof record);
}

TEST(SharedMemoryLink, RecordLayoutFieldByField)
{
    RuntimeFolderScope folder;
    CSharedMemoryLink link;
    // Without a library name the link loads the exchange library that BlockBytes opens by
    // kSharedMemoryLibraryName; the test depends on both reaching the same block.
    ASSERT_EQ(link.Load(), TRUE);
    ASSERT_TRUE(link.WriteController(*SampleData()));
    const Bytes actual = BlockBytes();
    ASSERT_EQ(actual.size(), kRecordBytes);
    const Bytes expected = SampleRecordBytes();

    // Every byte of the record belongs to one row; unused text units and the
    // padding must be zero.
    const struct {
        const char* field;
        std::size_t offset;
        std::size_t size;
    } rows[] = {
        {"controller text", 0, 510},       {"robot text", 510, 510},
        {"interface text", 1020, 510},     {"version text", 1530, 510},
        {"database version", 2040, 510},   {"type text", 2550, 510},
        {"point rows", 3060, 14280},       {"parameter set name", 17340, 510},
        {"padding", 17850, 2},             {"controller index", 17852, 4},
        {"parameter values", 17856, 584},
    };
    // next holds where the previous row ended, so a gap or an overlap between rows fails, and the
    // check after the loop proves the rows cover exactly kRecordBytes.
    std::size_t next = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.field);
        EXPECT_EQ(row.offset, next) << "rows must tile the record";
        for (std::size_t i = row.offset; i < row.offset + row.size; ++i) {
            // Only the first differing byte of a row is reported, which keeps the output to one
            // line per wrong field.
            if (actual[i] != expected[i]) {
                ADD_FAILURE() << "byte " << i << " is " << int(actual[i]) << ", expected " << int(expected[i]);
                break;
            }
        }
        next = row.offset + row.size;
    }
    EXPECT_EQ(next, kRecordBytes);
}

TEST(SharedMemoryLink, ReadingBackKeepsWhatTheReaderOwns)
{
    RuntimeFolderScope folder;
    CSharedMemoryLink link;
    ASSERT_EQ(link.Load(), TRUE);
    EXPECT_EQ(link.IsAllocated(), 1);
    const ControllerDataSlot written = SampleData();
    ASSERT_TRUE(link.WriteController(*written));

    // The reader starts with its own value in every field, carried or not, so the checks below
    // show which fields the read replaces.
    ControllerDataSlot reader = NewData();
    reader->user = u"mine";
    reader->ipAddress = u"0a000001";
    reader->subnetMask = u"ff000000";
    reader->gateway = u"0a0000fe";
    reader->controller = u"other";
    reader->points[3].p = 99;
    reader->FirstParamSet()->name = u"old";
    reader->FirstParamSet()->controllerIndex = 42;
    reader->FirstParamSet()->values.fill(3);
    ASSERT_TRUE(link.ReadController(*reader));

    EXPECT_EQ(reader->controller, written->controller);
    EXPECT_EQ(reader->robot, written->robot);
    EXPECT_EQ(reader->interfaceText, written->interfaceText);
    EXPECT_EQ(reader->version, written->version);
    EXPECT_EQ(reader->dbVersion, written->dbVersion);
    EXPECT_EQ(reader->typeText, written->typeText);
    EXPECT_EQ(reader->points, written->points);
    EXPECT_EQ(reader->FirstParamSet()->values, written->FirstParamSet()->values);
    // The set is named from the record's robot text "A", not from the set name "B" that was
    // written. Its controller index is not read and stays 42, as do the four texts the record does
    // not carry.
    EXPECT_EQ(reader->FirstParamSet()->name, CString(u"A")) << "named after the robot text, not the set name";
    EXPECT_EQ(reader->FirstParamSet()->controllerIndex, 42);
    EXPECT_EQ(reader->user, CString(u"mine"));
    EXPECT_EQ(reader->ipAddress, CString(u"0a000001"));
    EXPECT_EQ(reader->subnetMask, CString(u"ff000000"));
    EXPECT_EQ(reader->gateway, CString(u"0a0000fe"));
}

TEST(SharedMemoryLink, TextsLongerThanAFieldAreCut)
{
    // Each text field holds 255 UTF-16 units (510 bytes), and one is kept for the terminator, so
    // at most 254 units of text fit.
    const struct {
        const char* what;
        CString text;
        CString reads;
    } rows[] = {
        {"254 characters fit", CString(u'x', 254), CString(u'x', 254)},
        {"255 are cut to 254", CString(u'y', 255), CString(u'y', 254)},
        {"a pair across the end is left out whole", CString(u'a', 253) + u"\U0001F600", CString(u'a', 253)},
    };
    // In the third row the 253 units of 'a' and the two units of the pair make 255, one too many
    // with the terminator. Keeping only the high surrogate would leave a broken character, so both
    // units are dropped.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ControllerDataSlot data = SampleData();
        data->controller = row.text;
        data->typeText = row.text;
        SharedControllerRecord record;
        ASSERT_TRUE(CSharedMemoryLink::ToRecord(*data, record));
        // robot follows controller in the record, so a text written past its 255 units would
        // overwrite robot[0].
        EXPECT_EQ(record.robot[0], u'A') << "the next field is whole";
        ControllerDataSlot back = NewData();
        ASSERT_TRUE(CSharedMemoryLink::FromRecord(record, *back));
        EXPECT_EQ(back->controller, row.reads);
        EXPECT_EQ(back->typeText, row.reads);
    }
}

// Another writer may fill a field to its last unit: the text ends there.
TEST(SharedMemoryLink, AFieldWithoutTerminatorEndsAtItsEnd)
{
    // Zeroing first leaves every field except controller ended at its first unit.
    SharedControllerRecord record;
    std::memset(&record, 0, sizeof record);
    for (char16_t& unit : record.controller)
        unit = u'c';
    record.robot[0] = u'R';
    ControllerDataSlot data = NewData();
    ASSERT_TRUE(CSharedMemoryLink::FromRecord(record, *data));
    // All kSharedTextUnits units are taken as text: with no terminator the read stops at the
    // field's end and does not run on into robot, whose "R" reads on its own.
    EXPECT_EQ(data->controller, CString(u'c', kSharedTextUnits));
    EXPECT_EQ(data->robot, CString(u"R"));
}

TEST(SharedMemoryLink, LoadAllocatesAndReleaseFreesOnce)
{
    testfx::StandInLog log;
    {
        CSharedMemoryLink link(u"qvfake-shm");
        EXPECT_EQ(link.IsAllocated(), 0);
        ASSERT_EQ(link.Load(), TRUE);
        EXPECT_EQ(link.IsAllocated(), 1);
        // Take empties the log, so each later check sees only the events since the previous one.
        EXPECT_EQ(log.Take(), (Lines{"load qvfake-shm", "AllocateMemory"}));
        EXPECT_EQ(link.Load(), TRUE) << "a loaded link stays as it is";
        EXPECT_EQ(log.Take(), Lines());

        link.Release();
        EXPECT_EQ(link.IsAllocated(), 0);
        // Release frees the block before it unloads, the reverse order of Load; a second Release
        // finds nothing loaded and calls nothing.
        EXPECT_EQ(log.Take(), (Lines{"DeallocateMemory", "unload qvfake-shm"}));
        link.Release();
        EXPECT_EQ(log.Take(), Lines());

        // A released link can be loaded again, and the new load allocates afresh.
        ASSERT_EQ(link.Load(), TRUE);
        ASSERT_TRUE(link.WriteController(*SampleData()));
        EXPECT_EQ(log.Take(), (Lines{"load qvfake-shm", "AllocateMemory", "WriteContData"}));
    }
    // The block closes with the link still loaded, so its destructor gives the same two events as
    // Release.
    EXPECT_EQ(log.Take(), (Lines{"DeallocateMemory", "unload qvfake-shm"})) << "the destructor releases";
}

// A failed load leaves nothing loaded and nothing allocated, so Release and
// the copies have nothing to do.
TEST(SharedMemoryLink, AFailedLoadLeavesNothingBehind)
{
    const struct {
        const char* what;
        const char16_t* library;
        Lines events;
    } rows[] = {
        {"no library", u"qvfake-absent", {}},
        {"no AllocateMemory", u"qvfake-shm-no-AllocateMemory",
         {"load qvfake-shm-no-AllocateMemory", "unload qvfake-shm-no-AllocateMemory"}},
        {"no DeallocateMemory", u"qvfake-shm-no-DeallocateMemory",
         {"load qvfake-shm-no-DeallocateMemory", "unload qvfake-shm-no-DeallocateMemory"}},
        {"no WriteContData", u"qvfake-shm-no-WriteContData",
         {"load qvfake-shm-no-WriteContData", "unload qvfake-shm-no-WriteContData"}},
        {"no ReadContData", u"qvfake-shm-no-ReadContData",
         {"load qvfake-shm-no-ReadContData", "unload qvfake-shm-no-ReadContData"}},
        {"no WritePositionData", u"qvfake-shm-no-WritePositionData",
         {"load qvfake-shm-no-WritePositionData", "unload qvfake-shm-no-WritePositionData"}},
        {"no ReadPositionData", u"qvfake-shm-no-ReadPositionData",
         {"load qvfake-shm-no-ReadPositionData", "unload qvfake-shm-no-ReadPositionData"}},
        {"allocation fails", u"qvfake-shm-allocate-fails",
         {"load qvfake-shm-allocate-fails", "AllocateMemory", "DeallocateMemory",
          "unload qvfake-shm-allocate-fails"}},
    };
    testfx::StandInLog log;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        CSharedMemoryLink link(row.library);
        EXPECT_EQ(link.Load(), FALSE);
        EXPECT_EQ(link.IsAllocated(), 0);
        EXPECT_EQ(log.Take(), row.events);

        // The copies must fail without reaching the library, as the empty log shows, and without
        // changing data, which is compared with a fresh SampleData.
        ControllerDataSlot data = SampleData();
        EXPECT_FALSE(link.WriteController(*data));
        EXPECT_FALSE(link.ReadController(*data));
        EXPECT_EQ(*data, *SampleData());
        link.Release();
        EXPECT_EQ(log.Take(), Lines());
    }
}

TEST(SharedMemoryLink, AFailedCopyIsReportedAndLeavesTheData)
{
    testfx::StandInLog log;
    CSharedMemoryLink link(u"qvfake-shm-copies-fail");
    ASSERT_EQ(link.Load(), TRUE);
    ControllerDataSlot data = SampleData();
    EXPECT_FALSE(link.WriteController(*data));
    EXPECT_FALSE(link.ReadController(*data)) << "the stand-in scribbled on the record before failing";
    // The data are unchanged although the scribbled record came back, so the bytes of a failed
    // read are not decoded into data.
    EXPECT_EQ(*data, *SampleData());
    EXPECT_EQ(log.Take(), (Lines{"load qvfake-shm-copies-fail", "AllocateMemory", "WriteContData", "ReadContData"}));
}

TEST(SharedMemoryLink, DataWithoutParameterSetIsRefused)
{
    testfx::StandInLog log;
    CSharedMemoryLink link(u"qvfake-shm");
    ASSERT_EQ(link.Load(), TRUE);
    ASSERT_TRUE(link.WriteController(*SampleData()));
    // A ControllerData made without the store has no parameter set, and both copies refuse it.
    ControllerData noSet;
    noSet.controller = u"kept";
    EXPECT_FALSE(link.WriteController(noSet));
    EXPECT_FALSE(link.ReadController(noSet));
    EXPECT_EQ(noSet.controller, CString(u"kept"));
    // Only the first write appears: the refused write and read never reach the library, and the
    // refused read keeps the controller text.
    EXPECT_EQ(log.Take(), (Lines{"load qvfake-shm", "AllocateMemory", "WriteContData"}));
}

}  // namespace

namespace {

// A record as the manager writes it for a controller with two points.
SharedControllerRecord GoodRecord()
{
    // Point numbers equal slot + 1, here 1 in slot 0 and 255 in slot 254, and each used point has
    // type m = 1; the next test's rows change these to break the rule.
    ControllerDataSlot data = NewData();
    data->controller = u"KX-Q05";
    data->robot = u"SA4-L06";
    data->version = u"V1.23 \U0001F600";
    for (int n : {1, 255}) {
        PointRecord& point = data->points[static_cast<std::size_t>(n - 1)];
        point.number = n;
        point.m = 1;
        point.p = -1000;
        point.ac = INT32_MAX;
    }
    data->FirstParamSet()->name = u"SA4-L06";
    data->FirstParamSet()->values[0] = INT32_MIN;
    SharedControllerRecord record;
    // EXPECT is used instead of ASSERT because gtest assertions that return cannot be used in a
    // function that returns a value.
    EXPECT_TRUE(CSharedMemoryLink::ToRecord(*data, record));
    return record;
}

}  // namespace

// A block that a data file could not have carried is refused as a whole by
// the checked read; what the manager writes always fits.
TEST(SharedMemoryLink, ABlockThatNoDataFileCouldCarryIsRefused)
{
    using Fault = CSharedMemoryLink::RecordFault;
    // The rows show the rules: a zero block fits, since an empty text and a point numbered 0 are
    // unused. A text needs a terminator within its 255 units, only zero units after it, no line
    // feed or carriage return, and whole surrogate pairs. Padding must be zero. A point's number
    // must match slot + 1, and a used point needs a type above zero.
    const struct {
        const char* what;
        std::function<void(SharedControllerRecord&)> change;
        Fault fault;
    } rows[] = {
        {"as written", [](SharedControllerRecord&) {}, Fault::kFits},
        {"empty block", [](SharedControllerRecord& r) { std::memset(&r, 0, sizeof r); }, Fault::kFits},
        {"a text of 254 characters", [](SharedControllerRecord& r) { std::fill_n(r.robot, 254, u'r'); }, Fault::kFits},
        {"robot text without terminator", [](SharedControllerRecord& r) { std::fill_n(r.robot, 255, u'r'); },
         Fault::kText},
        {"bytes after a text's end", [](SharedControllerRecord& r) { r.controller[200] = u'x'; }, Fault::kText},
        {"line feed in a text", [](SharedControllerRecord& r) { r.interfaceText[0] = u'\n'; }, Fault::kText},
        {"carriage return in a text", [](SharedControllerRecord& r) { r.robot[3] = u'\r'; }, Fault::kText},
        {"lone high surrogate", [](SharedControllerRecord& r) { r.controller[2] = 0xD800; }, Fault::kText},
        {"lone low surrogate", [](SharedControllerRecord& r) { r.databaseVersion[0] = 0xDC00; }, Fault::kText},
        {"garbage set name", [](SharedControllerRecord& r) { std::fill_n(r.paramSetName, 255, u'\xFFFF'); },
         Fault::kText},
        {"padding not zero", [](SharedControllerRecord& r) { r.padding = 1; }, Fault::kPadding},
        {"point in another slot", [](SharedControllerRecord& r) { r.points[0][PointRecord::kNumber] = 7; },
         Fault::kPointNumber},
        {"point number out of range", [](SharedControllerRecord& r) { r.points[254][PointRecord::kNumber] = 256; },
         Fault::kPointNumber},
        {"negative point number", [](SharedControllerRecord& r) { r.points[3][PointRecord::kNumber] = -4; },
         Fault::kPointNumber},
        {"used point without a type", [](SharedControllerRecord& r) { r.points[0][PointRecord::kM] = 0; },
         Fault::kPointType},
        {"used point with a negative type", [](SharedControllerRecord& r) { r.points[254][PointRecord::kM] = INT32_MIN; },
         Fault::kPointType},
    };
    // Each row starts from a fresh GoodRecord, so every change is judged on its own.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SharedControllerRecord record = GoodRecord();
        row.change(record);
        EXPECT_EQ(CSharedMemoryLink::CheckRecord(record), row.fault);
    }
}

// Through the exchange library: the checked read takes a good block, refuses
// a bad one and leaves the data as they were.
TEST(SharedMemoryLink, TheCheckedReadRefusesABadBlockAndKeepsTheData)
{
    RuntimeFolderScope runtime;
    CSharedMemoryLink link;
    // The link and the separately opened library reach the same block, so write stores a record
    // there without going through ToRecord.
    ASSERT_TRUE(link.Load());
    LoadedLibrary library(kSharedMemoryLibraryName);
    const auto write = library.Bind<PFN_WriteContData>("WriteContData");
    ASSERT_NE(write, nullptr);

    SharedControllerRecord record = GoodRecord();
    ASSERT_EQ(write(record), 1);
    ControllerDataSlot data = NewData();
    ASSERT_EQ(link.ReadCheckedController(*data), CSharedMemoryLink::ReadResult::kRead);
    EXPECT_EQ(data->robot, CString(u"SA4-L06"));
    EXPECT_EQ(data->points[254].ac, INT32_MAX);

    // Filling all 255 robot units leaves no terminator, a kText fault, so the checked read refuses
    // the block.
    std::fill_n(record.robot, 255, u'\x7F7F');
    ASSERT_EQ(write(record), 1);
    // A copy of the data after the good read, kept to prove that the refused read changed nothing.
    const ControllerData before = *data;
    EXPECT_EQ(link.ReadCheckedController(*data), CSharedMemoryLink::ReadResult::kRefused);
    EXPECT_TRUE(*data == before) << "nothing of a refused block is taken";
    link.Release();
    // After Release nothing is loaded, so the read fails instead of refusing.
    EXPECT_EQ(link.ReadCheckedController(*data), CSharedMemoryLink::ReadResult::kFailed);
}
