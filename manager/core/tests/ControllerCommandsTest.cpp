/*
 * Table-driven tests of the controller query, write and action helpers run against a FakeLink.
 * Each case queues the controller's replies, runs one call on a fresh CControllerProtocol, and
 * checks three things: the BOOL result, the out value written as text, and the exact command lines
 * sent. Out values start from sentinels, so a failing call shows whether it left them untouched.
 * Further tests check how a whole answer is split into data-file lines, and that an offline port
 * sends nothing.
 */
#include "controller/ControllerData.h"
#include "manager/core/ControllerCommands.h"

#include "tests/support/FakeLink.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::FakeLink;

// What a call gave: its result and its out value written as text, so that one
// table holds numbers, texts and records. Out values start from sentinels, so
// "unchanged" shows.
struct Outcome {
    BOOL result = FALSE;
    std::string out;
};

using Call = std::function<Outcome(CControllerProtocol*)>;

// Streams the value, so numbers, texts and records all land in the one out column; the helpers
// cast bytes to int before calling it.
template <class T>
std::string Text(const T& value)
{
    std::ostringstream s;
    s << value;
    return s.str();
}

// Starts from -12345, so a call that fails without writing shows "-12345". The tests pass a null
// CCommManager and let the FakeLink on the protocol carry the lines.
Outcome Int(BOOL (*query)(CCommManager*, CControllerProtocol*, int, int, int&), int node, int n,
            CControllerProtocol* protocol)
{
    int value = -12345;
    const BOOL result = query(nullptr, protocol, node, n, value);
    return {result, Text(value)};
}

Outcome Str(BOOL (*query)(CCommManager*, CControllerProtocol*, int, CString&), int node,
            CControllerProtocol* protocol)
{
    CString value(u"sentinel");
    const BOOL result = query(nullptr, protocol, node, value);
    return {result, value.ToUtf8()};
}

Outcome Code(BOOL (*query)(CCommManager*, CControllerProtocol*, int, int, BYTE&), int node, int n,
             CControllerProtocol* protocol)
{
    BYTE value = 0xEE;
    const BOOL result = query(nullptr, protocol, node, n, value);
    // A BYTE streamed as it is would print as a character; as an int, the sentinel 0xEE reads 238.
    return {result, Text(static_cast<int>(value))};
}

// Fields in the order code, T, P, S, M, N, C, V, I, O, matching the history-record cases below.
std::string RecordText(const AlarmRecord& r)
{
    std::ostringstream s;
    s << int(r.code) << ' ' << r.time << ' ' << r.position << ' ' << r.speed << ' ' << int(r.state) << ' '
      << int(r.nValue) << ' ' << r.cValue << ' ' << r.vValue << ' ' << r.inputs << ' ' << r.outputs;
    return s.str();
}

// The status fields in the order d0, d1, d18, d13, d2, d14, d9, d10, d16, d15. The two full ranges
// below give "-1000 250 -1 12 3 14 -9 10 -16 1500", and a field that no line wrote keeps its start
// value, such as d2's 77.
std::string StatusText(const ControllerStatus& s)
{
    std::ostringstream o;
    o << s.d0 << ' ' << s.d1 << ' ' << int(s.d18) << ' ' << int(s.d13) << ' ' << s.d2 << ' ' << s.d14 << ' ' << s.d9
      << ' ' << s.d10 << ' ' << s.d16 << ' ' << s.d15;
    return o.str();
}

// The replies are queued on the link in order. An empty entry in sent stands for a bare CR LF, and
// a case with neither replies nor sent lines expects the call to send nothing.
struct Case {
    const char* name;
    Call call;
    std::vector<std::string> replies;
    std::vector<std::string> sent;  // without their CR LF
    BOOL result;
    std::string out;
};

void RunCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CControllerProtocol protocol;
        // Each case gets a fresh protocol with a time-out of 100, so an empty reply ends in a
        // time-out and a false result.
        protocol.SetTimeOut(100);
        FakeLink link(protocol);
        for (const std::string& reply : c.replies) link.ReplyNext(reply);
        const Outcome outcome = c.call(&protocol);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.out, c.out);
        std::vector<std::string> expected;
        for (const std::string& line : c.sent) expected.push_back(line + "\r\n");
        // Sent lines are compared whole and in order, so a second command, or a missing one, shows
        // here.
        EXPECT_EQ(link.Sent(), expected);
    }
}

TEST(ControllerCommands, NumberQueries)
{
    // A query goes out as "@?" with the item, its index, "." and the node, for example "@?K12.1".
    // Only the answer to this command counts: a late "K11.1" answer with its OK, or a "VER.1"
    // answer to a VER2 query, is passed over. A key without the node ("K12=500") is still taken.
    // The value must be a whole 32-bit number: empty, "12a", "99999999999" and a line without "="
    // all fail and leave -12345, as do an NG reply and no reply. Node -1 sends nothing.
    RunCases({
        {"parameter", [](auto* p) { return Int(QueryParameter, 1, 12, p); }, {"K12.1=500\r\nOK.1\r\n"},
         {"@?K12.1"}, TRUE, "500"},
        {"parameter after a late one of another index", [](auto* p) { return Int(QueryParameter, 1, 12, p); },
         {"K11.1=9\r\nOK.1\r\nK12.1=500\r\nOK.1\r\n"}, {"@?K12.1"}, TRUE, "500"},
        {"VER2 is no VER", [](auto* p) { return Str(QueryVersion2, 1, p); },
         {"VER.1=1.0\r\nOK.1\r\nVER2.1=2.10\r\nOK.1\r\n"}, {"@?VER2.1"}, TRUE, "2.10"},
        {"negative H parameter", [](auto* p) { return Int(QueryHParameter, 1, 3, p); }, {"H3.1=-7\r\nOK.1\r\n"},
         {"@?H3.1"}, TRUE, "-7"},
        {"D value", [](auto* p) { return Int(QueryDValue, 2, 5, p); }, {"D5.2=123456\r\nOK.2\r\n"}, {"@?D5.2"}, TRUE,
         "123456"},
        {"options", [](auto* p) {
             // OPT is asked with index 0, and 2056 comes back in the int.
             int value = 0;
             const BOOL r = QueryOptions(nullptr, p, 1, value);
             return Outcome{r, Text(value)};
         }, {"OPT0.1=2056\r\nOK.1\r\n"}, {"@?OPT0.1"}, TRUE, "2056"},
        {"inputs of node 2", [](auto* p) {
             WORD value = 7;
             const BOOL r = QueryInputs(nullptr, p, 2, value);
             return Outcome{r, Text(value)};
         }, {"IN1.2=4097\r\nOK.2\r\n"}, {"@?IN1.2"}, TRUE, "4097"},
        {"outputs", [](auto* p) {
             WORD value = 7;
             const BOOL r = QueryOutputs(nullptr, p, 1, value);
             return Outcome{r, Text(value)};
         }, {"OUT1.1=65535\r\nOK.1\r\n"}, {"@?OUT1.1"}, TRUE, "65535"},
        {"parameter answered without the node", [](auto* p) { return Int(QueryParameter, 1, 12, p); },
         {"K12=500\r\nOK.1\r\n"}, {"@?K12.1"}, TRUE, "500"},
        {"empty value fails", [](auto* p) { return Int(QueryParameter, 1, 12, p); }, {"K12.1=\r\nOK.1\r\n"},
         {"@?K12.1"}, FALSE, "-12345"},
        {"value not a number fails", [](auto* p) { return Int(QueryParameter, 1, 12, p); },
         {"K12.1=12a\r\nOK.1\r\n"}, {"@?K12.1"}, FALSE, "-12345"},
        {"value beyond 32 bits fails", [](auto* p) { return Int(QueryParameter, 1, 12, p); },
         {"K12.1=99999999999\r\nOK.1\r\n"}, {"@?K12.1"}, FALSE, "-12345"},
        {"answer without = fails", [](auto* p) { return Int(QueryParameter, 1, 12, p); }, {"K12.1\r\nOK.1\r\n"},
         {"@?K12.1"}, FALSE, "-12345"},
        {"NG fails", [](auto* p) { return Int(QueryParameter, 1, 139, p); }, {"NG.1=44\r\n"}, {"@?K139.1"}, FALSE,
         "-12345"},
        {"no reply fails", [](auto* p) { return Int(QueryParameter, 1, 12, p); }, {""}, {"@?K12.1"}, FALSE,
         "-12345"},
        {"node below 0 sends nothing", [](auto* p) { return Int(QueryParameter, -1, 12, p); }, {}, {}, FALSE,
         "-12345"},
    });
}

TEST(ControllerCommands, TextAndCodeQueries)
{
    // A text value is everything after the first "=": "2.10=b" keeps its second "=", and "BOOK.3
    // NG.3" is not taken for tokens, since FindReplyToken searches only the part before the "=".
    // When the command's own echo arrives, only lines after it count: "CONT.1=OLD" before
    // "@?CONT.1" is passed over, as is a late ROBOT answer, echoed or not. A line without "=", or
    // one from node 2, is no answer and leaves "sentinel".
    RunCases({
        {"controller name", [](auto* p) { return Str(QueryControllerName, 1, p); }, {"CONT.1=LB\r\nOK.1\r\n"},
         {"@?CONT.1"}, TRUE, "LB"},
        {"type", [](auto* p) { return Str(QueryControllerType, 1, p); }, {"TYPE.1=LB\r\nOK.1\r\n"}, {"@?TYPE.1"},
         TRUE, "LB"},
        {"robot name with an OK. in it", [](auto* p) { return Str(QueryRobotName, 3, p); },
         {"ROBOT.3=BOOK.3 NG.3\r\nOK.3\r\n"}, {"@?ROBOT.3"}, TRUE, "BOOK.3 NG.3"},
        {"interface", [](auto* p) { return Str(QueryInterface, 1, p); }, {"IF.1=EtherNet/IP\r\nOK.1\r\n"},
         {"@?IF.1"}, TRUE, "EtherNet/IP"},
        {"version", [](auto* p) { return Str(QueryVersion2, 1, p); }, {"VER2.1=2.10=b\r\nOK.1\r\n"}, {"@?VER2.1"},
         TRUE, "2.10=b"},
        {"empty comment is a comment", [](auto* p) {
             // An empty comment value succeeds with empty text, whereas an empty number fails.
             CString value(u"sentinel");
             const BOOL r = QueryComData(nullptr, p, 1, 2, value);
             return Outcome{r, value.ToUtf8()};
         }, {"COMR2.1=\r\nOK.1\r\n"}, {"@?COMR2.1"}, TRUE, ""},
        {"name without = fails", [](auto* p) { return Str(QueryControllerName, 1, p); }, {"LB\r\nOK.1\r\n"},
         {"@?CONT.1"}, FALSE, "sentinel"},
        {"name after a late robot name", [](auto* p) { return Str(QueryControllerName, 1, p); },
         {"ROBOT.1=RX 10\r\nOK.1\r\nCONT.1=LB\r\nOK.1\r\n"}, {"@?CONT.1"}, TRUE, "LB"},
        {"name after a late echoed robot name", [](auto* p) { return Str(QueryControllerName, 1, p); },
         {"@?ROBOT.1\r\nROBOT.1=RX 10\r\nOK.1\r\n@?CONT.1\r\nCONT.1=LB\r\nOK.1\r\n"}, {"@?CONT.1"}, TRUE, "LB"},
        {"text before the own echo is no answer", [](auto* p) { return Str(QueryControllerName, 1, p); },
         {"CONT.1=OLD\r\n@?CONT.1\r\nCONT.1=LB\r\nOK.1\r\n"}, {"@?CONT.1"}, TRUE, "LB"},
        {"name answered without the node", [](auto* p) { return Str(QueryControllerName, 1, p); },
         {"CONT=LB\r\nOK.1\r\n"}, {"@?CONT.1"}, TRUE, "LB"},
        {"name of another node is no answer", [](auto* p) { return Str(QueryControllerName, 1, p); },
         {"CONT.2=N3\r\nOK.1\r\n"}, {"@?CONT.1"}, FALSE, "sentinel"},
        {"message code", [](auto* p) {
             // A code is the hex digits before the comma: "41" gives 65, "1a" gives 26 and "00"
             // gives 0. "ZZ", an empty code and "123", which needs more than a byte, all fail and
             // keep 0xEE (238).
             BYTE value = 0xEE;
             const BOOL r = QueryMessage(nullptr, p, 1, value);
             return Outcome{r, Text(int(value))};
         }, {"MSG.1=41,0\r\nOK.1\r\n"}, {"@?MSG.1"}, TRUE, "65"},
        {"alarm code", [](auto* p) { return Code(QueryAlarm, 1, 1, p); }, {"ALM1.1=1a,1500\r\nOK.1\r\n"},
         {"@?ALM1.1"}, TRUE, "26"},
        {"no warning", [](auto* p) { return Code(QueryWarning, 1, 2, p); }, {"WARN2.1=00,0\r\nOK.1\r\n"},
         {"@?WARN2.1"}, TRUE, "0"},
        {"code not hexadecimal fails", [](auto* p) { return Code(QueryAlarm, 1, 1, p); },
         {"ALM1.1=ZZ,0\r\nOK.1\r\n"}, {"@?ALM1.1"}, FALSE, "238"},
        {"empty code fails", [](auto* p) { return Code(QueryAlarm, 1, 1, p); }, {"ALM1.1=,0\r\nOK.1\r\n"},
         {"@?ALM1.1"}, FALSE, "238"},
        {"code above a byte fails", [](auto* p) { return Code(QueryAlarm, 1, 1, p); },
         {"ALM1.1=123,0\r\nOK.1\r\n"}, {"@?ALM1.1"}, FALSE, "238"},
    });
}

TEST(ControllerCommands, RecordQueries)
{
    // time starts at 99, so a failed read shows whether the record was written.
    const auto record = [](int n) {
        return [n](CControllerProtocol* p) {
            AlarmRecord r;
            r.time = 99;
            const BOOL result = QueryRecord(nullptr, p, 1, n, r);
            return Outcome{result, RecordText(r)};
        };
    };
    // The block starts as eight 9s. "@?WIO0-3.1" is answered by WIN0 to WIN3 and then WOUT0 to
    // WOUT3, and the out text lists them in that order; a block short of one line, or an empty
    // answer, fails and keeps the 9s.
    const auto wideIo = [](CControllerProtocol* p) {
        WideIoBlock block{};
        block.fill(9);
        const BOOL r = QueryWideIo(nullptr, p, 1, block);
        std::string text;
        for (WORD w : block) text += Text(w) + " ";
        return Outcome{r, text};
    };
    // d2 starts at 77 to mark the fields that no line wrote.
    const auto status = [](CControllerProtocol* p) {
        ControllerStatus s;
        s.d2 = 77;
        const BOOL r = QueryStatusRecord(nullptr, p, 1, s);
        return Outcome{r, StatusText(s)};
    };
    // The out text runs from Field(0) to Field(kFieldCount - 1): the first field is the point
    // number, 12 for PNT12, and the last is T. Both number and t start at 99.
    const auto point = [](int n) {
        return [n](CControllerProtocol* p) {
            PointRecord r;
            r.number = 99;
            r.t = 99;
            const BOOL result = QueryPoint(nullptr, p, 1, n, r);
            std::string text;
            for (int f = 0; f < PointRecord::kFieldCount; ++f) text += Text(r.Field(f)) + " ";
            return Outcome{result, text};
        };
    };
    // Every line names item, index and node, as the controller answers a range.
    const std::string dLow = "D0.1=-1000\r\nD1.1=250\r\nD2.1=3\r\nD3.1=31\r\nD4.1=41\r\nD5.1=51\r\nD6.1=61\r\n"
                             "D7.1=71\r\nD8.1=81\r\nD9.1=-9\r\nD10.1=10\r\nOK.1\r\n";
    // The status record is asked as two ranges, "@?D0-10.1" and then "@?D11-20.1", and keeps ten
    // of their values. If the second range fails, or the first holds no lines (in which case no
    // second query goes out), the record is left as it was. A line with a bad value is passed over
    // and the others are kept. Values may carry blanks, a sign or leading zeros and must fit 32
    // bits: -2147483648 and 4294967295 are read, while -2147483649, 12345678901, 4294967296 and
    // "-" are not. Lines of another range or another node are no answer.
    const std::string dHigh = "D11.1=111\r\nD12.1=121\r\nD13.1=12\r\nD14.1=14\r\nD15.1=1500\r\nD16.1=-16\r\n"
                              "D17.1=171\r\nD18.1=-1\r\nD19.1=191\r\nD20.1=201\r\nOK.1\r\n";
    // A history record's code is "F" followed by two hex digits: "FAB" gives 171, and M3 gives the
    // state 3. A bad field or a missing code fails and keeps time 99. A point's fields follow its
    // number in the order M, P, S, AC, DC, Q, ZL, ZH, N, J, F, C, T, and missing trailing fields
    // read 0. An all-zero point leaves number and T at 99, and a point without M, or with a value
    // beyond 32 bits, fails.
    RunCases({
        {"history record, code beginning with a letter", record(1),
         {"REC1.1=FAB,T1500,P-1000,S200,M3,N12,C-5,V30,I4097,O8\r\nOK.1\r\n"}, {"@?REC1.1"}, TRUE,
         "171 1500 -1000 200 3 12 -5 30 4097 8"},
        {"empty history slot", record(50), {"REC50.1=F00,T0,P0,S0,M0,N0,C0,V0,I0,O0\r\nOK.1\r\n"}, {"@?REC50.1"},
         TRUE, "0 0 0 0 0 0 0 0 0 0"},
        {"history record with a bad field fails", record(2),
         {"REC2.1=F1A,T1x,P0,S0,M0,N0,C0,V0,I0,O0\r\nOK.1\r\n"}, {"@?REC2.1"}, FALSE, "0 99 0 0 0 0 0 0 0 0"},
        {"history record without code fails", record(2), {"REC2.1=T1,P0\r\nOK.1\r\n"}, {"@?REC2.1"}, FALSE,
         "0 99 0 0 0 0 0 0 0 0"},
        {"point", point(12), {"PNT12.1=M1,P-1000,S200,AC30,DC31,Q1,ZL-5,ZH5,N2,J3,F4,C2,T7\r\nOK.1\r\n"},
         {"@?PNT12.1"}, TRUE, "12 1 -1000 200 30 31 1 -5 5 2 3 4 2 7 "},
        {"fields missing at the end read 0", point(3), {"PNT3.1=M2,P5\r\nOK.1\r\n"}, {"@?PNT3.1"}, TRUE,
         "3 2 5 0 0 0 0 0 0 0 0 0 0 0 "},
        {"unused point leaves the record", point(4), {"PNT4.1=M0,P0,S0,AC0,DC0,Q0,ZL0,ZH0,N0,J0,F0,C0,T0\r\nOK.1\r\n"},
         {"@?PNT4.1"}, TRUE, "99 0 0 0 0 0 0 0 0 0 0 0 0 99 "},
        {"point without M fails", point(4), {"PNT4.1=P5\r\nOK.1\r\n"}, {"@?PNT4.1"}, FALSE,
         "99 0 0 0 0 0 0 0 0 0 0 0 0 99 "},
        {"point value beyond 32 bits fails", point(4), {"PNT4.1=M1,P99999999999\r\nOK.1\r\n"}, {"@?PNT4.1"},
         FALSE, "99 0 0 0 0 0 0 0 0 0 0 0 0 99 "},
        {"WIO block", wideIo,
         {"WIN0.1=1\r\nWIN1.1=2\r\nWIN2.1=3\r\nWIN3.1=4\r\nWOUT0.1=5\r\nWOUT1.1=6\r\nWOUT2.1=7\r\n"
          "WOUT3.1=65535\r\nOK.1\r\n"},
         {"@?WIO0-3.1"}, TRUE, "1 2 3 4 5 6 7 65535 "},
        {"WIO block answered without the node", wideIo,
         {"WIN0=1\r\nWIN1=2\r\nWIN2=3\r\nWIN3=4\r\nWOUT0=5\r\nWOUT1=6\r\nWOUT2=7\r\nWOUT3=8\r\nOK.1\r\n"},
         {"@?WIO0-3.1"}, TRUE, "1 2 3 4 5 6 7 8 "},
        {"WIO block short of a line fails", wideIo,
         {"WIN0.1=1\r\nWIN1.1=2\r\nWIN2.1=3\r\nWIN3.1=4\r\nWOUT0.1=5\r\nWOUT1.1=6\r\nWOUT2.1=7\r\nOK.1\r\n"},
         {"@?WIO0-3.1"},
         FALSE, "9 9 9 9 9 9 9 9 "},
        {"empty WIO answer fails", wideIo, {"OK.1\r\n"}, {"@?WIO0-3.1"}, FALSE, "9 9 9 9 9 9 9 9 "},
        {"status record passes over the D values it does not keep", status, {dLow, dHigh},
         {"@?D0-10.1", "@?D11-20.1"}, TRUE, "-1000 250 -1 12 3 14 -9 10 -16 1500"},
        {"status record with a failing second range", status, {dLow, "NG.1=44\r\n"},
         {"@?D0-10.1", "@?D11-20.1"}, FALSE, "0 0 0 0 77 0 0 0 0 0"},
        {"status record with an empty range", status, {"OK.1\r\n"}, {"@?D0-10.1"}, FALSE,
         "0 0 0 0 77 0 0 0 0 0"},
        {"a line with a bad value is passed over, the poll goes on", status,
         {"D0.1=x\r\nD1.1=250\r\nOK.1\r\n", dHigh}, {"@?D0-10.1", "@?D11-20.1"}, TRUE,
         "0 250 -1 12 77 14 0 0 -16 1500"},
        {"a range answered by another node is no answer", status, {"D0.2=5\r\nOK.1\r\n"}, {"@?D0-10.1"}, FALSE,
         "0 0 0 0 77 0 0 0 0 0"},
        {"ranges answered without the node", status,
         {"D0=-1000\r\nD1=250\r\nD2=3\r\nD9=-9\r\nD10=10\r\nOK.1\r\n",
          "D13=12\r\nD14=14\r\nD15=1500\r\nD16=-16\r\nD18=-1\r\nOK.1\r\n"},
         {"@?D0-10.1", "@?D11-20.1"}, TRUE, "-1000 250 -1 12 3 14 -9 10 -16 1500"},
        {"values with blanks, a sign or leading zeros read as the controller meant them", status,
         {"D0.1= -2147483648 \r\nD1.1=+250\r\nD2.1=\t3\r\nOK.1\r\n", "D15.1=4294967295\r\nD16.1=-0016\r\nOK.1\r\n"},
         {"@?D0-10.1", "@?D11-20.1"}, TRUE, "-2147483648 250 0 0 3 0 0 0 -16 4294967295"},
        {"values beyond 32 bits or without digits are passed over", status,
         {"D0.1=-2147483649\r\nD1.1=12345678901\r\nD9.1=4294967296\r\nD2.1=-\r\nD10.1=4\r\nOK.1\r\n", dHigh},
         {"@?D0-10.1", "@?D11-20.1"}, TRUE, "0 0 -1 12 77 14 0 4 -16 1500"},
        {"lines of another range are passed over", status,
         {"D11.1=5\r\nOK.1\r\n" + dLow, dHigh}, {"@?D0-10.1", "@?D11-20.1"}, TRUE,
         "-1000 250 -1 12 3 14 -9 10 -16 1500"},
    });
}

TEST(ControllerCommands, WholeAnswers)
{
    const auto table = [](BOOL (*read)(CCommManager*, CControllerProtocol*, int, CString&)) {
        return [read](CControllerProtocol* p) {
            CString text(u"sentinel");
            const BOOL r = read(nullptr, p, 1, text);
            return Outcome{r, text.ToUtf8()};
        };
    };
    // A table read returns the answer lines as they arrived, each with its CR LF and in whichever
    // key form the controller used. The closing OK, a LOADING line and a late answer to another
    // command are left out, and an empty table succeeds with empty text. An NG reply fails and
    // leaves the text untouched.
    RunCases({
        {"point table", table(ReadPointTable), {"PNT1.1=M1,P100\r\nPNT2.1=M1,P200\r\nOK.1\r\n"}, {"@READ PNT.1"},
         TRUE, "PNT1.1=M1,P100\r\nPNT2.1=M1,P200\r\n"},
        {"point table after a late answer of another command", table(ReadPointTable),
         {"ROBOT.1=RX\r\nOK.1\r\nPNT1.1=M1,P100\r\nOK.1\r\n"}, {"@READ PNT.1"}, TRUE, "PNT1.1=M1,P100\r\n"},
        {"point table in the data file's line form", table(ReadPointTable),
         {"PNT1=M1,P100\r\nPNT2=M1,P200\r\nOK.1\r\n"}, {"@READ PNT.1"}, TRUE, "PNT1=M1,P100\r\nPNT2=M1,P200\r\n"},
        {"parameters in the data file's line form", table(ReadParameterTable), {"K1=0\r\nK2=5\r\nOK.1\r\n"},
         {"@READ PRM.1"}, TRUE, "K1=0\r\nK2=5\r\n"},
        {"empty point table", table(ReadPointTable), {"OK.1\r\n"}, {"@READ PNT.1"}, TRUE, ""},
        {"parameters after LOADING", table(ReadParameterTable), {"LOADING.1\r\nK1.1=0\r\nK2.1=5\r\nOK.1\r\n"},
         {"@READ PRM.1"}, TRUE, "K1.1=0\r\nK2.1=5\r\n"},
        {"H parameters refused", table(ReadHParameterTable), {"NG.1=43\r\n"}, {"@READ HPRM.1"}, FALSE, "sentinel"},
        {"all controller names", [](auto* p) {
             // Asked without a node, "@?CONT" is answered here with each node's line and a bare
             // "OK.", and the text keeps every line, OK lines included.
             CString text;
             const BOOL r = QueryAllControllerNames(nullptr, p, text);
             return Outcome{r, text.ToUtf8()};
         }, {"CONT.1=LB\r\nOK.\r\nCONT.2=N3\r\nOK.\r\n"}, {"@?CONT"}, TRUE, "CONT.1=LB\r\nOK.\r\nCONT.2=N3\r\nOK.\r\n"},
    });
}

TEST(ControllerCommands, AnAnswersLinesComeInTheFileForm)
{
    struct Case {
        const char* name;
        const char16_t* answer;
        std::vector<std::u16string> lines;
    };
    // ForEachAnswerFileLine removes the ".node" from the key before the "=" only, so
    // "ROBOT.1=RS.2" gives "ROBOT=RS.2". A lone CR or LF ends a line, empty lines produce no call,
    // and a last line without a line end is still passed on.
    const Case cases[] = {
        {"nodes taken out", u"PNT1.1=M1,P100\r\nPNT12.16=M1,P-5\r\n", {u"PNT1=M1,P100", u"PNT12=M1,P-5"}},
        {"lines without a node as they are", u"K1=0\r\nK2.1=5\r\n", {u"K1=0", u"K2=5"}},
        {"the value's dots stay", u"ROBOT.1=RS.2\r\n", {u"ROBOT=RS.2"}},
        {"a CR or an LF alone ends a line, empty lines are passed over", u"H0.1=1\rH1.1=2\n\r\n\nH2.1=3",
         {u"H0=1", u"H1=2", u"H2=3"}},
        {"long lines", u"PNT255.1=M1,P-2147483648,S100,AC100,DC100,Q0,ZL-2147483648,ZH2147483647\r\n",
         {u"PNT255=M1,P-2147483648,S100,AC100,DC100,Q0,ZL-2147483648,ZH2147483647"}},
        {"nothing", u"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CString answer(c.answer);
        std::vector<std::u16string> lines;
        ForEachAnswerFileLine(answer, [&](std::u16string_view line) { lines.emplace_back(line); });
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(ControllerCommands, WritesAndActions)
{
    const auto run = [](std::function<BOOL(CControllerProtocol*)> f) {
        return [f](CControllerProtocol* p) { return Outcome{f(p), ""}; };
    };
    // A write goes out as "@", then the item, index, "." and node, then "=" and the value. Node 0
    // leaves the node out, and its replies here are bare "OK." lines. Origin, start and jog accept
    // RUN as well as OK, and NG fails. WritePointField maps field code 2 to P and 13 to T, while
    // codes 0 and 14 send nothing and fail. DeletePoints sends a single number when its last
    // argument is 0 and a range otherwise. WriteK99Broadcast sends a bare line end, whose reply is
    // empty, before "@K99=0".
    RunCases({
        {"robot name", run([](auto* p) { return WriteRobotName(nullptr, p, 1, u"RX 10"); }), {"OK.1\r\n"},
         {"@ROBOT.1=RX 10"}, TRUE, ""},
        {"comment", run([](auto* p) { return WriteComText(nullptr, p, 1, 2, u"Line A"); }), {"OK.1\r\n"},
         {"@COMW2.1=Line A"}, TRUE, ""},
        {"comment by its dialog's name", run([](auto* p) { return WriteComData(nullptr, p, 2, 9, u"00000000"); }),
         {"OK.2\r\n"}, {"@COMW9.2=00000000"}, TRUE, ""},
        {"parameter to all nodes", run([](auto* p) { return WriteParameter(nullptr, p, 0, 75, 0); }),
         {"OK.\r\nOK.\r\n"}, {"@K75=0"}, TRUE, ""},
        {"parameter refused", run([](auto* p) { return WriteParameter(nullptr, p, 1, 12, 99999); }),
         {"NG.1=45\r\n"}, {"@K12.1=99999"}, FALSE, ""},
        {"H parameter", run([](auto* p) { return WriteHParameter(nullptr, p, 1, 2, 5); }), {"OK.1\r\n"},
         {"@H2.1=5"}, TRUE, ""},
        {"point position", run([](auto* p) { return WritePointField(nullptr, p, 1, 12, 2, -1000); }),
         {"OK.1\r\n"}, {"@P12.1=-1000"}, TRUE, ""},
        {"point T", run([](auto* p) { return WritePointField(nullptr, p, 1, 12, 13, 4); }), {"OK.1\r\n"},
         {"@T12.1=4"}, TRUE, ""},
        {"field code 14 sends nothing", run([](auto* p) { return WritePointField(nullptr, p, 1, 12, 14, 4); }),
         {}, {}, FALSE, ""},
        {"field code 0 sends nothing", run([](auto* p) { return WritePointField(nullptr, p, 1, 12, 0, 4); }), {},
         {}, FALSE, ""},
        {"delete one point", run([](auto* p) { return DeletePoints(nullptr, p, 1, 5, 0); }), {"OK.1\r\n"},
         {"@DEL5.1"}, TRUE, ""},
        {"delete a range", run([](auto* p) { return DeletePoints(nullptr, p, 1, 5, 9); }), {"OK.1\r\n"},
         {"@DEL5-9.1"}, TRUE, ""},
        {"init records", run([](auto* p) { return InitRecords(nullptr, p, 1); }), {"OK.1\r\n"}, {"@INIT REC.1"},
         TRUE, ""},
        {"init points", run([](auto* p) { return InitPoints(nullptr, p, 1); }), {"OK.1\r\n"}, {"@INIT PNT.1"}, TRUE,
         ""},
        {"init trip", run([](auto* p) { return InitTrip(nullptr, p, 1); }), {"OK.1\r\n"}, {"@INIT TRIP.1"}, TRUE,
         ""},
        {"init time", run([](auto* p) { return InitTime(nullptr, p, 1); }), {"OK.1\r\n"}, {"@INIT TIME.1"}, TRUE,
         ""},
        {"init comments", run([](auto* p) { return InitComData(nullptr, p, 1); }), {"OK.1\r\n"},
         {"@INIT COMW.1"}, TRUE, ""},
        {"servo on", run([](auto* p) { return SendServo(nullptr, p, 1, TRUE); }), {"OK.1\r\n"}, {"@SRVO1.1"}, TRUE,
         ""},
        {"brake off", run([](auto* p) { return SendBrake(nullptr, p, 1, FALSE); }), {"OK.1\r\n"}, {"@BRK0.1"},
         TRUE, ""},
        {"origin", run([](auto* p) { return SendOrigin(nullptr, p, 1, HWND()); }), {"RUN.1\r\n"}, {"@ORG.1"}, TRUE,
         ""},
        {"origin refused", run([](auto* p) { return SendOrigin(nullptr, p, 1, HWND()); }), {"NG.1=46\r\n"},
         {"@ORG.1"}, FALSE, ""},
        {"start", run([](auto* p) { return SendStart(nullptr, p, 2, 5, HWND()); }), {"RUN.2\r\n"}, {"@START5.2"},
         TRUE, ""},
        {"inch forward", run([](auto* p) { return SendInch(nullptr, p, 1, TRUE, HWND()); }), {"OK.1\r\n"},
         {"@INCH+.1"}, TRUE, ""},
        {"jog backward", run([](auto* p) { return SendJog(nullptr, p, 1, FALSE, HWND()); }), {"RUN.1\r\n"},
         {"@JOG-.1"}, TRUE, ""},
        {"numbering", run([](auto* p) { return BroadcastSetIdCmd(nullptr, p); }), {"OK.\r\n"}, {"@SETID"}, TRUE, ""},
        {"K99 to all nodes after a bare line end", run([](auto* p) { return WriteK99Broadcast(nullptr, p); }),
         {"", "OK.\r\n"}, {"", "@K99=0"}, TRUE, ""},
    });
}

TEST(ControllerCommands, OfflineWritesSucceedAndQueriesFail)
{
    CControllerProtocol protocol;
    FakeLink link(protocol);
    // On the offline port, writes, actions and the K99 broadcast report success, while queries and
    // reads fail; out values keep their start values and no line is sent.
    link.SetPortType(kOfflinePortType);
    int value = 5;
    CString text(u"kept");
    EXPECT_TRUE(WriteParameter(nullptr, &protocol, 1, 12, 3));
    EXPECT_TRUE(SendOrigin(nullptr, &protocol, 1, HWND()));
    EXPECT_TRUE(WriteK99Broadcast(nullptr, &protocol));
    EXPECT_FALSE(QueryParameter(nullptr, &protocol, 1, 12, value));
    EXPECT_FALSE(ReadPointTable(nullptr, &protocol, 1, text));
    EXPECT_FALSE(QueryAllControllerNames(nullptr, &protocol, text));
    EXPECT_EQ(value, 5);
    EXPECT_EQ(text.ToUtf8(), "kept");
    EXPECT_TRUE(link.Sent().empty());
}

}  // namespace
