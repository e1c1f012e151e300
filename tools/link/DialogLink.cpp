#include "tools/link/DialogLink.h"

#include "comm/CommManager.h"

CDialogLink::CDialogLink() = default;

CDialogLink::~CDialogLink() { Release(); }

CCommManager* CDialogLink::Borrow(CCommManager* pCaller, HWND hWnd) { return Take(pCaller, hWnd, false); }

CCommManager* CDialogLink::BorrowOpenOrOwn(CCommManager* pCaller, HWND hWnd) { return Take(pCaller, hWnd, true); }

CCommManager* CDialogLink::Take(CCommManager* pCaller, HWND hWnd, bool ownWhenClosed)
{
    CCommManager* link = pCaller;
    // A second run of the same dialog passes the link it already uses: it
    // keeps it, and the window it goes back to.
    if (!pCaller || pCaller != Get()) {
        Release();
        if (pCaller) {
            m_pCaller = pCaller;
            m_hPrevWnd = pCaller->DetatchWnd();
        }
        if (ownWhenClosed && (!pCaller || !pCaller->IsOpen())) {
            m_own = std::make_unique<CCommManager>();
            m_own->Initialize();
            link = m_own.get();
        }
    }
    if (link) link->AttatchWnd(hWnd);
    return link;
}

CCommManager* CDialogLink::Get() const { return m_own ? m_own.get() : m_pCaller; }

void CDialogLink::Release()
{
    m_own.reset();
    if (m_pCaller) m_pCaller->AttatchWnd(m_hPrevWnd);
    m_pCaller = nullptr;
    m_hPrevWnd = HWND();
}
