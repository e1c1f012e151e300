// The link a tools dialog talks through while it lives. A link tells one
// window of its events at a time: the dialog takes the caller's link from
// the window that heard it, and that window gets it back when the dialog
// goes. A dialog that can work alone makes a link of its own when the caller
// gave none, or gave one that is not open; that link is closed and freed
// with the dialog, before the caller's window gets the caller's link back.
//
//   CDialogLink m_link;                                    // member of the dialog
//   m_pCommManager = m_link.BorrowOpenOrOwn(m_pCommManager, GetSafeHwnd());
#pragma once

#include "platform/core/WinTypes.h"

#include <memory>

class CCommManager;

class CDialogLink {
public:
    CDialogLink();
    ~CDialogLink();
    CDialogLink(const CDialogLink&) = delete;
    CDialogLink& operator=(const CDialogLink&) = delete;

    // The window hears the caller's link; none: nothing happens. Returns the
    // caller's link.
    CCommManager* Borrow(CCommManager* pCaller, HWND hWnd);
    // As Borrow when the caller's link is open; otherwise the window hears a
    // link of the holder's own, initialised and not open. Returns the link in
    // use.
    CCommManager* BorrowOpenOrOwn(CCommManager* pCaller, HWND hWnd);

    // The link in use: the own one, else the caller's; null before a borrow.
    CCommManager* Get() const;
    bool IsOwn() const { return m_own != nullptr; }

    // Frees an own link, then gives the caller's link back to the window
    // that heard it before. The destructor does this; a second call finds
    // nothing to do.
    void Release();

private:
    CCommManager* Take(CCommManager* pCaller, HWND hWnd, bool ownWhenClosed);

    CCommManager* m_pCaller = nullptr;  // the caller's link, borrowed
    HWND m_hPrevWnd = HWND();           // the window it goes back to
    std::unique_ptr<CCommManager> m_own;
};
