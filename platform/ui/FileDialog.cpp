/*
 * Shows a file open or save dialog by turning the constructor's arguments and the public m_ofn
 * record into a platform::FileDialogRequest, passing it to platform::ShowFileDialog and keeping
 * the chosen paths. Callers may set m_ofn fields such as the title, initial folder or filter index
 * between construction and DoModal. The path getters read the first kept path, so they return
 * empty strings until a DoModal call has returned IDOK.
 */
#include "platform/ui/FileDialog.h"

#include "platform/ui/StandardDialogs.h"

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog),
      m_defExt(lpszDefExt ? lpszDefExt : u""),
      m_fileName(lpszFileName ? lpszFileName : u""),
      m_filter(lpszFilter ? lpszFilter : u""),
      m_pParentWnd(pParentWnd)
{
    m_ofn.Flags = dwFlags;
    // lpstrDefExt points into m_defExt's buffer, so it stays valid for the object's lifetime. An
    // empty extension becomes null, and DoModal then passes an empty default.
    m_ofn.lpstrDefExt = m_defExt.IsEmpty() ? nullptr : m_defExt.GetString();
    m_ofn.hwndOwner = pParentWnd ? pParentWnd->GetSafeHwnd() : HWND();
}

INT_PTR CFileDialog::DoModal()
{
    platform::FileDialogRequest request;
    request.owner = m_ofn.hwndOwner ? m_ofn.hwndOwner : (m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : HWND());
    request.open = m_bOpenFileDialog != FALSE;
    request.title = m_ofn.lpstrTitle ? CString(m_ofn.lpstrTitle) : CString();
    request.initialFolder = m_ofn.lpstrInitialDir ? CString(m_ofn.lpstrInitialDir) : CString();
    request.fileName = m_fileName;
    request.defaultExtension = m_ofn.lpstrDefExt ? CString(m_ofn.lpstrDefExt) : CString();
    request.flags = m_ofn.Flags;
    // A filter index of 0 is treated as 1, the first filter pair.
    request.filterIndex = static_cast<int>(m_ofn.nFilterIndex ? m_ofn.nFilterIndex : 1);
    // "Description|patterns|...||": pairs until an empty description.
    int start = 0;
    for (;;) {
        const int bar = m_filter.Find(u'|', start);
        if (bar < 0) break;
        const CString description = m_filter.Mid(start, bar - start);
        if (description.IsEmpty()) break;
        int end = m_filter.Find(u'|', bar + 1);
        if (end < 0) end = m_filter.GetLength();
        request.filters.emplace_back(description, m_filter.Mid(bar + 1, end - bar - 1));
        start = end + 1;
        if (start >= m_filter.GetLength()) break;
    }
    const platform::FileDialogResult result = platform::ShowFileDialog(request);
    // On a cancel or an empty selection, the paths and filter index from any earlier call stay as
    // they were.
    if (!result.ok || result.paths.empty()) return IDCANCEL;
    m_paths = result.paths;
    m_ofn.nFilterIndex = static_cast<DWORD>(result.filterIndex);
    return IDOK;
}

namespace {

int LastSeparator(const CString& path)
{
    // Either slash counts as a separator. The result is -1 when there is none, so GetFileName then
    // returns the whole path.
    return std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/'));
}

}  // namespace

CString CFileDialog::GetPathName() const { return m_paths.empty() ? CString() : m_paths.front(); }

CString CFileDialog::GetFileName() const
{
    const CString path = GetPathName();
    return path.Mid(LastSeparator(path) + 1);
}

CString CFileDialog::GetFileTitle() const
{
    const CString name = GetFileName();
    const int dot = name.ReverseFind(u'.');
    // Only the last dot is cut, so "a.tar.gz" gives "a.tar"; a name without a dot is returned
    // whole.
    return dot < 0 ? name : name.Left(dot);
}
