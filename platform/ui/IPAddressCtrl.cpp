/*
 * Implements the IP address control as a sunken frame holding four line edits, with dot labels
 * between them, registered under WC_IPADDRESS so that creating that class builds an IpPeer. The
 * IPM_ messages read and write the fields as one word, with field 0 in the top byte. WM_CHAR
 * passes only digits and backspace on to AcceptCharacter, and turns a full stop or space into a
 * move to the next field. A ProgramChange guard marks writes made by the peer itself, so that
 * EN_CHANGE reports only the user's edits. Leaving a field clamps it to that field's range and
 * sends IPN_FIELDCHANGED.
 */
#include "platform/ui/IPAddressCtrl.h"

#include "platform/ui/WidgetPeer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <array>

namespace {

// The byte of a word that starts at a bit: an address keeps its first field
// in the top byte, a range its low bound in the bottom one.
constexpr BYTE ByteAt(std::uintptr_t word, int shift) { return static_cast<BYTE>((word >> shift) & 0xFF); }

}  // namespace

IMPLEMENT_DYNAMIC(CIPAddressCtrl, CWnd)

BOOL CIPAddressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // The caption is empty; fields are filled later through SetText or IPM_SETADDRESS.
    return CreateEx(0, WC_IPADDRESS, u"", dwStyle, rect, pParentWnd, nID);
}

// Reads the packed word with the DWORD overload, then splits it top byte first: 0x0A000001 gives
// 10, 0, 0, 1. The count returned lets a caller tell a blank field from a real 0.
int CIPAddressCtrl::GetAddress(BYTE& nField0, BYTE& nField1, BYTE& nField2, BYTE& nField3) const
{
    DWORD address = 0;
    const int count = GetAddress(address);
    nField0 = ByteAt(address, 24);
    nField1 = ByteAt(address, 16);
    nField2 = ByteAt(address, 8);
    nField3 = ByteAt(address, 0);
    return count;
}

namespace platform::ui {

namespace {

// Sizes the field and range arrays and bounds every field index used below.
constexpr int kFields = 4;

class IpPeer final : public WidgetPeer {
public:
    IpPeer(HWND hwnd, const CREATESTRUCTW& cs, QWidget* parent) : WidgetPeer(hwnd, cs)
    {
        auto* frame = new QFrame(parent);
        frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        frame->setAutoFillBackground(true);
        frame->setBackgroundRole(QPalette::Base);
        auto* layout = new QHBoxLayout(frame);
        layout->setContentsMargins(2, 1, 2, 1);
        layout->setSpacing(0);
        // Each field holds at most three characters (setMaxLength), which together with the
        // textEdited handler makes a third digit hop to the next field.
        for (int i = 0; i < kFields; ++i) {
            auto* field = new QLineEdit(frame);
            field->setFrame(false);
            field->setAlignment(Qt::AlignCenter);
            field->setMaxLength(3);
            field->setContextMenuPolicy(Qt::NoContextMenu);
            field->setAcceptDrops(false);
            m_fields[static_cast<std::size_t>(i)] = field;
            layout->addWidget(field, 1);
            // Dots go only between fields, so four fields get three labels.
            if (i + 1 < kFields) {
                auto* dot = new QLabel(QStringLiteral("."), frame);
                dot->setAlignment(Qt::AlignCenter);
                layout->addWidget(dot);
            }
            // textChanged fires for program writes too; m_program filters those out, so only the
            // user's typing raises EN_CHANGE.
            QObject::connect(field, &QLineEdit::textChanged, this, [this] {
                if (!m_program) NotifyCommand(EN_CHANGE);
            });
            // textEdited fires only on user edits, so SetText or IPM_SETADDRESS writing "255"
            // never moves the focus.
            QObject::connect(field, &QLineEdit::textEdited, this, [this, i](const QString& text) {
                // A third digit moves on to the next field.
                if (text.size() == 3 && i + 1 < kFields) MoveTo(i + 1);
            });
            // editingFinished fires when the field loses focus or Return is pressed; Leave then
            // validates the field and reports it.
            QObject::connect(field, &QLineEdit::editingFinished, this, [this, i] { Leave(i); });
        }
        // Focusing the frame lands in the first field.
        frame->setFocusProxy(m_fields[0]);
        Attach(frame, cs);
    }

    QWidget* FocusWidget() const override { return m_fields[0]; }
    UINT DialogCode(const MSG*) const override { return DLGC_WANTCHARS | DLGC_WANTARROWS; }
    UINT CtlColorMessage() const override { return WM_CTLCOLOREDIT; }

    // Blank fields stay empty in the joined text, so fields 10, blank, 0, 1 read as "10..0.1".
    QString Text() const override
    {
        QStringList parts;
        for (const auto& f : m_fields) parts << (f ? f->text() : QString());
        return parts.join(u'.');
    }

    // Each dot-separated part is trimmed and parsed. A part that is missing or not a number blanks
    // its field, values are clamped to 0..255 (not to the field's own range), and parts past the
    // fourth are ignored. For example, "1.2.300" gives 1, 2, 255 and a blank field.
    void SetText(const QString& text) override
    {
        const QStringList parts = text.split(u'.');
        ProgramChange change(*this);
        for (int i = 0; i < kFields; ++i) {
            if (!m_fields[static_cast<std::size_t>(i)]) continue;
            bool ok = false;
            const int value = i < parts.size() ? parts[i].trimmed().toInt(&ok) : 0;
            m_fields[static_cast<std::size_t>(i)]->setText(ok ? QString::number(std::clamp(value, 0, 255)) : QString());
        }
    }

    void FocusChanged(bool gained) override { NotifyCommand(gained ? EN_SETFOCUS : EN_KILLFOCUS); }

    bool ControlMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        switch (message) {
        // Clears all fields under the guard, so no EN_CHANGE is sent.
        case IPM_CLEARADDRESS: {
            ProgramChange change(*this);
            for (auto& f : m_fields)
                if (f) f->clear();
            return true;
        }
        // Field i takes the byte at shift 8 * (3 - i), so field 0 comes from bits 24 to 31. All
        // four fields get a number, so none stays blank, and the per-field ranges are not applied
        // here.
        case IPM_SETADDRESS: {
            const DWORD address = static_cast<DWORD>(lParam);
            ProgramChange change(*this);
            for (int i = 0; i < kFields; ++i) {
                const int value = static_cast<int>((address >> (8 * (kFields - 1 - i))) & 0xFF);
                if (m_fields[static_cast<std::size_t>(i)]) m_fields[static_cast<std::size_t>(i)]->setText(QString::number(value));
            }
            return true;
        }
        // A blank field contributes 0 but is not counted; the count is the result. With a null
        // lParam the address is built and dropped, and only the count is returned.
        case IPM_GETADDRESS: {
            DWORD address = 0;
            int count = 0;
            for (int i = 0; i < kFields; ++i) {
                const QString text = m_fields[static_cast<std::size_t>(i)] ? m_fields[static_cast<std::size_t>(i)]->text() : QString();
                int value = 0;
                if (!text.isEmpty()) {
                    value = std::clamp(text.toInt(), 0, 255);
                    ++count;
                }
                address |= static_cast<DWORD>(value) << (8 * (kFields - 1 - i));
            }
            if (lParam) *reinterpret_cast<DWORD*>(lParam) = address;
            result = count;
            return true;
        }
        // The low bound comes from bits 0 to 7 and the high bound from bits 8 to 15, swapped if
        // reversed: lParam 0x0A64 gives the range 10..100. Text already in the field is not
        // re-clamped until the field is next left.
        case IPM_SETRANGE: {
            const int field = static_cast<int>(wParam);
            if (field < 0 || field >= kFields) {
                result = FALSE;
                return true;
            }
            const int low = ByteAt(static_cast<std::uintptr_t>(lParam), 0);
            const int high = ByteAt(static_cast<std::uintptr_t>(lParam), 8);
            m_low[static_cast<std::size_t>(field)] = std::min(low, high);
            m_high[static_cast<std::size_t>(field)] = std::max(low, high);
            result = TRUE;
            return true;
        }
        // Any index is clamped to a real field, so 7 focuses field 3.
        case IPM_SETFOCUS:
            MoveTo(std::clamp(static_cast<int>(wParam), 0, kFields - 1));
            return true;
        case IPM_ISBLANK: {
            bool blank = true;
            for (const auto& f : m_fields)
                if (f && !f->text().isEmpty()) blank = false;
            result = blank ? TRUE : FALSE;
            return true;
        }
        // Every character is consumed. A full stop or space moves on only from a non-empty field
        // that is not the last one, and characters other than digits and backspace are dropped.
        case WM_CHAR: {
            const char16_t ch = static_cast<char16_t>(wParam);
            const int current = CurrentField();
            if (ch == u'.' || ch == u' ') {
                if (current >= 0 && current + 1 < kFields && m_fields[static_cast<std::size_t>(current)] &&
                    !m_fields[static_cast<std::size_t>(current)]->text().isEmpty()) {
                    MoveTo(current + 1);
                }
                return true;
            }
            if (ch == 8 || (ch >= u'0' && ch <= u'9')) AcceptCharacter(message, wParam);
            return true;
        }
        default:
            return false;
        }
    }

private:
    // Saves and restores the previous flag rather than clearing it, so nested guards leave it as
    // they found it.
    struct ProgramChange {
        explicit ProgramChange(IpPeer& p) : peer(p), saved(p.m_program) { p.m_program = true; }
        ~ProgramChange() { peer.m_program = saved; }
        IpPeer& peer;
        bool saved;
    };

    // Returns -1 when no field has focus; WM_CHAR then moves nowhere.
    int CurrentField() const
    {
        for (int i = 0; i < kFields; ++i)
            if (m_fields[static_cast<std::size_t>(i)] && m_fields[static_cast<std::size_t>(i)]->hasFocus()) return i;
        return -1;
    }

    // Selecting all the text makes the next keystroke replace the field's old value.
    void MoveTo(int field)
    {
        QLineEdit* f = m_fields[static_cast<std::size_t>(field)];
        if (!f) return;
        f->setFocus(Qt::OtherFocusReason);
        f->selectAll();
    }

    // A blank field sends nothing. Otherwise the text is rewritten when it is out of range or not
    // in plain form: with range 10..100, "150" becomes "100" and "007" becomes "10".
    // IPN_FIELDCHANGED then goes out with the clamped value whether or not the text changed.
    void Leave(int field)
    {
        QLineEdit* f = m_fields[static_cast<std::size_t>(field)];
        if (!f) return;
        const QString text = f->text();
        if (text.isEmpty()) return;
        const int value = text.toInt();
        const int clamped = std::clamp(value, m_low[static_cast<std::size_t>(field)], m_high[static_cast<std::size_t>(field)]);
        if (clamped != value || QString::number(value) != text) {
            ProgramChange change(*this);
            f->setText(QString::number(clamped));
        }
        NMIPADDRESS info;
        info.iField = field;
        info.iValue = clamped;
        NotifyParent(info.hdr, IPN_FIELDCHANGED);
    }

    // QPointer reads null once a line edit is destroyed, which is why each use checks it first.
    std::array<QPointer<QLineEdit>, kFields> m_fields;
    // Ranges start as the full 0..255 until IPM_SETRANGE narrows them.
    std::array<int, kFields> m_low{0, 0, 0, 0};
    std::array<int, kFields> m_high{255, 255, 255, 255};
    // True while the peer itself is writing to the fields.
    bool m_program = false;
};

std::unique_ptr<WidgetPeer> MakeIp(HWND hwnd, const CREATESTRUCTW& cs, QWidget* parent)
{
    return std::make_unique<IpPeer>(hwnd, cs, parent);
}

// Runs during static initialisation; the result is kept in a variable only so that the call
// happens.
const bool kRegistered = RegisterWindowClass(WC_IPADDRESS, &MakeIp, &NewStandIn<CIPAddressCtrl>);

}  // namespace

}  // namespace platform::ui
