/*
 * Provides the ScrollBar window class on a toolkit scroll bar. CScrollBar::Create makes a window
 * of that class. The free SetScrollPos, SetScrollInfo and GetScrollInfo functions turn calls for
 * SB_CTL into SBM_ messages. ScrollBarPeer answers those messages from its own range, page and
 * position fields and pushes them into the widget through Apply. User actions on the widget go to
 * the parent as WM_HSCROLL or WM_VSCROLL, followed by SB_ENDSCROLL, and the slider is put back at
 * the stored position, so the bar moves only when the program sets a new position. FlatScrollBar
 * paints the bar itself with line fills.
 */
#include "platform/ui/ScrollBar.h"

#include "platform/ui/WidgetPeer.h"

#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>

IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

BOOL CScrollBar::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateEx(0, u"ScrollBar", u"", dwStyle, rect, pParentWnd, nID);
}

// Only a scroll-bar control (SB_CTL) is handled; any other bar gives 0 and sends nothing.
int SetScrollPos(HWND hWnd, int bar, int pos, BOOL redraw)
{
    return bar == SB_CTL ? static_cast<int>(::SendMessageW(hWnd, SBM_SETPOS, static_cast<WPARAM>(pos), redraw)) : 0;
}

int SetScrollInfo(HWND hWnd, int bar, const SCROLLINFO* info, BOOL redraw)
{
    return bar == SB_CTL ? static_cast<int>(::SendMessageW(hWnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info))) : 0;
}

BOOL GetScrollInfo(HWND hWnd, int bar, SCROLLINFO* info)
{
    return bar == SB_CTL ? static_cast<BOOL>(::SendMessageW(hWnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info))) : FALSE;
}

namespace platform::ui {

namespace {

// Anything that is not a step, page or end action, such as a slider move, is reported as thumb
// tracking.
UINT CodeOf(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: return SB_LINEDOWN;
    case QAbstractSlider::SliderSingleStepSub: return SB_LINEUP;
    case QAbstractSlider::SliderPageStepAdd: return SB_PAGEDOWN;
    case QAbstractSlider::SliderPageStepSub: return SB_PAGEUP;
    case QAbstractSlider::SliderToMinimum: return SB_TOP;
    case QAbstractSlider::SliderToMaximum: return SB_BOTTOM;
    default: return SB_THUMBTRACK;
    }
}

// A scroll bar in the look of the toolkit's own style, its parts where the
// style puts them, drawn by fills of whole rows (whole columns standing):
// the style draws its shading as general paths, which on a bar as wide as a
// window the toolkit hands to its thread pool and waits for.
class FlatScrollBar final : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    // Paints in layers: the track gradient, the arrow and slider parts, the outline and part
    // edges, and then the arrow triangles.
    void paintEvent(QPaintEvent*) override
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const auto part = [&](QStyle::SubControl control) {
            return style()->subControlRect(QStyle::CC_ScrollBar, &option, control, this);
        };
        const bool across = orientation() == Qt::Horizontal;  // rows run along the bar
        const bool enabled = isEnabled();
        // A part counts as pressed only while the style marks it active and the state is sunken.
        const auto pressed = [&](QStyle::SubControl control) {
            return (option.activeSubControls & control) && (option.state & QStyle::State_Sunken);
        };
        QPainter painter(this);
        const QRect whole = rect();
        const int thickness = across ? whole.height() : whole.width();
        // Each line of the thickness in one shade, from light to dark.
        const auto shade = [&](const QRect& r, int light, int dark) {
            for (int i = 0; i < thickness; ++i) {
                const int v = thickness > 1 ? light + (dark - light) * i / (thickness - 1) : light;
                const QRect line = across ? QRect(r.left(), i, r.width(), 1) : QRect(i, r.top(), 1, r.height());
                painter.fillRect(line & r, QColor(v, v, v));
            }
        };
        const auto edge = [&](int at) {
            painter.fillRect(across ? QRect(at, 0, 1, thickness) : QRect(0, at, thickness, 1), QColor(0xBD, 0xBD, 0xBD));
        };
        shade(whole, 0xE6, 0xE1);
        const QRect slider = part(QStyle::SC_ScrollBarSlider);
        const QRect before = part(QStyle::SC_ScrollBarSubLine);
        const QRect after = part(QStyle::SC_ScrollBarAddLine);
        // Parts with an empty rectangle, such as the slider when the range gives it no room, are
        // skipped.
        for (const auto& [r, control] : {std::pair{before, QStyle::SC_ScrollBarSubLine},
                                         std::pair{after, QStyle::SC_ScrollBarAddLine},
                                         std::pair{slider, QStyle::SC_ScrollBarSlider}}) {
            if (r.isEmpty()) continue;
            if (pressed(control)) shade(r, 0xE4, 0xD8);
            else shade(r, 0xFE, 0xF1);
        }
        // The outline along the bar's outer side, and the parts' ends.
        painter.fillRect(across ? QRect(0, 0, whole.width(), 1) : QRect(0, 0, 1, whole.height()), QColor(0xBA, 0xBA, 0xBA));
        if (!before.isEmpty()) edge(across ? before.right() : before.bottom());
        if (!after.isEmpty()) edge(across ? after.left() : after.top());
        if (!slider.isEmpty() && slider != whole) {
            // One line where the slider meets an arrow's part.
            const int first = across ? slider.left() : slider.top();
            const int last = across ? slider.right() : slider.bottom();
            // A slider edge is drawn only if the slider is more than one pixel away from an arrow
            // part, so an arrow's end line is not doubled.
            if (before.isEmpty() || first > (across ? before.right() : before.bottom()) + 1) edge(first);
            if (after.isEmpty() || last < (across ? after.left() : after.top()) - 1) edge(last);
        }
        // The arrows: triangles of rows (columns), pointing away from the bar's middle.
        const QColor ink = enabled ? QColor(0x5C, 0x5C, 0x5C) : QColor(0xB0, 0xB0, 0xB0);
        // For a bar 17 pixels thick, half is 3, so the rows have lengths 1, 2, 3, 4, 3, 2 and 1,
        // and the widest row is the base.
        const int half = std::max(2, thickness / 5);  // rows either side of the point
        for (const auto& [r, back] : {std::pair{before, true}, std::pair{after, false}}) {
            if (r.isEmpty()) continue;
            const QPoint centre = r.center();
            // point is set back by half / 2 so the triangle sits around the part's centre. The
            // back arrow is one pixel further back.
            const int point = (across ? centre.x() : centre.y()) - half / 2 - (back ? 1 : 0);
            for (int k = -half; k <= half; ++k) {
                const int length = half + 1 - std::abs(k);
                // On the back arrow every row ends at point + half, so its tip points to the lower
                // coordinate. On the other arrow every row starts at point, so its tip points to
                // the higher coordinate.
                const int start = back ? point + std::abs(k) : point;
                const QRect run = across ? QRect(start, centre.y() + k, length, 1) : QRect(centre.x() + k, start, 1, length);
                painter.fillRect(run, ink);
            }
        }
    }
};

class ScrollBarPeer final : public WidgetPeer {
public:
    ScrollBarPeer(HWND hwnd, const CREATESTRUCTW& cs, QWidget* parent) : WidgetPeer(hwnd, cs)
    {
        // The orientation is fixed at creation from SBS_VERT in the create style.
        auto* bar = new FlatScrollBar((cs.style & static_cast<LONG>(SBS_VERT)) ? Qt::Vertical : Qt::Horizontal, parent);
        // With tracking off, dragging moves only the slider position and not the widget's value;
        // the drag is reported through actionTriggered and sliderReleased.
        bar->setTracking(false);
        m_bar = bar;
        Apply();
        QObject::connect(bar, &QScrollBar::actionTriggered, this, [this](int action) { Action(action); });
        // The parent's handler may destroy the window or the widget, so both are checked after
        // each message. Apply then moves the slider to whatever position the program set.
        QObject::connect(bar, &QScrollBar::sliderReleased, this, [this] {
            if (!m_bar) return;
            const int pos = m_bar->sliderPosition();
            Scroll(SB_THUMBPOSITION, pos);
            if (!::IsWindow(m_hwnd) || !m_bar) return;
            Scroll(SB_ENDSCROLL, m_pos);
            if (m_bar) Apply();
        });
        Attach(bar, cs);
    }

    // Tells dialog navigation to leave the arrow keys to this control.
    UINT DialogCode(const MSG*) const override { return DLGC_WANTARROWS; }

    // Returns false for messages it does not handle so they go on to other processing. Each setter
    // clamps the position into the new range.
    bool ControlMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        switch (message) {
        case SBM_SETPOS:
            result = m_pos;
            // result is the previous position, as SBM_SETPOS returns.
            m_pos = Clamp(static_cast<int>(static_cast<std::intptr_t>(wParam)));
            Apply();
            return true;
        case SBM_GETPOS:
            result = m_pos;
            return true;
        // Both messages store the range and clamp the current position into it; result is the
        // position before the change.
        case SBM_SETRANGE:
        case SBM_SETRANGEREDRAW:
            result = m_pos;
            m_min = static_cast<int>(static_cast<std::intptr_t>(wParam));
            m_max = static_cast<int>(lParam);
            m_pos = Clamp(m_pos);
            Apply();
            return true;
        // Each limit is written only through a pointer that is not null.
        case SBM_GETRANGE:
            if (wParam) *reinterpret_cast<int*>(wParam) = m_min;
            if (lParam) *reinterpret_cast<int*>(lParam) = m_max;
            return true;
        // A null info is accepted and leaves result unchanged. Only the fields named in fMask
        // change, and the result is the clamped position.
        case SBM_SETSCROLLINFO: {
            auto* info = reinterpret_cast<const SCROLLINFO*>(lParam);
            if (!info) return true;
            if (info->fMask & SIF_RANGE) {
                m_min = info->nMin;
                m_max = info->nMax;
            }
            if (info->fMask & SIF_PAGE) m_page = info->nPage;
            if (info->fMask & SIF_POS) m_pos = info->nPos;
            m_pos = Clamp(m_pos);
            Apply();
            result = m_pos;
            return true;
        }
        case SBM_GETSCROLLINFO: {
            auto* info = reinterpret_cast<SCROLLINFO*>(lParam);
            if (!info) {
                result = FALSE;
                return true;
            }
            if (info->fMask & SIF_RANGE) {
                info->nMin = m_min;
                info->nMax = m_max;
            }
            if (info->fMask & SIF_PAGE) info->nPage = m_page;
            if (info->fMask & SIF_POS) info->nPos = m_pos;
            // During a drag the slider position differs from m_pos, which changes only when the
            // program sets it.
            if (info->fMask & SIF_TRACKPOS) info->nTrackPos = m_bar ? m_bar->sliderPosition() : m_pos;
            result = TRUE;
            return true;
        }
        // Any value other than ESB_DISABLE_BOTH enables the whole bar.
        case SBM_ENABLE_ARROWS:
            if (m_bar) m_bar->setEnabled(wParam != ESB_DISABLE_BOTH);
            result = TRUE;
            return true;
        default:
            return false;
        }
    }

private:
    // The highest position the top of a page can reach. For a range of 0 to 99 and a page of 10 it
    // is 90. A page of 0 counts as 1, giving 99. It is never below m_min, so Clamp always has a
    // valid range.
    int Limit() const { return std::max(m_min, m_max - static_cast<int>(m_page == 0 ? 1 : m_page) + 1); }
    int Clamp(int pos) const { return std::clamp(pos, m_min, Limit()); }

    void Apply()
    {
        if (!m_bar) return;
        // Blocks the widget's signals while the stored state is pushed into it.
        const QSignalBlocker block(m_bar);
        m_bar->setRange(m_min, Limit());
        m_bar->setPageStep(std::max<int>(1, static_cast<int>(m_page)));
        m_bar->setValue(m_pos);
        m_bar->setSliderPosition(m_pos);
    }

    // A step or page action sends its code with the stored position and then SB_ENDSCROLL. The
    // second message is skipped if the first one destroyed the window.
    void Action(int action)
    {
        if (!m_bar) return;
        const UINT code = CodeOf(action);
        if (code == SB_THUMBTRACK) {
            Scroll(SB_THUMBTRACK, m_bar->sliderPosition());
            return;
        }
        // The bar stays until the program moves it.
        m_bar->setSliderPosition(m_pos);
        Scroll(code, m_pos);
        if (::IsWindow(m_hwnd)) Scroll(SB_ENDSCROLL, m_pos);
    }

    void Scroll(UINT code, int pos)
    {
        // The message is sent to the parent with the bar's handle in lParam. The position travels
        // in the high 16 bits of wParam, so 70000 arrives as 4464.
        const UINT message = (Style() & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
        ::SendMessageW(ParentHandle(), message, MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(pos)), m_hwnd.ToLParam());
    }

    // Becomes null once the widget is destroyed, which is why every use checks it first.
    QPointer<QScrollBar> m_bar;
    int m_min = 0;
    int m_max = 100;
    // 0 means no page set; Limit and Apply treat it as 1.
    UINT m_page = 0;
    int m_pos = 0;
};

std::unique_ptr<WidgetPeer> MakeScrollBar(HWND hwnd, const CREATESTRUCTW& cs, QWidget* parent)
{
    return std::make_unique<ScrollBarPeer>(hwnd, cs, parent);
}

// Links the class name that Create passes, u"ScrollBar", with MakeScrollBar. The registration runs
// while this constant is initialised, when the program starts.
const bool kRegistered = RegisterWindowClass(u"ScrollBar", &MakeScrollBar, &NewStandIn<CScrollBar>);

}  // namespace

}  // namespace platform::ui
