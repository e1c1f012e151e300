// The tools library's frame: its own module, the language library that every
// exported dialog loads for its own code and windows while it lives, and the
// path of the library's settings files.
//
//   CLangLibrarySwap m_lang;                 // member of an exported dialog
//   INT_PTR DoModal() {
//       if (!m_lang.Load()) return 0;        // "Failed to load ..." was shown
//       const platform::ResourceScope resources(m_lang.GetModule());
//       return CDialog::DoModal();           // its windows take their texts from the library
//   }                                        // the destructor frees the library
//
// The library is the resource module of the dialog's own code and windows
// only: the host's windows, whose timers, notices and boxes run while the
// dialog is up, keep the host's resources.
#pragma once

#include "platform/core/CString.h"
#include "platform/core/ResourceModule.h"

// The language library of the tools library's windows: dialogs, strings and
// trace-target tables.
inline constexpr const char16_t* kLangLibraryName = u"ZeblLangLib.dll";

// The file the exported dialogs load as their language library: normally
// kLangLibraryName. A host may name another file of its folder (tests name
// one that is not there); an empty name puts the usual one back.
CString GetLangLibraryName();
void SetLangLibraryName(const CString& strFileName);

// The tools library's own module handle (its about box reads its version).
HMODULE GetLibraryModule();

// Loads a library of the running program's folder (never a search path).
// Shows "Failed to load %s" with the name and returns null when it cannot.
HMODULE LoadLangLibrary(const CString& strFileName);
// Frees a library that LoadLangLibrary returned; nothing for null.
void FreeLangLibrary(HMODULE hModule);

// The language library of one exported dialog: Load() loads it, and the
// dialog runs its own code in a resource scope of GetModule() (the windows
// made there keep it); the destructor (or Restore()) frees the library, after
// the dialog's windows are gone, so no lookup is ever served by a freed
// module. The process's resource module is never changed.
class CLangLibrarySwap {
public:
    // The language library of the exported dialogs (GetLangLibraryName).
    CLangLibrarySwap() : m_strFileName(GetLangLibraryName()) {}
    explicit CLangLibrarySwap(const char16_t* fileName) : m_strFileName(fileName) {}
    ~CLangLibrarySwap() { Restore(); }
    CLangLibrarySwap(const CLangLibrarySwap&) = delete;
    CLangLibrarySwap& operator=(const CLangLibrarySwap&) = delete;

    // True when the library is (already) loaded; false after the message.
    bool Load();
    void Restore();
    bool IsLoaded() const { return static_cast<bool>(m_hLangLib); }
    HMODULE GetModule() const { return m_hLangLib; }

private:
    CString m_strFileName;
    HMODULE m_hLangLib;
};

// Full path of a settings file of the library ("rtt.ini", "kxt.ini") in the
// settings folder, which is created when missing; empty when there is none.
CString GetToolsSettingsPath(const CString& strFileName);
