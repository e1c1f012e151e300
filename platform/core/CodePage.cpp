/*
 * Converts between byte text and UTF-16 in three code pages: UTF-8, CP932 and CP1252. CP_ACP
 * resolves to a process-wide ANSI code page, and any page that is not UTF-8 or CP932 falls to
 * CP1252. UTF-8 and CP1252 are converted by hand. CP932 goes through iconv, with one pair of
 * descriptors per thread. StreamDecoder takes bytes in pieces through Feed or FeedInto and holds
 * back a character cut at the end of a piece until the next call. Flush must be called last to
 * decode whatever is still held.
 */
#include "platform/core/CodePage.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <iconv.h>

namespace platform {
namespace {

// Read at each conversion through ResolveCodePage, so a change affects every later CP_ACP
// conversion on every thread.
std::atomic<UINT> g_ansiCodePage{CP_WESTERN};

constexpr char16_t kReplacement = 0xFFFD;

// CP1252 bytes 0x80 to 0x9F; the five bytes the code page leaves undefined map
// to the C1 controls of the same value, as the original platform does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Each byte gives exactly one UTF-16 unit. Only bytes 0x80 to 0x9F go through the table, at index
// b - 0x80; every other byte keeps its own value.
std::u16string DecodeCp1252(std::string_view bytes)
{
    // Sized once and written in place: a whole file goes through here.
    std::u16string out(bytes.size(), u'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        out[i] = b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : static_cast<char16_t>(b);
    }
    return out;
}

// usedDefault is only ever set to true here. FromWide clears it before the call.
std::string EncodeCp1252(std::u16string_view text, bool* usedDefault)
{
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        // These units match the decoder's identity range, so they round-trip as the same byte.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        // A linear search of the 32 table entries; an index i found there is written back as byte
        // 0x80 + i.
        int found = -1;
        for (int i = 0; i < 32; ++i) {
            if (kCp1252High[i] == c) {
                found = i;
                break;
            }
        }
        if (found >= 0) {
            out.push_back(static_cast<char>(0x80 + found));
        } else {
            out.push_back('?');
            if (usedDefault) *usedDefault = true;
        }
    }
    return out;
}

// Each malformed sequence becomes one U+FFFD. Overlong forms, values past 0x10FFFF and encoded
// surrogates are rejected as well.
std::u16string DecodeUtf8(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        int extra = 0;
        char32_t cp = 0;
        char32_t min = 0;
        // min is the smallest value the sequence length may carry. For example, C0 80 decodes to
        // 0, which is below 0x80, so it is treated as overlong and rejected.
        if ((b & 0xE0) == 0xC0) {
            extra = 1;
            cp = b & 0x1F;
            min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            cp = b & 0x0F;
            min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            cp = b & 0x07;
            min = 0x10000;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        bool ok = true;
        std::size_t j = 1;
        for (; j <= static_cast<std::size_t>(extra); ++j) {
            if (i + j >= n) {
                ok = false;
                break;
            }
            const unsigned char c = static_cast<unsigned char>(bytes[i + j]);
            if ((c & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(kReplacement);
            // j is the index of the byte that failed. For E2 82 41, j is 2, so only E2 82 is
            // skipped and 41 is decoded next as 'A'. When the loop finished but the range check
            // failed, j is extra + 1 and the whole sequence is skipped.
            i += (j > 1 ? j : 1);
            continue;
        }
        i += extra + 1;
        // For example, U+1F600 becomes 0xF600 after the subtraction. That gives the high unit
        // 0xD800 + 0x3D = 0xD83D and the low unit 0xDC00 + 0x200 = 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string EncodeUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // A high surrogate followed by a low one is combined into one code point, and ++i consumes
        // the low unit. A lone surrogate of either kind is written as U+FFFD, the bytes EF BF BD.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// iconv descriptors are not thread-safe; each thread keeps its own pair.
class Cp932Converter {
public:
    Cp932Converter()
    {
        // A failed iconv_open returns (iconv_t)-1. Decode and Encode check for this and fall back
        // to converting ASCII only.
        m_toWide = iconv_open("UTF-16LE", "CP932");
        m_fromWide = iconv_open("CP932", "UTF-16LE");
    }
    ~Cp932Converter()
    {
        if (m_toWide != reinterpret_cast<iconv_t>(-1)) iconv_close(m_toWide);
        if (m_fromWide != reinterpret_cast<iconv_t>(-1)) iconv_close(m_fromWide);
    }
    Cp932Converter(const Cp932Converter&) = delete;
    Cp932Converter& operator=(const Cp932Converter&) = delete;

    std::u16string Decode(std::string_view bytes)
    {
        // Plain ASCII (most texts, whole data files) is the same in UTF-16.
        if (std::all_of(bytes.begin(), bytes.end(), [](char b) { return static_cast<unsigned char>(b) < 0x80; }))
            return std::u16string(bytes.begin(), bytes.end());
        std::u16string out;
        out.reserve(bytes.size());
        if (m_toWide == reinterpret_cast<iconv_t>(-1)) {
            for (unsigned char b : bytes) out.push_back(b < 0x80 ? b : kReplacement);
            return out;
        }
        // Resets the conversion state so that a failure in an earlier call carries nothing over.
        iconv(m_toWide, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(bytes.data());
        std::size_t inLeft = bytes.size();
        char buffer[1024];
        while (inLeft > 0) {
            char* outPtr = buffer;
            std::size_t outLeft = sizeof buffer;
            // E2BIG only means the 1024-byte buffer filled up. Its output has already been
            // appended, so the loop simply calls again.
            const std::size_t r = iconv(m_toWide, &in, &inLeft, &outPtr, &outLeft);
            AppendUtf16Le(out, buffer, static_cast<std::size_t>(outPtr - buffer));
            if (r == static_cast<std::size_t>(-1)) {
                if (errno == E2BIG) continue;
                // EILSEQ or EINVAL: one undecodable byte becomes a replacement.
                out.push_back(kReplacement);
                ++in;
                --inLeft;
                // Reset after skipping, so iconv starts cleanly at the next byte.
                iconv(m_toWide, nullptr, nullptr, nullptr, nullptr);
            }
        }
        return out;
    }

    std::string Encode(std::u16string_view text, bool* usedDefault)
    {
        std::string out;
        out.reserve(text.size() * 2);
        if (m_fromWide == reinterpret_cast<iconv_t>(-1)) {
            for (char16_t c : text) {
                out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
                if (c >= 0x80 && usedDefault) *usedDefault = true;
            }
            return out;
        }
        iconv(m_fromWide, nullptr, nullptr, nullptr, nullptr);
        std::string le;
        le.reserve(text.size() * 2);
        // iconv takes bytes, so the text is laid out by hand as UTF-16LE, low byte first.
        for (char16_t c : text) {
            le.push_back(static_cast<char>(c & 0xFF));
            le.push_back(static_cast<char>(c >> 8));
        }
        char* in = le.data();
        std::size_t inLeft = le.size();
        char buffer[1024];
        while (inLeft > 0) {
            char* outPtr = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t r = iconv(m_fromWide, &in, &inLeft, &outPtr, &outLeft);
            out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
            if (r == static_cast<std::size_t>(-1)) {
                if (errno == E2BIG) continue;
                out.push_back('?');
                if (usedDefault) *usedDefault = true;
                // Skip one UTF-16 unit, or a whole surrogate pair.
                std::size_t skip = 2;
                if (inLeft >= 4) {
                    const unsigned hi = static_cast<unsigned char>(in[0]) | (static_cast<unsigned char>(in[1]) << 8);
                    if (hi >= 0xD800 && hi <= 0xDBFF) skip = 4;
                }
                // The skip is never larger than the input left, which matters for a high surrogate
                // in the last unit.
                skip = skip > inLeft ? inLeft : skip;
                in += skip;
                inLeft -= skip;
                iconv(m_fromWide, nullptr, nullptr, nullptr, nullptr);
            }
        }
        return out;
    }

private:
    static void AppendUtf16Le(std::u16string& out, const char* bytes, std::size_t n)
    {
        // Joins byte pairs low byte first; an odd trailing byte is not used.
        for (std::size_t i = 0; i + 1 < n; i += 2) {
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                (static_cast<unsigned char>(bytes[i + 1]) << 8)));
        }
    }

    iconv_t m_toWide;
    iconv_t m_fromWide;
};

Cp932Converter& ThreadCp932()
{
    // Each thread gets its own converter on first use, and it is destroyed when that thread exits.
    thread_local Cp932Converter converter;
    return converter;
}

// In Feed, a lead byte marks a two-byte character.
bool IsCp932Lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Bytes of a UTF-8 sequence that starts with b (1 for anything invalid).
std::size_t Utf8SequenceLength(unsigned char b)
{
    if ((b & 0xE0) == 0xC0) return 2;
    if ((b & 0xF0) == 0xE0) return 3;
    if ((b & 0xF8) == 0xF0) return 4;
    return 1;
}

}  // namespace

bool SetAnsiCodePage(UINT codePage)
{
    // Any other page is refused, and the current setting stays as it was.
    if (codePage != CP_SHIFT_JIS && codePage != CP_WESTERN && codePage != CP_UTF8) return false;
    g_ansiCodePage.store(codePage);
    return true;
}

UINT GetAnsiCodePage() { return g_ansiCodePage.load(); }

// CP_ACP is resolved at call time, so it follows the latest SetAnsiCodePage.
UINT ResolveCodePage(UINT codePage) { return codePage == CP_ACP ? GetAnsiCodePage() : codePage; }

std::u16string ToWide(std::string_view bytes, UINT codePage)
{
    switch (ResolveCodePage(codePage)) {
    case CP_UTF8:
        return DecodeUtf8(bytes);
    case CP_SHIFT_JIS:
        return ThreadCp932().Decode(bytes);
    default:
        return DecodeCp1252(bytes);
    }
}

std::string FromWide(std::u16string_view text, UINT codePage, bool* usedDefault)
{
    // Cleared first. The UTF-8 path never sets it, because every unit can be encoded.
    if (usedDefault) *usedDefault = false;
    switch (ResolveCodePage(codePage)) {
    case CP_UTF8:
        return EncodeUtf8(text);
    case CP_SHIFT_JIS:
        return ThreadCp932().Encode(text, usedDefault);
    default:
        return EncodeCp1252(text, usedDefault);
    }
}

std::u16string StreamDecoder::Feed(std::string_view bytes)
{
    // The moved-from string is cleared so that m_pending is surely empty before it is reassigned
    // at the end.
    std::string data = std::move(m_pending);
    m_pending.clear();
    data.append(bytes);
    // Resolved once, so the scan and the decode below use the same page even if SetAnsiCodePage
    // runs in between.
    const UINT cp = ResolveCodePage(m_codePage);
    // Find where the last whole character ends; hold back a cut character.
    std::size_t i = 0;
    std::size_t whole = 0;
    while (i < data.size()) {
        const unsigned char b = static_cast<unsigned char>(data[i]);
        std::size_t len = 1;
        if (cp == CP_SHIFT_JIS && IsCp932Lead(b)) {
            len = 2;
        } else if (cp == CP_UTF8) {
            len = Utf8SequenceLength(b);
        }
        // For example, in UTF-8 the bytes 41 E2 82 give whole = 1. E2 needs 3 bytes, but only 2
        // are left, so E2 82 is held back and only "A" is returned. The next Feed adds the missing
        // byte to complete the character. Only the lead byte's length is checked here, not the
        // continuation bytes.
        if (i + len > data.size()) break;
        i += len;
        whole = i;
    }
    m_pending = data.substr(whole);
    return ToWide(std::string_view(data).substr(0, whole), cp);
}

void StreamDecoder::FeedInto(std::u16string& out, std::string_view bytes)
{
    // Where no cut character waits, a byte below 0x80 is a character of its
    // own: the plain run at the start needs no conversion.
    // A reply of many kilobytes passes here: the run is widened and checked
    // a block at a time, both loops simple enough for the compiler to do
    // many bytes at once, and only the block with the first high byte is
    // looked at byte by byte.
    if (m_pending.empty() && !bytes.empty()) {
        constexpr std::size_t kBlock = 64;
        const std::size_t from = out.size();
        out.resize(from + bytes.size());
        char16_t* to = out.data() + from;
        const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
        std::size_t plain = 0;
        while (plain < bytes.size()) {
            const std::size_t block = std::min(kBlock, bytes.size() - plain);
            unsigned char high = 0;
            for (std::size_t i = 0; i < block; ++i) {
                high |= in[plain + i];
                to[plain + i] = static_cast<char16_t>(in[plain + i]);
            }
            // The OR of the block's bytes stays below 0x80 only if every byte in it is ASCII.
            if (high < 0x80) {
                plain += block;
                continue;
            }
            while (in[plain] < 0x80) ++plain;
            break;
        }
        out.resize(from + plain);
        bytes.remove_prefix(plain);
    }
    // The rest, from the first high byte on, goes through Feed so a cut character can be held
    // back.
    if (!bytes.empty()) out += Feed(bytes);
}

std::u16string StreamDecoder::Flush()
{
    // Held bytes can only be an incomplete UTF-8 or CP932 character, because CP1252 never holds
    // any. The decoders turn such an incomplete character into U+FFFD.
    std::u16string out = ToWide(m_pending, m_codePage);
    m_pending.clear();
    return out;
}

}  // namespace platform
