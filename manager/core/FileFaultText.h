// What the user is told about a file that was refused: its name and why, in
// the manager's language.
#pragma once

#include "platform/core/File.h"

#include <cstddef>

// Why the file was refused, when it is not a regular file or has a line
// beyond lineLimit bytes; empty for every other fault, which the caller tells
// in its own words (a missing file, a failed read).
CString FileFaultReason(FileFault fault, std::size_t lineLimit);
// "The file <path> was not read:" and the reason; empty when there is none.
CString FileRefusedText(FileFault fault, const CString& path, std::size_t lineLimit);
