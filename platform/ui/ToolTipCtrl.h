// Tool tips by control: a CToolTipCtrl knows tools (a window, or a
// rectangle of a window with an id) and their texts, and shows a tool's
// text when the pointer rests on it. A tool whose text is
// LPSTR_TEXTCALLBACK asks its window's parent each time with TTN_NEEDTEXT
// (NMTTDISPINFO).
#pragma once

#include "platform/core/Geometry.h"
#include "platform/ui/WindowApi.h"

#include <vector>

inline constexpr UINT TTF_IDISHWND = 0x0001;
inline constexpr int TTDT_AUTOMATIC = 0;
inline constexpr UINT TTN_FIRST = 0u - 520u;
inline constexpr UINT TTN_GETDISPINFOW = TTN_FIRST - 10;
inline constexpr UINT TTN_NEEDTEXTW = TTN_GETDISPINFOW;
inline constexpr UINT TTN_NEEDTEXT = TTN_NEEDTEXTW;
inline const LPWSTR LPSTR_TEXTCALLBACKW = reinterpret_cast<LPWSTR>(static_cast<std::intptr_t>(-1));
inline const LPWSTR LPSTR_TEXTCALLBACK = LPSTR_TEXTCALLBACKW;

struct NMTTDISPINFOW {
    NMHDR hdr;
    LPWSTR lpszText = nullptr;
    char16_t szText[80] = {};
    HINSTANCE hinst;
    UINT uFlags = 0;
    LPARAM lParam = 0;
};

class CToolTipCtrl : public CWnd {
    DECLARE_DYNAMIC(CToolTipCtrl)

public:
    CToolTipCtrl();
    ~CToolTipCtrl() override;

    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);
    // A window as a tool (nIDTool 0), or a rectangle of it with an id.
    BOOL AddTool(CWnd* pWnd, LPCTSTR lpszText = LPSTR_TEXTCALLBACK, LPCRECT lpRectTool = nullptr, UINT_PTR nIDTool = 0);
    BOOL AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool = nullptr, UINT_PTR nIDTool = 0);
    void UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool = 0);
    void UpdateTipText(UINT nIDText, CWnd* pWnd, UINT_PTR nIDTool = 0);
    void SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect);
    void Activate(BOOL bActivate) { m_active = bActivate != FALSE; }
    BOOL IsActive() const { return m_active ? TRUE : FALSE; }
    int SetMaxTipWidth(int iWidth);
    void SetDelayTime(DWORD dwDuration, int iTime = TTDT_AUTOMATIC);
    // Passes a mouse message of a tool's window (tools are watched already;
    // kept for the code that relays).
    void RelayEvent(MSG*) {}
    // The text the tool under a client point of pWnd shows now (empty for
    // none): its own text, or its window's parent's answer.
    CString TextAt(CWnd* pWnd, POINT point);

private:
    struct Tool {
        HWND window;
        UINT_PTR id = 0;
        CRect rect;
        bool wholeWindow = true;
        bool callback = false;
        CString text;
    };
    Tool* Find(HWND window, UINT_PTR id);

    std::vector<Tool> m_tools;
    bool m_active = true;
    int m_maxWidth = -1;
};
