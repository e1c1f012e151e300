/*
 * Keeps the chosen language-library file name, finds this library's own module, and loads and
 * frees libraries from the program folder. CLangLibrarySwap wraps that load and free around one
 * dialog's life. The settings path comes from the shared settings-folder lookup.
 */
#include "tools/ToolsLibrary.h"

#include "comm/SettingsFolder.h"

#include "platform/core/MessageBox.h"
#include "platform/core/Module.h"
#include "platform/core/Paths.h"
#include "platform/core/ResourceModule.h"

namespace {

// Set before any dialog runs (host start-up or a test), read on the
// user-interface thread.
CString& LangLibraryNameSetting()
{
    // A function-local static, so it exists on first use whatever the static start-up order is;
    // empty means the default name.
    static CString name;
    return name;
}

}  // namespace

CString GetLangLibraryName()
{
    const CString& name = LangLibraryNameSetting();
    return name.IsEmpty() ? CString(kLangLibraryName) : name;
}

void SetLangLibraryName(const CString& strFileName) { LangLibraryNameSetting() = strFileName; }

HMODULE GetLibraryModule()
{
    // The address of a function of this library identifies the module holding it, so the handle is
    // this library's whichever module calls it.
    return platform::ModuleFromAddress(reinterpret_cast<const void*>(&GetLibraryModule));
}

HMODULE LoadLangLibrary(const CString& strFileName)
{
    // The host program's folder, not this library's, and nothing else.
    const CString path = platform::JoinPath(platform::GetProgramFolder(), strFileName);
    HMODULE module = LoadLibraryW(path);
    if (!module) {
        CString message;
        message.Format(u"Failed to load %s", strFileName.GetString());
        AfxMessageBox(message, MB_OK | MB_ICONERROR);
    }
    return module;
}

void FreeLangLibrary(HMODULE hModule)
{
    if (hModule) FreeLibrary(hModule);
}

bool CLangLibrarySwap::Load()
{
    // A second Load keeps the module it already holds instead of loading the file again.
    if (m_hLangLib) return true;
    HMODULE module = LoadLangLibrary(m_strFileName);
    if (!module) return false;
    m_hLangLib = module;
    return true;
}

void CLangLibrarySwap::Restore()
{
    if (!m_hLangLib) return;
    FreeLangLibrary(m_hLangLib);
    m_hLangLib = HMODULE();
}

CString GetToolsSettingsPath(const CString& strFileName)
{
    CString path;
    if (!GetSettingsFilePath(kSettingsSubFolder, strFileName, path)) return CString();
    return path;
}
