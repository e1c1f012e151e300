/*
 * Builds the up-down control as a Qt widget: two tool buttons in a box layout, a timer that
 * repeats a held arrow, and an event filter on the buddy for the arrow keys. ControlMessage keeps
 * the range, position, base and buddy that the UDM_ messages set. Step reads the current value
 * (from the buddy's text when the buddy shows the number), asks the parent with UDN_DELTAPOS,
 * moves with wrapping or clamping, writes the number back and sends the scroll message; EndScroll
 * closes each press or key with SB_ENDSCROLL. The peer class is registered under UPDOWN_CLASS
 * while the program starts.
 */
#include "platform/ui/SpinButtonCtrl.h"

#include "platform/ui/WidgetPeer.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QTimer>
#include <QToolButton>

IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)

BOOL CSpinButtonCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // Goes through CreateEx with UPDOWN_CLASS, so the window's peer is the SpinPeer that MakeSpin
    // builds below.
    return CreateEx(0, UPDOWN_CLASS, u"", dwStyle, rect, pParentWnd, nID);
}

// The packed range holds the lower limit in the high word and the upper limit in the low word. The
// SHORT casts sign-extend them: 0xFFFF000A gives lower -1 and upper 10.
void CSpinButtonCtrl::GetRange(int& lower, int& upper) const
{
    const DWORD range = GetRange();
    lower = static_cast<SHORT>(HIWORD(range));
    upper = static_cast<SHORT>(LOWORD(range));
}

namespace platform::ui {

namespace {

// A held arrow repeats first after 400 ms, then every 80 ms, because the timeout handler shortens
// the interval after its first shot.
constexpr int kRepeatDelayMs = 400;
constexpr int kRepeatIntervalMs = 80;

class SpinPeer final : public WidgetPeer {
public:
    SpinPeer(HWND hwnd, const CREATESTRUCTW& cs, QWidget* parent) : WidgetPeer(hwnd, cs)
    {
        const DWORD style = static_cast<DWORD>(cs.style);
        auto* widget = new QWidget(parent);
        const bool horizontal = (style & UDS_HORZ) != 0;
        auto* layout = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(widget)) : new QVBoxLayout(widget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        m_up = new QToolButton(widget);
        m_down = new QToolButton(widget);
        m_up->setArrowType(horizontal ? Qt::RightArrow : Qt::UpArrow);
        m_down->setArrowType(horizontal ? Qt::LeftArrow : Qt::DownArrow);
        // The buttons never take focus, so the keyboard stays in the buddy; the Ignored size
        // policy lets the two buttons split whatever size the spin is given.
        for (QToolButton* b : {m_up.data(), m_down.data()}) {
            b->setFocusPolicy(Qt::NoFocus);
            b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        }
        // Horizontal puts the left-pointing (down) arrow on the left. Vertical puts the up arrow
        // on top.
        if (horizontal) {
            layout->addWidget(m_down);
            layout->addWidget(m_up);
        } else {
            layout->addWidget(m_up);
            layout->addWidget(m_down);
        }
        // A press steps at once and again while held; the release ends the
        // scroll (the buttons' own repeat would end it at every step).
        m_repeat = new QTimer(widget);
        QObject::connect(m_repeat, &QTimer::timeout, this, [this] {
            // A release that never came (the window hidden meanwhile).
            if (!(m_up && m_up->isDown()) && !(m_down && m_down->isDown())) {
                m_repeat->stop();
                EndScroll();
                return;
            }
            // This runs on every timeout, so only the first step after the press waits
            // kRepeatDelayMs.
            m_repeat->setInterval(kRepeatIntervalMs);
            Step(m_repeatUp);
        });
        // The direction is stored for the timer, one step is taken at once, and the timer is
        // restarted with the long delay.
        auto press = [this](bool up) {
            m_repeatUp = up;
            Step(up);
            if (m_repeat) m_repeat->start(kRepeatDelayMs);
        };
        // Each press ends with exactly one SB_ENDSCROLL, however many steps the timer took.
        auto release = [this] {
            if (m_repeat) m_repeat->stop();
            EndScroll();
        };
        QObject::connect(m_up, &QToolButton::pressed, this, [press] { press(true); });
        QObject::connect(m_down, &QToolButton::pressed, this, [press] { press(false); });
        QObject::connect(m_up, &QToolButton::released, this, release);
        QObject::connect(m_down, &QToolButton::released, this, release);
        widget->setFocusPolicy(Qt::NoFocus);
        Attach(widget, cs);
        if (style & UDS_AUTOBUDDY) {
            // The control just before this one in the tab order.
            if (WidgetPeer* parentPeer = Of(cs.hwndParent)) {
                const auto& siblings = parentPeer->Children();
                // The buddy is the sibling just before this window in the parent's child list.
                // When the spin comes first or is not found, it gets no buddy.
                const auto at = std::find(siblings.begin(), siblings.end(), hwnd);
                if (at != siblings.end() && at != siblings.begin()) SetBuddy(*(at - 1));
            }
        }
    }

    ~SpinPeer() override
    {
        // The filter is taken off the buddy, so the buddy's events no longer reach this peer once
        // it is gone.
        if (QWidget* buddy = WidgetOf(m_buddy)) buddy->removeEventFilter(this);
    }

    UINT DialogCode(const MSG*) const override { return 0; }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Arrow keys in the buddy step the value.
        if (event->type() != QEvent::KeyPress || !(Style() & UDS_ARROWKEYS)) return false;
        QWidget* buddy = WidgetOf(m_buddy);
        // Keys count only when they come from the buddy itself or from one of its direct children.
        if (!buddy || (watched != buddy && watched->parent() != buddy)) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool horizontal = (Style() & UDS_HORZ) != 0;
        // A key is one step followed at once by SB_ENDSCROLL. Returning true consumes the key, so
        // the buddy does not handle it as well.
        if (key == (horizontal ? Qt::Key_Right : Qt::Key_Up)) {
            Step(true);
            EndScroll();
            return true;
        }
        if (key == (horizontal ? Qt::Key_Left : Qt::Key_Down)) {
            Step(false);
            EndScroll();
            return true;
        }
        return false;
    }

    bool ControlMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        switch (message) {
        case UDM_SETRANGE:
            // The upper limit is in the low word and the lower in the high word, each
            // sign-extended from 16 bits. The position is left as it is until the next SetPos or
            // Step.
            m_upper = static_cast<SHORT>(LOWORD(lParam));
            m_lower = static_cast<SHORT>(HIWORD(lParam));
            return true;
        case UDM_SETRANGE32:
            // wParam goes through intptr_t so that a negative lower limit keeps its sign.
            m_lower = static_cast<int>(static_cast<std::intptr_t>(wParam));
            m_upper = static_cast<int>(lParam);
            return true;
        case UDM_GETRANGE:
            result = MAKELONG(static_cast<WORD>(m_upper), static_cast<WORD>(m_lower));
            return true;
        case UDM_GETRANGE32:
            if (wParam) *reinterpret_cast<int*>(wParam) = m_lower;
            if (lParam) *reinterpret_cast<int*>(lParam) = m_upper;
            return true;
        case UDM_SETPOS:
            // The old position is returned (low word only), then the new one is clamped. With a
            // range of 0..100 and a position of 5, setting 150 returns 5 and stores 100.
            result = MAKELONG(static_cast<WORD>(m_pos), 0);
            SetPos(static_cast<SHORT>(LOWORD(lParam)));
            return true;
        case UDM_SETPOS32:
            result = m_pos;
            SetPos(static_cast<int>(lParam));
            return true;
        case UDM_GETPOS: {
            bool error = false;
            const int pos = ReadPos(error);
            // The high word is 1 when the buddy's text is not a number inside the range; the low
            // word holds the position cut to 16 bits.
            result = MAKELONG(static_cast<WORD>(pos), error ? 1 : 0);
            return true;
        }
        case UDM_GETPOS32: {
            bool error = false;
            result = ReadPos(error);
            if (lParam) *reinterpret_cast<BOOL*>(lParam) = error ? TRUE : FALSE;
            return true;
        }
        case UDM_SETBUDDY:
            // The previous buddy is returned before the new one is set.
            result = m_buddy.ToLParam();
            SetBuddy(HWND::FromWParam(wParam));
            return true;
        case UDM_GETBUDDY:
            result = m_buddy.ToLParam();
            return true;
        case UDM_SETBASE:
            result = m_base;
            // Only 10 and 16 are accepted; any other value leaves the base unchanged. The old base
            // is returned in either case.
            if (wParam == 10 || wParam == 16) m_base = static_cast<int>(wParam);
            return true;
        case UDM_GETBASE:
            result = m_base;
            return true;
        case UDM_SETACCEL:
            result = TRUE;
            return true;
        case UDM_GETACCEL:
            result = 0;
            return true;
        default:
            return false;
        }
    }

private:
    // The limits in ascending order, whichever is called lower. The default lower 100, upper 0
    // gives Min 0 and Max 100.
    int Min() const { return std::min(m_lower, m_upper); }
    int Max() const { return std::max(m_lower, m_upper); }

    void SetPos(int pos)
    {
        m_pos = std::clamp(pos, Min(), Max());
        ShowInBuddy();
    }

    void ShowInBuddy()
    {
        // The text is written only when the buddy exists, is still a window and UDS_SETBUDDYINT is
        // set.
        if (!m_buddy || !(Style() & UDS_SETBUDDYINT) || !::IsWindow(m_buddy)) return;
        CString text;
        if (m_base == 16) {
            // Hex shows at least four uppercase digits after "0x", so 255 becomes "0x00FF".
            // Decimal is plain, with no separators.
            text.Format(u"0x%04X", m_pos);
        } else {
            text.Format(u"%d", m_pos);
        }
        ::SetWindowTextW(m_buddy, text.GetString());
    }

    // With a buddy that shows the number, the number is read back from it.
    int ReadPos(bool& error) const
    {
        error = false;
        if (!m_buddy || !(Style() & UDS_SETBUDDYINT) || !::IsWindow(m_buddy)) return m_pos;
        char16_t buffer[64] = {};
        ::GetWindowTextW(m_buddy, buffer, 64);
        // Spaces around the number are allowed.
        const QString text = QString::fromUtf16(buffer).trimmed();
        bool ok = false;
        const int value = m_base == 16 ? text.toInt(&ok, 16) : text.toInt(&ok, 10);
        // A number outside the range sets the error and is clamped; text that is not a number sets
        // the error and yields the stored position. With a range of 0..100, "250" gives 100 and
        // "abc" gives m_pos, both with the error flag set.
        if (!ok || value < Min() || value > Max()) {
            error = true;
            return ok ? std::clamp(value, Min(), Max()) : m_pos;
        }
        return value;
    }

    void SetBuddy(HWND buddy)
    {
        // The filter is removed from the old buddy and its children before the new buddy is
        // hooked.
        if (QWidget* old = WidgetOf(m_buddy)) {
            old->removeEventFilter(this);
            for (QObject* child : old->children()) child->removeEventFilter(this);
        }
        m_buddy = buddy;
        QWidget* widget = WidgetOf(buddy);
        if (!widget || !m_widget) return;
        widget->installEventFilter(this);
        const DWORD style = Style();
        // The spin takes its own width out of the buddy's rectangle. For a buddy at x=10 with
        // width 100 and a spin 16 wide, UDS_ALIGNRIGHT leaves the buddy at x=10 with width 84 and
        // puts the spin at x=94.
        if (style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) {
            // The spin stands beside the buddy, which gives up the room.
            const QRect b = widget->geometry();
            const int w = std::max(1, m_widget->width());
            if (style & UDS_ALIGNRIGHT) {
                ::MoveWindow(buddy, b.x(), b.y(), std::max(0, b.width() - w), b.height(), TRUE);
                m_widget->setGeometry(b.x() + std::max(0, b.width() - w), b.y(), w, b.height());
            } else {
                ::MoveWindow(buddy, b.x() + w, b.y(), std::max(0, b.width() - w), b.height(), TRUE);
                m_widget->setGeometry(b.x(), b.y(), w, b.height());
            }
        }
    }

    // An arrow: up moves toward the upper limit.
    void Step(bool up)
    {
        bool error = false;
        // The step starts from the buddy's current text, so a number the user typed is the base
        // for the step.
        m_pos = ReadPos(error);
        NMUPDOWN info;
        info.iPos = m_pos;
        // Up moves toward the upper limit. With the default reversed range (lower 100, upper 0),
        // up gives -1.
        info.iDelta = (up == (m_upper >= m_lower)) ? 1 : -1;
        if (NotifyParent(info.hdr, UDN_DELTAPOS)) return;
        // The parent's handler may have destroyed the control; in that case nothing more is done.
        if (!::IsWindow(m_hwnd)) return;
        // The sum is done in long long, so a position of INT_MAX plus 1 cannot overflow before the
        // checks.
        long long next = static_cast<long long>(m_pos) + info.iDelta;
        // Past an end, UDS_WRAP jumps to the other end; otherwise the position stays at the end it
        // passed. In a range of 0..10, 10 plus 1 gives 0 with UDS_WRAP and 10 without. A delta the
        // parent enlarged also lands exactly on the limit.
        if (next > Max()) next = (Style() & UDS_WRAP) ? Min() : Max();
        if (next < Min()) next = (Style() & UDS_WRAP) ? Max() : Min();
        const bool moved = next != m_pos;
        m_pos = static_cast<int>(next);
        if (moved) ShowInBuddy();
        // The high word of wParam carries the position as 16 bits.
        const UINT scroll = (Style() & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
        ::SendMessageW(ParentHandle(), scroll, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(m_pos)), m_hwnd.ToLParam());
    }

    void EndScroll()
    {
        if (!::IsWindow(m_hwnd)) return;
        const UINT scroll = (Style() & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
        ::SendMessageW(ParentHandle(), scroll, MAKEWPARAM(SB_ENDSCROLL, static_cast<WORD>(m_pos)), m_hwnd.ToLParam());
    }

    // The QPointers become null when Qt deletes the buttons and the timer with the widget, which
    // is why the lambdas check them.
    QPointer<QToolButton> m_up;
    QPointer<QTimer> m_repeat;
    // The direction of the button being held, used by the repeat timer.
    bool m_repeatUp = true;
    QPointer<QToolButton> m_down;
    HWND m_buddy;
    // Lower above upper by default, so up counts down until a range is set.
    int m_lower = 100;
    int m_upper = 0;
    int m_pos = 0;
    // Either 10 or 16, as UDM_SETBASE allows.
    int m_base = 10;
};

std::unique_ptr<WidgetPeer> MakeSpin(HWND hwnd, const CREATESTRUCTW& cs, QWidget* parent)
{
    return std::make_unique<SpinPeer>(hwnd, cs, parent);
}

// Registration runs while the program starts; the constant exists only so the call is made.
const bool kRegistered = RegisterWindowClass(UPDOWN_CLASS, &MakeSpin, &NewStandIn<CSpinButtonCtrl>);

}  // namespace

}  // namespace platform::ui
