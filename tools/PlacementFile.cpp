/*
 * Stores a window's normal rectangle and maximised flag as keys of one ini section and reads them
 * back. Reads work either from the file or from a ProfileText already in memory, so a caller
 * reading several sections can load the file once.
 */
#include "tools/PlacementFile.h"

#include "platform/core/Profile.h"

void WritePlacementRect(const RECT& rect, LPCWSTR section, LPCWSTR file)
{
    platform::WritePrivateProfileInt(section, u"LEFT", rect.left, file);
    platform::WritePrivateProfileInt(section, u"TOP", rect.top, file);
    platform::WritePrivateProfileInt(section, u"RIGHT", rect.right, file);
    platform::WritePrivateProfileInt(section, u"BOTTOM", rect.bottom, file);
}

void ReadPlacementRect(RECT& rect, LPCWSTR section, LPCWSTR file)
{
    platform::ProfileText text;
    // The file is loaded here and handed to the text form, so both read forms share one parsing
    // path.
    text.Load(file);
    ReadPlacementRect(rect, section, text);
}

void ReadPlacementRect(RECT& rect, LPCWSTR section, const platform::ProfileText& text)
{
    // Each key's default is the field's own current value. E.g. rect {0,0,640,480} with only
    // LEFT=10 in the section reads back as {10,0,640,480}.
    rect.left = text.ReadInt(section, u"LEFT", rect.left);
    rect.top = text.ReadInt(section, u"TOP", rect.top);
    rect.right = text.ReadInt(section, u"RIGHT", rect.right);
    rect.bottom = text.ReadInt(section, u"BOTTOM", rect.bottom);
}

void WritePlacementZoomed(bool zoomed, LPCWSTR section, LPCWSTR file)
{
    // Written as the text "1" or "0"; the read side accepts any non-zero integer.
    WritePrivateProfileStringW(section, u"ZOOMED", zoomed ? u"1" : u"0", file);
}

bool ReadPlacementZoomed(LPCWSTR section, LPCWSTR file)
{
    return platform::ReadPrivateProfileInt(section, u"ZOOMED", 0, file) != 0;
}

bool ReadPlacementZoomed(LPCWSTR section, const platform::ProfileText& text)
{
    return text.ReadInt(section, u"ZOOMED", 0) != 0;
}
