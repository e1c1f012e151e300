/*
 * Tests the alarm-history path from the controller to a file and back. CollectAlarmRecords gathers
 * records through a query callback, and BuildAlarmHistoryText and ReadAlarmHistoryText turn them
 * into six "//" header lines plus one tab-separated line per record. ParseAlarmHistoryText splits
 * such text back into rows, and SaveAlarmHistoryFile and LoadAlarmHistoryFile move it to and from
 * disk. Status and message-code helpers are checked alongside; the history lines show the same
 * state texts. Tests built on WithTexts first assert that the English module loaded, so that
 * looked-up texts resolve.
 */
#include "manager/app/AlarmHistory.h"
#include "manager/app/StatusDisplay.h"

#include "AppFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>

namespace {

// Builds a record with only the code set; every other field keeps its default, which the second
// history line below shows as zeros and "Stopped".
AlarmRecord Record(BYTE code)
{
    AlarmRecord r;
    r.code = code;
    return r;
}

TEST(AlarmRecords, CollectedUntilTheFirstEmptyOrFailedQuery)
{
    // lastIndexAsked is the highest index the collector queried, which shows where it stopped:
    // with maxCount 2 it never asks for index 3 even though an answer is ready.
    struct Row {
        const char* name;
        std::map<int, std::pair<AlarmQuery, BYTE>> answers;  // by index; missing: failed
        int maxCount;
        std::vector<BYTE> codes;
        bool timedOut;
        int lastIndexAsked;
    };
    // A code of 0 ends the list without being kept. A Failed answer ends it and drops that record
    // even though it carried 0x33. TimedOut ends it with timedOut set and keeps the records before
    // it.
    const Row rows[] = {
        {"none", {{1, {AlarmQuery::Ok, 0}}}, 50, {}, false, 1},
        {"two then code 0", {{1, {AlarmQuery::Ok, 0x21}}, {2, {AlarmQuery::Ok, 0x05}}, {3, {AlarmQuery::Ok, 0}}},
         50, {0x21, 0x05}, false, 3},
        {"NG ends the list", {{1, {AlarmQuery::Ok, 0x21}}, {2, {AlarmQuery::Failed, 0x33}}}, 50, {0x21}, false, 2},
        {"time-out", {{1, {AlarmQuery::Ok, 0x21}}, {2, {AlarmQuery::TimedOut, 0}}}, 50, {0x21}, true, 2},
        {"full list stops at the most", {{1, {AlarmQuery::Ok, 1}}, {2, {AlarmQuery::Ok, 2}}, {3, {AlarmQuery::Ok, 3}}},
         2, {1, 2}, false, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int lastIndex = 0;
        // Querying starts at index 1, and the lambda notes each index it is asked for.
        const AlarmCollection got = CollectAlarmRecords(row.maxCount, [&](int index, AlarmRecord& out) {
            lastIndex = index;
            const auto it = row.answers.find(index);
            if (it == row.answers.end()) return AlarmQuery::Failed;
            out.code = it->second.second;
            return it->second.first;
        });
        std::vector<BYTE> codes;
        for (const AlarmRecord& r : got.records) codes.push_back(r.code);
        EXPECT_EQ(codes, row.codes);
        EXPECT_EQ(got.timedOut, row.timedOut);
        EXPECT_EQ(lastIndex, row.lastIndexAsked);
    }
}

TEST(AlarmRecords, CurrentMessageCodes)
{
    // All 256 byte values are checked, so the shown range is exactly 0x40 to 0x4F with 0x41 left
    // out.
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(IsShownMessageCode(static_cast<BYTE>(code)), code >= 0x40 && code <= 0x4F && code != 0x41);
    }
}

class WithTexts : public testing::Test {
protected:
    appfx::ManagerModule m_module{"en"};
};

TEST_F(WithTexts, StateTextsByCode)
{
    ASSERT_TRUE(m_module.Loaded());
    // Codes 0 to 9 and -1 have texts; 10, -2 and the int8 extremes give an empty text.
    const std::pair<int, const char16_t*> rows[] = {
        {0, u"Stopped"},    {1, u"Moving (ABS)"},       {8, u"Moving (INC linked push)"},
        {9, u"Returning to origin"}, {-1, u"Alarm"}, {10, u""}, {-2, u""}, {-128, u""}, {127, u""},
    };
    for (const auto& [code, text] : rows) {
        SCOPED_TRACE(code);
        EXPECT_EQ(StatusCodeText(static_cast<std::int8_t>(code)), text);
    }
    // A state byte of 255 read back from the controller is the alarm state.
    EXPECT_EQ(StatusCodeText(static_cast<std::int8_t>(static_cast<std::uint8_t>(255))), u"Alarm");
}

TEST_F(WithTexts, StatusFieldsAsDisplayed)
{
    // Each expected text fixes a scaling. Position follows the decimals argument: -12345 gives
    // -123.45 with 2 and -12345 with 0. Speed gets two places (5 gives 0.05), d9 gets one (-35
    // gives -3.5) and d16 gets three (1000 gives 1.000). The point, d2, d14 and d10 are plain
    // integers.
    ControllerStatus s;
    s.d0 = -12345;
    s.d1 = 5;
    s.d18 = 2;
    s.d13 = 255;
    s.d2 = -32768;
    s.d14 = 7;
    s.d9 = -35;
    s.d10 = 0;
    s.d16 = 1000;
    // The running-time texts fit 1440 per hour field and 60 per minute: 1501 is 1×1440 + 1×60 + 1,
    // giving 1:01:01.
    s.d15 = 1501;
    const ControllerStatusTexts t = FormatControllerStatus(s, 2);
    EXPECT_EQ(t.position, u"-123.45");
    EXPECT_EQ(t.speed, u"0.05");
    EXPECT_EQ(t.state, u"Moving (INC)");
    EXPECT_EQ(t.point, u"255");
    EXPECT_EQ(t.d2, u"-32768");
    EXPECT_EQ(t.d14, u"7");
    EXPECT_EQ(t.d9, u"-3.5");
    EXPECT_EQ(t.d10, u"0");
    EXPECT_EQ(t.d16, u"1.000");
    EXPECT_EQ(t.runningTime, u"1:01:01");
    EXPECT_EQ(FormatControllerStatus(s, 0).position, u"-12345");
    // At the top of the unsigned range the hour field has no cap: 4294967295 is 2982616×1440 +
    // 255, and 255 splits into 04:15.
    s.d15 = 0xFFFFFFFFu;
    EXPECT_EQ(FormatControllerStatus(s, 3).runningTime, u"2982616:04:15");
}

TEST_F(WithTexts, TimeLineUsesTheFormatString)
{
    // std::tm counts years from 1900 and months from 0, so 124 and 2 stand for 2024 and March.
    std::tm t{};
    t.tm_year = 124;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 7;
    t.tm_min = 8;
    t.tm_sec = 9;
    EXPECT_EQ(FormatAlarmTimeText(t), u"2024/03/05 07:08:09");
    // The current time uses the same 19-character layout.
    EXPECT_EQ(CurrentAlarmTimeText().GetLength(), 19);
}

// Header fields for the history text. The robot name holds a tab, a CR and an LF to show that each
// becomes a space in its header line.
ControllerData Header()
{
    ControllerData d;
    d.controller = u"KX-Q10";
    d.robot = u"RB\t20\r\nX";
    d.interfaceText = u"CC-Link";
    d.version = u"1.02";
    d.dbVersion = u"3.0.1";
    return d;
}

TEST_F(WithTexts, HistoryTextLinesAndFields)
{
    AlarmRecord a = Record(0x05);
    a.time = 1501;
    a.position = -1234;
    a.speed = 5000;
    a.state = -1;
    a.nValue = 200;
    a.cValue = -3;
    a.vValue = 245;
    a.inputs = 0x00AB;
    a.outputs = 0xF001;
    AlarmRecord b = Record(0xC2);
    // Three decimals here scale the position (-1234 to -1.234), while speed keeps two places (5000
    // to 50.00) and vValue one (245 to 24.5). The code is two uppercase hex digits padded with a
    // space, inputs and outputs are four lowercase hex digits, and each record line ends in a tab.
    // A code the lookup does not know gets an empty text column.
    const CString text = BuildAlarmHistoryText(u"2024/03/05 07:08:09", Header(), {a, b}, 3,
                                               [](BYTE code) { return code == 0x05 ? CString(u"Over load") : CString(); });
    EXPECT_EQ(text, CString(u"//2024/03/05 07:08:09\n"
                            u"//CONT=KX-Q10\n"
                            u"//ROBOT=RB 20  X\n"
                            u"//IF=CC-Link\n"
                            u"//VER=1.02\n"
                            u"//DBVER=3.0.1\n"
                            u" 5\tOver load\t1:01:01\t-1.234\t50.00\tAlarm\t200\t-3\t24.5\t00ab\tf001\t\n"
                            u"C2\t\t0:00:00\t0.000\t0.00\tStopped\t0\t0\t0.0\t0000\t0000\t\n"));

    // Parsing skips the // header lines and keeps field 0 as written, padding included; Code()
    // reads that field as hex.
    const std::vector<AlarmHistoryRow> rows = ParseAlarmHistoryText(text);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].fields[0], u" 5");
    EXPECT_EQ(rows[0].Code(), 5);
    EXPECT_EQ(rows[0].fields[1], u"Over load");
    EXPECT_EQ(rows[0].fields[10], u"f001");
    EXPECT_EQ(rows[1].Code(), 0xC2);
    EXPECT_EQ(rows[1].fields[1], u"");
}

TEST_F(WithTexts, EmptyHistoryHasTheSixHeaderLinesOnly)
{
    // With no records and a null text lookup only the header is written, and an empty time still
    // yields a bare // first line.
    const CString text = BuildAlarmHistoryText(u"", Header(), {}, 2, nullptr);
    EXPECT_EQ(std::count(text.view().begin(), text.view().end(), u'\n'), 6);
    EXPECT_TRUE(text.view().starts_with(u"//\n//CONT=KX-Q10\n"));
    EXPECT_TRUE(ParseAlarmHistoryText(text).empty());
}

TEST(AlarmHistoryText, LinesOfAFileReadBack)
{
    // The text mixes LF and CRLF endings and has an empty line, a header line after records, and a
    // line with a twelfth field.
    const CString text = u"//time\n\n 5\tA\n\r\nZZ\tB\tC\r\n//CONT=KX-LB\n7\t\t\t\t\t\t\t\t\t\t\t\textra\n";
    // Empty and // lines give no row and a trailing CR is dropped. ZZ is still a row, with code
    // -1, and fields past the eleventh are ignored.
    const std::vector<AlarmHistoryRow> rows = ParseAlarmHistoryText(text);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].fields[1], u"A");
    EXPECT_EQ(rows[0].fields[2], u"");  // a short line leaves the later columns empty
    EXPECT_EQ(rows[1].Code(), -1);
    EXPECT_EQ(rows[1].fields[2], u"C");
    EXPECT_EQ(rows[2].Code(), 7);
    EXPECT_EQ(rows[2].fields[10], u"");  // the twelfth field is not a column
    // HidesNValueColumn looks at the //CONT= header: it is true for the controller named in this
    // text and false for the other one.
    EXPECT_TRUE(HidesNValueColumn(text));
    EXPECT_FALSE(HidesNValueColumn(u"//CONT=KX-LA\n"));
    EXPECT_EQ(ParseAlarmHistoryText(u"//only\n").size(), 0u);
}

TEST(AlarmHistoryText, CodeFieldAsHexadecimal)
{
    // Code() accepts one or two hex digits in either case, with a leading space allowed; empty,
    // non-hex, three-digit or signed fields give -1.
    const std::pair<const char16_t*, int> rows[] = {{u" 5", 5}, {u"0F", 15}, {u"ff", 255}, {u"", -1},
                                                    {u"1G", -1}, {u"123", -1}, {u"-1", -1}};
    for (const auto& [field, code] : rows) {
        SCOPED_TRACE(CString(field).ToUtf8());
        AlarmHistoryRow row;
        row.fields[0] = field;
        EXPECT_EQ(row.Code(), code);
    }
}

TEST(AlarmHistoryFile, WrittenInTheCodePageWithCrLfAndReadBack)
{
    // The saved bytes depend on the ANSI code page switched in here. The file holds the text in
    // that code page with every LF written as CRLF, and loading reverses both steps to give the
    // same text.
    appfx::AnsiCodePageScope japanese(CP_SHIFT_JIS);
    appfx::TempDir dir;
    const CString path = dir.File("history.yveka");
    const CString text = u"//2024\n//CONT=KX-Q10\n 5\t過負荷\t\n";
    ASSERT_TRUE(SaveAlarmHistoryFile(path, text));
    EXPECT_EQ(appfx::Slurp(dir.Native("history.yveka")),
              "//2024\r\n//CONT=KX-Q10\r\n 5\t\x89\xDF\x95\x89\x89\xD7\t\r\n");
    CString back;
    ASSERT_TRUE(LoadAlarmHistoryFile(path, back));
    EXPECT_EQ(back, text);

    // An empty text makes an empty file, without even a line ending.
    ASSERT_TRUE(SaveAlarmHistoryFile(path, u""));
    EXPECT_EQ(appfx::Slurp(dir.Native("history.yveka")), "");
}

TEST(AlarmHistoryFile, FailuresLeaveNothingHalfDone)
{
    appfx::TempDir dir;
    // Saving into a folder that does not exist fails without creating the folder.
    EXPECT_FALSE(SaveAlarmHistoryFile(dir.File("no-such-folder/history.yveka"), u"x\n"));
    EXPECT_FALSE(std::filesystem::exists(dir.Native("no-such-folder")));
    CString text = u"old";
    // A failed load empties the output text even though it held "old", so a caller never keeps
    // stale contents.
    EXPECT_FALSE(LoadAlarmHistoryFile(dir.File("missing.yveka"), text));
    EXPECT_TRUE(text.IsEmpty());

    // A pipe is refused at once, a link to an endless device too, and a
    // line far beyond a record's length ends the read.
    ASSERT_EQ(::mkfifo(dir.Native("pipe.yveka").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir.Native("zero.yveka"));
    std::ofstream(dir.Native("long.yveka"), std::ios::binary) << "//2024\r\n" << std::string(100000, '\t') << "\r\n";
    // Each refusal reports its own FileFault through the optional third argument and still empties
    // the text.
    const std::pair<const char*, FileFault> refused[] = {{"pipe.yveka", FileFault::kNotRegular},
                                                         {"zero.yveka", FileFault::kNotRegular},
                                                         {"long.yveka", FileFault::kLineTooLong}};
    for (const auto& [name, expected] : refused) {
        SCOPED_TRACE(name);
        text = u"old";
        FileFault fault = FileFault::kNone;
        EXPECT_FALSE(LoadAlarmHistoryFile(dir.File(name), text, &fault));
        EXPECT_EQ(fault, expected);
        EXPECT_TRUE(text.IsEmpty());
    }
}

TEST(AlarmHistoryFile, NameProposedFromTheTitle)
{
    // Asterisks are dropped and a colon becomes an equals sign; an empty title gives an empty
    // name.
    EXPECT_EQ(AlarmFileNameFromTitle(u"Alarms - *Line 1: KX-Q10*"), u"Alarms - Line 1= KX-Q10");
    EXPECT_EQ(AlarmFileNameFromTitle(u""), u"");
}

}  // namespace

namespace {

TEST_F(WithTexts, HistoryReadFromTheController)
{
    // resize(1) gives FirstParamSet a set to return before K(72) is written through it.
    ControllerData data = Header();
    data.paramSets.resize(1);
    data.FirstParamSet()->K(72) = 2;
    std::vector<AlarmRecord> stored(3);
    stored[0].code = 0x21;
    stored[0].position = 12345;
    stored[1].code = 0x05;
    // Index 3 returns stored[2], whose code is 0, so the read ends there with two records; index 4
    // and beyond would answer Failed.
    const auto fromStore = [&](int index, AlarmRecord& out) {
        if (index > static_cast<int>(stored.size())) return AlarmQuery::Failed;
        out = stored[static_cast<std::size_t>(index - 1)];
        return AlarmQuery::Ok;
    };
    const AlarmHistoryRead read = ReadAlarmHistoryText(data, fromStore);
    EXPECT_FALSE(read.timedOut);
    EXPECT_EQ(read.recordCount, 2);
    const std::vector<AlarmHistoryRow> rows = ParseAlarmHistoryText(read.text);
    ASSERT_EQ(rows.size(), 2u);
    // The position 12345 shows as 123.45 with this param set.
    EXPECT_EQ(rows[0].fields[3], u"123.45");
    // The first header line carries the current time, and the controller line follows from the
    // data.
    EXPECT_TRUE(read.text.view().starts_with(u"//2"));
    EXPECT_NE(read.text.Find(u"//CONT=KX-Q10\n"), -1);

    // An empty history still makes a file of its header lines.
    const AlarmHistoryRead none = ReadAlarmHistoryText(data, [](int, AlarmRecord& out) {
        out.code = 0;
        return AlarmQuery::Ok;
    });
    EXPECT_EQ(none.recordCount, 0);
    EXPECT_FALSE(none.text.IsEmpty());

    // A time-out after two records yields no text at all, unlike the empty history above, which
    // still has its header.
    const AlarmHistoryRead cut = ReadAlarmHistoryText(data, [](int index, AlarmRecord& out) {
        out.code = 0x21;
        return index < 3 ? AlarmQuery::Ok : AlarmQuery::TimedOut;
    });
    EXPECT_TRUE(cut.timedOut);
    EXPECT_TRUE(cut.text.IsEmpty());
}

}  // namespace
