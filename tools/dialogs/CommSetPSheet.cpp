/*
 * Builds the settings sheet over a caller's record, with the language library as resource module.
 * Initialize loads the library and builds the pages, DoModal runs inside the library's resource
 * scope, and EditLinkSettings copies the link's record in and copies it back only on OK.
 */
#include "tools/dialogs/CommSetPSheet.h"

#include "tools/dialogs/ComPortPPage.h"

#include "resources/tools/ZeblLangLib_ids.h"

#include "comm/CommManager.h"

CCommSetPSheet::CCommSetPSheet(CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(u"CommSet", pParentWnd, iSelectPage)
{
    // No Apply button and no Help button.
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
    m_psh.dwFlags &= ~PSH_HASHELP;
}

CCommSetPSheet::~CCommSetPSheet()
{
    // The pages go after the sheet's window, and (being declared after it)
    // before the language library.
    if (GetSafeHwnd() && ::IsWindow(GetSafeHwnd())) DestroyWindow();
}

BOOL CCommSetPSheet::Initialize(const CString& strText, commsettag* pCommSet)
{
    if (!m_lang.Load()) return 0;
    // A second call keeps the existing pages and ignores its arguments.
    if (m_pPortPage) return 1;
    const platform::ResourceScope resources(m_lang.GetModule());
    CString caption;
    caption.LoadString(IDS_COMM_SETTINGS_CAPTION);
    SetTitle(caption);
    m_pPortPage = std::make_unique<CComPortPPage>();
    m_pAsciiPage = std::make_unique<CAsciiPPage>();
    m_pPortPage->SetPortText(strText);
    m_pPortPage->SetCommSet(pCommSet);
    // The sheet gets raw pointers; the members own the pages and keep them alive as long as the
    // sheet.
    AddPage(m_pPortPage.get());
    AddPage(m_pAsciiPage.get());
    return 1;
}

INT_PTR CCommSetPSheet::DoModal()
{
    // Without Initialize there is no library, and the sheet runs in no scope.
    const platform::ResourceScope resources(m_lang.GetModule());
    return CPropertySheet::DoModal();
}

BOOL CCommSetPSheet::OnInitDialog()
{
    const BOOL result = CPropertySheet::OnInitDialog();
    CString caption;
    // Loaded again here, within the DoModal scope, so the window title also comes from the
    // library.
    caption.LoadString(IDS_COMM_SETTINGS_CAPTION);
    SetWindowText(caption);
    return result;
}

bool EditLinkSettings(CCommManager* link, const CString& portText, CWnd* parent)
{
    if (!link) return false;
    commsettag record;
    link->GetCommSet(&record);
    CCommSetPSheet sheet(parent, 0);
    if (!sheet.Initialize(portText, &record) || sheet.DoModal() != IDOK) return false;
    link->SetCommSet(&record);
    return true;
}
