// Inside the platform: a whole file read at once, for the settings files that
// are parsed in memory. Not for use outside platform/core.
#pragma once

#include <string>

namespace platform::detail {

enum class ReadResult { Ok, Missing, Failed };

// The bytes of the regular file at the native path; Missing when there is no
// such file, Failed (bytes empty) when it cannot be read or is not a file.
ReadResult ReadFileBytes(const std::string& native, std::string& bytes);

}  // namespace platform::detail
