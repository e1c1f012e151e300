/*
 * Implements the tooltip's platform layer with Win32 calls and one Qt top-level widget. Timers are
 * set on the tooltip's own window. Tool lookup walks the visible children of the owner's top-level
 * window. The tip itself is a TipFace: a frameless, translucent widget that never takes focus and
 * paints the composed image with its alpha. ShowTip places and masks it, PresentTip hands it
 * pixels, and HideTip hides it and drops them. Mouse input on the face is rebuilt as owner-window
 * messages in the owner's client coordinates and passed to the tooltip's RelayEvent, so the
 * tooltip sees the mouse over its face as over the owner.
 */
#include "htmltip/WindowTipPlatform.h"

#include "htmltip/HtmlToolTip.h"

#include "platform/ui/Button.h"
#include "platform/core/ResourceModule.h"
#include "platform/ui/ResourceImages.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace htmltip {

namespace {

// The rectangle is half-open: a point on the right or bottom edge is outside. If GetWindowRect
// fails, the point counts as outside.
bool Contains(HWND window, POINT screen)
{
    RECT r{};
    return ::GetWindowRect(window, &r) && screen.x >= r.left && screen.x < r.right && screen.y >= r.top &&
           screen.y < r.bottom;
}

// Group boxes frame other controls; the mouse is over those, not over the box.
bool IsFrameOnly(HWND window)
{
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_STYLE));
    // Both tests must hold, the group-box style bits and the static dialog code, before a child is
    // passed over as a frame.
    return (style & BS_TYPEMASK) == BS_GROUPBOX && ::SendMessage(window, WM_GETDLGCODE, 0, 0) == DLGC_STATIC;
}

// The first visible child of the window under the screen point, in z-order.
HWND ChildAt(HWND window, POINT screen)
{
    // GW_CHILD gives the topmost child and GW_HWNDNEXT goes downward, so the first match is the
    // one drawn on top.
    for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (!::IsWindowVisible(child) || IsFrameOnly(child)) continue;
        if (Contains(child, screen)) return child;
    }
    return HWND();
}

}  // namespace

// ------------------------------------------------------------------ face

TipFace::TipFace(CHtmlToolTip& tip)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus),
      m_tip(tip)
{
    // With no system background, pixels the image leaves transparent show the desktop through the
    // widget.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Without tracking, moves would only arrive while a button is held, and hover over the tip
    // would not reach the tooltip.
    setMouseTracking(true);
}

void TipFace::SetImage(const QImage& image)
{
    m_image = image;
    update();
}

void TipFace::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Source mode makes the transparent fill replace the old pixels rather than blend over them,
    // so a fading tip leaves no trace of earlier frames.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.drawImage(0, 0, m_image);
}

void TipFace::Relay(UINT message, QPoint global)
{
    const HWND owner = m_tip.GetOwnerWindow();
    // Without an owner there are no client coordinates to convert to, so the event is dropped.
    if (!owner) return;
    POINT at{global.x(), global.y()};
    ::ScreenToClient(owner, &at);
    MSG msg;
    msg.hwnd = owner;
    msg.message = message;
    // Each coordinate goes through SHORT, so negative values keep their sign in 16 bits: x = -5 is
    // packed as 0xFFFB and reads back as -5.
    msg.lParam = MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(at.x)), static_cast<WORD>(static_cast<SHORT>(at.y)));
    msg.pt = POINT{global.x(), global.y()};
    m_tip.RelayEvent(&msg);
}

void TipFace::mouseMoveEvent(QMouseEvent* event)
{
    // The tip window is asked to set its cursor before each relayed move.
    if (m_tip.GetSafeHwnd()) m_tip.SendMessage(WM_SETCURSOR, m_tip.GetSafeHwnd().ToWParam(), 0);
    Relay(WM_MOUSEMOVE, event->globalPosition().toPoint());
}

void TipFace::mousePressEvent(QMouseEvent* event)
{
    // The left button gets WM_LBUTTONDOWN, the right button its own code, and every other button
    // shares a third code.
    const UINT message = event->button() == Qt::LeftButton    ? WM_LBUTTONDOWN
                         : event->button() == Qt::RightButton ? 0x0204u
                                                              : 0x0207u;
    Relay(message, event->globalPosition().toPoint());
}

void TipFace::mouseDoubleClickEvent(QMouseEvent* event)
{
    Relay(event->button() == Qt::LeftButton ? WM_LBUTTONDBLCLK : 0x0206u, event->globalPosition().toPoint());
}

void TipFace::wheelEvent(QWheelEvent* event) { Relay(WM_MOUSEWHEEL, event->globalPosition().toPoint()); }

// ------------------------------------------------------------------ platform

WindowTipPlatform::WindowTipPlatform(CHtmlToolTip& tip) : m_tip(tip), m_face(std::make_unique<TipFace>(tip)) {}

WindowTipPlatform::~WindowTipPlatform() = default;

void WindowTipPlatform::StartTimer(UINT id, UINT periodMs)
{
    // The timers belong to the tip window, so its messages carry them. Before that window exists,
    // a start or stop does nothing.
    if (m_tip.GetSafeHwnd()) ::SetTimer(m_tip.GetSafeHwnd(), id, periodMs, nullptr);
}

void WindowTipPlatform::StopTimer(UINT id)
{
    if (m_tip.GetSafeHwnd()) ::KillTimer(m_tip.GetSafeHwnd(), id);
}

POINT WindowTipPlatform::GetCursorPos()
{
    POINT p{};
    ::GetCursorPos(&p);
    return p;
}

RECT WindowTipPlatform::GetVirtualScreen()
{
    const int x = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int y = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    // The rectangle spans every monitor: an origin of -1920 with a width of 3840 gives left -1920
    // and right 1920.
    return RECT{x, y, x + ::GetSystemMetrics(SM_CXVIRTUALSCREEN), y + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

HWND WindowTipPlatform::WindowFromPoint(POINT screen)
{
    const HWND owner = m_tip.GetOwnerWindow();
    if (!owner) return HWND();
    const HWND root = ::GetAncestor(owner, GA_ROOT);
    // Points outside the owner's top-level window find no tool, even when another window lies
    // under them.
    if (!root || !::IsWindowVisible(root) || !Contains(root, screen)) return HWND();
    HWND current = root;
    while (const HWND child = ChildAt(current, screen)) current = child;
    return current;
}

HWND WindowTipPlatform::ChildWindowFromPoint(HWND window, POINT client)
{
    POINT screen = client;
    ::ClientToScreen(window, &screen);
    const HWND child = ChildAt(window, screen);
    // If no child holds the point, the window itself is the answer.
    return child ? child : window;
}

HWND WindowTipPlatform::GetParent(HWND window) { return ::GetParent(window); }

bool WindowTipPlatform::IsDropDownCombo(HWND) { return false; }

bool WindowTipPlatform::IsWindowEnabled(HWND window) { return ::IsWindowEnabled(window) != FALSE; }

POINT WindowTipPlatform::ScreenToClient(HWND window, POINT screen)
{
    ::ScreenToClient(window, &screen);
    return screen;
}

POINT WindowTipPlatform::ClientToScreen(HWND window, POINT client)
{
    ::ClientToScreen(window, &client);
    return client;
}

POINT WindowTipPlatform::GetScrollPosition(HWND) { return POINT{}; }

void WindowTipPlatform::ShowTip(POINT topLeft, SIZE size, const QRegion& shape, bool keepZOrder)
{
    m_face->setGeometry(topLeft.x, topLeft.y, size.cx, size.cy);
    // The mouse outside the shape reaches the windows below.
    m_face->setMask(shape);
    m_face->show();
    // With keepZOrder set, the face is shown without being brought above other windows.
    if (!keepZOrder) m_face->raise();
}

void WindowTipPlatform::MoveTip(POINT topLeft) { m_face->move(topLeft.x, topLeft.y); }

void WindowTipPlatform::HideTip()
{
    m_face->hide();
    // Hidden, it needs no pixels: the next tip may be composed in their memory.
    m_face->SetImage(QImage());
}

bool WindowTipPlatform::IsTipVisible() { return m_face->isVisible(); }

// SetImage schedules a repaint, so the new pixels appear at the next paint.
void WindowTipPlatform::PresentTip(const QImage& image) { m_face->SetImage(image); }

// With a null instance, LoadCursor gives the system's standard arrow.
void WindowTipPlatform::SetArrowCursor() { ::SetCursor(::LoadCursor(HINSTANCE(), IDC_ARROW)); }

}  // namespace htmltip
