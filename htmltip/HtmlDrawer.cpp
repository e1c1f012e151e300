/*
 * Holds the configuration and event side of CHtmlDrawer: the style sheet, colour context, image
 * shadow and image list, the resource module and its ownership, owner-window callbacks, and mouse
 * and timer handling. The device-context entry points wrap the context in a DcMarkupCanvas that
 * shares the drawer's draw manager and font cache, then run the canvas overloads. A module named
 * by file is loaded only after IsProgramFolderModule accepts it. One loaded through
 * SetResourceModule by name is owned and freed on replacement or destruction, while one set by
 * handle is only borrowed. Cursor and click events hit-test the areas recorded by the last draw
 * pass, so they need a draw in the same coordinates first.
 */
#include "htmltip/HtmlDrawer.h"

#include "htmltip/DcMarkupCanvas.h"
#include "htmltip/GdiResources.h"
#include "htmltip/LinkOpener.h"
#include "htmltip/WindowServices.h"

#include "platform/core/Paths.h"

using namespace htmltip;

namespace {

// Module names that "srcdll" and the resource module may use: a bare file
// name, or a path into the program's own folder. Anything else could load a
// planted library.
bool IsProgramFolderModule(const CString& fileName)
{
    // Normalising first lets the separator and folder checks below see one form of the path; an
    // empty result is refused.
    const CString path = platform::NormalizePath(fileName);
    if (path.IsEmpty()) return false;
    // With no '/' left the name is a bare file name; "." and ".." are refused because they name
    // folders, not modules.
    if (path.Find(u'/') < 0) return path != u"." && path != u"..";
    // A path is accepted only when its folder equals the program folder exactly and it still names
    // a file after that folder.
    return platform::FolderOf(path) == platform::GetProgramFolder() && !platform::FileNameOf(path).IsEmpty();
}

}  // namespace

// Until replaced, resources come from GdiResources::Default() and window services from
// WindowServices::Default(); no link opener is set, so GoToUrl falls back to its default.
CHtmlDrawer::CHtmlDrawer() : m_resources(&GdiResources::Default()), m_windowServices(&WindowServices::Default()) {}

CHtmlDrawer::~CHtmlDrawer()
{
    // Only a module this drawer loaded by file name is freed; one set by handle stays with its
    // owner. Freeing goes through the current resources, which is why resources are set before the
    // module.
    if (m_ownsModule && m_module) m_resources->FreeModule(m_module);
}

void CHtmlDrawer::SetResources(IHtmlResources* resources)
{
    // A null pointer restores the default resources rather than leaving the drawer without any.
    m_resources = resources ? resources : &GdiResources::Default();
}

SIZE CHtmlDrawer::PrepareOutput(CDC* dc, const CString& text)
{
    // Without a usable device context nothing is measured and the size is 0 by 0; the prepared
    // text and records are left as they were.
    if (!dc || !dc->GetSafeHdc()) return SIZE{0, 0};
    // The canvas is rebuilt on each call but shares m_drawManager and m_fontCache, so fonts
    // created in one pass are reused by the next.
    DcMarkupCanvas canvas(*dc, m_drawManager, &m_fontCache);
    return PrepareOutput(canvas, text);
}

void CHtmlDrawer::DrawPreparedOutput(CDC* dc, const RECT& rect)
{
    // A null or handle-less context draws nothing, and the hyperlink areas of the previous draw
    // stay in place.
    if (!dc || !dc->GetSafeHdc()) return;
    DcMarkupCanvas canvas(*dc, m_drawManager, &m_fontCache);
    DrawPreparedOutput(canvas, rect);
}

void CHtmlDrawer::SetCssStyles(LPCTSTR styles)
{
    // Null means the default sheet, not an empty one.
    if (!styles) {
        m_styleSheet.SetDefault();
        return;
    }
    m_styleSheet.Parse(CString(styles));
}

void CHtmlDrawer::SetCssStyles(UINT resourceId, LPCTSTR moduleFileName)
{
    // A resource id of 0, a refused or failed module load, or no resource module all leave text
    // empty, and that empty text is what gets parsed below.
    CString text;
    if (resourceId != 0) {
        if (moduleFileName && *moduleFileName) {
            // A named module is loaded as data only for this read, after the program-folder check,
            // and freed at once; the drawer's own resource module is not touched.
            const HMODULE module = LoadCheckedModule(moduleFileName, kLoadModuleAsData);
            if (module) {
                text = m_resources->LoadString(module, resourceId);
                m_resources->FreeModule(module);
            }
        } else if (m_module) {
            text = m_resources->LoadString(m_module, resourceId);
        }
    }
    SetCssStyles(text.GetString());
}

std::optional<CString> CHtmlDrawer::GetStyle(LPCTSTR selector) const
{
    // A null selector is treated as not found.
    if (!selector) return std::nullopt;
    const std::optional<std::u16string> found = m_styleSheet.Find(selector);
    if (!found) return std::nullopt;
    return CString(*found);
}

void CHtmlDrawer::SetStyle(LPCTSTR selector, LPCTSTR declarations)
{
    if (!selector) return;
    // A null declarations pointer stores an empty rule for the selector instead of removing it;
    // RemoveStyle is the way to remove one.
    m_styleSheet.Set(selector, declarations ? declarations : u"");
}

void CHtmlDrawer::RemoveStyle(LPCTSTR selector)
{
    if (selector) m_styleSheet.Remove(selector);
}

COLORREF CHtmlDrawer::LookupColor(std::u16string_view name, COLORREF fallback) const
{
    // Going through Colors() applies the colour mode and disabled colour exactly as the passes do.
    return Colors().LookupName(name, fallback);
}

ColorContext CHtmlDrawer::Colors() const
{
    ColorContext colors;
    // The context points at m_vocabulary, so it must not outlive the drawer.
    colors.vocabulary = &m_vocabulary;
    colors.colorMode = m_colorMode;
    colors.disabledColor = m_disabledColor;
    return colors;
}

void CHtmlDrawer::SetImageShadow(int offsetX, int offsetY, int darkness, BOOL gradient, int blurX, int blurY)
{
    m_shadow.offsetX = offsetX;
    m_shadow.offsetY = offsetY;
    // Darkness is capped at 100 but not raised from below; HandleImage treats negatives as 0 when
    // it turns darkness into a grey. For example, 150 becomes 100, a black shadow.
    m_shadow.darkness = darkness > 100 ? 100 : darkness;
    m_shadow.gradient = gradient != FALSE;
    m_shadow.blurX = blurX;
    m_shadow.blurY = blurY;
}

void CHtmlDrawer::SetImageList(std::shared_ptr<IMarkupImage> strip, int cx, int cy, int count, COLORREF mask)
{
    (void)count;  // only how much room to reserve; the strip decides how many images there are
    // The old list is dropped first, so every early return below leaves no list.
    m_imageList = ImageList();
    if (!strip || cx <= 0 || cy <= 0) return;
    const SIZE size = strip->GetSize();
    // The count is the number of whole cells across the strip, or none when the strip is shorter
    // than a cell. For example, a 100 by 16 strip with 16 by 16 cells gives 6 cells; with cy 20 it
    // gives 0.
    m_imageList.count = size.cy >= cy ? size.cx / cx : 0;
    // A strip of negative width would give a negative count; any count below 1 leaves no list.
    if (m_imageList.count <= 0) {
        m_imageList.count = 0;
        return;
    }
    m_imageList.strip = std::move(strip);
    m_imageList.cell = SIZE{cx, cy};
    m_imageList.mask = mask;
}

void CHtmlDrawer::SetImageList(UINT bitmapId, int cx, int cy, int count, COLORREF mask)
{
    // The bitmap comes from the program's own resources through the default module handle, not
    // from the drawer's resource module.
    SetImageList(m_resources->LoadBitmap(HMODULE(), bitmapId), cx, cy, count, mask);
}

HMODULE CHtmlDrawer::LoadCheckedModule(LPCTSTR fileName, DWORD flags)
{
    // The name must pass the program-folder check before the resource service sees it; otherwise a
    // null handle is returned.
    if (!fileName || !IsProgramFolderModule(CString(fileName))) return HMODULE();
    return m_resources->LoadModule(CString(fileName), flags);
}

BOOL CHtmlDrawer::SetResourceModule(LPCTSTR moduleFileName, DWORD flags)
{
    // A module owned from before is freed first, even when the new name is then refused, so a
    // failed call leaves the drawer with no module.
    SetResourceModule(HMODULE());
    if (!moduleFileName || !*moduleFileName) return FALSE;
    m_module = LoadCheckedModule(moduleFileName, flags);
    // The module is owned only when the load succeeded.
    m_ownsModule = static_cast<bool>(m_module);
    return m_ownsModule ? TRUE : FALSE;
}

void CHtmlDrawer::SetResourceModule(HMODULE module)
{
    // The owned module from before is freed before the borrowed handle replaces it.
    if (m_ownsModule && m_module) m_resources->FreeModule(m_module);
    m_module = module;
    m_ownsModule = false;
}

CString CHtmlDrawer::LoadModuleString(HMODULE module, UINT id)
{
    // A null handle gives empty text instead of being passed on, since a default HMODULE is what
    // the other calls here use for the program's own resources.
    if (!module) return CString();
    return m_resources->LoadString(module, id);
}

void CHtmlDrawer::SetCallbackRepaint(HWND window, UINT message, LPARAM parameter)
{
    // A null window clears the whole callback, message and parameter included.
    m_repaint = window ? Callback{window, message, parameter} : Callback();
}

void CHtmlDrawer::SetCallbackHyperlink(HWND window, UINT message, LPARAM parameter)
{
    m_hyperlink = window ? Callback{window, message, parameter} : Callback();
}

void CHtmlDrawer::SendCallback(const Callback& callback, WPARAM wParam)
{
    // Nothing is sent without a window, with message 0 or without window services.
    if (!callback.window || callback.message == 0 || !m_windowServices) return;
    m_windowServices->SendMessage(callback.window, callback.message, wParam, callback.parameter);
}

int CHtmlDrawer::HitTest(POINT point) const
{
    // Areas are tested in recorded order with inclusive edges, so where areas overlap or touch,
    // the first one recorded wins.
    for (std::size_t i = 0; i < m_areas.size(); ++i) {
        const RECT& r = m_areas[i].rect;
        if (point.x >= r.left && point.x <= r.right && point.y >= r.top && point.y <= r.bottom) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

BOOL CHtmlDrawer::OnSetCursor(POINT point)
{
    const int index = HitTest(point);
    if (index < 0) {
        // Leaving every area sends a single repaint with kNoHoveredLink, and only on the change.
        if (m_hoveredLink != kNoHoveredLink) {
            m_hoveredLink = kNoHoveredLink;
            SendCallback(m_repaint, static_cast<WPARAM>(static_cast<LPARAM>(kNoHoveredLink)));
        }
        return FALSE;
    }
    // A copy: the owner may repaint inside the callback, which records the areas anew.
    const HyperlinkArea area = m_areas[static_cast<std::size_t>(index)];
    // The repaint is sent only when the hovered link number changes, so moving within one link
    // sends nothing more.
    if (m_hoveredLink != area.number) {
        m_hoveredLink = area.number;
        SendCallback(m_repaint, static_cast<WPARAM>(static_cast<LPARAM>(area.number)));
    }
    // Only an area with text gets the hyperlink cursor, and only if the window services manage to
    // set it; in every other case FALSE is returned.
    if (!area.text.IsEmpty() && m_windowServices && m_windowServices->SetHyperlinkCursor()) return TRUE;
    return FALSE;
}

void CHtmlDrawer::OnLButtonDown(POINT point)
{
    const int index = HitTest(point);
    if (index < 0) return;
    // This is a copy for the same reason as in OnSetCursor: opening the link or sending the
    // callback may lead to a new draw that rebuilds m_areas.
    const HyperlinkArea area = m_areas[static_cast<std::size_t>(index)];
    if (area.text.IsEmpty()) return;
    if (area.kind == kLinkHref) {
        GoToUrl(area.text, 5);
    } else if (area.kind == kLinkMessage) {
        // The callback gets a pointer into the text of the local copy, which stays valid only
        // while this call runs.
        SendCallback(m_hyperlink, reinterpret_cast<WPARAM>(area.text.GetString()));
    }
}

BOOL CHtmlDrawer::OnTimer()
{
    bool changed = false;
    for (AnimationRecord& animation : m_animations) {
        // Records without frames are skipped. Each other record advances one frame every
        // ticksPerFrame calls and wraps to 0. For example, with ticksPerFrame 3 and frameCount 4,
        // calls 3, 6, 9 and 12 give frames 1, 2, 3 and 0.
        if (animation.frameCount <= 0) continue;
        if (++animation.tick < animation.ticksPerFrame) continue;
        animation.tick = 0;
        animation.frame = animation.frame + 1 >= animation.frameCount ? 0 : animation.frame + 1;
        changed = true;
    }
    return changed ? TRUE : FALSE;
}

int CHtmlDrawer::GoToUrl(const CString& target, int showCommand)
{
    // The hyperlink cursor is reset before the link is opened.
    if (m_windowServices) m_windowServices->ResetHyperlinkCursor();
    // Without an opener set, XdgLinkOpener::Default() opens the target.
    IHtmlLinkOpener& opener = m_linkOpener ? *m_linkOpener : XdgLinkOpener::Default();
    return opener.Open(target, showCommand);
}

CString CHtmlDrawer::GetStringLine(UINT resourceId, int line)
{
    // Lines count from 0; a negative line gives empty text.
    if (line < 0) return CString();
    const CString text = m_resources->LoadString(HMODULE(), resourceId);
    int start = 0;
    for (int i = 0; i < line; ++i) {
        start = text.Find(u'\n', start);
        if (start < 0) return CString();
        ++start;
    }
    int end = text.Find(u'\n', start);
    // The last line runs to the end of the text.
    if (end < 0) end = text.GetLength();
    CString result = text.Mid(start, end - start);
    result.TrimRight(u'\r');
    return result;
}
