/*
 * Small cutting helpers over CString positions; a missing character never fails, each falls back
 * to an empty or whole text.
 */
#include "tools/link/TextUtility.h"

CString TokenTo(const CString& strText, char16_t ch, int nStart)
{
    if (nStart < 0) nStart = 0;
    const int found = strText.Find(ch, nStart);
    if (found < 0) return CString();
    return strText.Mid(nStart, found - nStart + 1);
}

CString CutTokenTo(CString& strText, char16_t ch, int nStart)
{
    CString token = TokenTo(strText, ch, nStart);
    // A negative start was clamped to 0 inside TokenTo, so the deletion starts at 0 too.
    if (!token.IsEmpty()) strText.Delete(nStart < 0 ? 0 : nStart, token.GetLength());
    return token;
}

CString LastLine(const CString& strText, char16_t ch)
{
    const int last = strText.ReverseFind(ch);
    // A ch only at position 0, or none at all, leaves no line before it, so the whole text is
    // returned.
    if (last <= 0) return strText;
    const int secondLast = strText.Left(last).ReverseFind(ch);
    if (secondLast < 0) return strText;
    int start = secondLast + 1;
    // With CR, "A\r\nB\r" has its last CR at 4 and the second-last at 1; position 2 is an LF, so
    // the start moves to 3 and the result is "B\r".
    if (start < strText.GetLength() && strText[start] == u'\n') ++start;
    return strText.Mid(start);
}

CString SplitHead(CString& strText, char16_t chSeparator)
{
    const int found = strText.Find(chSeparator);
    if (found < 0) {
        CString whole = strText;
        strText.Empty();
        return whole;
    }
    CString head = strText.Left(found);
    strText = strText.Mid(found + 1);
    return head;
}
