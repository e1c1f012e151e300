// The files that must lie beside the manager before it starts: the platform
// libraries, the tools library's language module and the three plain
// libraries end start-up when missing; the help file, the actuator database
// and the simulator program only warn. Every file is looked for in the
// program's own folder, as the program will load it.
#pragma once

#include "platform/core/CString.h"
#include "platform/core/WinTypes.h"

#include <functional>
#include <vector>

struct RequiredFile {
    enum class Kind {
        Module,      // a library or resource module loaded by name ("X.dll")
        ProgramFile, // a file of the program folder
        Path,        // a full path
    };
    Kind kind = Kind::ProgramFile;
    CString name;       // what is looked for
    CString shownName;  // what a message names
    // 0: start-up ends when the file is missing; else the string id of the
    // warning shown before start-up goes on.
    UINT warningId = 0;
};

// The manager's list, in the order checked. helpFile is the program's help
// file path (empty: none, which warns).
std::vector<RequiredFile> ManagerRequiredFiles(const CString& helpFile);

// Whether a file of the list is there.
using RequiredFileLocator = std::function<bool(const RequiredFile& file)>;
// Looks in the program folder: a module as LoadLibraryW would load it.
bool LocateRequiredFile(const RequiredFile& file);

// What the check found, for the application to tell: the missing files in
// the order checked, ending at the first missing required file.
struct RequiredFilesCheck {
    std::vector<RequiredFile> missing;
    // False when a required file is missing: start-up ends.
    bool canStart = true;
};

// Tests the files in order and stops at the first missing required file;
// optional files that are missing are noted and the check goes on. Shows
// nothing.
RequiredFilesCheck CheckRequiredFiles(const std::vector<RequiredFile>& files,
                                      const RequiredFileLocator& locate = LocateRequiredFile);

// The message about a missing file, shown without an owner: a required file
// gives string 41018 with its shown name and the error icon, an optional one
// its own warning with the warning icon; the caption is string 41017
// formatted with the program's name (string 128).
struct RequiredFileMessage {
    CString text;
    CString caption;
    UINT type = 0;
};
RequiredFileMessage MissingFileMessage(const RequiredFile& file);
