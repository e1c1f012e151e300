// Driving a real link to the controller emulator from a test or a benchmark:
// opening the link manager on a TCP port or a COM number and waiting until it
// can send, and the protocol engine on such a link as a data manager holds
// them, with the window the link reports to.
#pragma once

#include "comm/CommManager.h"
#include "manager/core/ControllerProtocol.h"
#include "platform/core/Messages.h"
#include "platform/core/Wnd.h"
#include "tests/support/Pumping.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace testsupport {

// Opens the link as it is set up and pumps until it is ready to send.
inline bool OpenAndWait(CCommManager& link, std::chrono::milliseconds patience = kPatience)
{
    if (link.Open() != 1) return false;
    return PumpUntil([&] { return link.IsReady() == 1; }, patience);
}

inline bool OpenTcpAndWait(CCommManager& link, std::uint16_t port)
{
    link.SetPortType(PORT_TCP);
    link.SetHostName(u"127.0.0.1");
    link.SetTCPPort(port);
    return OpenAndWait(link);
}

// The link's pause after each line and character, or none (the fastest turn).
enum class SendDelays { Kept, None };

inline bool OpenSerialAndWait(CCommManager& link, int comNumber, SendDelays delays = SendDelays::Kept)
{
    commsettag settings;
    link.GetCommSet(&settings);
    settings.nPortType = PORT_SERIAL;
    settings.nComPort = comNumber;
    if (delays == SendDelays::None) {
        settings.wDelayPerLine = 0;
        settings.wDelayPerChar = 0;
    }
    link.SetCommSet(&settings);
    return OpenAndWait(link);
}

// What the data manager's hidden window does with the link's events: text
// read goes to the engine, a line error ends the waiting command; the end
// messages of the motions are kept.
class CEngineLinkWindow : public CWnd {
public:
    explicit CEngineLinkWindow(CControllerProtocol& protocol) : m_protocol(protocol)
    {
        CreateEx(0, AfxRegisterWndClass(0), u"", WS_OVERLAPPEDWINDOW, RECT{0, 0, 10, 10}, nullptr, 0);
    }
    ~CEngineLinkWindow() override { DestroyWindow(); }

    // Called at each data event before the engine reads the text (a reply
    // taken off the line without a read event does not come here).
    std::function<void()> onData;
    std::vector<WPARAM> ended;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMM_LINK_EVENT) {
            const WORD kind = LOWORD(static_cast<std::uintptr_t>(lParam));
            if (kind == LINK_EVENT_READ) {
                if (onData) onData();
                m_protocol.OnDataArrived();
            }
            // As the data manager does: no reply comes on a failing or closed line.
            if (kind == LINK_EVENT_ERROR || kind == LINK_EVENT_CLOSE)
                m_protocol.InjectLinkError(CControllerProtocol::kLinkErrorCode);
            return 0;
        }
        if (message == kCommandEndedMessage) {
            ended.push_back(wParam);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    CControllerProtocol& m_protocol;
};

// The engine on a link manager, as a data manager holds them: the window
// only hands the text to the engine, so a reply may be taken off the line
// without a read event (AllowReadsWithout).
struct LinkedEngine {
    CControllerProtocol protocol;
    CCommManager link;
    CEngineLinkWindow window{protocol};

    LinkedEngine()
    {
        link.Initialize();
        link.AttatchWnd(window);
        link.AllowReadsWithout(window);
        protocol.SetTimeOut(CControllerProtocol::kReplyTimeoutMs);
        protocol.SetLink(&link);
    }
};

}  // namespace testsupport
