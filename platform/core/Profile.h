// Private profile files ("ini" files): sections of key=value lines.
//
// Reading: section and key names match without regard to case; the first
// matching section, and in it the first matching key, wins; blanks around
// names and values are dropped, then one pair of matching double or single
// quotes around a value. Lines beginning with ';' are comments.
//
// Writing changes only the lines it must: comments, blank lines, other keys
// and sections keep their bytes and their order. Every write goes to a
// temporary file that is renamed over the old one, so a failed write leaves
// the old file whole. A missing file is created, a missing folder is not.
//
// Files are 8-bit text in the ANSI code page (UTF-8 when they begin with a
// UTF-8 byte-order mark); lines end in CR LF when written and in LF or CR LF
// when read. Paths may use '\' or '/'. Writers in one process are serialised
// per file. Nothing here throws.
#pragma once

#include "platform/core/CString.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Copies the value into out (at most size - 1 characters and a NUL) and
// returns the number of characters copied. The default (trailing blanks
// dropped; null is empty) is copied when the section, key or file is missing.
// A null section lists every section name, a null key every key of the
// section: each name ends with a NUL and the list with a second one; when the
// list is cut the result is size - 2.
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR out, DWORD size,
                               LPCWSTR file);
// The leading integer of the value (blanks, sign, digits; saturating), 0 when
// the value has none, the default when the key is missing or its value empty.
UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR file);
// Sets the key to the value. A null value deletes the key, a null key the
// whole section. FALSE when nothing could be stored (the file is then as it
// was) or when a name or value could not be read back as given (a line
// break, '=' or a leading '[' or ';' in a key, ']' in a section name).
BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file);

namespace platform {

// The same operations without buffer limits.
CString ReadPrivateProfileString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPCWSTR file);
int ReadPrivateProfileInt(LPCWSTR section, LPCWSTR key, int defaultValue, LPCWSTR file);
std::vector<CString> PrivateProfileSectionNames(LPCWSTR file);
std::vector<CString> PrivateProfileKeys(LPCWSTR section, LPCWSTR file);
bool WritePrivateProfileInt(LPCWSTR section, LPCWSTR key, int value, LPCWSTR file);

// A settings file's text held in memory, read and changed by the rules above:
// the functions above are these on the file's text. A reader that asks for
// many keys loads the file once; a writer of many keys changes the text and
// writes the file once (UpdatePrivateProfile).
class ProfileText {
public:
    // An empty text in the ANSI code page.
    ProfileText();
    // The text of a file's bytes.
    explicit ProfileText(std::string_view bytes);
    ~ProfileText();
    ProfileText(const ProfileText& other);
    ProfileText& operator=(const ProfileText& other);

    // Reads the file; a missing one reads as empty. False, with an empty
    // text, when the file is there but cannot be read.
    bool Load(LPCWSTR file);
    // The bytes of the file that holds the text.
    std::string Bytes() const;

    // As GetPrivateProfileStringW, GetPrivateProfileIntW and the reads above.
    DWORD GetString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR out, DWORD size) const;
    UINT GetInt(LPCWSTR section, LPCWSTR key, INT defaultValue) const;
    CString ReadString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue) const;
    int ReadInt(LPCWSTR section, LPCWSTR key, int defaultValue) const;
    std::vector<CString> SectionNames() const;
    std::vector<CString> Keys(LPCWSTR section) const;
    // The keys of a section with their values: each key once, with the value
    // a read of that key gives.
    std::vector<std::pair<CString, CString>> Entries(LPCWSTR section) const;

    // As WritePrivateProfileStringW on the text: false when refused (the
    // text is then as it was) or short of memory.
    bool Write(LPCWSTR section, LPCWSTR key, LPCWSTR value);
    bool WriteInt(LPCWSTR section, LPCWSTR key, int value);
    // Whether a write has changed the text since it was made or loaded.
    bool Changed() const { return m_changed; }

private:
    friend bool UpdatePrivateProfile(LPCWSTR file, const std::function<bool(ProfileText&)>& change);
    struct Lines;
    std::unique_ptr<Lines> m_lines;
    bool m_changed = false;
    bool m_damaged = false;  // a write ran short of memory half-way
};

// Reads the file, hands its text to change and writes the text back in one
// atomic write when change altered it; the other writers of the file in this
// process wait meanwhile. False when the file cannot be read (it is then left
// alone) or written, or when change returns false (a writer of many keys
// reports a refused one so; what it did change is written all the same).
bool UpdatePrivateProfile(LPCWSTR file, const std::function<bool(ProfileText&)>& change);

}  // namespace platform
