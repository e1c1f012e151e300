/*
 * Implements the "Edit" window class by backing each window with EditPeer, which wraps a QLineEdit
 * or, for ES_MULTILINE, a QPlainTextEdit. Edit messages reach ControlMessage, which turns them
 * into widget calls. Typed characters arrive as WM_CHAR and go to Character, which applies the
 * read-only, number, case and limit rules before letting the character through. Multi-line widgets
 * hold LF line ends but report CR LF, so ToWindows and ToQt convert positions, counting each break
 * as two characters. The peer keeps its own modified flag, limit, password character and
 * formatting rect. m_settingText and m_quiet keep programmatic text changes from setting the flag
 * or, for multi-line, from notifying.
 */
#include "platform/ui/Edit.h"

#include "platform/ui/InputRouting.h"
#include "platform/ui/WidgetPeer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <cstring>

IMPLEMENT_DYNAMIC(CEdit, CWnd)

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // The class name matches the RegisterWindowClass call at the end of the file.
    return CreateEx(0, u"Edit", u"", dwStyle, rect, pParentWnd, nID);
}

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll)
{
    SendMessage(EM_SETSEL, static_cast<WPARAM>(nStartChar), nEndChar);
    // EM_SCROLLCARET only scrolls multi-line edits; a single-line one ignores it.
    if (!bNoScroll) SendMessage(EM_SCROLLCARET);
}

void CEdit::GetSel(int& nStartChar, int& nEndChar) const
{
    DWORD start = 0;
    DWORD end = 0;
    // The peer writes the full positions through these pointers, while the message's return value
    // clips each to 16 bits.
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    nStartChar = static_cast<int>(start);
    nEndChar = static_cast<int>(end);
}

namespace platform::ui {

namespace {

// Matches the QLineEdit maxLength set in the constructor. kLargestLimit replaces a limit of zero,
// a negative one or a too-large one.
constexpr int kDefaultLimit = 32767;
constexpr int kLargestLimit = 0x7FFFFFFE;

QString FromWindowsLines(QString text)
{
    // CR LF has to be replaced before lone CRs; otherwise each CR LF would become two breaks.
    // Example: "a\r\nb\rc" becomes "a\nb\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

QString ToWindowsLines(QString text)
{
    // Expects LF-only text, as the widget holds; each LF becomes CR LF.
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

class EditPeer final : public WidgetPeer {
public:
    EditPeer(HWND hwnd, const CREATESTRUCTW& cs, QWidget* parent) : WidgetPeer(hwnd, cs)
    {
        const DWORD style = static_cast<DWORD>(cs.style);
        // A frame is drawn for WS_BORDER or either edge extended style.
        const bool frame = (style & WS_BORDER) || (static_cast<DWORD>(cs.dwExStyle) & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
        // Only the single-line widget uses this alignment.
        Qt::Alignment align = (style & ES_RIGHT) ? Qt::AlignRight : (style & ES_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft;
        QWidget* widget = nullptr;
        if (style & ES_MULTILINE) {
            auto* text = new QPlainTextEdit(parent);
            text->setReadOnly(style & ES_READONLY);
            text->setTabChangesFocus(true);
            // A multi-line edit wraps at the widget width unless ES_AUTOHSCROLL or WS_HSCROLL is
            // set.
            const bool wrap = !(style & (ES_AUTOHSCROLL | WS_HSCROLL));
            text->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
            // Scroll bars are either always shown or never, following the style bits.
            text->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
            text->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
            if (!frame) text->setFrameShape(QFrame::NoFrame);
            // As for the single line below, the menu and drops are turned off so that paste goes
            // through WM_PASTE.
            text->setContextMenuPolicy(Qt::NoContextMenu);
            text->setAcceptDrops(false);
            text->viewport()->setAcceptDrops(false);
            QObject::connect(text, &QPlainTextEdit::textChanged, this, [this] { Changed(); });
            m_multi = text;
            widget = text;
        } else {
            auto* line = new QLineEdit(parent);
            line->setReadOnly(style & ES_READONLY);
            line->setFrame(frame);
            line->setAlignment(align | Qt::AlignVCenter);
            line->setMaxLength(kDefaultLimit);
            if (style & ES_PASSWORD) {
                line->setEchoMode(QLineEdit::Password);
                // This is the value EM_GETPASSWORDCHAR reports.
                m_passwordChar = u'*';
            }
            // Paste, drops and the standard menu would pass by WM_PASTE.
            line->setContextMenuPolicy(Qt::NoContextMenu);
            line->setDragEnabled(false);
            line->setAcceptDrops(false);
            QObject::connect(line, &QLineEdit::textChanged, this, [this] { Changed(); });
            m_line = line;
            widget = line;
        }
        // The initial text is set with m_settingText on, so the new control does not start out
        // modified.
        Attach(widget, cs);
        m_settingText = true;
        SetQtText(FromWindowsLines(m_text));
        m_settingText = false;
    }

    // Example: a widget holding "a\nb" reports "a\r\nb".
    QString Text() const override { return m_multi ? ToWindowsLines(QtText()) : QtText(); }

    void SetText(const QString& text) override
    {
        // Setting the text clears the modified flag; a multi-line edit tells
        // nothing of it, a single-line one sends EN_UPDATE and EN_CHANGE.
        m_settingText = true;
        // Only multi-line edits stay quiet; single-line ones notify through Changed.
        m_quiet = m_multi != nullptr;
        SetQtText(m_multi ? FromWindowsLines(text) : text);
        m_quiet = false;
        m_settingText = false;
        // Clears any earlier modification as well.
        m_modified = false;
    }

    QWidget* FocusWidget() const override { return m_widget; }

    // Read-only or disabled edits ask their parent for static-control colours.
    UINT CtlColorMessage() const override
    {
        const bool readOnly = (Style() & ES_READONLY) || (m_widget && !m_widget->isEnabled());
        return readOnly ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
    }

    void ApplyColors(COLORREF text, COLORREF back, bool transparent) override
    {
        QWidget* w = m_widget;
        if (!w) return;
        QPalette palette = w->palette();
        if (text != CLR_INVALID) SetEnabledColor(palette, QPalette::Text, ToQColor(text), (Style() & WS_DISABLED) != 0);
        if (!transparent && back != CLR_INVALID) SetEnabledColor(palette, QPalette::Base, ToQColor(back), (Style() & WS_DISABLED) != 0);
        // The palette is only assigned when a colour actually changed.
        if (palette != w->palette()) w->setPalette(palette);
    }

    UINT DialogCode(const MSG* msg) const override
    {
        UINT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        // The Return key is claimed only by multi-line edits with ES_WANTRETURN.
        if (m_multi && (Style() & ES_WANTRETURN) && msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
            code |= DLGC_WANTALLKEYS;
        }
        return code;
    }

    void FocusChanged(bool gained) override { NotifyCommand(gained ? EN_SETFOCUS : EN_KILLFOCUS); }

    bool ControlMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        switch (message) {
        case WM_CHAR:
            // All characters pass through Character so that the style rules and the limit apply.
            Character(message, wParam);
            return true;
        case WM_PASTE:
            Paste();
            return true;
        case WM_CUT:
            // Cut does nothing on a read-only edit.
            if (!ReadOnly()) {
                if (m_line) m_line->cut();
                if (m_multi) m_multi->cut();
            }
            return true;
        case WM_COPY:
            // A password edit never copies its text to the clipboard.
            if (m_line && m_line->echoMode() == QLineEdit::Normal) m_line->copy();
            if (m_multi) m_multi->copy();
            return true;
        case WM_CLEAR:
            if (!ReadOnly()) InsertQt(QString());
            return true;
        case WM_UNDO:
        case EM_UNDO:
            if (m_line) m_line->undo();
            if (m_multi) m_multi->undo();
            // Reports TRUE even when there was nothing to undo.
            result = TRUE;
            return true;
        case EM_CANUNDO:
            result = m_line ? m_line->isUndoAvailable() : (m_multi && m_multi->document()->isUndoAvailable());
            return true;
        case EM_EMPTYUNDOBUFFER:
            if (m_multi) m_multi->document()->clearUndoRedoStacks();
            // QLineEdit has no call that only clears undo, but setText clears its undo history.
            // The flags keep the modified state and the notifications as they were.
            if (m_line) {
                const QString text = m_line->text();
                m_settingText = true;
                m_quiet = true;
                m_line->setText(text);
                m_quiet = false;
                m_settingText = false;
            }
            return true;
        case EM_GETSEL: {
            int start = 0;
            int end = 0;
            Selection(start, end);
            if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
            if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
            // Example: a selection from 70000 to 70005 returns 0xFFFF in both halves; the pointers
            // still receive the full values.
            result = static_cast<LRESULT>(MAKELONG(static_cast<WORD>(std::min(start, 0xFFFF)), static_cast<WORD>(std::min(end, 0xFFFF))));
            return true;
        }
        case EM_SETSEL:
            // wParam is read as signed, so a start of -1 reaches SetSelection as -1.
            SetSelection(static_cast<int>(static_cast<std::intptr_t>(wParam)), static_cast<int>(lParam));
            return true;
        case EM_REPLACESEL:
            // Replaces the selection without checking the text limit; multi-line text is converted
            // to LF first.
            InsertQt(m_multi ? FromWindowsLines(ToQString(reinterpret_cast<LPCWSTR>(lParam)))
                             : ToQString(reinterpret_cast<LPCWSTR>(lParam)));
            m_modified = true;
            return true;
        case EM_SCROLLCARET:
            if (m_multi) m_multi->ensureCursorVisible();
            return true;
        case EM_LINESCROLL:
            if (m_multi) {
                m_multi->verticalScrollBar()->setValue(m_multi->verticalScrollBar()->value() + static_cast<int>(lParam));
                m_multi->horizontalScrollBar()->setValue(m_multi->horizontalScrollBar()->value() +
                                                         static_cast<int>(static_cast<std::intptr_t>(wParam)));
            }
            result = TRUE;
            return true;
        case EM_GETFIRSTVISIBLELINE:
            // The first visible line is the block found at the viewport's top-left corner.
            result = m_multi ? m_multi->cursorForPosition(QPoint(0, 0)).blockNumber() : 0;
            return true;
        case EM_GETMODIFY:
            result = m_modified ? TRUE : FALSE;
            return true;
        case EM_SETMODIFY:
            m_modified = wParam != 0;
            return true;
        case EM_LIMITTEXT: {
            const std::intptr_t limit = static_cast<std::intptr_t>(wParam);
            // Example: 0 or -5 gives kLargestLimit, and 100 gives 100. Only Character and Paste
            // check the limit, through Room.
            m_limit = limit <= 0 || limit > kLargestLimit ? kLargestLimit : static_cast<int>(limit);
            return true;
        }
        case EM_GETLIMITTEXT:
            result = m_limit;
            return true;
        case EM_SETREADONLY: {
            const bool readOnly = wParam != 0;
            if (m_line) m_line->setReadOnly(readOnly);
            if (m_multi) m_multi->setReadOnly(readOnly);
            // The style bit is kept in step with the widget, because ReadOnly and CtlColorMessage
            // read the style.
            const DWORD style = Style();
            ::SetWindowLongPtrW(m_hwnd, GWL_STYLE,
                                static_cast<LONG_PTR>(readOnly ? (style | ES_READONLY) : (style & ~ES_READONLY)));
            if (m_widget) m_widget->update();
            result = TRUE;
            return true;
        }
        case EM_SETPASSWORDCHAR:
            if (m_line) {
                m_passwordChar = static_cast<char16_t>(wParam);
                // A zero character turns masking off, and that zero is what EM_GETPASSWORDCHAR
                // then returns.
                m_line->setEchoMode(wParam ? QLineEdit::Password : QLineEdit::Normal);
            }
            return true;
        case EM_GETPASSWORDCHAR:
            result = m_passwordChar;
            return true;
        case EM_GETLINECOUNT:
            // A single-line edit always counts one line.
            result = m_multi ? m_multi->document()->blockCount() : 1;
            return true;
        case EM_LINEINDEX:
            result = LineIndex(static_cast<int>(static_cast<std::intptr_t>(wParam)));
            return true;
        case EM_LINEFROMCHAR:
            result = LineFromChar(static_cast<int>(static_cast<std::intptr_t>(wParam)));
            return true;
        case EM_LINELENGTH:
            result = LineLength(static_cast<int>(static_cast<std::intptr_t>(wParam)));
            return true;
        case EM_GETLINE: {
            auto* buffer = reinterpret_cast<LPWSTR>(lParam);
            if (!buffer) return true;
            // The first character of the buffer holds its capacity in characters. No terminating
            // zero is written. Example: a capacity of 5 and the line "hello world" copy "hello"
            // and return 5.
            const int capacity = buffer[0];
            const QString line = Line(static_cast<int>(wParam));
            const int n = std::min<int>(capacity, static_cast<int>(line.size()));
            std::memcpy(buffer, line.utf16(), static_cast<std::size_t>(n) * sizeof(char16_t));
            result = n;
            return true;
        }
        case EM_GETRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            if (rect) *rect = FormattingRect();
            return true;
        }
        case EM_SETRECT:
        case EM_SETRECTNP: {
            auto* rect = reinterpret_cast<const RECT*>(lParam);
            if (rect && m_widget) {
                // Remembered for EM_GETRECT. For single-line edits, the margins are the distances
                // to the widget's edges; example: width 100 and right 90 give a right margin of
                // 10.
                m_rect = *rect;
                m_haveRect = true;
                if (m_line) {
                    m_line->setTextMargins(std::max(0, static_cast<int>(rect->left)), std::max(0, static_cast<int>(rect->top)),
                                           std::max(0, m_widget->width() - static_cast<int>(rect->right)),
                                           std::max(0, m_widget->height() - static_cast<int>(rect->bottom)));
                }
            }
            return true;
        }
        case EM_SETMARGINS:
            return true;
        default:
            // Unhandled messages go back to the caller's default handling.
            return false;
        }
    }

private:
    bool ReadOnly() const { return (Style() & ES_READONLY) != 0; }

    QString QtText() const
    {
        if (m_line) return m_line->text();
        if (m_multi) return m_multi->toPlainText();
        return QString();
    }

    void SetQtText(const QString& text)
    {
        if (m_line) m_line->setText(text);
        if (m_multi) m_multi->setPlainText(text);
    }

    void Changed()
    {
        // Programmatic text changes leave the flag alone, and quiet ones also send no
        // notification.
        if (!m_settingText) m_modified = true;
        if (m_quiet) return;
        NotifyCommand(EN_UPDATE);
        // EN_CHANGE is sent only if the window still exists after EN_UPDATE, since a handler of
        // EN_UPDATE may destroy it.
        if (::IsWindow(m_hwnd)) NotifyCommand(EN_CHANGE);
    }

    // Positions count CR LF as two characters, as programs expect.
    int ToWindows(int qtPos) const
    {
        // Example: in "ab\ncd", widget position 4 (before 'd') is Windows position 5.
        if (!m_multi) return qtPos;
        const QString text = QtText();
        // Clamping keeps the count of breaks within the text for positions outside it.
        const int end = std::clamp(qtPos, 0, static_cast<int>(text.size()));
        return qtPos + static_cast<int>(text.left(end).count(u'\n'));
    }

    int ToQt(int winPos) const
    {
        if (!m_multi) return winPos;
        const QString text = QtText();
        int w = 0;
        for (int i = 0; i < text.size(); ++i) {
            // Example: in "ab\r\ncd", Windows position 3 (between CR and LF) maps to widget
            // position 3, after the break. Positions past the end map to the text's length.
            if (w >= winPos) return i;
            w += text[i] == u'\n' ? 2 : 1;
        }
        return static_cast<int>(text.size());
    }

    void Selection(int& start, int& end) const
    {
        if (m_line) {
            // For the single line, the end is worked out from the selected text's length; with no
            // selection, both ends are the caret.
            if (m_line->hasSelectedText()) {
                start = m_line->selectionStart();
                end = start + static_cast<int>(m_line->selectedText().size());
            } else {
                start = end = m_line->cursorPosition();
            }
        } else if (m_multi) {
            const QTextCursor cursor = m_multi->textCursor();
            start = ToWindows(cursor.selectionStart());
            end = ToWindows(cursor.selectionEnd());
        }
    }

    void SetSelection(int start, int end)
    {
        const int length = static_cast<int>(QtText().size());
        // Example: (0, -1) selects all the text, as Ctrl+A does.
        if (start < 0) {
            // -1: no selection, the caret stays.
            if (m_line) m_line->deselect();
            if (m_multi) {
                QTextCursor c = m_multi->textCursor();
                c.clearSelection();
                m_multi->setTextCursor(c);
            }
            return;
        }
        int qs = ToQt(start);
        // An end of -1 means the end of the text, and both ends are clamped to the text.
        int qe = end < 0 ? length : ToQt(end);
        qs = std::clamp(qs, 0, length);
        qe = std::clamp(qe, 0, length);
        if (m_line) m_line->setSelection(qs, qe - qs);
        if (m_multi) {
            QTextCursor c = m_multi->textCursor();
            c.setPosition(qs);
            c.setPosition(qe, QTextCursor::KeepAnchor);
            m_multi->setTextCursor(c);
        }
    }

    void InsertQt(const QString& text)
    {
        if (m_line) {
            // insert() obeys the line edit's own length, which is larger than
            // any limit the program sets.
            m_line->insert(text);
        }
        // Inserts at the cursor, replacing any selection.
        if (m_multi) m_multi->textCursor().insertText(text);
    }

    int SelectedLength() const
    {
        int start = 0;
        int end = 0;
        Selection(start, end);
        return end - start;
    }

    // The selected characters do not count, because typing replaces them. Example: limit 10, text
    // of 8 characters with 3 selected gives 10 - (8 - 3) = 5.
    int Room() const { return std::max(0, m_limit - (static_cast<int>(Text().size()) - SelectedLength())); }

    void Character(UINT message, WPARAM wParam)
    {
        const char16_t ch = static_cast<char16_t>(wParam);
        switch (ch) {
        case 0x01:  // Ctrl+A
            SetSelection(0, -1);
            return;
        // These control characters are sent back to the window as clipboard and undo messages, so
        // a subclass handling those messages sees them.
        case 0x03:
            ::SendMessageW(m_hwnd, WM_COPY, 0, 0);
            return;
        case 0x16:
            ::SendMessageW(m_hwnd, WM_PASTE, 0, 0);
            return;
        case 0x18:
            ::SendMessageW(m_hwnd, WM_CUT, 0, 0);
            return;
        case 0x1A:
            ::SendMessageW(m_hwnd, WM_UNDO, 0, 0);
            return;
        case 8:
            // Backspace is let through without checking the limit.
            if (!ReadOnly()) AcceptCharacter(message, wParam);
            return;
        case 13:
            // Room must be above 1 because a Return becomes CR LF, two characters.
            if (m_multi && !ReadOnly() && Room() > 1) AcceptCharacter(message, wParam);
            return;
        default:
            break;
        }
        // Other control characters and all typing on a read-only edit are dropped.
        if (ch < 0x20 || ReadOnly()) return;
        const DWORD style = Style();
        if ((style & ES_NUMBER) && !(ch >= u'0' && ch <= u'9')) {
            ::MessageBeep(0);
            return;
        }
        if (Room() < 1) {
            // With no room, the character is dropped and EN_MAXTEXT is sent.
            NotifyCommand(EN_MAXTEXT);
            return;
        }
        char16_t typed = ch;
        if (style & ES_UPPERCASE) typed = QChar(ch).toUpper().unicode();
        if (style & ES_LOWERCASE) typed = QChar(ch).toLower().unicode();
        // A character changed by the case styles is typed afresh through TypeCharacter; an
        // unchanged one continues as it came.
        if (typed != ch) {
            TypeCharacter(FocusWidget(), typed);
            return;
        }
        AcceptCharacter(message, wParam);
    }

    void Paste()
    {
        if (ReadOnly()) return;
        QString text = QGuiApplication::clipboard()->text();
        if (m_line) {
            // A single line takes the clipboard up to its first line break.
            const qsizetype br = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
            // Example: a clipboard holding "ab\r\ncd" pastes "ab".
            if (br >= 0) text.truncate(br);
        } else {
            text = FromWindowsLines(text);
        }
        const DWORD style = Style();
        if (style & ES_UPPERCASE) text = text.toUpper();
        if (style & ES_LOWERCASE) text = text.toLower();
        const int room = Room();
        bool cut = false;
        if (ToWindows(static_cast<int>(text.size())) > room) {
            // Keeps the longest prefix that fits. Example: room 3 and multi-line text "a\nbc" keep
            // "a\n", which counts 3.
            int keep = 0;
            while (keep < text.size() && ToWindowsLength(text.left(keep + 1)) <= room) ++keep;
            text.truncate(keep);
            cut = true;
        }
        if (!text.isEmpty()) InsertQt(text);
        // The flag is set even when nothing was inserted.
        m_modified = true;
        if (cut) NotifyCommand(EN_MAXTEXT);
    }

    int ToWindowsLength(const QString& qt) const
    {
        // Each LF counts two in multi-line text.
        return m_multi ? static_cast<int>(qt.size() + qt.count(u'\n')) : static_cast<int>(qt.size());
    }

    int LineFromChar(int winPos) const
    {
        if (!m_multi) return 0;
        // A negative position means the line with the caret.
        if (winPos < 0) return m_multi->textCursor().blockNumber();
        return m_multi->document()->findBlock(ToQt(winPos)).blockNumber();
    }

    int LineIndex(int line) const
    {
        if (!m_multi) return line <= 0 ? 0 : -1;
        if (line < 0) line = m_multi->textCursor().blockNumber();
        const QTextBlock block = m_multi->document()->findBlockByNumber(line);
        // A line number past the end gives -1.
        return block.isValid() ? ToWindows(block.position()) : -1;
    }

    int LineLength(int winPos) const
    {
        // A single-line edit returns the whole text's length, whatever the position.
        if (!m_multi) return static_cast<int>(QtText().size());
        const QTextBlock block = winPos < 0 ? m_multi->textCursor().block() : m_multi->document()->findBlock(ToQt(winPos));
        // The length of the line holding the given character position, not counting the line
        // break.
        return block.isValid() ? static_cast<int>(block.text().size()) : 0;
    }

    QString Line(int line) const
    {
        if (!m_multi) return line == 0 ? QtText() : QString();
        const QTextBlock block = m_multi->document()->findBlockByNumber(line);
        return block.isValid() ? block.text() : QString();
    }

    RECT FormattingRect() const
    {
        if (m_haveRect) return m_rect;
        if (!m_widget) return RECT{};
        const int lineHeight = m_widget->fontMetrics().height();
        // Without a set rect, the default is inset one pixel left and right and is the full height
        // for multi-line edits or one font line for single-line ones.
        return RECT{1, 0, std::max(1, m_widget->width() - 1), m_multi ? m_widget->height() : lineHeight};
    }

    // After construction, exactly one of these is non-null. QPointer becomes null if the widget is
    // deleted.
    QPointer<QLineEdit> m_line;
    QPointer<QPlainTextEdit> m_multi;
    // Counted in Windows characters, so multi-line breaks count two.
    int m_limit = kDefaultLimit;
    bool m_modified = false;
    bool m_settingText = false;
    bool m_quiet = false;
    char16_t m_passwordChar = 0;
    RECT m_rect{};
    // m_rect is valid only when this is set.
    bool m_haveRect = false;
};

std::unique_ptr<WidgetPeer> MakeEdit(HWND hwnd, const CREATESTRUCTW& cs, QWidget* parent)
{
    return std::make_unique<EditPeer>(hwnd, cs, parent);
}

// Registering at static initialization ties the "Edit" class to MakeEdit; the flag itself is not
// read.
const bool kRegistered = RegisterWindowClass(u"Edit", &MakeEdit, &NewStandIn<CEdit>);

}  // namespace

}  // namespace platform::ui
