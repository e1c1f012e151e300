/*
 * Implements dialog data exchange: each DDX_ function moves one value between a variable and a
 * dialog control in the direction set by CDataExchange::m_bSaveAndValidate, and each DDV_ function
 * checks the value just read. Every exchange finds its control through PrepareCtrl or
 * PrepareEditCtrl, which remember it as the last control. When parsing fails or a check rejects
 * the value, Complain shows a message in the resource language and Fail focuses the remembered
 * control, selects its text if it is an edit, and throws DataExchangeFailure, which ends the whole
 * exchange. So a DDV_ call must follow the DDX_ call for its own control.
 */
#include "platform/ui/DataExchange.h"

#include "platform/core/MessageBox.h"
#include "platform/core/ResourceModule.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListBox.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The standard messages of data exchange, in the language of the resources.
enum class Prompt { Int, UInt, Real, Byte, IntRange, UIntRange, RealRange, MaxChars };

// Japanese is chosen when the resource language is "ja", English otherwise; %1 and %2 are filled
// in by Complain, and an unknown prompt gives an empty text.
CString PromptText(Prompt prompt)
{
    const bool ja = platform::ChooseResourceLanguage() == CString(u"ja");
    switch (prompt) {
    case Prompt::Int: return ja ? u"整数を入力してください。" : u"Please enter an integer.";
    case Prompt::UInt: return ja ? u"正の整数を入力してください。" : u"Please enter a positive integer.";
    case Prompt::Real: return ja ? u"数値を入力してください。" : u"Please enter a number.";
    case Prompt::Byte: return ja ? u"0 から 255 までの整数を入力してください。" : u"Please enter an integer between 0 and 255.";
    case Prompt::IntRange: return ja ? u"%1 から %2 までの整数を入力してください。" : u"Please enter an integer between %1 and %2.";
    case Prompt::UIntRange:
        return ja ? u"%1 から %2 までの正の整数を入力してください。" : u"Please enter a positive integer between %1 and %2.";
    case Prompt::RealRange: return ja ? u"%1 から %2 までの数値を入力してください。" : u"Please enter a number between %1 and %2.";
    case Prompt::MaxChars: return ja ? u"%1 文字以内で入力してください。" : u"Please enter no more than %1 characters.";
    }
    return CString();
}

// Prompts without %1 or %2 are unchanged by the replacements; the box is shown before Fail moves
// focus and throws.
void Complain(Prompt prompt, const CString& first = CString(), const CString& second = CString())
{
    CString text = PromptText(prompt);
    text.Replace(u"%1", first.GetString());
    text.Replace(u"%2", second.GetString());
    AfxMessageBox(text.GetString(), MB_ICONEXCLAMATION);
}

// A handle with no window object gives an empty string.
CString WindowText(HWND hwnd)
{
    CString text;
    if (CWnd* wnd = CWnd::FromHandle(hwnd)) wnd->GetWindowText(text);
    return text;
}

// The text of a number field without surrounding blanks, as ASCII; false
// with a character that no number has.
bool NumberText(HWND hwnd, std::string& out)
{
    CString text = WindowText(hwnd);
    text.Trim();
    out.clear();
    for (int i = 0; i < text.GetLength(); ++i) {
        const char16_t c = text[i];
        // Any non-ASCII character, full-width digits included, makes the field invalid rather than
        // being narrowed.
        if (c >= 0x80) return false;
        out.push_back(static_cast<char>(c));
    }
    // An empty or blank field is invalid, so it is refused rather than read as 0.
    return !out.empty();
}

bool ParseSigned(HWND hwnd, long long low, long long high, long long& value)
{
    std::string text;
    if (!NumberText(hwnd, text)) return false;
    const char* first = text.data();
    const char* last = first + text.size();
    // std::from_chars does not accept a leading '+', so one is skipped: "+42" reads as 42.
    if (*first == '+') ++first;
    const auto [end, ec] = std::from_chars(first, last, value);
    // end == last rejects trailing text such as "12a"; ec rejects numbers beyond long long; then
    // the range applies, so "40000" fails for a short whose high is SHRT_MAX.
    return ec == std::errc() && end == last && value >= low && value <= high;
}

bool ParseUnsigned(HWND hwnd, unsigned long long high, unsigned long long& value)
{
    std::string text;
    if (!NumberText(hwnd, text)) return false;
    const char* first = text.data();
    const char* last = first + text.size();
    if (*first == '+') ++first;
    // Rejects "+" alone and any text not starting with a digit, so "-3" fails here instead of
    // being read as unsigned.
    if (first == last || *first < '0' || *first > '9') return false;
    const auto [end, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && end == last && value <= high;
}

bool ParseReal(HWND hwnd, double& value)
{
    std::string text;
    if (!NumberText(hwnd, text)) return false;
    const char* first = text.data();
    const char* last = first + text.size();
    if (*first == '+') ++first;
    // General format accepts fixed and exponent forms such as "1.5e3"; isfinite then rejects "inf"
    // and "nan", which from_chars would accept.
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    return ec == std::errc() && end == last && std::isfinite(value);
}

void SetText(HWND hwnd, const CString& text)
{
    if (CWnd* wnd = CWnd::FromHandle(hwnd)) wnd->SetWindowText(text.GetString());
}

template <class T>
void TextSigned(CDataExchange* pDX, int nIDC, T& value, long long low, long long high, Prompt prompt)
{
    const HWND hwnd = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        long long parsed = 0;
        // Fail throws, so on bad input the assignment below is skipped and value keeps what it
        // held.
        if (!ParseSigned(hwnd, low, high, parsed)) {
            Complain(prompt);
            pDX->Fail();
        }
        value = static_cast<T>(parsed);
    } else {
        CString text;
        // Widening to long long lets one format print every signed type passed here.
        text.Format(u"%lld", static_cast<long long>(value));
        SetText(hwnd, text);
    }
}

template <class T>
void TextUnsigned(CDataExchange* pDX, int nIDC, T& value, unsigned long long high, Prompt prompt)
{
    const HWND hwnd = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        unsigned long long parsed = 0;
        if (!ParseUnsigned(hwnd, high, parsed)) {
            Complain(prompt);
            pDX->Fail();
        }
        value = static_cast<T>(parsed);
    } else {
        CString text;
        text.Format(u"%llu", static_cast<unsigned long long>(value));
        SetText(hwnd, text);
    }
}

// Checks only when saving; the bounds are printed with format into %1 and %2, so 1 and 100 with
// "%d" give "between 1 and 100".
template <class T>
void CheckRange(CDataExchange* pDX, T value, T low, T high, Prompt prompt, const char16_t* format)
{
    if (!pDX->m_bSaveAndValidate || (value >= low && value <= high)) return;
    CString first;
    CString second;
    first.Format(format, low);
    second.Format(format, high);
    Complain(prompt, first, second);
    pDX->Fail();
}

// The radio buttons of the group that starts at a control.
std::vector<HWND> RadioGroup(HWND first)
{
    // Walks the following siblings from first, stops at the next control with WS_GROUP (first may
    // carry it), and keeps those that answer DLGC_RADIOBUTTON; other controls are skipped without
    // ending the group, and guard stops the walk after 1024 windows.
    std::vector<HWND> group;
    HWND h = first;
    for (int guard = 0; h && guard < 1024; ++guard) {
        if (!group.empty() && (::GetWindowLongPtrW(h, GWL_STYLE) & WS_GROUP)) break;
        if (::SendMessageW(h, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) group.push_back(h);
        h = ::GetWindow(h, GW_HWNDNEXT);
    }
    return group;
}

}  // namespace

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd)
{
}

HWND CDataExchange::PrepareCtrl(int nIDC)
{
    // With no dialog window there is no control to find, which fails as below.
    const HWND hwnd = m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->GetSafeHwnd(), nIDC) : HWND();
    if (!hwnd) {
        // A member bound to no control is a fault of the program: nothing is
        // exchanged and the exchange fails rather than keep a stale value.
        std::fprintf(stderr, "data exchange: no control %d\n", nIDC);
        m_hWndLastControl = HWND();
        throw platform::DataExchangeFailure{};
    }
    // The control is remembered for Fail and DDV_MaxChars; the edit flag is cleared so only
    // PrepareEditCtrl marks an edit.
    m_hWndLastControl = hwnd;
    m_bEditLastControl = FALSE;
    return hwnd;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC)
{
    const HWND hwnd = PrepareCtrl(nIDC);
    m_bEditLastControl = TRUE;
    return hwnd;
}

void CDataExchange::Fail()
{
    // The window may be gone by now; an EM_SETSEL of 0 to -1 selects all its text for retyping.
    if (m_hWndLastControl && ::IsWindow(m_hWndLastControl)) {
        ::SetFocus(m_hWndLastControl);
        if (m_bEditLastControl) ::SendMessageW(m_hWndLastControl, EM_SETSEL, 0, -1);
    }
    throw platform::DataExchangeFailure{};
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    const HWND hwnd = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        // The text is taken as typed; unlike the numeric fields it is not trimmed.
        value = WindowText(hwnd);
    } else {
        SetText(hwnd, value);
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) { TextSigned(pDX, nIDC, value, INT_MIN, INT_MAX, Prompt::Int); }
// A long is held to the range of int.
void DDX_Text(CDataExchange* pDX, int nIDC, long& value) { TextSigned(pDX, nIDC, value, INT_MIN, INT_MAX, Prompt::Int); }
void DDX_Text(CDataExchange* pDX, int nIDC, short& value) { TextSigned(pDX, nIDC, value, SHRT_MIN, SHRT_MAX, Prompt::Int); }
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) { TextUnsigned(pDX, nIDC, value, UINT_MAX, Prompt::UInt); }

// An unsigned long is held to the range of UINT.
void DDX_Text(CDataExchange* pDX, int nIDC, unsigned long& value)
{
    TextUnsigned(pDX, nIDC, value, UINT_MAX, Prompt::UInt);
}

// The field takes 0 to 255; "256" fails with the byte prompt.
void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value) { TextUnsigned(pDX, nIDC, value, 255, Prompt::Byte); }

void DDX_Text(CDataExchange* pDX, int nIDC, double& value)
{
    const HWND hwnd = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        double parsed = 0;
        if (!ParseReal(hwnd, parsed)) {
            Complain(Prompt::Real);
            pDX->Fail();
        }
        value = parsed;
    } else {
        CString text;
        // DBL_DIG significant digits make 0.1 show as "0.1" rather than its longer binary
        // expansion.
        text.Format(u"%.*g", DBL_DIG, value);
        SetText(hwnd, text);
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, float& value)
{
    const HWND hwnd = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        double parsed = 0;
        // Finite doubles beyond the float range, such as 1e39, are rejected rather than turned
        // into infinity.
        if (!ParseReal(hwnd, parsed) || std::fabs(parsed) > FLT_MAX) {
            Complain(Prompt::Real);
            pDX->Fail();
        }
        value = static_cast<float>(parsed);
    } else {
        CString text;
        text.Format(u"%.*g", FLT_DIG, static_cast<double>(value));
        SetText(hwnd, text);
    }
}

// Reads 0, 1 or 2 (unchecked, checked, indeterminate); on load, values outside 0 to 2 are written
// as unchecked.
void DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    const HWND hwnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = static_cast<int>(::SendMessageW(hwnd, BM_GETCHECK, 0, 0));
    } else {
        ::SendMessageW(hwnd, BM_SETCHECK, static_cast<WPARAM>(value < 0 || value > 2 ? 0 : value), 0);
    }
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value)
{
    const HWND first = pDX->PrepareCtrl(nIDC);
    const std::vector<HWND> group = RadioGroup(first);
    if (pDX->m_bSaveAndValidate) {
        // -1 stays when no button of the group is checked.
        value = -1;
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (::SendMessageW(group[i], BM_GETCHECK, 0, 0) == BST_CHECKED) {
                value = static_cast<int>(i);
                break;
            }
        }
    } else {
        // A value matching no index, such as -1, leaves every button unchecked.
        for (std::size_t i = 0; i < group.size(); ++i) {
            ::SendMessageW(group[i], BM_SETCHECK, static_cast<int>(i) == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
    }
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    const HWND hwnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        // CB_ERR, -1, is stored when nothing is selected.
        index = static_cast<int>(::SendMessageW(hwnd, CB_GETCURSEL, 0, 0));
    } else {
        ::SendMessageW(hwnd, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
}

void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value)
{
    const HWND hwnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = WindowText(hwnd);
        return;
    }
    // Selects the first item whose text begins with value, searching from the top; when none
    // matches, the text is set as the window text instead.
    if (::SendMessageW(hwnd, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value.GetString())) ==
        CB_ERR) {
        SetText(hwnd, value);
    }
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    // A control already bound is skipped, so the exchange can run again without binding it twice.
    if (rControl.GetSafeHwnd()) return;
    const HWND hwnd = pDX->PrepareCtrl(nIDC);
    if (!rControl.SubclassWindow(hwnd)) {
        std::fprintf(stderr, "data exchange: control %d cannot be bound\n", nIDC);
        throw platform::DataExchangeFailure{};
    }
}

// On save the length is checked; on load the edit prepared just before is limited to nChars
// characters.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars)
{
    if (pDX->m_bSaveAndValidate) {
        if (value.GetLength() > nChars) {
            CString count;
            count.Format(u"%d", nChars);
            Complain(Prompt::MaxChars, count);
            pDX->Fail();
        }
    } else if (pDX->m_hWndLastControl && pDX->m_bEditLastControl) {
        ::SendMessageW(pDX->m_hWndLastControl, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
    }
}

// The bounds appear in the message through the "%d" format.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal)
{
    CheckRange(pDX, value, minVal, maxVal, Prompt::IntRange, u"%d");
}

void DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double minVal, double maxVal)
{
    // "%.15g" prints the bounds without trailing zeros, so 0.5 and 10 appear as "0.5" and "10".
    CheckRange(pDX, value, minVal, maxVal, Prompt::RealRange, u"%.15g");
}
