// Static controls: text (left, centred, right, without wrapping, with or
// without '&' prefixes), icons and bitmaps, frames and rectangles, and
// owner-drawn ones (WM_DRAWITEM). The parent gives their colours through
// WM_CTLCOLORSTATIC. With SS_NOTIFY they tell clicks (STN_CLICKED,
// STN_DBLCLK); without it clicks pass through to the parent.
#pragma once

#include "platform/ui/WindowApi.h"

// SS_LEFT through SS_ETCHEDFRAME are values of the low five bits (SS_TYPEMASK), not flags: a style
// holds exactly one of them, and it is compared after masking.
inline constexpr DWORD SS_LEFT = 0x0;
inline constexpr DWORD SS_CENTER = 0x1;
inline constexpr DWORD SS_RIGHT = 0x2;
inline constexpr DWORD SS_ICON = 0x3;
inline constexpr DWORD SS_BLACKRECT = 0x4;
inline constexpr DWORD SS_GRAYRECT = 0x5;
inline constexpr DWORD SS_WHITERECT = 0x6;
inline constexpr DWORD SS_BLACKFRAME = 0x7;
inline constexpr DWORD SS_GRAYFRAME = 0x8;
inline constexpr DWORD SS_WHITEFRAME = 0x9;
inline constexpr DWORD SS_USERITEM = 0xA;
inline constexpr DWORD SS_SIMPLE = 0xB;
inline constexpr DWORD SS_LEFTNOWORDWRAP = 0xC;
inline constexpr DWORD SS_OWNERDRAW = 0xD;
inline constexpr DWORD SS_BITMAP = 0xE;
inline constexpr DWORD SS_ENHMETAFILE = 0xF;
inline constexpr DWORD SS_ETCHEDHORZ = 0x10;
inline constexpr DWORD SS_ETCHEDVERT = 0x11;
inline constexpr DWORD SS_ETCHEDFRAME = 0x12;
inline constexpr DWORD SS_TYPEMASK = 0x1F;
// From here on the flags are single bits above the type field and combine with any type.
inline constexpr DWORD SS_REALSIZECONTROL = 0x40;
inline constexpr DWORD SS_NOPREFIX = 0x80;
inline constexpr DWORD SS_NOTIFY = 0x100;
inline constexpr DWORD SS_CENTERIMAGE = 0x200;
inline constexpr DWORD SS_RIGHTJUST = 0x400;
inline constexpr DWORD SS_REALSIZEIMAGE = 0x800;
inline constexpr DWORD SS_SUNKEN = 0x1000;
inline constexpr DWORD SS_EDITCONTROL = 0x2000;
// The three ellipsis modes share SS_ELLIPSISMASK, and SS_WORDELLIPSIS is both bits set, so a mode
// is tested by masking and comparing rather than by testing one bit.
inline constexpr DWORD SS_ENDELLIPSIS = 0x4000;
inline constexpr DWORD SS_PATHELLIPSIS = 0x8000;
inline constexpr DWORD SS_WORDELLIPSIS = 0xC000;
inline constexpr DWORD SS_ELLIPSISMASK = 0xC000;

// Messages that set or read the control's icon or image; the set forms return the previous handle.
inline constexpr UINT STM_SETICON = 0x0170;
inline constexpr UINT STM_GETICON = 0x0171;
inline constexpr UINT STM_SETIMAGE = 0x0172;
inline constexpr UINT STM_GETIMAGE = 0x0173;

// Notification codes sent to the parent in the high word of WM_COMMAND when the control has
// SS_NOTIFY.
inline constexpr WORD STN_CLICKED = 0;
inline constexpr WORD STN_DBLCLK = 1;
inline constexpr WORD STN_ENABLE = 2;
inline constexpr WORD STN_DISABLE = 3;


class CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)

public:
    CStatic() = default;

    // 0xFFFF is the id a static gets when nothing addresses it by id.
    BOOL Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xFFFF);
    HICON SetIcon(HICON hIcon) { return HICON::FromLParam(SendMessage(STM_SETICON, hIcon.ToWParam())); }
    HICON GetIcon() const { return HICON::FromLParam(SendMessage(STM_GETICON)); }
    HBITMAP SetBitmap(HBITMAP hBitmap)
    {
        // IMAGE_BITMAP goes in wParam and the bitmap handle in lParam; the previous image's handle
        // is returned.
        return HBITMAP(HGDIOBJ::FromLParam(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, hBitmap.ToLParam())));
    }
    HBITMAP GetBitmap() const { return HBITMAP(HGDIOBJ::FromLParam(SendMessage(STM_GETIMAGE, IMAGE_BITMAP))); }

    // Owner-drawn statics (SS_OWNERDRAW) draw themselves here.
    virtual void DrawItem(DRAWITEMSTRUCT* lpDrawItemStruct);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};
