// Settings ("ini") files, in memory: every read the profile functions offer,
// with buffers of every size, then writes that must change only their own
// lines and read back as written from the text the file would then hold.
#include "fuzz/FuzzSupport.h"
#include "platform/core/CodePage.h"
#include "platform/core/Profile.h"

#include <vector>

namespace {

// A text as the file functions would find it after writing it.
platform::ProfileText Reread(const platform::ProfileText& text) { return platform::ProfileText(text.Bytes()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view bytes = fuzz::AsBytes(data, size);
    const std::uint8_t options = fuzz::TakeByte(bytes);
    platform::SetAnsiCodePage((options & 1) ? CP_SHIFT_JIS : CP_WESTERN);
    platform::ProfileText text(bytes);

    // Buffers from none at all to a little, so every cut is reached.
    const DWORD bufferSize = options >> 3;
    std::vector<char16_t> buffer(bufferSize + 1, u'\xFFFF');
    char16_t* const out = bufferSize ? buffer.data() : nullptr;
    text.GetString(nullptr, nullptr, nullptr, out, bufferSize);
    if (buffer[bufferSize] != u'\xFFFF') __builtin_trap();

    const std::vector<CString> sections = text.SectionNames();
    int shown = 0;
    for (const CString& section : sections) {
        if (++shown > 8) break;
        text.GetString(section.GetString(), nullptr, u"", out, bufferSize);
        if (buffer[bufferSize] != u'\xFFFF') __builtin_trap();
        for (const auto& [key, value] : text.Entries(section.GetString())) {
            // A name holding a NUL byte cannot be asked for by name.
            const bool askable = key.view().find(u'\0') == std::u16string_view::npos &&
                                 section.view().find(u'\0') == std::u16string_view::npos;
            if (askable && text.ReadString(section.GetString(), key.GetString(), u"") != value) __builtin_trap();
            text.GetInt(section.GetString(), key.GetString(), 7);
            text.GetString(section.GetString(), key.GetString(), u"default  ", out, bufferSize);
            if (buffer[bufferSize] != u'\xFFFF') __builtin_trap();
        }
        text.Keys(section.GetString());
    }

    // What no write touches keeps its bytes: the text as read is the file.
    if (!text.Changed() && platform::ProfileText(text.Bytes()).Bytes() != text.Bytes()) __builtin_trap();

    // A write into the first section, read back; then the section removed.
    if (!sections.empty()) {
        const LPCWSTR section = sections.front().GetString();
        platform::ProfileText written = text;
        if (written.Write(section, u"FuzzKey", u"  value 1 ") &&
            Reread(written).ReadString(section, u"FuzzKey", u"") != CString(u"  value 1 "))
            __builtin_trap();
        // Every copy of the section goes: none of its keys can still be read.
        if (written.Write(section, nullptr, nullptr) && !Reread(written).Keys(section).empty()) __builtin_trap();
    }
    if (text.WriteInt(u"New", u"Key", 42) && Reread(text).ReadInt(u"New", u"Key", 0) != 42) __builtin_trap();
    return 0;
}
