// The communication settings sheet: the serial line settings of a link
// record that the caller owns and copies back itself.
//
//   commsettag record;
//   link.GetCommSet(&record);
//   CCommSetPSheet sheet;                       // no parent, port page first
//   if (sheet.Initialize(u"COM3", &record) && sheet.DoModal() == IDOK)
//       link.SetCommSet(&record);
//
// EditLinkSettings(&link, u"COM3") does all of that for a link.
#pragma once

#include "tools/ToolsLibrary.h"

#include "platform/ui/PropertySheet.h"

#include <memory>

struct commsettag;
class CCommManager;
class CComPortPPage;
class CAsciiPPage;

class CCommSetPSheet : public CPropertySheet {
public:
    explicit CCommSetPSheet(CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    ~CCommSetPSheet() override;

    // Swaps the language library in and builds the pages for the port text
    // and the record; 0 when the library is missing (its message shown).
    BOOL Initialize(const CString& strText, commsettag* pCommSet);
    // Runs the sheet with the language library as its resource module.
    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;

private:
    CLangLibrarySwap m_lang;
    std::unique_ptr<CComPortPPage> m_pPortPage;
    std::unique_ptr<CAsciiPPage> m_pAsciiPage;
};

// Shows the sheet on the link's settings, the port named by the text, and
// hands the link the settings the user confirms. True when they were handed
// over; false without a link, without the language library (its message
// shown) or when the user cancels, the link's settings left as they were.
bool EditLinkSettings(CCommManager* link, const CString& portText, CWnd* parent = nullptr);
