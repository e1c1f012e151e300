/*
 * Draws the items of the owner-drawn combo boxes. DrawItem reads the item's string and data word,
 * picks colours from the item state, fills the row, then lets the virtual DrawItemPicture say
 * where the text begins. The swatch combo overrides that step to paint the data word as a framed
 * colour square.
 */
#include "tools/controls/OwnerDrawComboBox.h"

int COwnerDrawComboBox::AddItem(LPCWSTR text, DWORD_PTR data)
{
    // AddString reports failure with a negative code, which becomes -1 here, as does a failed
    // SetItemData.
    const int index = AddString(text);
    if (index < 0) return -1;
    if (SetItemData(index, data) == CB_ERR) return -1;
    return index;
}

void COwnerDrawComboBox::MeasureItem(MEASUREITEMSTRUCT* lpMeasureItemStruct)
{
    if (lpMeasureItemStruct) lpMeasureItemStruct->itemHeight = kItemHeight;
}

int COwnerDrawComboBox::TextOffsetY()
{
    LOGFONT font{};
    if (CFont* current = GetFont()) current->GetLogFont(&font);
    // LOGFONT starts zeroed, so with no font the charset is 0 and the offset is 1.
    return font.lfCharSet == SHIFTJIS_CHARSET ? 2 : 1;
}

int COwnerDrawComboBox::DrawItemPicture(CDC*, const RECT& rect, DWORD_PTR) { return rect.left + 2; }

void COwnerDrawComboBox::DrawItem(DRAWITEMSTRUCT* lpDrawItemStruct)
{
    if (!lpDrawItemStruct) return;
    CDC* pDC = CDC::FromHandle(lpDrawItemStruct->hDC);
    const CRect rect(lpDrawItemStruct->rcItem);
    const UINT state = lpDrawItemStruct->itemState;
    const bool disabled = (state & ODS_DISABLED) != 0;
    // itemID is -1 for the edit part when no item is chosen, so no text is read and no picture is
    // drawn.
    const int item = static_cast<int>(lpDrawItemStruct->itemID);
    CString text;
    if (item >= 0) GetLBText(item, text);

    // A disabled, empty box shows only the button face.
    if (disabled && text.IsEmpty()) {
        pDC->FillSolidRect(&rect, ::GetSysColor(COLOR_BTNFACE));
        return;
    }
    COLORREF back = ::GetSysColor(COLOR_WINDOW);
    COLORREF fore = ::GetSysColor(COLOR_WINDOWTEXT);
    if ((state & ODS_SELECTED) && !disabled) {
        back = ::GetSysColor(COLOR_HIGHLIGHT);
        // XOR inverts the text colour: black 0x000000 becomes white 0xFFFFFF on the highlight.
        fore = ::GetSysColor(COLOR_WINDOWTEXT) ^ 0x00FFFFFF;
    }
    // Disabled wins over the selection colours set just above.
    if (disabled) fore = ::GetSysColor(COLOR_INACTIVECAPTIONTEXT);
    pDC->FillSolidRect(&rect, back);
    // The saved DC state restores the background mode and text colour afterwards; the focus
    // rectangle is drawn after that restore.
    const int saved = pDC->SaveDC();
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(fore);
    const int left = item >= 0 ? DrawItemPicture(pDC, rect, lpDrawItemStruct->itemData) : rect.left + 2;
    CRect textRect(left, rect.top + TextOffsetY(), rect.right, rect.bottom);
    pDC->DrawText(text, &textRect, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    pDC->RestoreDC(saved);
    if (state & ODS_FOCUS) pDC->DrawFocusRect(&rect);
}

// With an item 15 pixels high: top = rect.top + (15 - 11) / 2 = rect.top + 2. The square runs from
// left+2 to left+13, and the text starts at left+17.
int CColorSwatchComboBox::DrawItemPicture(CDC* pDC, const RECT& rect, DWORD_PTR data)
{
    const int top = rect.top + (rect.bottom - rect.top - kSwatchSize) / 2;
    const CRect swatch(rect.left + 2, top, rect.left + 2 + kSwatchSize, top + kSwatchSize);
    pDC->FillSolidRect(&swatch, static_cast<COLORREF>(data));
    CBrush frame(RGB(0, 0, 0));
    pDC->FrameRect(&swatch, &frame);
    return swatch.right + 4;
}
