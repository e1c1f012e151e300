/*
 * Checks the controller data file writer and reader of ControllerDataStore and the parsers behind
 * them: ParseLeadingInt32, ParsePointFields and ApplyControllerDataLine. Most tests build a fully
 * filled ControllerData with FullController, write or Spit bytes into a TempDir file, read it back
 * and compare whole records, so any field that changes or stays put shows up. AnsiCodePageScope
 * sets the code page per test or case, because the file holds its text in the ANSI code page.
 * Several tests read each input two ways, as a file and as its lines applied one by one in UTF-16,
 * and require both to give the same record.
 */
#include "controller/ControllerDataFile.h"

#include "controller/tests/Fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <limits>

namespace {

using testfx::AnsiCodePageScope;
using testfx::FileSizeLimit;
using testfx::Slurp;
using testfx::Spit;
using testfx::TempDir;

// A full controller: Japanese texts, every point used, every parameter set,
// the extremes of the 32-bit range included.
ControllerData FullController(const ControllerDataStore& store)
{
    // The slot comes from the store so the copy starts with the store's default parameter sets;
    // FirstParamSet below relies on them.
    ControllerDataSlot slot;
    store.AllocControllerData(slot);
    ControllerData d = *slot;
    d.controller = u"KX-Q10軸制御";
    d.user = u"第２ライン＝搬送 A";
    d.robot = u"ロボット-R20";
    d.interfaceText = u"CC-Link";
    d.version = u"V1.23 版";
    d.dbVersion = u"3.02.01";
    d.ipAddress = u"c0a80002";
    d.subnetMask = u"ffffff00";
    d.gateway = u"c0a800fe";
    for (int i = 0; i < kPointCount; ++i) {
        PointRecord& r = d.points[static_cast<std::size_t>(i)];
        r.number = i + 1;
        // Every field gets a distinct value, e.g. slot 0 field f holds 100+f, before m and p are
        // set on their own below.
        for (int f = PointRecord::kM; f < PointRecord::kFieldCount; ++f) r.Field(f) = (i + 1) * 100 + f;
        // m cycles through 1 to 8 and is never 0, so every slot is a row the reader takes.
        r.m = 1 + i % 8;
        // p alternates in sign: slot 0 gets 7, slot 1 gets -12352.
        r.p = (i % 2 ? -1 : 1) * (i * 12345 + 7);
    }
    d.points[10].p = std::numeric_limits<std::int32_t>::min();
    d.points[11].t = std::numeric_limits<std::int32_t>::max();
    RobotParameterSet& set = *d.FirstParamSet();
    // The factor (i % 3 - 1) cycles -1, 0, 1, so values mix negatives, zeros and positives: index
    // 0 gets -3, index 1 gets 0, index 2 gets 2005.
    for (int i = 0; i < kParamCount; ++i) set.values[static_cast<std::size_t>(i)] = (i % 3 - 1) * (i * 1001 + 3);
    set.K(1) = std::numeric_limits<std::int32_t>::min();
    set.H(7) = std::numeric_limits<std::int32_t>::max();
    return d;
}

TEST(ControllerDataFile, FullControllerRoundTrips)
{
    // Shift-JIS is active so the Japanese texts can be written to the file's bytes and read back
    // unchanged.
    AnsiCodePageScope cp(CP_SHIFT_JIS);
    TempDir dir;
    ControllerDataStore store;
    ControllerData written = FullController(store);
    written.typeText = u"Q10";
    written.FirstParamSet()->controllerIndex = 4;
    // All three flags true writes the robot line, the point rows and the parameters.
    ASSERT_TRUE(store.WriteControllerDataFile(dir.File("full.txt"), written, true, true, true));

    ControllerDataSlot read;
    store.AllocControllerData(read);
    ASSERT_TRUE(store.ReadControllerDataFile(dir.File("full.txt"), *read, true, true, true));

    ControllerData expected = written;
    expected.typeText.Empty();                     // no line carries it
    expected.FirstParamSet()->controllerIndex = 0;  // nor this
    // The reader names the first parameter set after the robot text it reads.
    expected.FirstParamSet()->name = written.robot;
    EXPECT_EQ(*read, expected);
}

TEST(ControllerDataFile, WriterSkipsOnlyRowsTheReaderWouldDrop)
{
    TempDir dir;
    ControllerDataStore store;
    ControllerData d = FullController(store);
    d.points[2].m = 0;       // numbered, but no movement: not a usable point
    d.points[3].number = 0;  // unused slot with leftovers
    d.points[5].number = 9;  // a stray number must not land in another slot
    ASSERT_TRUE(store.WriteControllerDataFile(dir.File("p.txt"), d, true, true, false));

    ControllerDataSlot read;
    store.AllocControllerData(read);
    ASSERT_TRUE(store.ReadControllerDataFile(dir.File("p.txt"), *read, true, true, false));
    // A row the writer skips reads back as a default PointRecord, since the target slot was
    // freshly allocated.
    EXPECT_EQ(read->points[2], PointRecord());
    EXPECT_EQ(read->points[3], PointRecord());
    // The row comes back under its slot's number 6, not the stray 9 it held.
    PointRecord six = d.points[5];
    six.number = 6;
    EXPECT_EQ(read->points[5], six);
    EXPECT_EQ(read->points[8], d.points[8]);
    // Slots 2 and 3 correspond to PNT3 and PNT4; neither line may appear in the file at all.
    const std::string bytes = Slurp(dir.Native("p.txt"));
    EXPECT_EQ(bytes.find("PNT3="), std::string::npos);
    EXPECT_EQ(bytes.find("PNT4="), std::string::npos);
}

TEST(ControllerDataFile, LineBreakInATextStaysOnItsLine)
{
    TempDir dir;
    ControllerDataStore store;
    ControllerDataSlot d;
    store.AllocControllerData(d);
    // Each of CR LF, LF and CR is one line break here; the reader must see the whole user text as
    // one line.
    d->user = u"first\r\nK1=999\nH0=5\rend";
    d->controller = u"C";
    ASSERT_TRUE(store.WriteControllerDataFile(dir.File("b.txt"), *d, true, true, true));

    ControllerDataSlot read;
    store.AllocControllerData(read);
    ASSERT_TRUE(store.ReadControllerDataFile(dir.File("b.txt"), *read, true, true, true));
    // Each line break, including a CR LF pair, became a single blank, so the K1 and H0 pieces
    // stayed inside the user text.
    EXPECT_EQ(read->user, u"first K1=999 H0=5 end");
    // The pieces that look like parameter lines were not taken as parameters.
    EXPECT_EQ(read->FirstParamSet()->K(1), 0);
    EXPECT_EQ(read->FirstParamSet()->H(0), 0);
    // The line after the user text is still read as its own line.
    EXPECT_EQ(read->controller, u"C");
}

TEST(ControllerDataFile, BytesAreCrLfLinesInTheAnsiCodePage)
{
    ControllerDataStore store;
    ControllerDataSlot d;
    store.AllocControllerData(d);
    d->controller = u"軸";
    d->user = u"Mü";
    d->interfaceText = u"NPN";
    d->ipAddress = u"0A000001";
    d->subnetMask = u"xyz";
    PointRecord& p = d->points[0];
    // The fields in order are number, M, P, S, AC, DC, Q, ZL, ZH, N, J, F, C, T, as the PNT1 line
    // expected below shows.
    p = {1, 1, 1000, 100, 30, 30, 0, 0, 0, 0, 0, 0, 0, 0};
    d->FirstParamSet()->K(2) = -7;

    struct Case {
        const char* name;
        UINT codePage;
        std::string expectedHead;
    } cases[] = {
        {"cp932", CP_SHIFT_JIS, "CONT=\x8E\xB2\r\n"},
        {"cp1252", CP_WESTERN, "CONT=?\r\nUSER=M\xFC\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnsiCodePageScope cp(c.codePage);
        TempDir dir;
        // The first flag is false, so no robot line is written and IF follows USER directly.
        ASSERT_TRUE(store.WriteControllerDataFile(dir.File("x.txt"), *d, false, true, true));
        const std::string bytes = Slurp(dir.Native("x.txt"));
        // rfind with position 0 matches only at the very start, so this checks a prefix.
        EXPECT_EQ(bytes.rfind(c.expectedHead, 0), 0u) << bytes.substr(0, 40);
        // The IP address held as hex digits is written as dotted decimal, while the mask "xyz",
        // which is not hex, and the empty texts are written with nothing after the equals sign.
        const std::string rest =
            "\r\nIF=NPN\r\nVER=\r\nDBVER=\r\nIPADDR=10.0.0.1\r\nMASK=\r\nGATEWAY=\r\n"
            "PNT1=M1,P1000,S100,AC30,DC30,Q0,ZL0,ZH0,N0,J0,F0,C0,T0\r\nK1=0\r\nK2=-7\r\nK3=0\r\n";
        EXPECT_NE(bytes.find(rest), std::string::npos);
        // The file ends with the H7 line and its CR LF, so the H parameters come last.
        EXPECT_EQ(bytes.substr(bytes.size() - 6), "H7=0\r\n");
        // Every LF in the file must be preceded by CR: no bare line feeds anywhere.
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\n') {
                ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare LF at " << i;
            }
        }
    }
}

// One single-line file and the change it makes to a full record; an empty expect means the line
// changes nothing.
struct OddLine {
    const char* name;
    const char* line;
    bool withRobot;
    std::function<void(ControllerData&)> expect;  // what the line changes
};

TEST(ControllerDataFile, OddLinesAreHandledOneByOne)
{
    AnsiCodePageScope cp(CP_WESTERN);
    ControllerDataStore store;
    const ControllerData base = FullController(store);
    // Cases show keys matched by their start, point numbers taken only from 1 to 255, K from 1 to
    // 138 and H from 0 to 7, a row with M 0 or an overlong value dropped whole, missing or
    // out-of-order fields left 0, and a bad address emptying its text.
    const std::vector<OddLine> cases = {
        {"unknown key", "SPEED=5", true, [](ControllerData&) {}},
        {"empty line", "", true, [](ControllerData&) {}},
        {"key matched by its start", "CONTROLLER=X", true, [](ControllerData& d) { d.controller = u"X"; }},
        {"value after the first equals", "USER=a=b", true, [](ControllerData& d) { d.user = u"a=b"; }},
        {"text line without equals empties it", "USER", true, [](ControllerData& d) { d.user.Empty(); }},
        {"point 0", "PNT0=M1,P5", true, [](ControllerData&) {}},
        {"point 256", "PNT256=M1,P5", true, [](ControllerData&) {}},
        {"point without equals", "PNT5", true, [](ControllerData&) {}},
        {"point with M 0", "PNT5=M0,P100", true, [](ControllerData&) {}},
        {"point with too large a value", "PNT5=M1,P99999999999", true, [](ControllerData&) {}},
        {"point with fields cut short", "PNT7=M2,P-100,S50", true,
         [](ControllerData& d) { d.points[6] = {7, 2, -100, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }},
        {"point keys out of order", "PNT8=M1,S50,P100,AC3", true,
         [](ControllerData& d) { d.points[7] = {8, 1, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }},
        {"point number with junk", "PNT5x=M1,P1", true, [](ControllerData&) {}},
        {"K139", "K139=5", true, [](ControllerData&) {}},
        {"K0", "K0=5", true, [](ControllerData&) {}},
        {"K1 negative", "K1=-3", true, [](ControllerData& d) { d.FirstParamSet()->K(1) = -3; }},
        {"K138", "K138=12", true, [](ControllerData& d) { d.FirstParamSet()->K(138) = 12; }},
        {"K with blanks and sign", "K4= +42abc", true, [](ControllerData& d) { d.FirstParamSet()->K(4) = 42; }},
        {"K beyond 32 bits", "K5=2147483648", true, [](ControllerData&) {}},
        {"K at the 32-bit minimum", "K5=-2147483648", true,
         [](ControllerData& d) { d.FirstParamSet()->K(5) = std::numeric_limits<std::int32_t>::min(); }},
        {"K without digits", "K5=abc", true, [](ControllerData&) {}},
        {"K without equals", "K5", true, [](ControllerData&) {}},
        {"H8", "H8=5", true, [](ControllerData&) {}},
        {"H0", "H0=7", true, [](ControllerData& d) { d.FirstParamSet()->H(0) = 7; }},
        {"H-like unknown key", "HOST=1", true, [](ControllerData&) {}},
        {"short IP address", "IPADDR=192.168.0", true, [](ControllerData& d) { d.ipAddress.Empty(); }},
        {"IP address", "IPADDR=10.1.2.255", true, [](ControllerData& d) { d.ipAddress = u"0a0102ff"; }},
        {"mask part too large", "MASK=255.255.256.0", true, [](ControllerData& d) { d.subnetMask.Empty(); }},
        {"gateway without equals", "GATEWAY", true, [](ControllerData& d) { d.gateway.Empty(); }},
        {"robot without the flag", "ROBOT=NEW", false, [](ControllerData&) {}},
        {"robot with the flag", "ROBOT=NEW", true,
         [](ControllerData& d) {
             d.robot = u"NEW";
             d.FirstParamSet()->name = u"NEW";
         }},
    };
    for (const OddLine& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Spit(dir.Native("odd.txt"), std::string(c.line) + "\r\n");
        // Each case starts from the full record, so a line that is ignored shows up as no change
        // at all.
        ControllerData read = base;
        // The third argument is the robot flag; only with it does a ROBOT line set both the robot
        // text and the set name.
        ASSERT_TRUE(store.ReadControllerDataFile(dir.File("odd.txt"), read, c.withRobot, true, true));
        ControllerData expected = base;
        c.expect(expected);
        EXPECT_EQ(read, expected);
    }
}

TEST(ControllerDataFile, NumbersOfAnyLengthAreTakenOrRefusedWhole)
{
    const struct {
        const char16_t* text;
        NumberParse result;
        std::int32_t value;  // when taken
    } cases[] = {
        {u"42", NumberParse::kOk, 42},
        {u" \t-17,", NumberParse::kOk, -17},
        {u"+0", NumberParse::kOk, 0},
        {u"000000000000000000042", NumberParse::kOk, 42},
        {u"-0002147483648", NumberParse::kOk, std::numeric_limits<std::int32_t>::min()},
        {u"2147483647x", NumberParse::kOk, std::numeric_limits<std::int32_t>::max()},
        {u"2147483648", NumberParse::kOutOfRange, 0},
        {u"-2147483649", NumberParse::kOutOfRange, 0},
        {u"4294967296", NumberParse::kOutOfRange, 0},
        {u"12345678901", NumberParse::kOutOfRange, 0},
        // Wraps a 64-bit sum to 1.
        {u"18446744073709551617", NumberParse::kOutOfRange, 0},
        {u"", NumberParse::kNoDigits, 0},
        {u"-", NumberParse::kNoDigits, 0},
        {u"x1", NumberParse::kNoDigits, 0},
        {u"\uFF11", NumberParse::kNoDigits, 0},  // a full-width digit is no digit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        // The 99 shows whether a result writes value: kNoDigits must reset it to 0, while the
        // value after kOutOfRange is not checked.
        std::int32_t value = 99;
        EXPECT_EQ(ParseLeadingInt32(c.text, value), c.result);
        if (c.result == NumberParse::kOk) EXPECT_EQ(value, c.value);
        if (c.result == NumberParse::kNoDigits) EXPECT_EQ(value, 0);
    }
}

// Point fields in the writer's own form are read in one pass; everything near
// that form goes the general way. Both must read every text alike, so each
// case is also read behind a blank, which only the general way takes.
TEST(ControllerDataFile, PointFieldsInAndNearTheWritersFormReadAlike)
{
    // Every expected row carries number 9, the number passed to ParsePointFields.
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    const struct {
        const char16_t* fields;
        bool taken;
        PointRecord row;  // when taken
    } cases[] = {
        {u"M2,P-100,S50,AC30,DC31,Q100,ZL-5,ZH5,N1,J2,F3,C4,T5", true, {9, 2, -100, 50, 30, 31, 100, -5, 5, 1, 2, 3, 4, 5}},
        {u"M1,P-2147483648,S2147483647,AC0,DC0,Q0,ZL0,ZH0,N0,J0,F0,C0,T-0", true,
         {9, 1, kMin, kMax, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {u"M1,P0000000012,S0,AC0,DC0,Q0,ZL0,ZH0,N0,J0,F0,C0,T7", true, {9, 1, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}},
        // Eleven digits, the first a zero: a number all the same.
        {u"M1,P00000000012,S0,AC0,DC0,Q0,ZL0,ZH0,N0,J0,F0,C0,T7", true, {9, 1, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}},
        {u"M1,P+5,S0,AC0,DC0,Q0,ZL0,ZH0,N0,J0,F0,C0,T7", true, {9, 1, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}},
        {u"M1,P 5,S0,AC0,DC0,Q0,ZL0,ZH0,N0,J0,F0,C0,T7", true, {9, 1, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}},
        {u"M1,P,S3,AC0,DC0,Q0,ZL0,ZH0,N0,J0,F0,C0,T7", true, {9, 1, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}},
        {u"M1,P-,S3,AC0,DC0,Q0,ZL0,ZH0,N0,J0,F0,C0,T7", true, {9, 1, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}},
        {u"M1,P5,S0,AC0,DC0,Q0,ZL0,ZH0,N0,J0,F0,C0,T7,X9", true, {9, 1, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}},
        {u"M1,P5,S0,AC0,DC0,Q0,ZL0,ZH0,N0,J0,F0,C0,T7 ", true, {9, 1, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}},
        {u"M1,P5,S0,AC0,DC0,Q0,ZL0,ZH0,N0,J0,F0,C0", true, {9, 1, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {u"M1,P5,S6x,AC7,DC0,Q0,ZL0,ZH0,N0,J0,F0,C0,T7", true, {9, 1, 5, 6, 7, 0, 0, 0, 0, 0, 0, 0, 0, 7}},
        // Keys out of order: once one is not found after the last, the rest stay 0.
        {u"M1,S6,P5,AC7,DC0,Q0,ZL0,ZH0,N0,J0,F0,C0,T7", true, {9, 1, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {u"M1,P5,S0,AC0,DC0,Q0,ZL0,ZH0,N0,J0,F0,C0,T12345678901", false, {}},
        {u"M1,P2147483648,S0,AC0,DC0,Q0,ZL0,ZH0,N0,J0,F0,C0,T7", false, {}},
        {u"M1,P-2147483649,S0,AC0,DC0,Q0,ZL0,ZH0,N0,J0,F0,C0,T7", false, {}},
        {u"M1,P9999999999,S0,AC0,DC0,Q0,ZL0,ZH0,N0,J0,F0,C0,T7", false, {}},
        {u"M0,P5,S0,AC0,DC0,Q0,ZL0,ZH0,N0,J0,F0,C0,T7", false, {}},
        {u"M-3,P5,S0,AC0,DC0,Q0,ZL0,ZH0,N0,J0,F0,C0,T7", false, {}},
        {u"M,P5,S0,AC0,DC0,Q0,ZL0,ZH0,N0,J0,F0,C0,T7", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.fields).ToUtf8());
        // before has every field nonzero and distinct, so a refused row must leave all of them as
        // they were.
        const PointRecord before{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
        PointRecord row = before;
        // Text in the writer's exact form may take the one-pass route.
        EXPECT_EQ(ParsePointFields(c.fields, 9, row), c.taken);
        EXPECT_EQ(row, c.taken ? c.row : before);
        PointRecord general = before;
        // A leading blank keeps the text off the one-pass route, and both routes must give the
        // same row and the same verdict.
        EXPECT_EQ(ParsePointFields(u" " + std::u16string(c.fields), 9, general), c.taken);
        EXPECT_EQ(general, row);
    }
}

// A file's lines read as the same lines applied one by one in UTF-16 (the
// way controller answers are): plain ASCII lines are parsed as the file's
// bytes, others converted first, and either way a line means the same.
TEST(ControllerDataFile, FileLinesReadAsTheSameLinesInUtf16)
{
    const struct {
        const char* name;
        UINT codePage;
        std::string line;
    } cases[] = {
        {"point", CP_WESTERN, "PNT3=M2,P-100,S50,AC30,DC30,Q100,ZL-5,ZH5,N1,J2,F3,C4,T5"},
        {"point with blanks and far keys", CP_WESTERN, "PNT4=M1, P 7,XS8,AC 9,,,T-1"},
        {"point number with leading zeros", CP_WESTERN, "PNT004=M1,P0000000000012"},
        {"point value far too large", CP_WESTERN, "PNT5=M1,P18446744073709551617"},
        {"a trail byte that reads as M", CP_SHIFT_JIS, "PNT6=\x83M1,P5"},
        {"a trail byte that reads as P", CP_SHIFT_JIS, "PNT6=M1,\x83P5,S3"},
        {"a key after a double-byte character", CP_SHIFT_JIS, "\x82\xA0K1=5"},
        {"parameter with a Western letter", CP_WESTERN, "K2=\xE9" "7"},
        {"parameter", CP_WESTERN, "K138=-12"},
        {"H parameter", CP_SHIFT_JIS, "H7=000000000007"},
        {"Japanese user", CP_SHIFT_JIS, "USER=\x91\xE6\x82Q\x83\x89\x83\x43\x83\x93"},
        {"broken character at the end", CP_SHIFT_JIS, "CONT=KX\x81"},
        {"UTF-8 robot", CP_UTF8, "ROBOT=R\xC3\xA9"},
        {"address", CP_WESTERN, "IPADDR=10.1.2.255"},
        {"address with a Western letter", CP_WESTERN, "MASK=255.\xE9.0.0"},
        {"gateway", CP_SHIFT_JIS, "GATEWAY=192.168.0.254"},
    };
    ControllerDataStore store;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnsiCodePageScope cp(c.codePage);
        TempDir dir;
        // Each case is a single line ending in CR LF, written as raw bytes.
        Spit(dir.Native("one.txt"), c.line + "\r\n");
        const ControllerData base = FullController(store);
        ControllerData read = base;
        ASSERT_TRUE(store.ReadControllerDataFile(dir.File("one.txt"), read, true, true, true));
        ControllerData applied = base;
        // The reference is the same bytes converted to UTF-16 with ToWide under the same code-page
        // scope and applied as one line, so the file reader may not read a trail byte as a key
        // letter or a digit.
        ApplyControllerDataLine(platform::ToWide(c.line), applied, true, true, true);
        EXPECT_EQ(read, applied);
    }
}

// Lines in the writer's own form are read in one pass that finds their
// ends too; every other line is cut at its line feed and read the general
// way. Whatever the line ends and however near the writer's form a line
// comes, a file reads as its lines applied one by one in UTF-16.
TEST(ControllerDataFile, FilesReadAsTheirLinesAppliedOneByOne)
{
    // Lines exactly as the writer forms them, including both 32-bit ends and a negative H.
    const std::string writers = "PNT1=M1,P-5,S3,AC1,DC2,Q3,ZL-4,ZH4,N0,J1,F2,C3,T4\r\n"
                                "K1=-2147483648\r\nK138=2147483647\r\nH0=0\r\nH7=-7\r\n";
    std::string bareFeeds = writers;
    // The same lines with every CR removed, leaving LF alone as the line end.
    bareFeeds.erase(std::remove(bareFeeds.begin(), bareFeeds.end(), '\r'), bareFeeds.end());
    // A full point row of ones, reused where a case needs a valid row.
    const std::string row = "M1,P1,S1,AC1,DC1,Q1,ZL1,ZH1,N1,J1,F1,C1,T1";
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"writer's lines", writers},
        {"bare line feeds", bareFeeds},
        {"no line end at the end", writers.substr(0, writers.size() - 2)},
        {"a carriage return at the end", writers.substr(0, writers.size() - 1)},
        // What follows a carriage return that ends no line is no line.
        {"a lone carriage return inside a line", "K5=9\rXK6=3\r\nPNT2=" + row + "\rXK7=1\r\nH1=2\rXH2=3"},
        {"two carriage returns", "K5=9\r\rK6=3\r\nPNT2=" + row + "\r\r\nH1=2\r\r"},
        {"keys without values", "PNT5=\r\nK5=\r\nH3=\r\nK6=-\r\nPNT6=M\r\nPNT7\r\nK8\r\n"},
        {"numbers beyond 32 bits", "K5=2147483648\r\nK6=-2147483649\r\nK7=9999999999\r\nK8=12345678901\r\n"
                                   "PNT3=M1,P2147483648,S0,AC0,DC0,Q0,ZL0,ZH0,N0,J0,F0,C0,T0\r\n"
                                   "PNT4=M1,P1,S1,AC1,DC1,Q1,ZL1,ZH1,N1,J1,F1,C1,T-2147483649\r\n"},
        {"numbers at the 32-bit ends", "K5=2147483647\r\nK6=-2147483648\r\nH2=-0\r\n"
                                       "PNT3=M2147483647,P-2147483648,S0,AC0,DC0,Q0,ZL0,ZH0,N0,J0,F0,C0,T0\r\n"},
        {"numbers with leading zeros", "K5=0000000007\r\nK6=00000000008\r\nPNT9=M01,P-0000000001,S0,AC0,DC0,Q0,ZL0,"
                                       "ZH0,N0,J0,F0,C0,T000000000003\r\n"},
        {"indexes of any width", "K005=7\r\nK0006=8\r\nPNT007=" + row + "\r\nPNT0008=M1,P2\r\nH07=1\r\nH0007=2\r\n"},
        {"indexes out of range", "K139=5\r\nK0=5\r\nH8=5\r\nH10=5\r\nPNT256=" + row + "\r\nPNT0=" + row +
                                     "\r\nPNT999=" + row + "\r\n"},
        {"near the writer's form", "K5=7 \r\nK6=7x\r\nK7= 7\r\nK8=+7\r\nPNT4=" + row + ",X9\r\nPNT5=M0,P1,S1,AC1,DC1,"
                                   "Q1,ZL1,ZH1,N1,J1,F1,C1,T1\r\nPNT6=" + row + " \r\nPNT7=M1,P1,S1\r\nPNT8= " + row +
                                   "\r\nPNT9=" + row + "\r\n"},
        {"key letters that are no key", "KX=1\r\nHOST=2\r\nPNTX=3\r\nPN1=M1\r\nP\r\nK\r\nH\r\n"},
        {"a number at the very end", "H7=5"},
        {"a minus at the very end", "K1=-"},
        {"a point cut at the very end", "PNT1=M1"},
        {"a double-byte character whose trail byte is K", "USER=\x83K\r\n\x83K2=6\r\nK3=5\x82\xA0\r\nK4=4\r\n"},
    };
    ControllerDataStore store;
    // Each case runs under both code pages, because the Shift-JIS cases hold bytes that are not
    // ASCII.
    for (const UINT codePage : {CP_WESTERN, CP_SHIFT_JIS}) {
        AnsiCodePageScope cp(codePage);
        for (const auto& c : cases) {
            // The flags are also run off, so ignoring points and parameters must match line by
            // line too.
            for (const bool withPointsAndParameters : {true, false}) {
                SCOPED_TRACE(std::string(c.name) + (codePage == CP_SHIFT_JIS ? ", cp932" : ", cp1252") +
                             (withPointsAndParameters ? "" : ", without points and parameters"));
                TempDir dir;
                Spit(dir.Native("lines.txt"), c.bytes);
                const ControllerData base = FullController(store);
                ControllerData read = base;
                ASSERT_TRUE(store.ReadControllerDataFile(dir.File("lines.txt"), read, true, withPointsAndParameters,
                                                         withPointsAndParameters));
                ControllerData applied = base;
                std::string_view rest = c.bytes;
                while (!rest.empty()) {
                    // The reference splits at each LF and strips one CR before it; any other CR
                    // stays inside the line, which is why text after a lone CR belongs to the line
                    // before it.
                    const std::size_t feed = rest.find('\n');
                    std::string_view line = rest.substr(0, feed);
                    // Without a further LF the rest is the last line; a file ending in LF leaves
                    // rest empty, so no extra empty line is applied.
                    rest.remove_prefix(feed == std::string_view::npos ? rest.size() : feed + 1);
                    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
                    ApplyControllerDataLine(platform::ToWide(line), applied, true, withPointsAndParameters,
                                            withPointsAndParameters);
                }
                EXPECT_EQ(read, applied);
            }
        }
    }

    // And what the lines mean, so that the two ways cannot agree on nothing.
    TempDir dir;
    // The third input drops only the final LF, so the file ends in a bare CR.
    for (const std::string& bytes : {writers, bareFeeds, writers.substr(0, writers.size() - 1)}) {
        Spit(dir.Native("w.txt"), bytes);
        ControllerDataSlot d;
        store.AllocControllerData(d);
        ASSERT_TRUE(store.ReadControllerDataFile(dir.File("w.txt"), *d, true, true, true));
        // The writer's PNT1 line maps field by field onto slot 0.
        EXPECT_EQ(d->points[0], (PointRecord{1, 1, -5, 3, 1, 2, 3, -4, 4, 0, 1, 2, 3, 4}));
        EXPECT_EQ(d->FirstParamSet()->K(1), std::numeric_limits<std::int32_t>::min());
        EXPECT_EQ(d->FirstParamSet()->K(138), std::numeric_limits<std::int32_t>::max());
        EXPECT_EQ(d->FirstParamSet()->H(7), -7);
    }
}

// A line is counted in the file's bytes without its line end, however it
// ends; one byte beyond the longest the format holds refuses the file.
TEST(ControllerDataFile, LinesAtTheLimitReadAndOneByteMoreIsRefused)
{
    // A valid point and a K1 line around the long line show that the lines after and before it are
    // read too.
    const std::string point = "PNT3=M1,P5,S0,AC0,DC0,Q0,ZL0,ZH0,N0,J0,F0,C0,T7\r\n";
    // USER= is five bytes, so this line is exactly kControllerDataLineLimit bytes without its line
    // end.
    const std::string longest = "USER=" + std::string(kControllerDataLineLimit - 5, 'N');
    const struct {
        const char* name;
        std::string bytes;
        bool read;
    } cases[] = {
        {"longest with CR LF", point + longest + "\r\nK1=9\r\n", true},
        {"longest with LF", point + longest + "\nK1=9\n", true},
        {"longest at the end", point + "K1=9\r\n" + longest, true},
        {"longest and a CR at the end", point + "K1=9\r\n" + longest + "\r", true},
        {"a byte more with CR LF", point + longest + "N\r\nK1=9\r\n", false},
        {"a byte more with LF", point + longest + "N\nK1=9\n", false},
        {"a byte more at the end", point + "K1=9\r\n" + longest + "N", false},
        {"a byte more than a CR at the end", point + "K1=9\r\n" + longest + "N\r", false},
    };
    ControllerDataStore store;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Spit(dir.Native("limit.txt"), c.bytes);
        const ControllerData full = FullController(store);
        ControllerData read = full;
        // The fault starts as kFailed, so a successful read must set kNone itself.
        FileFault fault = FileFault::kFailed;
        EXPECT_EQ(store.ReadControllerDataFile(dir.File("limit.txt"), read, true, true, true, &fault), c.read);
        if (c.read) {
            EXPECT_EQ(fault, FileFault::kNone);
            // The user text holds every N of the longest line.
            EXPECT_EQ(read.user.GetLength(), static_cast<int>(kControllerDataLineLimit - 5));
            EXPECT_EQ(read.points[2], (PointRecord{3, 1, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}));
            EXPECT_EQ(read.FirstParamSet()->K(1), 9);
        } else {
            EXPECT_EQ(fault, FileFault::kLineTooLong);
            EXPECT_EQ(read, full) << "nothing of the file is taken";
        }
    }
}

TEST(ControllerDataFile, FlagsChooseWhatIsWrittenAndRead)
{
    AnsiCodePageScope cp(CP_SHIFT_JIS);
    TempDir dir;
    ControllerDataStore store;
    const ControllerData full = FullController(store);
    // All flags false: only the texts are written, and the robot line is replaced by an empty
    // line.
    ASSERT_TRUE(store.WriteControllerDataFile(dir.File("f.txt"), full, false, false, false));
    const std::string bytes = Slurp(dir.Native("f.txt"));
    EXPECT_NE(bytes.find("USER="), std::string::npos);
    EXPECT_NE(bytes.find("\r\n\r\nIF="), std::string::npos);  // an empty line in the robot's place
    EXPECT_EQ(bytes.find("ROBOT"), std::string::npos);
    EXPECT_EQ(bytes.find("PNT"), std::string::npos);
    EXPECT_EQ(bytes.find("K1="), std::string::npos);

    ASSERT_TRUE(store.WriteControllerDataFile(dir.File("g.txt"), full, true, true, true));
    ControllerDataSlot empty;
    store.AllocControllerData(empty);
    // The read starts from a fresh record with a marked robot text, so anything the flags exclude
    // visibly stays as it was.
    ControllerData read = *empty;
    read.robot = u"OLD";
    // The file holds robot, points and parameters, but with the flags false none of them may be
    // taken.
    ASSERT_TRUE(store.ReadControllerDataFile(dir.File("g.txt"), read, false, false, false));
    EXPECT_EQ(read.robot, u"OLD");
    EXPECT_EQ(read.points, empty->points);
    EXPECT_EQ(read.paramSets, empty->paramSets);
    EXPECT_EQ(read.user, full.user);
}

TEST(ControllerDataFile, FailedSaveReportsFailureAndKeepsTheOldFile)
{
    TempDir dir;
    ControllerDataStore store;
    const std::string old = "CONT=OLD\r\nK1=5\r\n";
    Spit(dir.Native("keep.txt"), old);
    const ControllerData full = FullController(store);
    {
        // The size cap makes the write fail partway through the full file.
        FileSizeLimit limit(512);  // the full file is several kilobytes
        EXPECT_FALSE(store.WriteControllerDataFile(dir.File("keep.txt"), full, true, true, true));
    }
    // The old file's bytes are unchanged after the failed write.
    EXPECT_EQ(Slurp(dir.Native("keep.txt")), old);
    EXPECT_EQ(dir.Count(), 1u);  // no temporary left

    // A path in a folder that does not exist also fails.
    EXPECT_FALSE(store.WriteControllerDataFile(u"/nonexistent-folder/x.txt", full, true, true, true));
}

TEST(ControllerDataFile, UnreadableFileLeavesTheRecordAlone)
{
    TempDir dir;
    ControllerDataStore store;
    const ControllerData full = FullController(store);
    ControllerData read = full;
    // A missing file returns false and leaves every field of the record as it was.
    EXPECT_FALSE(store.ReadControllerDataFile(dir.File("missing.txt"), read, true, true, true));
    EXPECT_EQ(read, full);
}

TEST(ControllerDataFile, PipesDevicesAndOverlongLinesAreRefusedWithTheirReason)
{
    TempDir dir;
    ControllerDataStore store;
    const ControllerData full = FullController(store);
    // A named pipe and a link to a device stand in for files that are not regular; both must be
    // refused before any reading.
    ASSERT_EQ(::mkfifo(dir.Native("pipe.yvekd").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir.Native("zero.yvekd"));
    // A controller name of a million characters is no controller data file.
    Spit(dir.Native("long.yvekd"), "CONT=KX-LB\r\nUSER=" + std::string(1000000, 'N') + "\r\nK1=9\r\n");
    // The longest lines the format holds still read.
    Spit(dir.Native("wide.yvekd"), "USER=" + std::string(255, '\x82') + std::string(255, '\xA0') + "\r\nK1=9\r\n");

    const struct {
        const char* name;
        FileFault fault;
    } cases[] = {{"pipe.yvekd", FileFault::kNotRegular},
                 {"zero.yvekd", FileFault::kNotRegular},
                 {"long.yvekd", FileFault::kLineTooLong},
                 {"missing.yvekd", FileFault::kMissing}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerData read = full;
        // The fault starts as kNone, so each refusal must set its own reason.
        FileFault fault = FileFault::kNone;
        EXPECT_FALSE(store.ReadControllerDataFile(dir.File(c.name), read, true, true, true, &fault));
        EXPECT_EQ(fault, c.fault);
        // A refused file changes nothing in the record, even the lines before its long one.
        EXPECT_EQ(read, full) << "nothing of the file is taken";
    }
    ControllerData read = full;
    FileFault fault = FileFault::kFailed;
    EXPECT_TRUE(store.ReadControllerDataFile(dir.File("wide.yvekd"), read, true, true, true, &fault));
    EXPECT_EQ(fault, FileFault::kNone);
    // The K1 line after the wide line was read, so the whole file was taken.
    EXPECT_EQ(read.FirstParamSet()->K(1), 9);
}

// The reader takes the file in blocks and converts it at once: a line that
// ends in half a double-byte character keeps its line end, and lines that
// straddle a block come whole.
TEST(ControllerDataFile, ReaderKeepsLinesWholeAcrossBlocksAndBrokenCharacters)
{
    TempDir dir;
    ControllerDataStore store;
    // The user line ends in a lone high byte just before LF; that LF must still end the line so
    // CONT=B is read on its own.
    std::string bytes = "USER=x\x8E\nCONT=B\r\n";
    // Unknown REM lines fill the file past 100000 bytes, so the later lines cross the reader's
    // block boundaries.
    for (int i = 0; bytes.size() < 100000; ++i) bytes += "REM" + std::to_string(i) + "=" + std::string(37, 'z') + "\r\n";
    // The last line has no line end and must still be read.
    bytes += "K3=4\r\nPNT9=M1,P12345\r\nH2=6";
    Spit(dir.Native("blocks.txt"), bytes);
    ControllerDataSlot d;
    store.AllocControllerData(d);
    ASSERT_TRUE(store.ReadControllerDataFile(dir.File("blocks.txt"), *d, true, true, true));
    EXPECT_EQ(d->controller, u"B");
    // Only the first character is checked, since the broken byte's conversion is left open.
    EXPECT_EQ(d->user.Left(1), u"x");
    EXPECT_EQ(d->FirstParamSet()->K(3), 4);
    EXPECT_EQ(d->points[8], (PointRecord{9, 1, 12345, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(d->FirstParamSet()->H(2), 6);
}

TEST(ControllerDataFile, ReaderAcceptsBareLineFeeds)
{
    TempDir dir;
    ControllerDataStore store;
    // Each line ends in a bare LF and the last has none; all four must still be read.
    Spit(dir.Native("lf.txt"), "CONT=A\nPNT2=M3,P4\nK7=8\nH1=2");
    ControllerDataSlot d;
    store.AllocControllerData(d);
    ASSERT_TRUE(store.ReadControllerDataFile(dir.File("lf.txt"), *d, true, true, true));
    EXPECT_EQ(d->controller, u"A");
    EXPECT_EQ(d->points[1], (PointRecord{2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(d->FirstParamSet()->K(7), 8);
    EXPECT_EQ(d->FirstParamSet()->H(1), 2);
}

}  // namespace
