// The class library's device context and the DCs of windows. A CDC over a
// memory DC draws into the bitmap selected into it; CPaintDC and CClientDC
// draw into a window's backing image through the window layer
// (WindowSurface.h); a printer DC draws pages (Printer.h).
#pragma once

#include "platform/ui/Gdi.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/Printer.h"

#include <type_traits>
#include <utility>

// Wraps a device-context handle and forwards each drawing, attribute, clipping and printing call
// to the GDI function of the same name on m_hDC, returning the result in class-library types such
// as CPoint, CSize and FromHandle wrappers. A CDC owns the handle it holds: its destructor deletes
// a handle still attached, so a handle that must outlive the object is taken back with Detach
// first. CClientDC and CPaintDC attach a window's DC in their constructors and, in their
// destructors, detach it and give it back with ReleaseDC or EndPaint, so the base destructor finds
// nothing to delete. Copying is disabled because two copies would both delete one handle; Attach
// and Detach set and clear m_hAttribDC together with m_hDC.
class CDC {
public:
    CDC() = default;
    // Detach empties the object before the handle is deleted, so no member is left holding a
    // deleted handle.
    virtual ~CDC()
    {
        if (m_hDC) ::DeleteDC(Detach());
    }
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    operator HDC() const { return m_hDC; }
    HDC GetSafeHdc() const { return m_hDC; }
    // A temporary wrapper that owns nothing.
    static CDC* FromHandle(HDC dc);
    // Refuses a null handle and refuses while a handle is held, so a handle the object owns is
    // never dropped without being deleted.
    BOOL Attach(HDC dc)
    {
        if (m_hDC || !dc) return FALSE;
        m_hDC = m_hAttribDC = dc;
        return TRUE;
    }
    // The caller owns the returned handle; the object is left empty and its destructor does
    // nothing.
    HDC Detach()
    {
        const HDC h = m_hDC;
        m_hDC = m_hAttribDC = nullptr;
        return h;
    }
    // A null dc passes a null HDC, which makes GDI create a memory DC compatible with the screen.
    BOOL CreateCompatibleDC(CDC* dc) { return Attach(::CreateCompatibleDC(dc ? dc->m_hDC : HDC())); }
    // FALSE when nothing is attached; otherwise the handle is detached first and then deleted.
    BOOL DeleteDC()
    {
        if (!m_hDC) return FALSE;
        return ::DeleteDC(Detach());
    }
    // The returned number identifies the saved state for RestoreDC; RestoreDC(-1) restores the
    // most recent one.
    int SaveDC() { return ::SaveDC(m_hDC); }
    BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }

    // Objects.
    CPen* SelectObject(CPen* pen) { return CPen::FromHandle(HPEN(Select(pen))); }
    CBrush* SelectObject(CBrush* brush) { return CBrush::FromHandle(HBRUSH(Select(brush))); }
    // Only the font overload is virtual, so a derived DC can change how fonts are selected while
    // the other overloads stay fixed.
    virtual CFont* SelectObject(CFont* font) { return CFont::FromHandle(HFONT(Select(font))); }
    CBitmap* SelectObject(CBitmap* bitmap) { return CBitmap::FromHandle(HBITMAP(Select(bitmap))); }
    // Returns the region type rather than a previous object, because GDI copies a clip region
    // instead of holding it; a null region removes the clipping.
    int SelectObject(CRgn* region) { return ::SelectClipRgn(m_hDC, region ? HRGN(*region) : HRGN()); }
    CGdiObject* SelectObject(CGdiObject* object) { return CGdiObject::FromHandle(Select(object)); }
    HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
    // As with the other overloads, the wrapper of the object that was selected before is returned
    // so the caller can select it back.
    CGdiObject* SelectStockObject(int index) { return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(index))); }

    // Attributes.
    COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    // The mode decides whether text and hatched brushes fill their background with the colour set
    // by SetBkColor or leave it untouched.
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    int GetBkMode() const { return ::GetBkMode(m_hDC); }
    int SetROP2(int mode) { return ::SetROP2(m_hDC, mode); }
    int SetPolyFillMode(int mode) { return ::SetPolyFillMode(m_hDC, mode); }
    UINT SetTextAlign(UINT align) { return ::SetTextAlign(m_hDC, align); }

    // Coordinates.
    CPoint SetViewportOrg(int x, int y) { POINT old{}; ::SetViewportOrgEx(m_hDC, x, y, &old); return old; }
    CPoint SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }
    void DPtoLP(POINT* points, int count = 1) const { ::DPtoLP(m_hDC, points, count); }
    // Converts a rectangle as two points, its top-left and bottom-right, which relies on RECT
    // holding the same four LONGs in the same order as two POINTs.
    void DPtoLP(RECT* rect) const { ::DPtoLP(m_hDC, reinterpret_cast<POINT*>(rect), 2); }

    // Lines and shapes.
    CPoint MoveTo(int x, int y) { POINT old{}; ::MoveToEx(m_hDC, x, y, &old); return old; }
    CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
    CPoint GetCurrentPosition() const { POINT p{}; ::GetCurrentPositionEx(m_hDC, &p); return p; }
    BOOL Polyline(const POINT* points, int count) { return ::Polyline(m_hDC, points, count); }
    BOOL Polygon(const POINT* points, int count) { return ::Polygon(m_hDC, points, count); }
    BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
    // A null rectangle gives FALSE without drawing; the && also turns the GDI result into 0 or 1.
    BOOL Rectangle(const RECT* rc) { return rc && Rectangle(rc->left, rc->top, rc->right, rc->bottom); }
    BOOL RoundRect(int l, int t, int r, int b, int w, int h) { return ::RoundRect(m_hDC, l, t, r, b, w, h); }
    BOOL RoundRect(const RECT* rc, POINT p) { return rc && RoundRect(rc->left, rc->top, rc->right, rc->bottom, p.x, p.y); }
    BOOL Ellipse(int l, int t, int r, int b) { return ::Ellipse(m_hDC, l, t, r, b); }
    BOOL Ellipse(const RECT* rc) { return rc && Ellipse(rc->left, rc->top, rc->right, rc->bottom); }
    BOOL Pie(int l, int t, int r, int b, int x1, int y1, int x2, int y2) { return ::Pie(m_hDC, l, t, r, b, x1, y1, x2, y2); }
    BOOL Pie(const RECT* rc, POINT a, POINT b) { return rc && Pie(rc->left, rc->top, rc->right, rc->bottom, a.x, a.y, b.x, b.y); }
    COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
    COLORREF SetPixel(POINT p, COLORREF c) { return ::SetPixel(m_hDC, p.x, p.y, c); }
    // Unlike SetPixel, returns only success, not the colour that was actually set.
    BOOL SetPixelV(int x, int y, COLORREF c) { return ::SetPixelV(m_hDC, x, y, c); }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    COLORREF GetPixel(POINT p) const { return ::GetPixel(m_hDC, p.x, p.y); }

    // Fills and frames.
    void FillRect(const RECT* rc, CBrush* brush) { if (brush) ::FillRect(m_hDC, rc, *brush); }
    // Sets the background colour and leaves it set, as the class library does.
    void FillSolidRect(const RECT* rc, COLORREF color)
    {
        ::SetBkColor(m_hDC, color);
        ::ExtTextOut(m_hDC, 0, 0, ETO_OPAQUE, rc, nullptr, 0, nullptr);
    }
    // Turns width and height into an exclusive right and bottom: x 10 and cx 5 give a right edge
    // of 15, so columns 10 to 14 are filled.
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
    {
        const RECT rc{x, y, x + cx, y + cy};
        FillSolidRect(&rc, color);
    }
    void FrameRect(const RECT* rc, CBrush* brush) { if (brush) ::FrameRect(m_hDC, rc, *brush); }
    // A null rectangle draws nothing; otherwise the edges are converted to width and height for
    // the overload below.
    void Draw3dRect(const RECT* rc, COLORREF topLeft, COLORREF bottomRight)
    {
        if (rc) Draw3dRect(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, topLeft, bottomRight);
    }
    // With x 0, y 0, cx 4, cy 3: the top row covers x 0 to 2, the left column y 0 and 1, the right
    // column x 3 for y 0 to 2 and the bottom row x 0 to 3, so the top-right and bottom-left
    // corners take bottomRight. The background colour is left at bottomRight afterwards.
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight)
    {
        FillSolidRect(x, y, cx - 1, 1, topLeft);
        FillSolidRect(x, y, 1, cy - 1, topLeft);
        FillSolidRect(x + cx - 1, y, 1, cy, bottomRight);
        FillSolidRect(x, y + cy - 1, cx, 1, bottomRight);
    }
    // The rectangle is not const because GDI shrinks it to the inside of the edge when BF_ADJUST
    // is in flags.
    BOOL DrawEdge(RECT* rc, UINT edge, UINT flags) { return ::DrawEdge(m_hDC, rc, edge, flags); }
    // The focus rectangle is drawn with XOR, so drawing the same rectangle twice removes it.
    void DrawFocusRect(const RECT* rc) { ::DrawFocusRect(m_hDC, rc); }
    // A null region or brush returns FALSE without calling GDI.
    BOOL FillRgn(CRgn* region, CBrush* brush) { return region && brush && ::FillRgn(m_hDC, *region, *brush); }
    BOOL FrameRgn(CRgn* region, CBrush* brush, int w, int h) { return region && brush && ::FrameRgn(m_hDC, *region, *brush, w, h); }

    // Block transfers.
    BOOL BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop)
    {
        // A null source passes a null HDC, which GDI accepts only for raster operations that do
        // not read the source.
        return ::BitBlt(m_hDC, x, y, w, h, src ? src->m_hDC : HDC(), sx, sy, rop);
    }
    BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, DWORD rop)
    {
        return ::StretchBlt(m_hDC, x, y, w, h, src ? src->m_hDC : HDC(), sx, sy, sw, sh, rop);
    }
    // Paints with the brush currently selected into the DC, combined by rop with what is already
    // there.
    BOOL PatBlt(int x, int y, int w, int h, DWORD rop) { return ::PatBlt(m_hDC, x, y, w, h, rop); }

    // Text.
    BOOL TextOut(int x, int y, LPCTSTR text, int length) { return ::TextOut(m_hDC, x, y, text, length); }
    // The length comes from the CString, so the text is drawn without relying on its terminator.
    BOOL TextOut(int x, int y, const CString& text) { return ::TextOut(m_hDC, x, y, text, text.GetLength()); }
    BOOL ExtTextOut(int x, int y, UINT options, const RECT* rc, LPCTSTR text, UINT length, const INT* dx)
    {
        return ::ExtTextOut(m_hDC, x, y, options, rc, text, length, dx);
    }
    BOOL ExtTextOut(int x, int y, UINT options, const RECT* rc, const CString& text, const INT* dx)
    {
        return ::ExtTextOut(m_hDC, x, y, options, rc, text, static_cast<UINT>(text.GetLength()), dx);
    }
    // A length of -1 means the text ends at its terminator; with DT_CALCRECT the rectangle is
    // measured and updated instead of drawn.
    int DrawText(LPCTSTR text, int length, RECT* rc, UINT format) { return ::DrawText(m_hDC, text, length, rc, format); }
    int DrawText(const CString& text, RECT* rc, UINT format) { return ::DrawText(m_hDC, text, text.GetLength(), rc, format); }
    // The size starts at zero, so a failing GDI call yields an empty CSize rather than garbage.
    CSize GetTextExtent(LPCTSTR text, int length) const
    {
        SIZE s{};
        ::GetTextExtentPoint32(m_hDC, text, length, &s);
        return s;
    }
    CSize GetTextExtent(const CString& text) const { return GetTextExtent(text, text.GetLength()); }
    BOOL GetTextMetrics(TEXTMETRIC* tm) const { return ::GetTextMetrics(m_hDC, tm); }
    // The zero-filled buffer keeps the face name terminated even when the call writes nothing; n
    // is the count GDI reports.
    int GetTextFace(CString& face) const
    {
        char16_t buffer[LF_FACESIZE] = {};
        const int n = ::GetTextFace(m_hDC, LF_FACESIZE, buffer);
        face = CString(buffer);
        return n;
    }
    int SetTextJustification(int breakExtra, int breakCount) { return ::SetTextJustification(m_hDC, breakExtra, breakCount); }
    int SetTextCharacterExtra(int extra) { return ::SetTextCharacterExtra(m_hDC, extra); }
    int GetTextCharacterExtra() const { return ::GetTextCharacterExtra(m_hDC); }
    // GDI packs the width in the low word and the height in the high word, so a width above 65535
    // wraps.
    CSize GetTabbedTextExtent(const CString& text, int positions, const INT* stops) const
    {
        const DWORD v = ::GetTabbedTextExtent(m_hDC, text, text.GetLength(), positions, stops);
        return CSize(LOWORD(v), HIWORD(v));
    }
    // TabbedTextOut returns a LONG packed in the same way; it is cast to DWORD before the halves
    // are taken so the width is not sign-extended.
    CSize TabbedTextOut(int x, int y, const CString& text, int positions, const INT* stops, int origin)
    {
        const auto v = static_cast<DWORD>(::TabbedTextOut(m_hDC, x, y, text, text.GetLength(), positions, stops, origin));
        return CSize(LOWORD(v), HIWORD(v));
    }

    // Clipping.
    int SelectClipRgn(CRgn* region) { return ::SelectClipRgn(m_hDC, region ? HRGN(*region) : HRGN()); }
    int SelectClipRgn(CRgn* region, int mode) { return ::ExtSelectClipRgn(m_hDC, region ? HRGN(*region) : HRGN(), mode); }
    int IntersectClipRect(int l, int t, int r, int b) { return ::IntersectClipRect(m_hDC, l, t, r, b); }
    // A null rectangle returns ERROR and leaves the clipping unchanged.
    int IntersectClipRect(const RECT* rc) { return rc ? IntersectClipRect(rc->left, rc->top, rc->right, rc->bottom) : ERROR; }
    int ExcludeClipRect(int l, int t, int r, int b) { return ::ExcludeClipRect(m_hDC, l, t, r, b); }
    int ExcludeClipRect(const RECT* rc) { return rc ? ExcludeClipRect(rc->left, rc->top, rc->right, rc->bottom) : ERROR; }
    // The box is reported in logical units of the current mapping.
    int GetClipBox(RECT* rc) const { return ::GetClipBox(m_hDC, rc); }

    // Icons and images in a state.
    BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }
    BOOL DrawIcon(POINT p, HICON icon) { return ::DrawIcon(m_hDC, p.x, p.y, icon); }
    // The icon travels in the lParam with DST_ICON added to flags; a size of 0 lets DrawState take
    // the size from the image.
    BOOL DrawState(CPoint pt, CSize size, HICON icon, UINT flags, HBRUSH brush = nullptr)
    {
        return ::DrawState(m_hDC, brush, nullptr, icon.ToLParam(), 0, pt.x, pt.y, size.cx, size.cy, flags | DST_ICON);
    }
    BOOL DrawState(CPoint pt, CSize size, HBITMAP bitmap, UINT flags, HBRUSH brush = nullptr)
    {
        return ::DrawState(m_hDC, brush, nullptr, static_cast<LPARAM>(bitmap.Value()), 0, pt.x, pt.y, size.cx, size.cy,
                           flags | DST_BITMAP);
    }
    // A null bitmap returns FALSE; a null brush is passed on as a null HBRUSH.
    BOOL DrawState(CPoint pt, CSize size, CBitmap* bitmap, UINT flags, CBrush* brush = nullptr)
    {
        return bitmap && DrawState(pt, size, HBITMAP(*bitmap), flags, brush ? HBRUSH(*brush) : HBRUSH());
    }
    // A length of 0 tells DrawState the text ends at its terminator; prefixText picks
    // DST_PREFIXTEXT, so an ampersand underlines the character after it.
    BOOL DrawState(CPoint pt, CSize size, LPCTSTR text, UINT flags, BOOL prefixText = TRUE, int length = 0,
                   HBRUSH brush = nullptr)
    {
        return ::DrawState(m_hDC, brush, nullptr, reinterpret_cast<LPARAM>(text), static_cast<WPARAM>(length), pt.x,
                           pt.y, size.cx, size.cy, flags | (prefixText ? DST_PREFIXTEXT : DST_TEXT));
    }

    // Printing (Printer.h).
    int StartDoc(LPCTSTR docName)
    {
        DOCINFOW info;
        info.lpszDocName = docName;
        return ::StartDocW(m_hDC, &info);
    }
    // A print job calls StartDoc once, StartPage and EndPage around each page, then EndDoc, or
    // AbortDoc to drop the job.
    int StartDoc(const DOCINFOW* info) { return ::StartDocW(m_hDC, info); }
    int StartPage() { return ::StartPage(m_hDC); }
    int EndPage() { return ::EndPage(m_hDC); }
    int EndDoc() { return ::EndDoc(m_hDC); }
    int AbortDoc() { return ::AbortDoc(m_hDC); }

    HDC m_hDC;
    HDC m_hAttribDC;
    BOOL m_bPrinting = FALSE;

private:
    // A null object selects a null handle; the previous object's handle is returned for the typed
    // wrappers above.
    HGDIOBJ Select(const CGdiObject* object) { return ::SelectObject(m_hDC, object ? object->m_hObject : HGDIOBJ()); }
};

// DCs of windows. The constructors take a window handle or any window object
// with GetSafeHwnd(); a null window gives the screen.
class CClientDC : public CDC {
public:
    // The window is kept because ReleaseDC needs the same window the DC came from; a null window
    // gives the screen DC.
    explicit CClientDC(HWND window) : m_hWnd(window) { Attach(::GetDC(window)); }
    // The default template argument enables this constructor only for types with GetSafeHwnd, so
    // window objects convert while other pointers do not match it.
    template <class W, class = decltype(std::declval<W*>()->GetSafeHwnd())>
    explicit CClientDC(W* window) : CClientDC(window ? window->GetSafeHwnd() : HWND())
    {
    }
    // Detaching first keeps the base destructor from calling DeleteDC on a DC that must be
    // released instead.
    ~CClientDC() override
    {
        if (m_hDC) ::ReleaseDC(m_hWnd, Detach());
    }

    HWND m_hWnd;
};

class CPaintDC : public CDC {
public:
    // BeginPaint fills m_ps with the area to repaint and validates it; it must be paired with
    // EndPaint on the same window.
    explicit CPaintDC(HWND window) : m_hWnd(window) { Attach(::BeginPaint(window, &m_ps)); }
    template <class W, class = decltype(std::declval<W*>()->GetSafeHwnd())>
    explicit CPaintDC(W* window) : CPaintDC(window ? window->GetSafeHwnd() : HWND())
    {
    }
    ~CPaintDC() override
    {
        if (m_hDC) {
            // EndPaint gives back the DC itself, so it is detached first to keep the base
            // destructor from deleting it.
            Detach();
            ::EndPaint(m_hWnd, &m_ps);
        }
    }

    // m_ps.rcPaint is the area to repaint; m_ps is read by EndPaint in the destructor.
    PAINTSTRUCT m_ps;
    HWND m_hWnd;
};
