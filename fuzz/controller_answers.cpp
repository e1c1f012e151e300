// Every answer parser of the manager's controller commands: the engine sends
// the query to a link that answers each command line with the input's reply
// at once, and the command's function parses what the engine hands over.
// The input is a byte choosing the query, then the reply.
#include "controller/ControllerData.h"
#include "controller/ControllerDataFile.h"
#include "controller/NumberText.h"
#include "fuzz/FuzzSupport.h"
#include "manager/core/ControllerCommands.h"
#include "manager/core/ControllerProtocol.h"
#include "tests/support/FakeLink.h"

#include <functional>
#include <vector>

namespace {

using Query = std::function<void(CControllerProtocol*)>;

const std::vector<Query>& Queries()
{
    static const std::vector<Query> queries = {
        [](auto* p) { CString s; QueryAllControllerNames(nullptr, p, s); },
        [](auto* p) { CString s; QueryControllerName(nullptr, p, 1, s); },
        [](auto* p) { CString s; QueryControllerType(nullptr, p, 1, s); },
        [](auto* p) { CString s; QueryRobotName(nullptr, p, 1, s); },
        [](auto* p) { CString s; QueryInterface(nullptr, p, 1, s); },
        [](auto* p) { CString s; QueryVersion2(nullptr, p, 1, s); },
        // The bulk reads' answers as the data manager reads them into a record.
        [](auto* p) {
            CString s;
            ControllerData d;
            if (ReadPointTable(nullptr, p, 1, s)) ForEachAnswerFileLine(s, [&](auto line) { ParsePointLine(line, d); });
        },
        [](auto* p) {
            CString s;
            RobotParameterSet set;
            if (ReadParameterTable(nullptr, p, 1, s))
                ForEachAnswerFileLine(s, [&](auto line) { ParseParameterLine(line, set); });
        },
        [](auto* p) {
            CString s;
            RobotParameterSet set;
            if (ReadHParameterTable(nullptr, p, 1, s))
                ForEachAnswerFileLine(s, [&](auto line) { ParseHParameterLine(line, set); });
        },
        [](auto* p) { PointRecord r; QueryPoint(nullptr, p, 1, 7, r); },
        [](auto* p) { int v = 0; QueryParameter(nullptr, p, 1, 12, v); },
        [](auto* p) { int v = 0; QueryHParameter(nullptr, p, 1, 3, v); },
        [](auto* p) { int v = 0; QueryDValue(nullptr, p, 1, 5, v); },
        [](auto* p) { int v = 0; QueryOptions(nullptr, p, 1, v); },
        [](auto* p) { WORD v = 0; QueryInputs(nullptr, p, 1, v); },
        [](auto* p) { WORD v = 0; QueryOutputs(nullptr, p, 1, v); },
        [](auto* p) { WideIoBlock v{}; QueryWideIo(nullptr, p, 1, v); },
        [](auto* p) { BYTE v = 0; QueryMessage(nullptr, p, 1, v); },
        [](auto* p) { BYTE v = 0; QueryAlarm(nullptr, p, 1, 1, v); },
        [](auto* p) { BYTE v = 0; QueryWarning(nullptr, p, 1, 2, v); },
        [](auto* p) { AlarmRecord r; QueryRecord(nullptr, p, 1, 1, r); },
        [](auto* p) { CString s; QueryComData(nullptr, p, 1, 2, s); },
        [](auto* p) { ControllerStatus s; QueryStatusRecord(nullptr, p, 1, s); },
        [](auto* p) { WriteParameter(nullptr, p, 1, 12, 500); },
        [](auto* p) { DeletePoints(nullptr, p, 1, 1, 255); },
    };
    return queries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view bytes = fuzz::AsBytes(data, size);
    const std::size_t choice = fuzz::TakeByte(bytes) % Queries().size();
    const CString reply(fuzz::BytesToText(bytes));

    CControllerProtocol protocol;
    protocol.SetTimeOut(0);
    {
        testsupport::FakeLink link(protocol);
        link.ReplyToEveryLine(reply);
        // A bound on the commands one query may send.
        link.AcceptAtMost(64);
        Queries()[choice](&protocol);
    }

    // The answer text of a point read as the point table's lines hold it, and
    // the network parameters' address forms (hexadecimal and dotted).
    PointRecord record;
    ParsePointRecord(7, reply, record);
    CString converted;
    HexToDottedAddress(reply.view(), converted);
    DottedToHexAddress(reply.view(), converted);
    ParseIpAddress(reply);
    ParseHexNumber(reply.view());
    ParseHexByte(reply.view());
    return 0;
}
