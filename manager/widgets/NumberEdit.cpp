/*
 * An edit control for integer or real numbers that keeps its text valid in three ways. OnChar
 * filters each typed character against the widths, the separator and the sign. OnUpdate undoes any
 * change that leaves a minus sign after the first character, using text saved just before the
 * change by OnChar or WindowProc. Reformat rewrites the value clamped and formatted when the mode
 * or format changes, focus leaves, or Enter is pressed. The window text is held in locale form;
 * Normalised and Localised convert it to and from the '.' and '-' form used for parsing and
 * printf.
 */
#include "manager/widgets/NumberEdit.h"

#include "controller/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

IMPLEMENT_DYNAMIC(CNumberEdit, CEdit)

BEGIN_MESSAGE_MAP(CNumberEdit, CEdit)
    ON_WM_CHAR()
    ON_CONTROL_REFLECT(EN_UPDATE, &CNumberEdit::OnUpdate)
    ON_WM_KILLFOCUS()
    ON_WM_SETFOCUS()
    ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

namespace {

constexpr char16_t kBackspace = 8;
// No typed text grows past this, whatever the widths say.
constexpr int kMaxTypedLength = 9;
// The simulator's fields allow this many characters besides a full stop and a sign.
constexpr int kSimulatorTypedLength = 8;

template <class... Args>
std::string FormatC(const char* format, Args... args)
{
    // A null buffer makes snprintf return only the needed length; the buffer gets one extra char
    // for the terminator, which the resize then drops.
    const int needed = std::snprintf(nullptr, 0, format, args...);
    if (needed <= 0) return std::string();
    std::string text(static_cast<std::size_t>(needed) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, args...);
    text.resize(static_cast<std::size_t>(needed));
    return text;
}

// A value truncated toward zero, kept within int.
int TruncateToInt(double value)
{
    // Casting an out-of-range double to int is undefined, so NaN becomes 0 and values beyond int
    // saturate, for example 3e9 becomes INT_MAX.
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// "-0.00" reads as a sign that is not there.
void DropSignOfZero(std::string& text)
{
    const std::size_t minus = text.find('-');
    if (minus == std::string::npos) return;
    // The sign is dropped only when no nonzero digit exists, so "-0.00" becomes "0.00" but "-0.01"
    // keeps its sign.
    if (text.find_first_of("123456789") != std::string::npos) return;
    text.erase(minus, 1);
}

bool HasMisplacedSign(const CString& text, char16_t minus)
{
    const std::u16string_view view = text.view();
    // A sign at index 0 is allowed; a one-character text can never be misplaced.
    return view.size() > 1 && view.find(minus, 1) != std::u16string_view::npos;
}

}  // namespace

CNumberEdit::CNumberEdit(NumberEditVariant variant) : m_variant(variant) {}

CNumberEdit::~CNumberEdit() = default;

char16_t CNumberEdit::Separator() const { return GetNumberLocale().decimalSeparator; }

char16_t CNumberEdit::MinusSign() const
{
    // The Simulator variant always uses '-', whatever the locale says.
    return m_variant == NumberEditVariant::Simulator ? u'-' : GetNumberLocale().negativeSign;
}

std::u16string CNumberEdit::Normalised(const CString& text) const
{
    std::u16string out(text.view());
    const char16_t separator = Separator();
    const char16_t minus = MinusSign();
    for (char16_t& ch : out) {
        if (ch == separator) {
            ch = u'.';
        } else if (ch == minus) {
            ch = u'-';
        }
    }
    return out;
}

CString CNumberEdit::Localised(const std::string& formatted) const
{
    std::u16string out;
    out.reserve(formatted.size());
    for (const char ch : formatted) {
        if (ch == '.') {
            out.push_back(Separator());
        } else if (ch == '-') {
            out.push_back(MinusSign());
        } else {
            // Going through unsigned char keeps bytes above 0x7F from sign-extending into the
            // char16_t.
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(ch)));
        }
    }
    CString text(out.c_str());
    // Trim removes the padding that the printf width adds, so "%5d" of 42 gives "   42" and ends
    // as "42".
    text.Trim();
    return text;
}

BOOL CNumberEdit::SetMode(int nMode)
{
    // Only two modes exist. Setting the current mode again leaves the text untouched.
    if (nMode != kRealMode && nMode != kIntegerMode) return FALSE;
    if (nMode != m_nMode) {
        m_nMode = nMode;
        Reformat();
    }
    return TRUE;
}

BOOL CNumberEdit::SetRealFormat(int nWidth, int nDecimals)
{
    const bool simulator = m_variant == NumberEditVariant::Simulator;
    // Simulator fields allow width 14 and zero decimals; others allow width 10 and at least one
    // decimal; both allow at most 5 decimals.
    const int maxWidth = simulator ? 14 : 10;
    const int minDecimals = simulator ? 0 : 1;
    if (nWidth < 1 || nWidth > maxWidth || nDecimals < minDecimals || nDecimals > 5) return FALSE;
    m_nRealWidth = nWidth;
    m_nDecimals = nDecimals;
    if (m_nMode == kRealMode) Reformat();
    return TRUE;
}

BOOL CNumberEdit::SetDigits(int nWidth, int nDecimals)
{
    // The real format is applied first and stays even when the integer width is refused. For
    // example, SetDigits(12, 2) on a Simulator field sets the real width to 12 but returns FALSE.
    const BOOL real = SetRealFormat(nWidth, nDecimals);
    if (nWidth < 1 || nWidth > 9) return FALSE;
    m_nIntWidth = nWidth;
    if (m_nMode == kIntegerMode) Reformat();
    return real;
}

BOOL CNumberEdit::SetIntRange(int nMax, int nMin)
{
    // The maximum must be strictly greater, so equal bounds are refused and the old range is kept.
    if (nMax <= nMin) return FALSE;
    m_nIntMax = nMax;
    m_nIntMin = nMin;
    return TRUE;
}

BOOL CNumberEdit::SetRealRange(double dMax, double dMin)
{
    bool both = true;
    if (dMax > dMin) {
        m_dRealMax = dMax;
        m_dRealMin = dMin;
    } else {
        both = false;
    }
    // The integer range comes from the truncated real bounds, and each part is accepted on its
    // own. For example, (2.5, -0.7) gives an integer range of 0 to 2, while (0.9, 0.1) sets the
    // real range but truncates both ends to 0, keeps the old integer range and returns FALSE.
    const int intMax = TruncateToInt(dMax);
    const int intMin = TruncateToInt(dMin);
    if (intMax > intMin) {
        m_nIntMax = intMax;
        m_nIntMin = intMin;
    } else {
        both = false;
    }
    return both ? TRUE : FALSE;
}

void CNumberEdit::SetIntValue(int nValue)
{
    // The value is clamped to the range and only written into the text; no separate value is
    // stored.
    const int value = std::clamp(nValue, m_nIntMin, m_nIntMax);
    if (m_hWnd) SetWindowText(Localised(FormatC("%*d", m_nIntWidth, value)));
}

void CNumberEdit::SetRealValue(double dValue)
{
    // A text that reads as no number at all counts as 0.
    double value = std::isnan(dValue) ? 0.0 : dValue;
    if (value > m_dRealMax) value = m_dRealMax;
    if (value < m_dRealMin) value = m_dRealMin;
    std::string formatted = FormatC("%*.*f", m_nRealWidth, m_nDecimals, value);
    DropSignOfZero(formatted);
    if (m_hWnd) SetWindowText(Localised(formatted));
}

int CNumberEdit::GetIntValue() const
{
    // Without a window there is no text, so 0 is returned.
    if (!m_hWnd) return 0;
    CString text;
    GetWindowText(text);
    return WideToLong(Normalised(text).c_str());
}

double CNumberEdit::GetRealValue() const
{
    if (!m_hWnd) return 0.0;
    CString text;
    GetWindowText(text);
    return WideToDouble(Normalised(text).c_str());
}

void CNumberEdit::Reformat()
{
    // The text is parsed and written back through the setter, so it is clamped and reformatted;
    // with a range of 0 to 100, a typed 250 becomes 100.
    if (!m_hWnd) return;
    if (m_nMode == kIntegerMode) {
        SetIntValue(GetIntValue());
    } else {
        SetRealValue(GetRealValue());
    }
}

void CNumberEdit::Redraw()
{
    if (m_hWnd) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME);
}

void CNumberEdit::SetBackColour(COLORREF colour, BOOL bRedraw)
{
    m_backColour = colour;
    // Replacing the pointer frees the previous brush; CtlColor hands out the current one.
    m_backBrush = std::make_unique<CBrush>(colour);
    if (bRedraw) Redraw();
}

void CNumberEdit::SetTextColour(COLORREF colour, BOOL bRedraw)
{
    m_textColour = colour;
    if (bRedraw) Redraw();
}

BOOL CNumberEdit::FitsFormat(const CString& text) const
{
    const std::u16string_view view = text.view();
    const int signs = static_cast<int>(std::count(view.begin(), view.end(), u'-'));
    const std::size_t stop = view.find(u'.');
    // Integer mode counts every character except minus signs against the integer width.
    if (m_nMode == kIntegerMode) return static_cast<int>(view.size()) - signs <= m_nIntWidth;
    // The sign belongs to the whole part wherever it stands.
    const std::u16string_view whole = stop == std::u16string_view::npos ? view : view.substr(0, stop);
    const std::u16string_view fraction = stop == std::u16string_view::npos ? std::u16string_view() : view.substr(stop + 1);
    const int wholeSigns = static_cast<int>(std::count(whole.begin(), whole.end(), u'-'));
    const int fractionSigns = signs - wholeSigns;
    // Every sign is taken from the whole part's length wherever it stands, so "-12.5" has a whole
    // length of 3 - 1 = 2.
    const int wholeLength = static_cast<int>(whole.size()) - wholeSigns - fractionSigns;
    return wholeLength <= m_nRealWidth && static_cast<int>(fraction.size()) - fractionSigns <= m_nDecimals;
}

bool CNumberEdit::TypedCharacterAllowed(char16_t ch, const CString& text) const
{
    const char16_t separator = Separator();
    const char16_t minus = MinusSign();
    const bool digit = ch >= u'0' && ch <= u'9';
    const bool special = ch == minus || (m_nMode == kRealMode && ch == separator);
    if (!digit && !special && ch != kBackspace) return false;
    const std::u16string_view view = text.view();
    // A sign or separator that is already in the text is refused a second time.
    if (special && view.find(ch) != std::u16string_view::npos) return false;
    if (ch == kBackspace) return true;

    if (m_variant == NumberEditVariant::Simulator) {
        // The full stop counts literally here, whatever the separator is.
        int limit = kSimulatorTypedLength;
        // One more character is allowed for a '.' and one for a '-' already present, and the
        // length is measured before the new character is added.
        if (view.find(u'.') != std::u16string_view::npos) ++limit;
        if (view.find(u'-') != std::u16string_view::npos) ++limit;
        return static_cast<int>(view.size()) <= limit;
    }

    int count = 0;
    if (view.find(separator) != std::u16string_view::npos) ++count;
    if (view.find(minus) != std::u16string_view::npos) ++count;
    // The character being typed counts as well when it is a separator or a minus sign.
    if (ch == separator || ch == minus) ++count;
    const int widths = m_nMode == kIntegerMode ? m_nIntWidth : m_nRealWidth + m_nDecimals;
    const int limit = std::min(count + widths, kMaxTypedLength);
    int start = 0;
    int end = 0;
    // A selection is replaced by the typed character, so its length is subtracted. With integer
    // width 5 and no selection, "1234" accepts a fifth digit (4 < 5) but "12345" refuses a sixth.
    GetSel(start, end);
    return static_cast<int>(view.size()) - (end - start) < limit;
}

void CNumberEdit::OnChar(UINT nChar, UINT, UINT)
{
    // The text is saved before Default applies the key, so OnUpdate can restore it. A character
    // above 0xFFFF is dropped without calling Default.
    GetWindowText(m_strSaved);
    if (nChar > 0xFFFF) return;
    if (TypedCharacterAllowed(static_cast<char16_t>(nChar), m_strSaved)) Default();
}

void CNumberEdit::OnUpdate()
{
    // The SetWindowText calls below raise EN_UPDATE again; the flag stops that from starting a
    // second repair.
    if (m_repairing) return;
    CString text;
    GetWindowText(text);
    const char16_t minus = MinusSign();
    if (!HasMisplacedSign(text, minus)) return;
    m_repairing = true;
    if (!HasMisplacedSign(m_strSaved, minus)) {
        SetWindowText(m_strSaved);
    } else {
        // The text before the change was no better: keep only a leading sign.
        std::u16string kept(text.view());
        // The character at index 0 is kept even when it is the sign; HasMisplacedSign returning
        // true guarantees the text has at least two characters.
        kept.erase(std::remove(kept.begin() + 1, kept.end(), minus), kept.end());
        SetWindowText(CString(kept.c_str()));
    }
    m_repairing = false;
}

void CNumberEdit::OnKillFocus(CWnd* pNewWnd)
{
    // The text is reformatted before the base class handles the focus loss.
    Reformat();
    CEdit::OnKillFocus(pNewWnd);
}

void CNumberEdit::OnSetFocus(CWnd* pOldWnd) { CEdit::OnSetFocus(pOldWnd); }

HBRUSH CNumberEdit::CtlColor(CDC* pDC, UINT)
{
    // Without a colour set, a null brush leaves the default colours.
    if (!m_backBrush || !pDC) return HBRUSH();
    pDC->SetTextColor(m_textColour);
    pDC->SetBkColor(m_backColour);
    return *m_backBrush;
}

BOOL CNumberEdit::PreTranslateMessage(MSG* pMsg)
{
    // Only Enter aimed at this control reformats; the message then goes on as usual.
    if (pMsg && pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && pMsg->hwnd == m_hWnd) Reformat();
    return CEdit::PreTranslateMessage(pMsg);
}

LRESULT CNumberEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The text before any change that does not come as a typed character,
    // so a misplaced sign is undone to what was there just before.
    switch (message) {
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
    case WM_UNDO:
    case EM_UNDO:
    case EM_REPLACESEL:
    case WM_SETTEXT:
        // The repair's own SetWindowText must not overwrite the text saved before the bad change.
        if (!m_repairing && m_hWnd) GetWindowText(m_strSaved);
        break;
    default:
        break;
    }
    return CEdit::WindowProc(message, wParam, lParam);
}
