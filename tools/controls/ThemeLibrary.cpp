/*
 * Loads the visual-styles library for the object's lifetime and looks up each function by name on
 * every call. When the library or a function is missing, each wrapper returns a neutral value (a
 * null theme, E_FAIL or FALSE), so callers fall back to classic drawing.
 */
#include "tools/controls/ThemeLibrary.h"

#include "platform/core/Module.h"

CThemeLibrary::CThemeLibrary() : m_hModule(LoadLibraryW(kLibraryName)) {}

CThemeLibrary::~CThemeLibrary()
{
    if (m_hModule) FreeLibrary(m_hModule);
}

template <class Fn>
Fn CThemeLibrary::Entry(const char* name) const
{
    // Without the module, every entry is null, so every wrapper takes its neutral path.
    return m_hModule ? reinterpret_cast<Fn>(GetProcAddress(m_hModule, name)) : nullptr;
}

HTHEME CThemeLibrary::OpenThemeData(HWND hWnd, LPCWSTR classList)
{
    const auto open = Entry<PFNOPENTHEMEDATA>("OpenThemeData");
    return open ? open(hWnd, classList) : HTHEME();
}

HRESULT CThemeLibrary::CloseThemeData(HTHEME hTheme)
{
    const auto close = Entry<PFNCLOSETHEMEDATA>("CloseThemeData");
    return close ? close(hTheme) : E_FAIL;
}

HRESULT CThemeLibrary::DrawThemeBackground(HWND hWnd, HTHEME hTheme, HDC hDC, int nPart, int nState,
                                           const RECT* pRect, const RECT* pClip)
{
    const auto draw = Entry<PFNDRAWTHEMEBACKGROUND>("DrawThemeBackground");
    if (!draw) return E_FAIL;
    if (hWnd) {
        // The parent's background is painted first under the themed part; this is skipped without
        // a window or when the function is missing.
        if (const auto parent = Entry<PFNDRAWTHEMEPARENTBACKGROUND>("DrawThemeParentBackground")) {
            parent(hWnd, hDC, pRect);
        }
    }
    return draw(hTheme, hDC, nPart, nState, pRect, pClip);
}

BOOL CThemeLibrary::IsAppThemed()
{
    const auto themed = Entry<PFNISAPPTHEMED>("IsAppThemed");
    return themed ? themed() : FALSE;
}
