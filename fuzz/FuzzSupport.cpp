/*
 * Gives the fuzz targets one scratch folder per process, files written under it, and a
 * byte-to-UTF-16 conversion that accepts any input. It also has small helpers for cutting up the
 * fuzzer's input. ScratchPath and WriteScratchFile both build on ScratchFolder, whose first call
 * makes the folder.
 */
#include "fuzz/FuzzSupport.h"

#include "tests/support/TestFiles.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace fuzz {

const std::string& ScratchFolder()
{
    // The folder goes with everything in it when the process ends.
    static const testsupport::TempDir folder("qvfuzz");
    // The path is built once, so every later call returns the same string. An empty path means the
    // folder could not be made, and the process stops rather than write elsewhere.
    static const std::string path = [] {
        if (folder.Path().empty()) {
            std::perror("qvfuzz: cannot make a scratch folder");
            std::abort();
        }
        return folder.Path().string();
    }();
    return path;
}

std::string ScratchPath(std::string_view name) { return ScratchFolder() + "/" + std::string(name); }

bool WriteScratchFile(std::string_view name, std::string_view bytes)
{
    std::ofstream out(ScratchPath(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

std::u16string BytesToText(std::string_view bytes)
{
    std::u16string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        // The lead byte sets the sequence length: 0xE3 gives 3, and a lone continuation byte such
        // as 0x80 gives 0.
        std::size_t length = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
        char32_t code = length == 1 ? b0 : length == 2 ? (b0 & 0x1F) : length == 3 ? (b0 & 0x0F) : (b0 & 0x07);
        bool valid = length != 0 && i + length <= bytes.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto b = static_cast<unsigned char>(bytes[i + k]);
            valid = (b & 0xC0) == 0x80;
            code = (code << 6) | (b & 0x3F);
        }
        if (valid && length > 1) {
            // Overlong forms, values past 0x10FFFF and surrogates fail here; for example C0 80
            // decodes to 0, which is below 0x80.
            const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
            valid = code >= least[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        }
        if (!valid) {
            // Only the lead byte is consumed, so the following byte starts a fresh sequence.
            text.push_back(static_cast<char16_t>(b0));
            ++i;
            continue;
        }
        // For example, U+1F600 becomes the pair 0xD83D 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            text.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            text.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return text;
}

std::pair<std::string_view, std::string_view> SplitAt(std::string_view bytes, std::string_view separator)
{
    const std::size_t at = bytes.find(separator);
    if (at == std::string_view::npos) return {bytes, std::string_view()};
    // Only the first occurrence splits: "a|b|c" cut at "|" gives "a" and "b|c".
    return {bytes.substr(0, at), bytes.substr(at + separator.size())};
}

std::uint8_t TakeByte(std::string_view& bytes)
{
    // Empty input reads as 0 and stays empty.
    if (bytes.empty()) return 0;
    const auto b = static_cast<std::uint8_t>(bytes.front());
    bytes.remove_prefix(1);
    return b;
}

}  // namespace fuzz
