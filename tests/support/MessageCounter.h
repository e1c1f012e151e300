// A hidden window that counts the times one message reached it: a test that
// wants to know how often something was told, and that nothing was.
#pragma once

#include "platform/core/Wnd.h"

namespace testsupport {

class MessageCounter : public CWnd {
public:
    explicit MessageCounter(UINT message) : m_message(message)
    {
        CreateEx(0, AfxRegisterWndClass(0), u"", 0, RECT{}, nullptr, 0);
    }
    ~MessageCounter() override { DestroyWindow(); }
    MessageCounter(const MessageCounter&) = delete;
    MessageCounter& operator=(const MessageCounter&) = delete;

    UINT Message() const { return m_message; }
    int Count() const { return m_count; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != m_message) return CWnd::WindowProc(message, wParam, lParam);
        ++m_count;
        return 0;
    }

private:
    UINT m_message;
    int m_count = 0;
};

}  // namespace testsupport
