// Header controls: the column headers of a list view (LVM_GETHEADER gives
// the list's own as a window of its own, which a program may subclass), or
// a header of its own. Notifications go to the header's parent:
// HDN_ITEMCLICK, HDN_BEGINTRACK (a non-zero answer refuses the drag),
// HDN_TRACK, HDN_ENDTRACK, HDN_ITEMCHANGED, HDN_DIVIDERDBLCLICK.
#pragma once

#include "platform/ui/CommonControls.h"

// Style bits for the header window. HDS_HORZ is zero, so or-ing it in changes nothing; it only
// names the default horizontal header.
inline constexpr DWORD HDS_HORZ = 0x0000;
inline constexpr DWORD HDS_BUTTONS = 0x0002;
inline constexpr DWORD HDS_HOTTRACK = 0x0004;
inline constexpr DWORD HDS_HIDDEN = 0x0008;
inline constexpr DWORD HDS_DRAGDROP = 0x0040;
inline constexpr DWORD HDS_FULLDRAG = 0x0080;
inline constexpr DWORD HDS_FLAT = 0x0200;

// Header messages are fixed offsets from HDM_FIRST. The unsuffixed HDM_INSERTITEM, HDM_GETITEM and
// HDM_SETITEM resolve to the W forms, so the item passed with them is always an HDITEMW.
inline constexpr UINT HDM_FIRST = 0x1200;
inline constexpr UINT HDM_GETITEMCOUNT = HDM_FIRST + 0;
inline constexpr UINT HDM_DELETEITEM = HDM_FIRST + 2;
inline constexpr UINT HDM_LAYOUT = HDM_FIRST + 5;
inline constexpr UINT HDM_HITTEST = HDM_FIRST + 6;
inline constexpr UINT HDM_GETITEMRECT = HDM_FIRST + 7;
inline constexpr UINT HDM_INSERTITEMW = HDM_FIRST + 10;
inline constexpr UINT HDM_GETITEMW = HDM_FIRST + 11;
inline constexpr UINT HDM_SETITEMW = HDM_FIRST + 12;
inline constexpr UINT HDM_ORDERTOINDEX = HDM_FIRST + 15;
inline constexpr UINT HDM_GETORDERARRAY = HDM_FIRST + 17;
inline constexpr UINT HDM_SETORDERARRAY = HDM_FIRST + 18;
inline constexpr UINT HDM_INSERTITEM = HDM_INSERTITEMW;
inline constexpr UINT HDM_GETITEM = HDM_GETITEMW;
inline constexpr UINT HDM_SETITEM = HDM_SETITEMW;

// Bits for HDITEMW::mask that say which members a get or set reads or fills. For example,
// HDI_WIDTH | HDI_TEXT touches only cxy and pszText.
inline constexpr UINT HDI_WIDTH = 0x0001;
inline constexpr UINT HDI_TEXT = 0x0002;
inline constexpr UINT HDI_FORMAT = 0x0004;
inline constexpr UINT HDI_LPARAM = 0x0008;
inline constexpr UINT HDI_ORDER = 0x0080;

// The three alignments fill the low two bits, so fmt & HDF_JUSTIFYMASK yields exactly one of
// HDF_LEFT, HDF_RIGHT or HDF_CENTER. HDF_STRING is a separate bit and survives that masking
// unchanged.
inline constexpr int HDF_LEFT = 0x0000;
inline constexpr int HDF_RIGHT = 0x0001;
inline constexpr int HDF_CENTER = 0x0002;
inline constexpr int HDF_JUSTIFYMASK = 0x0003;
inline constexpr int HDF_STRING = 0x4000;

// Hit test results, written into HDHITTESTINFO::flags.
inline constexpr UINT HHT_NOWHERE = 0x0001;
inline constexpr UINT HHT_ONHEADER = 0x0002;
inline constexpr UINT HHT_ONDIVIDER = 0x0004;

// HDN_FIRST is a negative number cast to UINT, so codes count downward from it: HDN_ITEMCLICKW is
// HDN_FIRST - 22.
inline constexpr UINT HDN_FIRST = static_cast<UINT>(-300);
inline constexpr UINT HDN_ITEMCHANGEDW = HDN_FIRST - 21;
inline constexpr UINT HDN_ITEMCLICKW = HDN_FIRST - 22;
inline constexpr UINT HDN_DIVIDERDBLCLICKW = HDN_FIRST - 25;
inline constexpr UINT HDN_BEGINTRACKW = HDN_FIRST - 26;
inline constexpr UINT HDN_ENDTRACKW = HDN_FIRST - 27;
inline constexpr UINT HDN_TRACKW = HDN_FIRST - 28;
// The narrow codes, which programs also watch for.
inline constexpr UINT HDN_DIVIDERDBLCLICKA = HDN_FIRST - 5;
// The narrow codes have values of their own, and the unsuffixed names below alias only the wide
// ones. A handler that compares against HDN_BEGINTRACK therefore never matches HDN_BEGINTRACKA.
inline constexpr UINT HDN_BEGINTRACKA = HDN_FIRST - 6;
inline constexpr UINT HDN_ENDTRACKA = HDN_FIRST - 7;
inline constexpr UINT HDN_ITEMCHANGED = HDN_ITEMCHANGEDW;
inline constexpr UINT HDN_ITEMCLICK = HDN_ITEMCLICKW;
inline constexpr UINT HDN_DIVIDERDBLCLICK = HDN_DIVIDERDBLCLICKW;
inline constexpr UINT HDN_BEGINTRACK = HDN_BEGINTRACKW;
inline constexpr UINT HDN_ENDTRACK = HDN_ENDTRACKW;
inline constexpr UINT HDN_TRACK = HDN_TRACKW;

// One header item. Members without an explicit default start at zero or null, so a fresh item with
// mask 0 asks for nothing and sets nothing.
struct HDITEMW {
    UINT mask = 0;
    int cxy = 0;
    LPWSTR pszText = nullptr;
    HBITMAP hbm;
    int cchTextMax = 0;
    int fmt = 0;
    LPARAM lParam = 0;
    int iImage = 0;
    int iOrder = 0;
};
using HDITEM = HDITEMW;

// hdr comes first, so the NMHDR pointer delivered with WM_NOTIFY can be treated as an NMHEADERW
// for the header codes.
struct NMHEADERW {
    NMHDR hdr;
    int iItem = 0;
    int iButton = 0;
    HDITEMW* pitem = nullptr;
};
using NMHEADER = NMHEADERW;

// pt is the input; flags (HHT_ values) and iItem come back filled.
struct HDHITTESTINFO {
    POINT pt;
    UINT flags = 0;
    int iItem = 0;
};

// Each accessor is one SendMessage to the header window, with the index in WPARAM and a struct
// pointer in LPARAM. The return value is whatever the window's handler answers.
class CHeaderCtrl : public CWnd {
    DECLARE_DYNAMIC(CHeaderCtrl)

public:
    CHeaderCtrl() = default;

    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int GetItemCount() const { return static_cast<int>(SendMessage(HDM_GETITEMCOUNT)); }
    int InsertItem(int nPos, HDITEM* phdi)
    {
        return static_cast<int>(SendMessage(HDM_INSERTITEM, static_cast<WPARAM>(nPos), reinterpret_cast<LPARAM>(phdi)));
    }
    BOOL GetItem(int nPos, HDITEM* pHeaderItem) const
    {
        return static_cast<BOOL>(SendMessage(HDM_GETITEM, static_cast<WPARAM>(nPos), reinterpret_cast<LPARAM>(pHeaderItem)));
    }
    BOOL SetItem(int nPos, HDITEM* pHeaderItem)
    {
        return static_cast<BOOL>(SendMessage(HDM_SETITEM, static_cast<WPARAM>(nPos), reinterpret_cast<LPARAM>(pHeaderItem)));
    }
    BOOL GetItemRect(int nIndex, RECT* lpRect) const
    {
        return static_cast<BOOL>(SendMessage(HDM_GETITEMRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpRect)));
    }
    // The count goes in WPARAM and the array pointer in LPARAM, which is the reverse of this
    // method's parameter order.
    BOOL GetOrderArray(int* piArray, int iCount) const
    {
        return static_cast<BOOL>(SendMessage(HDM_GETORDERARRAY, static_cast<WPARAM>(iCount), reinterpret_cast<LPARAM>(piArray)));
    }
    // Returns the item index found and also fills pInfo's flags and iItem.
    int HitTest(HDHITTESTINFO* pInfo) const
    {
        return static_cast<int>(SendMessage(HDM_HITTEST, 0, reinterpret_cast<LPARAM>(pInfo)));
    }
};

namespace platform::ui {
class WidgetPeer;
}

class QHeaderView;

namespace platform {
// Makes the window of a list view's own header (its peer shows the header
// the list already has).
HWND CreateAdoptedHeader(HWND list, QHeaderView* header);
}  // namespace platform
