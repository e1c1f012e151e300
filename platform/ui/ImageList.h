// Lists of same-sized images with masks, and the class library's wrapper.
#pragma once

#include "platform/ui/Gdi.h"
#include "platform/ui/GdiObject.h"

// Returns the handle that CImageList stores and later passes to ImageList_Destroy.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
// Adds every cell of a bitmap strip; 'mask' (monochrome, white = transparent)
// may be null. Returns the index of the first new image, or -1.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
// Pixels of 'maskColor' become transparent (and black in the image).
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColor);
// Index -1 appends.
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon);
// Index -1 removes all.
BOOL ImageList_Remove(HIMAGELIST list, int index);
HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT flags);
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color);
COLORREF ImageList_GetBkColor(HIMAGELIST list);

// Holds at most one image list handle: Attach refuses a null handle or a second one, Detach gives
// the handle up without destroying it, and the destructor destroys whatever is still attached.
// Copying is deleted, so two wrappers cannot destroy the same list.
class CImageList {
public:
    CImageList() = default;
    ~CImageList() { DeleteImageList(); }
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    // Returns FALSE when ImageList_Create returns null or a list is already attached.
    BOOL Create(int cx, int cy, UINT flags, int initial, int grow)
    {
        return Attach(ImageList_Create(cx, cy, flags, initial, grow));
    }
    BOOL Attach(HIMAGELIST list)
    {
        if (m_hImageList || !list) return FALSE;
        m_hImageList = list;
        return TRUE;
    }
    HIMAGELIST Detach()
    {
        const HIMAGELIST h = m_hImageList;
        m_hImageList = nullptr;
        return h;
    }
    // Returns FALSE when nothing is attached; Detach runs first, so the member is already null
    // while the list is destroyed.
    BOOL DeleteImageList() { return m_hImageList ? ImageList_Destroy(Detach()) : FALSE; }
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }
    operator HIMAGELIST() const { return m_hImageList; }

    int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
    int Add(CBitmap* image, CBitmap* mask)
    {
        // A null image gives -1 without calling the list; a null mask is passed on as a null
        // HBITMAP.
        return image ? ImageList_Add(m_hImageList, *image, mask ? HBITMAP(*mask) : HBITMAP()) : -1;
    }
    int Add(CBitmap* image, COLORREF maskColor) { return image ? ImageList_AddMasked(m_hImageList, *image, maskColor) : -1; }
    int Add(HICON icon) { return ImageList_ReplaceIcon(m_hImageList, -1, icon); }
    int Replace(int index, HICON icon) { return ImageList_ReplaceIcon(m_hImageList, index, icon); }
    BOOL Remove(int index) { return ImageList_Remove(m_hImageList, index); }
    BOOL Draw(CDC* dc, int index, POINT pt, UINT style);
    COLORREF SetBkColor(COLORREF color) { return ImageList_SetBkColor(m_hImageList, color); }
    COLORREF GetBkColor() const { return ImageList_GetBkColor(m_hImageList); }

    // The handle every wrapper passes on; null after Detach.
    HIMAGELIST m_hImageList;
};
