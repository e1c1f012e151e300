/*
 * Implements the shared text helpers on CString positions, where Find and ReverseFind return -1
 * for not found and each helper turns that into its documented empty or whole result.
 */
#include "controller/SharedText.h"

#include "platform/core/Paths.h"

CString NextToken(CString& text, const CString& separator)
{
    // An empty separator is treated as not found, so the whole text is taken and a token loop
    // cannot stall on a zero-length match.
    const int at = separator.IsEmpty() ? -1 : text.Find(separator.GetString());
    if (at < 0) {
        CString all = text;
        text.Empty();
        return all;
    }
    CString token = text.Left(at);
    text = text.Mid(at + separator.GetLength());
    return token;
}

CString ExtractThrough(const CString& text, char16_t ch, int start)
{
    if (start < 0 || start >= text.GetLength()) return CString();
    const int at = text.Find(ch, start);
    // The length counts ch itself: start 2 and ch at 5 give the four units 2 through 5.
    return at < 0 ? CString() : text.Mid(start, at - start + 1);
}

namespace {

int LastSeparator(const CString& path)
{
    const int backslash = path.ReverseFind(u'\\');
    const int slash = path.ReverseFind(u'/');
    // Either call may return -1; the larger index is the later separator, and -1 when both are
    // absent makes the caller's +1 start at 0, the whole path.
    return backslash > slash ? backslash : slash;
}

}  // namespace

CString GetFileTitleOfPath(const CString& path) { return path.Mid(LastSeparator(path) + 1); }

CString GetFileExtensionOfPath(const CString& path)
{
    const CString name = GetFileTitleOfPath(path);
    // The dot is searched in the file name only, so a dot in a folder name never yields an
    // extension.
    const int dot = name.ReverseFind(u'.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString GetModuleDirectory()
{
    CString folder = platform::GetProgramFolder();
    // The length check keeps a lone root separator such as "/" instead of stripping it to an empty
    // folder.
    while (folder.GetLength() > 1 && (folder.str().back() == u'/' || folder.str().back() == u'\\')) {
        folder.Truncate(folder.GetLength() - 1);
    }
    return folder;
}

CString MakeAppValueName(const CString& name)
{
    return platform::StemOf(platform::GetProgramPath()) + u"\\" + name;
}

bool IsValidFileName(const CString& text) { return text.FindOneOf(u"\\/:.,;*?\"<>|") < 0; }
