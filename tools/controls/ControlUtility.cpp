/*
 * Helpers over combo boxes and the clipboard for the dialogs; each treats a null combo pointer as
 * nothing to do. FillComPortList and ComPortNumberOf work as a pair: the first writes entries as
 * COM followed by a number, and the second reads that number back from such an entry.
 */
#include "tools/controls/ControlUtility.h"

#include "resources/tools/ZeblLangLib_ids.h"

#include "platform/core/ComPortNames.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/ComboBox.h"

#include <cstddef>

void FillComboBox(CComboBox* pCombo, const LPCWSTR* texts, int nIndex)
{
    if (!pCombo || !texts) return;
    // The loop stops at the first null entry, so the array must end with one.
    for (const LPCWSTR* text = texts; *text; ++text) pCombo->AddString(*text);
    pCombo->SetCurSel(nIndex);
}

int FindComboText(CComboBox* pCombo, int nStart, const CString& strText)
{
    if (!pCombo) return -1;
    const int count = pCombo->GetCount();
    // A negative start is read as 0.
    for (int i = nStart < 0 ? 0 : nStart; i < count; ++i) {
        CString item;
        pCombo->GetLBText(i, item);
        if (item == strText) return i;
    }
    return -1;
}

CString SelectedComboText(CComboBox* pCombo)
{
    CString text;
    const int index = pCombo ? pCombo->GetCurSel() : -1;
    if (index >= 0) pCombo->GetLBText(index, text);
    return text;
}

CString GetClipboardText()
{
    if (!OpenClipboard(HWND())) return CString();
    CString text;
    if (const HGLOBAL block = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const char16_t*>(GlobalLock(block))) {
            // Up to the terminator, never past the block.
            const std::size_t room = GlobalSize(block) / sizeof(char16_t);
            std::size_t length = 0;
            while (length < room && chars[length] != 0) ++length;
            text = CString(chars, static_cast<int>(length));
            GlobalUnlock(block);
        }
    }
    CloseClipboard();
    return text;
}

bool FillComPortList(CComboBox* pList, int nMaxComPort, int nCurrentPort)
{
    if (!pList) return false;
    pList->ResetContent();
    // Stays 0, the first entry, when the current port is not among those listed.
    int selected = 0;
    for (int port : platform::ProbeComPorts(nMaxComPort)) {
        CString name;
        name.Format(u"COM%d", port);
        const int index = pList->AddString(name);
        if (port == nCurrentPort && index >= 0) selected = index;
    }
    // With no port probed, the list gets a single placeholder entry, which ComPortNumberOf reads
    // as 0.
    if (pList->GetCount() == 0) {
        CString none;
        none.LoadString(IDS_NO_COM_PORT);
        pList->AddString(none);
        pList->SetCurSel(0);
        return false;
    }
    pList->SetCurSel(selected);
    return true;
}

int ComPortNumberOf(const CString& strEntry)
{
    // "COM12" gives "12" and then 12; "COM", "COMx" and "COM0" all give 0.
    if (strEntry.GetLength() <= 3) return 0;
    const CString number = strEntry.Mid(3);
    for (int i = 0; i < number.GetLength(); ++i) {
        if (number[i] < u'0' || number[i] > u'9') return 0;
    }
    // Only digits reach this call, so _wtoi sees no sign or space.
    const int port = _wtoi(number);
    return port >= 1 && port <= platform::kMaxComPortNumber ? port : 0;
}
