/*
 * Remembers per user, in the registry, which named messages the user asked not to see again, and
 * shows such messages only while that mark is absent. A mark is the string "no" stored under
 * kDontShowAgainKey in a value named by MakeAppValueName. SetDontShowAgain writes it,
 * QueryDontShowAgain reads it and DeleteDontShowAgain removes it. MessageBoxWithCheck asks
 * QueryDontShowAgain before showing anything, and MessageBoxDontShowAgain feeds it resource text
 * and the application title.
 */
#include "manager/core/DontShowAgain.h"

#include "controller/SharedText.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Registry.h"

#include <array>

namespace {

constexpr DWORD kMaxValueChars = 128;

}  // namespace

int QueryDontShowAgain(const CString& name)
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kDontShowAgainKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    std::array<char16_t, kMaxValueChars + 1> buffer{};
    // The size is in bytes: 129 characters of two bytes give 258. A longer value makes the query
    // fail, which reads as "not suppressed".
    DWORD size = static_cast<DWORD>(buffer.size() * sizeof(char16_t));
    DWORD type = REG_NONE;
    const CString valueName = MakeAppValueName(name);
    const LSTATUS status = RegQueryValueExW(key, valueName.GetString(), nullptr, &type,
                                            reinterpret_cast<LPBYTE>(buffer.data()), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ) return 0;
    // Registry strings need not end in a null, so the last element is forced to one before CString
    // reads the buffer.
    buffer.back() = u'\0';
    // Only "no", in any letter case, counts as suppressed. Any other text, a non-string type or a
    // missing key or value gives 0.
    return CString(buffer.data()).CompareNoCase(u"no") == 0 ? 1 : 0;
}

int SetDontShowAgain(const CString& name)
{
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kDontShowAgainKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return 0;
    }
    static constexpr char16_t kNo[] = u"no";
    const CString valueName = MakeAppValueName(name);
    const LSTATUS status = RegSetValueExW(key, valueName.GetString(), 0, REG_SZ, reinterpret_cast<const BYTE*>(kNo),
                                          static_cast<DWORD>(sizeof(kNo)));
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? 1 : 0;
}

int DeleteDontShowAgain(const CString& name)
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kDontShowAgainKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS) return 0;
    const CString valueName = MakeAppValueName(name);
    // The delete's result is ignored: 1 comes back whenever the key opened, even when there was no
    // value.
    RegDeleteValueW(key, valueName.GetString());
    RegCloseKey(key);
    return 1;
}

int MessageBoxWithCheck(HWND owner, const CString& text, const CString& caption, UINT type, int defaultResult,
                        const CString& name)
{
    // A suppressed message is not shown, and the caller gets defaultResult as if the user had
    // answered.
    if (QueryDontShowAgain(name)) return defaultResult;
    const CString framed = u"\n" + text + u"\n";
    return MessageBoxW(owner, framed.GetString(), caption.GetString(), type);
}

int MessageBoxDontShowAgain(const CString& name, HWND owner, UINT stringId, UINT type, int defaultResult)
{
    CString text;
    text.LoadString(stringId);
    return MessageBoxWithCheck(owner, text, platform::GetAppTitle(), type, defaultResult, name);
}
