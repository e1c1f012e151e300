// The class library's wrappers of drawing objects. Each owns its handle and
// deletes it when destroyed; FromHandle gives a temporary wrapper that owns
// nothing (it stays valid while the handle does).
#pragma once

#include "platform/ui/Gdi.h"

class CDC;
class CBitmap;

class CGdiObject {
public:
    CGdiObject() = default;
    // Releases the handle when the wrapper goes away. A wrapper that has been through Detach holds
    // nothing, so its destructor deletes nothing. Copying is deleted so that two wrappers can
    // never delete the same handle.
    virtual ~CGdiObject() { DeleteObject(); }
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    operator HGDIOBJ() const { return m_hObject; }
    // Takes a handle only while the wrapper is empty and the handle is not null. Every Create
    // method reports through it, so a failed creation call (null) or a second creation on a filled
    // wrapper both return FALSE and leave the held handle as it was.
    BOOL Attach(HGDIOBJ object)
    {
        if (m_hObject || !object) return FALSE;
        m_hObject = object;
        return TRUE;
    }
    // Gives up ownership without deleting. Afterwards the wrapper holds null, so its destructor
    // and DeleteObject do nothing, and the caller must delete the returned handle.
    HGDIOBJ Detach()
    {
        const HGDIOBJ h = m_hObject;
        m_hObject = nullptr;
        return h;
    }
    // Detaches before the handle is deleted, so the member is null afterwards even when
    // ::DeleteObject fails. An empty wrapper returns FALSE without any call.
    BOOL DeleteObject()
    {
        if (!m_hObject) return FALSE;
        return ::DeleteObject(Detach());
    }
    int GetObject(int size, void* buffer) const { return ::GetObject(m_hObject, size, buffer); }
    UINT GetObjectType() const { return ::GetObjectType(m_hObject); }

    static CGdiObject* FromHandle(HGDIOBJ object);

    // Detach and DeleteObject set it to null, and Attach accepts a handle only while it is null.
    // It is public, so code that writes it directly skips Attach's checks.
    HGDIOBJ m_hObject;
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    // The constructor discards the result of creation. Check GetSafeHandle to find out whether a
    // pen was made.
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    BOOL CreatePen(int style, int width, COLORREF color) { return Attach(::CreatePen(style, width, color)); }
    BOOL CreatePenIndirect(const LOGPEN* pen) { return Attach(::CreatePenIndirect(pen)); }
    operator HPEN() const { return HPEN(m_hObject); }
    static CPen* FromHandle(HPEN pen);
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    // As with the pen, a failed creation leaves the wrapper empty with no other sign.
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    CBrush(int hatch, COLORREF color) { CreateHatchBrush(hatch, color); }
    explicit CBrush(CBitmap* pattern) { CreatePatternBrush(pattern); }
    BOOL CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
    BOOL CreateHatchBrush(int hatch, COLORREF color) { return Attach(::CreateHatchBrush(hatch, color)); }
    BOOL CreatePatternBrush(CBitmap* pattern);
    BOOL CreateBrushIndirect(const LOGBRUSH* brush) { return Attach(::CreateBrushIndirect(brush)); }
    operator HBRUSH() const { return HBRUSH(m_hObject); }
    static CBrush* FromHandle(HBRUSH brush);
};

class CFont : public CGdiObject {
public:
    BOOL CreateFontIndirect(const LOGFONT* font) { return Attach(::CreateFontIndirect(font)); }
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                    BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                    BYTE pitchAndFamily, LPCTSTR face)
    {
        return Attach(::CreateFont(height, width, escapement, orientation, weight, italic, underline, strikeOut,
                                   charSet, outPrecision, clipPrecision, quality, pitchAndFamily, face));
    }
    // Tenths of a point at 96 dots per inch (the DC is not needed for that).
    BOOL CreatePointFont(int pointSize, LPCTSTR face, CDC* dc = nullptr);
    BOOL CreatePointFontIndirect(const LOGFONT* font, CDC* dc = nullptr);
    operator HFONT() const { return HFONT(m_hObject); }
    // Returns what ::GetObject returns for the font handle, with the buffer sized for one LOGFONT.
    int GetLogFont(LOGFONT* font) const { return ::GetObject(m_hObject, sizeof(LOGFONT), font); }
    static CFont* FromHandle(HFONT font);
};

class CBitmap : public CGdiObject {
public:
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
    {
        return Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
    }
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    operator HBITMAP() const { return HBITMAP(m_hObject); }
    int GetBitmap(BITMAP* bm) const { return ::GetObject(m_hObject, sizeof(BITMAP), bm); }
    DWORD GetBitmapBits(DWORD size, void* bits) const
    {
        // The byte count is passed on as a LONG. The result of ::GetBitmapBits is handed back as a
        // DWORD.
        return static_cast<DWORD>(::GetBitmapBits(*this, static_cast<LONG>(size), bits));
    }
    static CBitmap* FromHandle(HBITMAP bitmap);
};

class CRgn : public CGdiObject {
public:
    BOOL CreateRectRgn(int l, int t, int r, int b) { return Attach(::CreateRectRgn(l, t, r, b)); }
    BOOL CreateRectRgnIndirect(const RECT* rect) { return Attach(::CreateRectRgnIndirect(rect)); }
    BOOL CreateRoundRectRgn(int l, int t, int r, int b, int w, int h) { return Attach(::CreateRoundRectRgn(l, t, r, b, w, h)); }
    BOOL CreateEllipticRgn(int l, int t, int r, int b) { return Attach(::CreateEllipticRgn(l, t, r, b)); }
    BOOL CreatePolygonRgn(const POINT* points, int count, int mode) { return Attach(::CreatePolygonRgn(points, count, mode)); }
    // The result goes into this region, which must already hold a handle. A null operand becomes a
    // null HRGN, for modes such as RGN_COPY that read only the first one.
    int CombineRgn(const CRgn* a, const CRgn* b, int mode)
    {
        return ::CombineRgn(*this, a ? HRGN(*a) : HRGN(), b ? HRGN(*b) : HRGN(), mode);
    }
    int OffsetRgn(int dx, int dy) { return ::OffsetRgn(*this, dx, dy); }
    int OffsetRgn(POINT p) { return ::OffsetRgn(*this, p.x, p.y); }
    int GetRgnBox(RECT* box) const { return ::GetRgnBox(*this, box); }
    BOOL PtInRegion(int x, int y) const { return ::PtInRegion(*this, x, y); }
    BOOL PtInRegion(POINT p) const { return ::PtInRegion(*this, p.x, p.y); }
    BOOL RectInRegion(const RECT* rect) const { return ::RectInRegion(*this, rect); }
    // A null other region gives FALSE without calling ::EqualRgn.
    BOOL EqualRgn(const CRgn* other) const { return other && ::EqualRgn(*this, *other); }
    operator HRGN() const { return HRGN(m_hObject); }
    static CRgn* FromHandle(HRGN region);
};
