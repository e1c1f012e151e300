/*
 * Backs the "Button" window class with Qt widgets, with CButton as a thin wrapper that turns its
 * calls into BM_* messages. ButtonPeer picks a widget from the style's low four type bits and
 * answers BM_* messages in ControlMessage. It reports clicks as BN_CLICKED through the widget's
 * clicked signal. Qt's own check toggling is routed back through NextState, so only the automatic
 * kinds change state when clicked. For owner-drawn buttons, WM_DRAWITEM reaches OnChildNotify,
 * which calls DrawItem.
 */
#include "platform/ui/Button.h"

#include "platform/ui/WidgetPeer.h"
#include "platform/ui/WindowSurface.h"

#include <QCheckBox>
#include <QIcon>
#include <QPixmap>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include <functional>

IMPLEMENT_DYNAMIC(CButton, CWnd)

BOOL CButton::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // Extended style 0 and the class name registered at the bottom of this file, so the window's
    // peer is built by MakeButton.
    return CreateEx(0, u"Button", lpszCaption, dwStyle, rect, pParentWnd, nID);
}

HICON CButton::SetIcon(HICON hIcon)
{
    // The reply is the icon handle held before this call, as BM_SETIMAGE in ControlMessage returns
    // it.
    return HICON::FromLParam(SendMessage(BM_SETIMAGE, IMAGE_ICON, hIcon.ToLParam()));
}

HICON CButton::GetIcon() const { return HICON::FromLParam(SendMessage(BM_GETIMAGE, IMAGE_ICON)); }

// Any image type other than IMAGE_ICON makes the peer return its stored bitmap handle.
HBITMAP CButton::GetBitmap() const { return HBITMAP(HGDIOBJ::FromLParam(SendMessage(BM_GETIMAGE, IMAGE_BITMAP))); }

// Empty by default; owner-drawn subclasses paint here.
void CButton::DrawItem(DRAWITEMSTRUCT*) {}

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // Only WM_DRAWITEM is taken; pResult may be null, and TRUE tells the caller the item was
    // drawn.
    if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    if (pResult) *pResult = TRUE;
    return TRUE;
}

namespace platform::ui {

namespace {

// Clicking decides the next state: the window's style says whether the
// button changes itself (the automatic kinds) or leaves it to the program.
class CheckBoxWidget final : public QCheckBox {
public:
    CheckBoxWidget(QWidget* parent, std::function<void()> next) : QCheckBox(parent), m_next(std::move(next)) {}

protected:
    // Qt calls this on a click of a checkable button before it emits clicked, so BN_CLICKED
    // handlers already see the new state.
    void nextCheckState() override { m_next(); }
    // The whole window is the button, not only the box and its text.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    // Calls back into the owning ButtonPeer's NextState.
    std::function<void()> m_next;
};

class RadioWidget final : public QRadioButton {
public:
    RadioWidget(QWidget* parent, std::function<void()> next) : QRadioButton(parent), m_next(std::move(next)) {}

protected:
    void nextCheckState() override { m_next(); }
    // The whole window is the button, not only the box and its text.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    std::function<void()> m_next;
};

class PushWidget final : public QPushButton {
public:
    PushWidget(QWidget* parent, std::function<void()> next) : QPushButton(parent), m_next(std::move(next)) {}

protected:
    // Push buttons are not made checkable here, and NextState leaves every push type unchanged.
    void nextCheckState() override { m_next(); }

private:
    std::function<void()> m_next;
};

class ButtonPeer final : public WidgetPeer {
public:
    ButtonPeer(HWND hwnd, const CREATESTRUCTW& cs, QWidget* parent) : WidgetPeer(hwnd, cs)
    {
        // Example: style 0x50010003 masked with 0xF gives 3, BS_AUTOCHECKBOX, which builds a
        // CheckBoxWidget.
        const DWORD type = static_cast<DWORD>(cs.style) & BS_TYPEMASK;
        QWidget* widget = nullptr;
        auto next = [this] { NextState(); };
        switch (type) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE: {
            auto* box = new CheckBoxWidget(parent, next);
            // Only the two three-state kinds may show the partial state.
            box->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
            // BS_LEFTTEXT mirrors the layout, putting the text left of the box.
            if (cs.style & static_cast<LONG>(BS_LEFTTEXT)) box->setLayoutDirection(Qt::RightToLeft);
            m_button = box;
            widget = box;
            break;
        }
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: {
            auto* radio = new RadioWidget(parent, next);
            // Qt's per-parent exclusivity is off; UncheckGroup instead limits a WS_GROUP run to
            // one checked button.
            radio->setAutoExclusive(false);
            if (cs.style & static_cast<LONG>(BS_LEFTTEXT)) radio->setLayoutDirection(Qt::RightToLeft);
            m_button = radio;
            widget = radio;
            break;
        }
        case BS_GROUPBOX: {
            auto* group = new QGroupBox(parent);
            // The group box lets mouse events through to the controls drawn over it and never
            // takes focus, matching its DLGC_STATIC code.
            group->setAttribute(Qt::WA_TransparentForMouseEvents);
            group->setFocusPolicy(Qt::NoFocus);
            m_group = group;
            widget = group;
            break;
        }
        // Push, default push, push box, user and owner-drawn buttons all become a PushWidget.
        default: {
            auto* push = new PushWidget(parent, next);
            // Focus must not make a button the default; only BS_DEFPUSHBUTTON does, and
            // BM_SETSTYLE updates it.
            push->setAutoDefault(false);
            push->setDefault(type == BS_DEFPUSHBUTTON);
            push->setMouseTracking(true);
            m_button = push;
            widget = push;
            break;
        }
        }
        // Group boxes have no m_button, so they never send BN_CLICKED.
        if (m_button) {
            QObject::connect(m_button, &QAbstractButton::clicked, this, [this] { NotifyCommand(BN_CLICKED); });
        }
        Attach(widget, cs);
        // Pushes the peer's stored text into the widget now that it is attached.
        SetText(m_text);
    }

    QString Text() const override { return m_text; }

    void SetText(const QString& text) override
    {
        m_text = text;
        if (m_button) m_button->setText(text);
        if (m_group) m_group->setTitle(text);
    }

    // Read from the current style, so BM_SETSTYLE can switch a button into or out of owner
    // drawing.
    bool IsOwnerDrawn() const override { return (Style() & BS_TYPEMASK) == BS_OWNERDRAW; }

    // CtlType is always set; state bits are only added, never cleared, and a group box gets none.
    void FillDrawItem(DRAWITEMSTRUCT& item) const override
    {
        item.CtlType = ODT_BUTTON;
        if (!m_button) return;
        if (m_button->isDown()) item.itemState |= ODS_SELECTED;
        if (m_button->hasFocus()) item.itemState |= ODS_FOCUS;
        if (!m_button->isEnabled()) item.itemState |= ODS_DISABLED;
        if (m_button->isChecked()) item.itemState |= ODS_CHECKED;
    }

    UINT CtlColorMessage() const override
    {
        const DWORD type = Type();
        // Push kinds ask their parent through WM_CTLCOLORBTN; check boxes, radio buttons and group
        // boxes through WM_CTLCOLORSTATIC.
        return (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW || type == BS_PUSHBOX)
                   ? WM_CTLCOLORBTN
                   : WM_CTLCOLORSTATIC;
    }

    void ApplyColors(COLORREF text, COLORREF back, bool transparent) override
    {
        QWidget* w = m_widget;
        // Push kinds keep their palette; CLR_INVALID means leave that color as is.
        if (!w || CtlColorMessage() != WM_CTLCOLORSTATIC) return;
        QPalette palette = w->palette();
        // Check boxes and radio buttons fill with the Button role, group
        // boxes with Window: set the widget's own roles.
        if (text != CLR_INVALID) {
            SetEnabledColor(palette, QPalette::WindowText, ToQColor(text), (Style() & WS_DISABLED) != 0);
            SetEnabledColor(palette, QPalette::ButtonText, ToQColor(text), (Style() & WS_DISABLED) != 0);
        }
        // Without a fill the background is not auto-filled, so the parent shows through.
        const bool fill = !transparent && back != CLR_INVALID;
        if (fill) palette.setColor(w->backgroundRole(), ToQColor(back));
        // The palette and fill flag are set only when they change.
        if (palette != w->palette()) w->setPalette(palette);
        if (w->autoFillBackground() != fill) w->setAutoFillBackground(fill);
    }

    // UncheckGroup relies on DLGC_RADIOBUTTON to find radio siblings.
    UINT DialogCode(const MSG*) const override
    {
        switch (Type()) {
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON:
        case BS_PUSHBOX:
        case BS_OWNERDRAW:
        case BS_USERBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
        default: return DLGC_BUTTON;
        }
    }

    void FocusChanged(bool gained) override
    {
        // Focus changes are reported only with BS_NOTIFY.
        if (Style() & BS_NOTIFY) NotifyCommand(gained ? BN_SETFOCUS : BN_KILLFOCUS);
    }

    bool ControlMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        switch (message) {
        case BM_GETCHECK:
            result = static_cast<LRESULT>(Check());
            return true;
        case BM_SETCHECK:
            SetCheck(static_cast<UINT>(wParam));
            return true;
        case BM_GETSTATE: {
            UINT state = Check();
            // Example: a checked box held down with focus gives 1 | 4 | 8 = 13.
            if (m_button && m_button->isDown()) state |= BST_PUSHED;
            if (m_widget && m_widget->hasFocus()) state |= BST_FOCUS;
            result = static_cast<LRESULT>(state);
            return true;
        }
        case BM_SETSTATE:
            // Changes only the pressed look; no click or notification follows.
            if (m_button) m_button->setDown(wParam != 0);
            return true;
        case BM_SETSTYLE: {
            // Replaces the low word and keeps the high window-style word: 0x50010000 with wParam 1
            // becomes 0x50010001.
            const DWORD style = (Style() & ~0xFFFFu) | LOWORD(wParam);
            ::SetWindowLongPtrW(m_hwnd, GWL_STYLE, static_cast<LONG_PTR>(style));
            // Keeps Qt's default-button look in step with the new type.
            if (auto* push = qobject_cast<QPushButton*>(m_button)) push->setDefault(Type() == BS_DEFPUSHBUTTON);
            if (m_widget) m_widget->update();
            return true;
        }
        case BM_CLICK:
            // Disabled buttons ignore it; otherwise click() runs the state change and then
            // BN_CLICKED.
            if (m_button && m_button->isEnabled()) m_button->click();
            return true;
        case BM_SETIMAGE:
            // Returns the previous handle of the same kind; any other wParam changes nothing and
            // leaves result as the caller set it.
            if (wParam == IMAGE_ICON) {
                result = m_icon.ToLParam();
                m_icon = HICON::FromLParam(lParam);
                ShowImage(ImageFromIcon(m_icon));
            } else if (wParam == IMAGE_BITMAP) {
                result = m_bitmap.ToLParam();
                m_bitmap = HBITMAP(HGDIOBJ::FromLParam(lParam));
                ShowImage(ImageFromBitmap(m_bitmap));
            }
            return true;
        case BM_GETIMAGE:
            result = wParam == IMAGE_ICON ? m_icon.ToLParam() : m_bitmap.ToLParam();
            return true;
        case WM_LBUTTONDBLCLK:
            MarkDefaultReached(message, wParam);
            // Sends BN_DOUBLECLICKED only with BS_NOTIFY or for owner-drawn and radio kinds, but
            // always consumes the message.
            if ((Style() & BS_NOTIFY) || Type() == BS_OWNERDRAW || Type() == BS_RADIOBUTTON ||
                Type() == BS_AUTORADIOBUTTON) {
                NotifyCommand(BN_DOUBLECLICKED);
            }
            return true;
        default:
            // False leaves the message to other handling.
            return false;
        }
    }

private:
    DWORD Type() const { return Style() & BS_TYPEMASK; }

    // A null image clears the icon but keeps the last icon size.
    void ShowImage(const QImage& image)
    {
        if (!m_button) return;
        m_button->setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
        if (!image.isNull()) m_button->setIconSize(image.size());
    }

    UINT Check() const
    {
        // A widget that is not checkable, or a group box, always reads as unchecked.
        if (!m_button || !m_button->isCheckable()) return BST_UNCHECKED;
        if (auto* box = qobject_cast<QCheckBox*>(m_button)) {
            switch (box->checkState()) {
            case Qt::Checked: return BST_CHECKED;
            case Qt::PartiallyChecked: return BST_INDETERMINATE;
            default: return BST_UNCHECKED;
            }
        }
        return m_button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    }

    void SetCheck(UINT state)
    {
        if (!m_button) return;
        // Blocking signals means a programmatic check change sends no BN_CLICKED.
        const QSignalBlocker block(m_button);
        if (auto* box = qobject_cast<QCheckBox*>(m_button)) {
            box->setCheckable(true);
            // On a two-state box, BST_INDETERMINATE and any other nonzero value become Checked.
            if (state == BST_INDETERMINATE && box->isTristate()) {
                box->setCheckState(Qt::PartiallyChecked);
            } else {
                box->setCheckState(state == BST_UNCHECKED ? Qt::Unchecked : Qt::Checked);
            }
        } else if (qobject_cast<QRadioButton*>(m_button)) {
            m_button->setCheckable(true);
            m_button->setChecked(state != BST_UNCHECKED);
        }
    }

    // A click: automatic kinds change their state; others leave it.
    void NextState()
    {
        switch (Type()) {
        case BS_AUTOCHECKBOX:
            SetCheck(Check() == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
            break;
        case BS_AUTO3STATE:
            // Cycles unchecked, checked, indeterminate and back to unchecked.
            SetCheck(Check() == BST_UNCHECKED ? BST_CHECKED
                     : Check() == BST_CHECKED ? BST_INDETERMINATE
                                              : BST_UNCHECKED);
            break;
        case BS_AUTORADIOBUTTON:
            // The others are cleared before this one is checked.
            UncheckGroup();
            SetCheck(BST_CHECKED);
            break;
        default:
            break;
        }
    }

    // The other automatic radio buttons of the WS_GROUP group.
    void UncheckGroup()
    {
        // Without a peer parent, or if this window is not among its children, nothing is
        // unchecked.
        WidgetPeer* parent = Of(ParentHandle());
        if (!parent) return;
        const std::vector<HWND> siblings = parent->Children();
        const auto at = std::find(siblings.begin(), siblings.end(), m_hwnd);
        if (at == siblings.end()) return;
        auto first = at;
        while (first != siblings.begin() && !(::GetWindowLongPtrW(*first, GWL_STYLE) & WS_GROUP)) --first;
        auto last = at + 1;
        while (last != siblings.end() && !(::GetWindowLongPtrW(*last, GWL_STYLE) & WS_GROUP)) ++last;
        for (auto it = first; it != last; ++it) {
            if (*it == m_hwnd) continue;
            const DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(*it, GWL_STYLE));
            // Only automatic radio buttons whose dialog code confirms a radio are cleared, via
            // BM_SETCHECK, so they send no BN_CLICKED.
            if ((style & BS_TYPEMASK) == BS_AUTORADIOBUTTON &&
                (::SendMessageW(*it, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)) {
                ::SendMessageW(*it, BM_SETCHECK, BST_UNCHECKED, 0);
            }
        }
    }

    // Set for every kind but group boxes; m_group is set only for them. QPointer becomes null if
    // the widget is destroyed.
    QPointer<QAbstractButton> m_button;
    QPointer<QGroupBox> m_group;
    // Last handles given by BM_SETIMAGE, returned as the old value by the next set.
    HICON m_icon;
    HBITMAP m_bitmap;
};

std::unique_ptr<WidgetPeer> MakeButton(HWND hwnd, const CREATESTRUCTW& cs, QWidget* parent)
{
    return std::make_unique<ButtonPeer>(hwnd, cs, parent);
}

// Runs at static initialization, tying the class name to MakeButton; the bool is kept only to
// force the call.
const bool kRegistered = RegisterWindowClass(u"Button", &MakeButton, &NewStandIn<CButton>);

}  // namespace

}  // namespace platform::ui
