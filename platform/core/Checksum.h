// Inside the platform: the checksum of the resource module files. Not for
// use outside platform/core.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform::detail {

// CRC-32 (the common reflected 0xEDB88320 polynomial); crc carries the sum of
// the bytes before these on.
std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc = 0);

}  // namespace platform::detail
