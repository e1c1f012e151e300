// The pages of resource module files: a resource's bytes as a private copy
// of the file's own pages, for a picture that the program may draw on.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace platform {

// A private, writable view of bytes of a resource module that was mapped
// from its file: the file's pages, shared with the system's file cache
// until one is written, which then becomes a page of the process's own.
// Writes reach neither the module nor the file, and the view outlives the
// module. Null when the bytes are not a mapped module's (one made from
// bytes) or the view cannot be made.
std::shared_ptr<std::uint8_t> MapResourceBytesPrivately(std::string_view bytes);

// Lets the process give up the pages of every mapped module: the load reads
// each page once (its checksum), and most (pictures drawn at the start,
// dialogs not open) are not read again for long. They stay in the system's
// file cache, and a page read again comes back from there with its bytes
// unchanged.
void ReleaseMappedResourcePages();

}  // namespace platform
