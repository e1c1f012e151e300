/*
 * Holds one process-wide cache of the button-face colour, the default interface font's description
 * and a solid brush of that colour; CacheSystemColors refills it, and the two getters fill it on
 * first use. The rest outline a control or set an edit's formatting rectangle.
 */
#include "manager/ui/WindowAids.h"

#include "platform/ui/DC.h"
#include "platform/ui/Edit.h"
#include "platform/ui/GdiObject.h"

#include <algorithm>

namespace {

struct Cache {
    COLORREF face = RGB(240, 240, 240);
    LOGFONT font{};
    HBRUSH brush = nullptr;
    bool cached = false;
};

Cache& TheCache()
{
    static Cache cache;
    return cache;
}

}  // namespace

bool CacheSystemColors()
{
    Cache& cache = TheCache();
    cache.face = ::GetSysColor(COLOR_BTNFACE);
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(LOGFONT), &cache.font);
    // Freeing the old brush keeps refills from leaking; handles given out earlier become invalid.
    if (cache.brush) ::DeleteObject(cache.brush);
    cache.brush = ::CreateSolidBrush(cache.face);
    cache.cached = true;
    return true;
}

COLORREF CachedButtonFaceColor()
{
    if (!TheCache().cached) CacheSystemColors();
    return TheCache().face;
}

HBRUSH CommonBackgroundBrush()
{
    if (!TheCache().cached) CacheSystemColors();
    return TheCache().brush;
}

void DrawPaneFrame(CDC* dc, CWnd* control, CWnd* window, COLORREF color)
{
    if (!dc || !control || !window || !control->IsWindowVisible()) return;
    CRect r;
    control->GetWindowRect(&r);
    // The outline is drawn in the window's client coordinates, not the control's.
    window->ScreenToClient(&r);
    r.InflateRect(1, 1);
    dc->Draw3dRect(&r, color, color);
}

void AdjustEditFormatRect(CEdit& edit)
{
    CRect client;
    edit.GetClientRect(&client);
    CRect format(client);
    format.left += 2;
    format.right -= 2;
    // A single-line field already centres its line; a margin above and below
    // would only take height from the text.
    if (edit.GetStyle() & ES_MULTILINE) {
        CClientDC dc(&edit);
        CFont* font = edit.GetFont();
        // Measures with the edit's own font, otherwise with the DC's default font.
        CFont* old = font ? dc.SelectObject(font) : nullptr;
        TEXTMETRICW metrics{};
        dc.GetTextMetrics(&metrics);
        if (old) dc.SelectObject(old);
        const int textHeight = metrics.tmHeight;
        // Example: client 20 high, text 13 gives top (20 - 13 + 1) / 2 = 4, bottom 17; taller text
        // clamps top to 0.
        format.top = std::max(0, (client.Height() - textHeight + 1) / 2);
        format.bottom = std::min(client.bottom, format.top + textHeight);
    }
    edit.SetRectNP(&format);
}

void SetEditFormatRect(CEdit& edit, int margin)
{
    CRect client;
    edit.GetClientRect(&client);
    client.DeflateRect(margin, margin);
    edit.SetRectNP(&client);
}
