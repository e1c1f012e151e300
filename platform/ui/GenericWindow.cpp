// The peer of windows of the program's own classes: a widget that its
// window's code paints (WM_PAINT through the backing image).
#include "platform/ui/WidgetPeer.h"

namespace platform::ui {

namespace {

class GenericPeer final : public WidgetPeer {
public:
    GenericPeer(HWND hwnd, const CREATESTRUCTW& cs, QWidget* parent) : WidgetPeer(hwnd, cs)
    {
        const DWORD style = static_cast<DWORD>(cs.style);
        // A child gets a plain widget under the parent. Any other window gets top-level flags
        // built from its style and extended style.
        auto* widget = (style & WS_CHILD) ? new WindowWidget(parent)
                                          : new WindowWidget(parent, TopLevelFlags(style, cs.dwExStyle, Qt::Window));
        m_programWindow = true;
        m_plainErase = true;
        Attach(widget, cs);
    }

    // Returns 0 for every message.
    UINT DialogCode(const MSG*) const override { return 0; }
};

std::unique_ptr<WidgetPeer> MakeGeneric(HWND hwnd, const CREATESTRUCTW& cs, QWidget* parent)
{
    return std::make_unique<GenericPeer>(hwnd, cs, parent);
}

// Runs the registration during static initialisation. The constant only holds its result.
const bool kRegistered = RegisterWindowClass(u"", &MakeGeneric);

}  // namespace

std::unique_ptr<WidgetPeer> MakeLatePeer(HWND hwnd)
{
    CREATESTRUCTW cs;
    // The stored style minus WS_VISIBLE is what the new peer is built from.
    cs.style = static_cast<LONG>(::GetWindowLongPtrW(hwnd, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_VISIBLE));
    cs.dwExStyle = static_cast<DWORD>(::GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
    cs.hwndParent = ::GetParent(hwnd);
    // The bit pattern of CW_USEDEFAULT for both coordinates, with a fixed 640 by 480 size.
    constexpr int kUseDefault = static_cast<int>(0x80000000);
    cs.x = kUseDefault;
    cs.y = kUseDefault;
    cs.cx = 640;
    cs.cy = 480;
    // The owner is the top-level widget of the parent's widget. It is null when there is no parent
    // or the parent has no widget.
    QWidget* owner = cs.hwndParent ? WidgetOf(cs.hwndParent) : nullptr;
    return std::make_unique<GenericPeer>(hwnd, cs, owner ? owner->window() : nullptr);
}

}  // namespace platform::ui
