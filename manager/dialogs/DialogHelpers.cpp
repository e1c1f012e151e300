/*
 * Shared services for the controller dialogs. They turn a controller reply into readable error
 * text, show message boxes after the active wait window is closed, and tie a wait window to a
 * scope. They also place modeless windows, send keystrokes to the main window's accelerators, and
 * own loaded icons. FormatReplyError reads only the reply's first line and looks up its hex code
 * in the alarm text table; ShowReplyError and ShowMessage build on it. Modeless placement uses a
 * process-wide list of handles and a locator that SetModelessRoomLocator must install before
 * ShowModelessWindow can place anything.
 */
#include "manager/dialogs/DialogHelpers.h"

#include "manager/core/AlarmText.h"
#include "manager/core/DataManager.h"
#include "manager/core/ManagerWindows.h"
#include "controller/NumberText.h"

#include "resources/manager/ctrldlgs_ids.h"

#include "platform/core/MessageBox.h"
#include "platform/core/ResourceModule.h"
#include "platform/ui/Accelerator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ResourceImages.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WinApp.h"

#include <algorithm>
#include <string_view>

namespace {
// The main window's accelerator table.
constexpr UINT kMainAcceleratorTable = 0x80;
}  // namespace

CString FormatReplyError(const CString& reply)
{
    if (reply.IsEmpty()) return CString();
    CString first = reply;
    // Only the first line counts: everything from the first CR or LF on is cut off.
    const int lineEnd = first.FindOneOf(u"\r\n");
    if (lineEnd >= 0) first = first.Left(lineEnd);
    // What happened in words first; the controller's own line follows as the detail.
    CString words;
    // A bare time-out has no code, so it gets its own text instead of an alarm lookup.
    if (first == CString(u"TimeOut")) {
        words = LoadText(IDS_CD_REPLY_TIMEOUT);
    } else if (const int equals = first.Find(u'='); equals >= 0) {
        // The two characters after the first '=' are read as a hex code. For "NG.1=42", codeText
        // is "42" and code is 0x42 = 66; a negative code skips all three lookups below.
        const CString codeText = first.Mid(equals + 1, 2);
        const int code = ParseHexByte(std::u16string_view(codeText));
        AlarmTextRecord record;
        // Only a reply that contains "NG." is read as a stop; an "=05" without it falls through to
        // the alarm table.
        if (code == kStoppedReplyCode && first.Find(u"NG.") >= 0) {
            // As a reply, 05 ends a move that a stop or the servo ended; as an
            // alarm the same number is another thing.
            words = LoadText(IDS_CD_REPLY_STOPPED);
        } else if (code >= 0 && LoadAlarmText(code, record) == kAlarmFound) {
            words = record.shortText;
            // Each non-empty long text goes on its own line after the short text.
            for (const CString* more : {&record.longText1, &record.longText2})
                if (!more->IsEmpty()) words += u"\n" + *more;
        } else if (code >= 0) {
            // A code the table lacks is shown as refused, with the two hex characters as they
            // came.
            words.Format(IDS_CD_REPLY_REFUSED, codeText.GetString());
        }
    }
    // With no '=', or with a code that did not parse, the first line is returned unchanged with no
    // detail part.
    if (words.IsEmpty()) return first;
    CString detail;
    detail.Format(IDS_CD_REPLY_DETAIL, first.GetString());
    return words + u"\n\n" + detail;
}

void ShowReplyError(HWND owner, const CString& reply)
{
    const CString text = FormatReplyError(reply);
    if (!text.IsEmpty()) ShowMessage(owner, text, MB_OK | MB_ICONEXCLAMATION);
}

bool EndsWithStopCode(const CString& reply)
{
    CString first = reply;
    const int lineEnd = first.FindOneOf(u"\r\n");
    if (lineEnd >= 0) first = first.Left(lineEnd);
    // Trailing whitespace is trimmed first, so "NG.1=05 " matches; only the text of the last two
    // characters is compared, not a parsed code.
    first.TrimRight();
    return first.GetLength() >= 2 && first.Right(2) == CString(u"05");
}

int ShowMessage([[maybe_unused]] HWND owner, const CString& text, UINT type)
{
    // The owner is not passed on to AfxMessageBox.
    GetManagerWindows().CloseActiveWaitWindow();
    return AfxMessageBox(text, type);
}

int ShowMessage(HWND owner, UINT stringId, UINT type) { return ShowMessage(owner, LoadText(stringId), type); }

ScopedWaitWindow::ScopedWaitWindow(HWND owner, UINT messageId, bool tahoma)
    : m_window(GetManagerWindows().CreateWaitWindow())
{
    if (!m_window) return;
    // A window that fails to Create is dropped, so Close and the destructor find nothing to do.
    if (!m_window->Create(owner, CDataManager::kWaitWindowWidth, CDataManager::kWaitWindowHeight)) {
        m_window.reset();
        return;
    }
    if (tahoma) m_window->SetMessageFont(u"Tahoma", 9);
    m_window->SetMessage(LoadText(messageId));
    m_window->Show();
}

ScopedWaitWindow::~ScopedWaitWindow() { Close(); }

void ScopedWaitWindow::Close()
{
    // Close may run early and again from the destructor; reset makes the second call do nothing.
    if (m_window) m_window->Close();
    m_window.reset();
}

namespace {

std::function<std::optional<ModelessRoom>()>& RoomLocator()
{
    // A function-local static, so it exists on first use; it stays empty until
    // SetModelessRoomLocator is called, and then no placement happens.
    static std::function<std::optional<ModelessRoom>()> locator;
    return locator;
}

// The modeless windows shown so far (a handle that has gone is passed over).
std::vector<HWND>& ModelessWindows()
{
    static std::vector<HWND> windows;
    return windows;
}

RECT WindowRectOf(HWND hwnd)
{
    RECT r{};
    ::GetWindowRect(hwnd, &r);
    return r;
}

}  // namespace

void SetModelessRoomLocator(std::function<std::optional<ModelessRoom>()> locator) { RoomLocator() = std::move(locator); }

void ShowModelessWindow(CWnd& window, bool& placed)
{
    const HWND self = window.GetSafeHwnd();
    if (!self) return;
    std::vector<HWND>& known = ModelessWindows();
    // Handles of destroyed windows are dropped first; this window is then added at most once.
    std::erase_if(known, [](HWND h) { return !::IsWindow(h); });
    if (std::find(known.begin(), known.end(), self) == known.end()) known.push_back(self);
    std::optional<ModelessRoom> room = RoomLocator() ? RoomLocator()() : std::nullopt;
    // The frames of the other visible modeless windows go into taken, so the first placement
    // avoids them.
    if (room)
        for (HWND other : known)
            if (other != self && ::IsWindowVisible(other)) room->taken.push_back(WindowRectOf(other));
    // A window that is already visible counts as placed even when the flag is still false.
    const bool first = !placed && !window.IsWindowVisible();
    if (room && first) {
        ShowWindowPlaced(self, [&](SIZE size) { return PlaceModelessWindow(size, *room); });
    } else {
        window.ShowWindow(SW_SHOW);
        if (room) {
            // The user's place stays, on the screen.
            ModelessRoom screenOnly;
            // Only the screen is copied, with an empty taken list, so later shows are pulled back
            // inside the screen but never pushed away from other windows.
            screenOnly.screen = room->screen;
            MoveWindowFrame(self, KeepModelessWindowClear(WindowRectOf(self), screenOnly));
        }
    }
    // The caller's flag is set on every call, so automatic placement happens only on the very
    // first show.
    placed = true;
}

HACCEL LoadMainAccelerators() { return ::LoadAcceleratorsW(HMODULE(), MAKEINTRESOURCEW(kMainAcceleratorTable)); }

bool TranslateMainWindowAccelerators(HACCEL table, MSG* msg)
{
    // Only key-down and system key-down messages can be shortcuts; everything else goes on to
    // normal dispatch.
    if (!table || !msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return false;
    CWnd* main = AfxGetMainWnd();
    if (!main || !::IsWindow(main->GetSafeHwnd())) return false;
    // Plain typing in an edit field is the field's, not a command.
    WCHAR className[16] = {};
    // In an Edit control a key stays with the field unless Ctrl is held (high bit 0x8000 of
    // GetKeyState) or the key is F1. A plain letter is typed; a Ctrl combination can still reach
    // the main window.
    if (::GetClassNameW(msg->hwnd, className, 16) > 0 && std::u16string_view(className) == u"Edit" &&
        (::GetKeyState(VK_CONTROL) & 0x8000) == 0 && msg->wParam != VK_F1)
        return false;
    // The command goes to the main window, not to msg->hwnd, so a key pressed in a pane triggers
    // the main window's command.
    return ::TranslateAcceleratorW(main->GetSafeHwnd(), table, msg) != 0;
}

HICON WindowIcons::Load(UINT iconId, int size)
{
    const HICON icon = HICON(::LoadImageW(HINSTANCE(), MAKEINTRESOURCEW(iconId), IMAGE_ICON, size, size, 0));
    // Only icons that loaded are recorded, so Clear destroys each one exactly once.
    if (icon) m_icons.push_back(icon);
    return icon;
}

void WindowIcons::SetButtonIcon(HWND dialog, int buttonId, UINT iconId, int size)
{
    const HWND button = ::GetDlgItem(dialog, buttonId);
    if (!button) return;
    // The button keeps showing the icon, so it stays owned here until Clear.
    if (const HICON icon = Load(iconId, size)) ::SendMessageW(button, BM_SETIMAGE, IMAGE_ICON, icon.ToLParam());
}

void WindowIcons::Clear()
{
    for (const HICON icon : m_icons) ::DestroyIcon(icon);
    m_icons.clear();
}
