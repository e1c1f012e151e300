/*
 * Builds the user's message for a refused file. FileFaultReason gives a resource text for the two
 * faults it knows, and FileRefusedText puts the path line before it, or returns empty when there
 * is no reason.
 */
#include "manager/core/FileFaultText.h"

#include "resources/manager/resource_ids.h"

CString FileFaultReason(FileFault fault, std::size_t lineLimit)
{
    CString text;
    switch (fault) {
    case FileFault::kNotRegular: text.LoadString(IDS_FILE_NOT_REGULAR); break;
    case FileFault::kLineTooLong: text.Format(IDS_FILE_LINE_TOO_LONG, static_cast<int>(lineLimit)); break;
    default: break;
    }
    return text;
}

CString FileRefusedText(FileFault fault, const CString& path, std::size_t lineLimit)
{
    const CString reason = FileFaultReason(fault, lineLimit);
    if (reason.IsEmpty()) return reason;
    CString text;
    text.Format(IDS_FILE_REFUSED, path.GetString());
    return text + u"\n" + reason;
}
