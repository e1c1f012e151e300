/*
 * Keeps a window's placement in a placement record. Saving reads the window's placement and writes
 * it whole. Restoring starts from the window's current placement, lays the saved rectangle over it
 * only when Reachable accepts it, sets the maximised state when the record says so, and applies
 * the result in one call.
 */
#include "tools/controls/WindowPlacement.h"

#include "platform/ui/WindowApi.h"

void SaveWindowPlacement(CWnd* pWnd, LPCWSTR section, LPCWSTR file)
{
    WINDOWPLACEMENT placement;
    if (!pWnd || !pWnd->GetSafeHwnd() || !pWnd->GetWindowPlacement(&placement)) return;
    WritePlacementRecord(placement, section, file);
}

namespace {

bool Reachable(const RECT& rect)
{
    if (rect.right <= rect.left || rect.bottom <= rect.top) return false;
    const RECT screen{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                      GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                      GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    // A screen of unknown size cannot tell; only a known one refuses.
    if (screen.right <= screen.left || screen.bottom <= screen.top) return true;
    // Any overlap with the virtual screen is enough. Right and bottom are exclusive, so a
    // rectangle whose right equals the screen's left is refused.
    return rect.left < screen.right && rect.right > screen.left && rect.top < screen.bottom &&
           rect.bottom > screen.top;
}

}  // namespace

void RestoreWindowPlacement(CWnd* pWnd, LPCWSTR section, LPCWSTR file)
{
    WINDOWPLACEMENT placement;
    if (!pWnd || !pWnd->GetSafeHwnd() || !pWnd->GetWindowPlacement(&placement)) return;
    // If ReadPlacementRect leaves rect untouched, the current rectangle is simply set again.
    RECT rect = placement.rcNormalPosition;
    ReadPlacementRect(rect, section, file);
    if (Reachable(rect)) placement.rcNormalPosition = rect;
    if (ReadPlacementZoomed(section, file)) placement.showCmd = kShowMaximized;
    pWnd->SetWindowPlacement(&placement);
}
