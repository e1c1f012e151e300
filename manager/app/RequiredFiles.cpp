/*
 * Lists the files the manager needs, checks each one and words the message for one that is
 * missing. ManagerRequiredFiles gives the ordered list, with each file's kind, the name looked
 * for, the name shown and a warning id. CheckRequiredFiles runs a locator over that list, by
 * default LocateRequiredFile. It records each missing file and stops at the first one that has no
 * warning id. MissingFileMessage turns each recorded file into a text, a caption and a message box
 * type.
 */
#include "manager/app/RequiredFiles.h"

#include "platform/core/File.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Module.h"
#include "platform/core/Paths.h"
#include "platform/core/ResourceModule.h"
#include "resources/manager/resource_ids.h"

namespace {

// The module is looked for by name, while messages name shownName, the file that holds it. A
// warning id of 0 makes every module required.
RequiredFile Module(const char16_t* name, const CString& shownName)
{
    return {RequiredFile::Kind::Module, name, shownName, 0};
}

// The name doubles as the shown name. Without a warningId the file is required and ends start-up
// when missing.
RequiredFile ProgramFile(const char16_t* name, UINT warningId = 0)
{
    return {RequiredFile::Kind::ProgramFile, name, name, warningId};
}

}  // namespace

std::vector<RequiredFile> ManagerRequiredFiles(const CString& helpFile)
{
    // The language module is resource-only: its file carries the language.
    const CString languageModule = u"ZeblLangLib." + platform::ChooseResourceLanguage() + u".qres";
    // The database file name comes from the string table. If it loads empty, LocateRequiredFile
    // reports the file as missing and only its warning is shown.
    CString databaseFile;
    databaseFile.LoadString(IDS_REQUIRED_DATABASE_FILE);
    return {
        // The run-time of this build: the platform layer in place of the
        // class library and language run-time of the original platform.
        ProgramFile(u"libplatform-core.so"),
        ProgramFile(u"libplatform-ui.so"),
        Module(u"ZeblLangLib.dll", languageModule),
        Module(u"Tarnwell.dll", u"libTarnwell.so"),
        Module(u"PellarunLib.dll", u"libPellarunLib.so"),
        Module(u"Halvisk.dll", u"libHalvisk.so"),
        {RequiredFile::Kind::Path, helpFile, helpFile, IDS_HELP_FILE_MISSING},
        {RequiredFile::Kind::ProgramFile, databaseFile, databaseFile, IDS_DATABASE_FILE_MISSING},
        ProgramFile(u"pellarun", IDS_SIMULATOR_MISSING),
    };
}

bool LocateRequiredFile(const RequiredFile& file)
{
    // An empty name counts as missing. For example, an empty helpFile gives the help-file warning
    // instead of a test of the path.
    if (file.name.IsEmpty()) return false;
    switch (file.kind) {
    case RequiredFile::Kind::Module:
        return !platform::ResolveModuleFile(file.name).IsEmpty();
    case RequiredFile::Kind::ProgramFile:
        // A bare name only: a folder part would look outside the program folder.
        if (file.name.FindOneOf(u"/\\") >= 0) return false;
        return platform::FileExists(platform::JoinPath(platform::GetProgramFolder(), file.name));
    case RequiredFile::Kind::Path:
        // A full path is normalized before it is tested, unlike the other two kinds, which are
        // resolved against the program folder.
        return platform::FileExists(platform::NormalizePath(file.name));
    }
    return false;
}

RequiredFilesCheck CheckRequiredFiles(const std::vector<RequiredFile>& files, const RequiredFileLocator& locate)
{
    RequiredFilesCheck check;
    for (const RequiredFile& file : files) {
        if (locate(file)) continue;
        check.missing.push_back(file);
        // Example: a missing help file is noted and the loop goes on; a missing Tarnwell.dll is
        // noted, sets canStart to false and leaves every later entry untested.
        if (file.warningId == 0) {
            check.canStart = false;
            break;
        }
    }
    return check;
}

RequiredFileMessage MissingFileMessage(const RequiredFile& file)
{
    CString programName;
    programName.LoadString(IDS_APP_NAME);
    RequiredFileMessage message;
    // The caption is the same for both kinds of message; only the text and the icon depend on
    // whether the file is required.
    message.caption.Format(IDS_STARTUP_CHECK_CAPTION, programName);
    if (file.warningId == 0) {
        message.text.Format(IDS_REQUIRED_FILE_MISSING, file.shownName);
        message.type = MB_OK | MB_ICONERROR;
    } else {
        // An optional file's message is its own warning string, which is not formatted with the
        // file's name.
        message.text.LoadString(file.warningId);
        message.type = MB_OK | MB_ICONWARNING;
    }
    return message;
}
