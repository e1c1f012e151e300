/*
 * Reads and writes resource module files: a 48-byte header, a sorted index of 16-byte entries, a
 * pool of UTF-16 names and a data area aligned to 4, all covered by a CRC-32 taken with the
 * checksum field read as zero. ResourceModuleWriter collects items, and Build lays them out in
 * that form. FromFile maps a file read-only and FromBytes takes an owned copy; both hand the bytes
 * to Parse, which checks every offset and the index order before any lookup relies on them. Find,
 * Names and String then answer with views into those bytes. The list in Mapped lets
 * MapResourceBytesPrivately map a resource's pages again as a private copy. The rest picks the
 * language and module file, and resolves the current module: the thread's ResourceScope, then the
 * process-wide handle, then the program.
 */
#include "platform/core/ResourceModule.h"
#include "platform/core/ResourceScopeSlot.h"

#include "platform/core/Checksum.h"
#include "platform/core/ResourcePages.h"

#include "platform/core/CodePage.h"
#include "platform/core/File.h"
#include "platform/core/LastError.h"
#include "platform/core/Module.h"
#include "platform/core/Paths.h"
#include "platform/core/Profile.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

static_assert(std::endian::native == std::endian::little, "resource files are read in place as little-endian");

namespace platform {

namespace {

constexpr char kMagic[8] = {'Q', 'V', 'R', 'E', 'S', 'M', 'O', 'D'};
constexpr WORD kFormatVersion = 1;
// Header layout, in bytes: magic 8, version 2, language 2, entry count 4, index offset 4, pool
// offset 4, pool size 4, data offset 4, data size 4, file size 4, checksum 4 (at 40) and a
// reserved zero word 4 (at 44), 48 in all.
constexpr std::size_t kHeaderSize = 48;
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kCrcOffset = 40;
// Set in an index key word, this bit marks the low bits as a byte offset into the name pool; when
// it is clear, the word is a number of at most 0xFFFF.
constexpr std::uint32_t kNameFlag = 0x80000000u;
// Far above any real module; keeps a damaged size field from asking for gigabytes.
constexpr std::uint64_t kMaxFileBytes = 256ull << 20;

// Unaligned little-endian read through memcpy with no bounds check: every caller first proves that
// at + 2 (or at + 4 for Get32) lies within b.
std::uint16_t Get16(std::string_view b, std::size_t at)
{
    std::uint16_t v;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}

std::uint32_t Get32(std::string_view b, std::size_t at)
{
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}

void Put16(std::string& b, std::uint16_t v) { b.append(reinterpret_cast<const char*>(&v), sizeof v); }
void Put32(std::string& b, std::uint32_t v) { b.append(reinterpret_cast<const char*>(&v), sizeof v); }
void Set32(std::string& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, sizeof v); }

std::u16string Upper(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& c : out) c = ToUpperChar(c);
    return out;
}

// Copies whole UTF-16 units out of raw bytes, which may be unaligned, into storage and returns a
// view of it; an odd trailing byte is dropped.
std::u16string_view FromUnits(std::string_view bytes, std::u16string& storage)
{
    storage.resize(bytes.size() / 2);
    std::memcpy(storage.data(), bytes.data(), storage.size() * 2);
    return storage;
}

}  // namespace

ResourceKey::ResourceKey(int number)
{
    // A number outside 0..0xFFFF leaves the key unset rather than truncating it; for example,
    // 70000 does not become 4464.
    if (number >= 0 && number <= 0xFFFF) {
        m_kind = Kind::Number;
        m_number = static_cast<WORD>(number);
    }
}

ResourceKey::ResourceKey(unsigned number)
{
    if (number <= 0xFFFF) {
        m_kind = Kind::Number;
        m_number = static_cast<WORD>(number);
    }
}

ResourceKey::ResourceKey(const char16_t* nameOrNumber)
{
    // A pointer value of 0xFFFF or less carries a number, not a string, in the Win32 manner; it is
    // taken without being dereferenced.
    if (IS_INTRESOURCE(nameOrNumber)) {
        m_kind = Kind::Number;
        m_number = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(nameOrNumber));
        return;
    }
    const std::u16string_view text(nameOrNumber);
    // "#123" is read as the number 123, digit by digit (1, then 12, then 123). A lone "#" (size 1)
    // falls through and becomes a name.
    if (text.size() > 1 && text[0] == u'#') {
        unsigned long value = 0;
        for (char16_t c : text.substr(1)) {
            // The limit is tested before each multiply, so value can never overflow: "#65536"
            // reaches 65536 and fails the check below, and "#700000" stops at the next digit. A
            // non-digit anywhere also leaves the key unset.
            if (c < u'0' || c > u'9' || value > 0xFFFF) return;
            value = value * 10 + (c - u'0');
        }
        if (value <= 0xFFFF) {
            m_kind = Kind::Number;
            m_number = static_cast<WORD>(value);
        }
        return;
    }
    SetName(text);
}

ResourceKey::ResourceKey(std::u16string_view name) { SetName(name); }

ResourceKey::ResourceKey(const char* utf8Name)
{
    if (utf8Name) SetName(CString::FromUtf8(utf8Name).view());
}

void ResourceKey::SetName(std::u16string_view name)
{
    // A name must be non-empty, must contain no NUL, and must have at most 0xFFFF units so that
    // its length fits the pool's 16-bit field. It is stored uppercased, so names compare
    // case-insensitively.
    if (name.empty() || name.size() > 0xFFFF || name.find(u'\0') != std::u16string_view::npos) return;
    m_kind = Kind::Name;
    m_name = Upper(name);
}

namespace {

// The module files mapped now, each with its file open, so that a resource's
// pages can be mapped a second time (MapResourceBytesPrivately).
struct MappedFile {
    const char* base;
    std::size_t size;
    int fd;
};

// Every module mapped by FromFile, kept with its open descriptor so that MapResourceBytesPrivately
// can map a range of the same file again.
struct MappedFiles {
    std::mutex mutex;
    std::vector<MappedFile> files;
};

MappedFiles& Mapped()
{
    // Allocated and never destroyed, so a module released during static destruction can still lock
    // the list from its unmap deleter.
    static auto* mapped = new MappedFiles;
    return *mapped;
}

}  // namespace

std::shared_ptr<std::uint8_t> MapResourceBytesPrivately(std::string_view bytes)
{
    if (bytes.empty()) return nullptr;
    MappedFiles& mapped = Mapped();
    std::lock_guard lock(mapped.mutex);
    for (const MappedFile& file : mapped.files) {
        // Keeps only the file whose mapping holds the whole range. The last test is written as
        // offset > size - length, after length <= size is known, so that no sum can overflow.
        if (bytes.data() < file.base || bytes.size() > file.size ||
            static_cast<std::size_t>(bytes.data() - file.base) > file.size - bytes.size())
            continue;
        const std::size_t offset = static_cast<std::size_t>(bytes.data() - file.base);
        const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        // mmap needs a page-aligned file offset. With 4096-byte pages, offset 10000 and 300 bytes,
        // start is 8192 and length is 2108, and the caller's pointer lies 1808 bytes into the new
        // mapping.
        const std::size_t start = offset - offset % page;
        const std::size_t length = offset + bytes.size() - start;
        // MAP_PRIVATE with write access: a caller may change the bytes (for example while
        // drawing), and each written page is copied, leaving the file and the shared view
        // unchanged.
        void* pages = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE, file.fd, static_cast<off_t>(start));
        if (pages == MAP_FAILED) return nullptr;
#ifdef MADV_POPULATE_READ
        // The bytes are read whole (a picture drawn): the file's pages, in
        // the cache since the module was checked, are mapped in one call
        // rather than a fault every few pages. Read only: a page is copied
        // only where it is written. Refused by an older system: faults then.
        ::madvise(pages, length, MADV_POPULATE_READ);
#endif
        try {
            const std::shared_ptr<void> held(pages, [length](void* p) { ::munmap(p, length); });
            // Aliasing constructor: the returned pointer points at the resource's first byte,
            // while ownership stays with the whole mapping, which is unmapped when the last copy
            // goes.
            return std::shared_ptr<std::uint8_t>(held, static_cast<std::uint8_t*>(pages) + (offset - start));
        } catch (...) {
            return nullptr;  // unmapped by the deleter
        }
    }
    return nullptr;
}

void ReleaseMappedResourcePages()
{
    MappedFiles& mapped = Mapped();
    std::lock_guard lock(mapped.mutex);
    // The mappings are read-only views of the file: nothing of the
    // process's own is dropped, only its hold on the file cache's pages.
    for (const MappedFile& file : mapped.files) ::madvise(const_cast<char*>(file.base), file.size, MADV_DONTNEED);
}

std::strong_ordering operator<=>(const ResourceKey& a, const ResourceKey& b)
{
    // Kinds compare first, so all number keys sort apart from all name keys. Numbers then compare
    // by value, and names by their uppercased units.
    if (a.m_kind != b.m_kind) return a.m_kind <=> b.m_kind;
    if (a.m_kind == ResourceKey::Kind::Number) return a.m_number <=> b.m_number;
    return a.m_name <=> b.m_name;
}

namespace {

#if defined(__x86_64__)
// The sum of 64 bytes or more, a multiple of 16, by carry-less products:
// four 16-byte lanes folded on 64 bytes at a time, then to one, then reduced
// to 32 bits (Barrett). 'crc' and the result are the running register, not
// inverted. Several times the tables' speed: a module is checked whole at
// every start.
// A lane carried on over the next 16 bytes, by the constants k.
__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold(__m128i lane, __m128i k, __m128i next)
{
    const __m128i low = _mm_clmulepi64_si128(lane, k, 0x00);
    const __m128i high = _mm_clmulepi64_si128(lane, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

// Preconditions: n is at least 64 and a multiple of 16. The caller's running register is XORed
// into the first four bytes, and any tail shorter than 16 bytes is left to the table loop in
// Crc32.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t FoldedCrc32(const unsigned char* p, std::size_t n,
                                                                    std::uint32_t crc)
{
    // x^(4*128+64) and x^(4*128) mod P, then the same for one lane, x^64
    // mod P, and P with its Barrett constant (bit-reflected).
    alignas(16) static const std::uint64_t kFour[2] = {0x0154442bd4, 0x01c6e41596};
    alignas(16) static const std::uint64_t kOne[2] = {0x01751997d0, 0x00ccaa009e};
    alignas(16) static const std::uint64_t kLow[2] = {0x0163cd6124, 0};
    alignas(16) static const std::uint64_t kPoly[2] = {0x01db710641, 0x01f7011641};
    const auto load = [](const unsigned char* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
    __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = load(p + 16);
    __m128i x3 = load(p + 32);
    __m128i x4 = load(p + 48);
    p += 64;
    n -= 64;
    __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(kFour));
    for (; n >= 64; p += 64, n -= 64) {
        x1 = Fold(x1, k, load(p));
        x2 = Fold(x2, k, load(p + 16));
        x3 = Fold(x3, k, load(p + 32));
        x4 = Fold(x4, k, load(p + 48));
    }
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(kOne));
    x1 = Fold(x1, k, x2);
    x1 = Fold(x1, k, x3);
    x1 = Fold(x1, k, x4);
    // After four lanes are merged into one, the remaining 16-byte blocks are folded one at a time
    // with the single-lane constants.
    for (; n >= 16; p += 16, n -= 16) x1 = Fold(x1, k, load(p));
    // 128 bits to 64.
    const __m128i mask = _mm_setr_epi32(~0, 0, ~0, 0);
    x2 = _mm_clmulepi64_si128(x1, k, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
    k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kLow));
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask), k, 0x00), x2);
    // 64 bits to 32.
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(kPoly));
    x2 = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask), k, 0x10), mask);
    x1 = _mm_xor_si128(x1, _mm_clmulepi64_si128(x2, k, 0x00));
    return static_cast<std::uint32_t>(_mm_extract_epi32(x1, 1));
}

bool CanFold()
{
    // Tested once, on first use: the folded path runs only where the processor has both the
    // carry-less multiply and SSE4.1.
    static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return can;
}
#endif

}  // namespace

// The register is inverted on entry and on exit, so a result can be passed back in as crc to
// continue the same sum: Crc32(b, Crc32(a)) equals the sum of a followed by b. Parse relies on
// this to sum the file around its checksum field.
std::uint32_t detail::Crc32(std::string_view bytes, std::uint32_t crc)
{
    // Eight tables, eight bytes a step: the same sum as a byte at a time, in
    // a fifth of the time (a module is checked whole at every start).
    static const auto tables = [] {
        std::array<std::array<std::uint32_t, 256>, 8> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            // Each first-table entry is byte i run through eight shifts with the reflected
            // polynomial.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        for (std::size_t s = 1; s < t.size(); ++s)
            for (std::uint32_t i = 0; i < 256; ++i) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
        return t;
    }();
    const auto& t = tables;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
    const auto word = [](const unsigned char* q) {
        return std::uint32_t{q[0]} | std::uint32_t{q[1]} << 8 | std::uint32_t{q[2]} << 16 | std::uint32_t{q[3]} << 24;
    };
    crc = ~crc;
#if defined(__x86_64__)
    if (n >= 64 && CanFold()) {
        // Folds the largest multiple of 16. For example, 100 bytes fold 96, and the last 4 go
        // through the byte loop.
        const std::size_t folded = n & ~std::size_t{15};
        crc = FoldedCrc32(p, folded, crc);
        p += folded;
        n -= folded;
    }
#endif
    for (; n >= 8; p += 8, n -= 8) {
        const std::uint32_t one = word(p) ^ crc;
        const std::uint32_t two = word(p + 4);
        crc = t[7][one & 0xFF] ^ t[6][(one >> 8) & 0xFF] ^ t[5][(one >> 16) & 0xFF] ^ t[4][one >> 24] ^
              t[3][two & 0xFF] ^ t[2][(two >> 8) & 0xFF] ^ t[1][(two >> 16) & 0xFF] ^ t[0][two >> 24];
    }
    for (; n > 0; ++p, --n) crc = t[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::shared_ptr<const ResourceModule> ResourceModule::FromBytes(std::string bytes, CString& error)
{
    try {
        std::shared_ptr<ResourceModule> module(new ResourceModule);
        // The module owns the bytes, and m_bytes views them. Moving the string first keeps the
        // view pointing at the storage that the module keeps.
        module->m_owned = std::move(bytes);
        module->m_bytes = module->m_owned;
        return Parse(std::move(module), error);
    } catch (...) {
        error = u"out of memory reading a resource module";
        return nullptr;
    }
}

std::shared_ptr<const ResourceModule> ResourceModule::Parse(std::shared_ptr<ResourceModule> module, CString& error)
{
    try {
        const std::string_view b(module->m_bytes);
        auto fail = [&error](const char16_t* why) {
            error = why;
            return nullptr;
        };
        if (b.size() < kHeaderSize) return fail(u"too short for a resource module");
        if (std::memcmp(b.data(), kMagic, sizeof kMagic) != 0) return fail(u"not a resource module");
        if (Get16(b, 8) != kFormatVersion) return fail(u"unknown resource module format version");
        // Header fields are widened to 64 bits, so that sums such as count * 16 or offset + size
        // cannot wrap in 32-bit arithmetic.
        const std::uint64_t count = Get32(b, 12);
        const std::uint64_t indexOffset = Get32(b, 16);
        const std::uint64_t poolOffset = Get32(b, 20);
        const std::uint64_t poolSize = Get32(b, 24);
        const std::uint64_t dataOffset = Get32(b, 28);
        const std::uint64_t dataSize = Get32(b, 32);
        // The file-size field must equal the real length, so a truncated or extended file is
        // rejected before the checksum is computed.
        if (Get32(b, 36) != b.size()) return fail(u"resource module is truncated or too long");
        // The sum covers the whole file with four zero bytes in place of the checksum field, which
        // is how Build computed it.
        const std::uint32_t crc = detail::Crc32(
            b.substr(kCrcOffset + 4),
            detail::Crc32(std::string_view("\0\0\0\0", 4), detail::Crc32(b.substr(0, kCrcOffset))));
        if (crc != Get32(b, kCrcOffset)) return fail(u"resource module checksum does not match");
        // Demands the exact contiguous layout that Build writes: header, index, pool (even size),
        // padding to 4, data ending at the file's end. Since the data starts after the pool and
        // ends at the file's end, the index and the pool lie inside the file, so the unchecked
        // Get32 reads below stay in bounds.
        if (Get32(b, 44) != 0 || indexOffset != kHeaderSize || poolOffset != indexOffset + count * kEntrySize ||
            poolSize % 2 != 0 || dataOffset != ((poolOffset + poolSize + 3) & ~std::uint64_t{3}) ||
            dataOffset + dataSize != b.size()) {
            return fail(u"resource module layout is damaged");
        }

        module->m_language = Get16(b, 10);
        const std::string_view pool = b.substr(poolOffset, poolSize);
        // Reads one index key word. A name offset must be even and must leave room for its 16-bit
        // length and that many units inside the pool, and the name must pass SetName's rules.
        auto readKey = [&pool](std::uint32_t raw, ResourceKey& key) {
            if ((raw & kNameFlag) == 0) {
                if (raw > 0xFFFF) return false;
                key = ResourceKey(static_cast<unsigned>(raw));
                return true;
            }
            const std::uint64_t at = raw & ~kNameFlag;
            if (at % 2 != 0 || at + 2 > pool.size()) return false;
            const std::uint64_t length = Get16(pool, at);
            if (length == 0 || at + 2 + length * 2 > pool.size()) return false;
            std::u16string storage;
            key = ResourceKey(FromUnits(pool.substr(at + 2, length * 2), storage));
            return key.IsValid();
        };

        // Bounded by the layout check above: count entries of 16 bytes fit inside the file.
        module->m_entries.reserve(count);
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::size_t at = indexOffset + i * kEntrySize;
            Entry entry;
            if (!readKey(Get32(b, at), entry.type) || !readKey(Get32(b, at + 4), entry.name)) {
                return fail(u"resource module has a damaged name");
            }
            const std::uint64_t offset = Get32(b, at + 8);
            const std::uint64_t size = Get32(b, at + 12);
            // Offsets are relative to the data area and must be multiples of 4, as Build pads
            // them. The entry must end within dataSize.
            if (offset % 4 != 0 || offset + size > dataSize) return fail(u"resource module entry lies outside the file");
            if (!module->m_entries.empty()) {
                const Entry& last = module->m_entries.back();
                // The index must be strictly ascending. FindIndex's binary search depends on this,
                // and duplicates are refused.
                if (std::tie(last.type, last.name) >= std::tie(entry.type, entry.name)) {
                    return fail(u"resource module index is out of order or has duplicates");
                }
            }
            entry.bytes = b.substr(dataOffset + offset, size);
            module->m_entries.push_back(entry);
        }

        for (const Entry& entry : module->m_entries) {
            // Only string-table entries are examined here. Since string entries share one type and
            // must be numbered, their order in the index is ascending by id, which String's binary
            // search needs.
            if (!(entry.type == ResourceKey(kRtString))) continue;
            // A string entry is UTF-16 with a terminating zero unit: an even size of at least 2,
            // ending in 0. The terminator is left out of the view.
            if (!entry.name.IsNumber() || entry.bytes.size() < 2 || entry.bytes.size() % 2 != 0 ||
                Get16(entry.bytes, entry.bytes.size() - 2) != 0) {
                return fail(u"resource module has a damaged string");
            }
            const std::string_view units = entry.bytes.substr(0, entry.bytes.size() - 2);
            std::u16string_view text;
            // Text from a mapped file is used in place when it is aligned for char16_t; owned
            // bytes and unaligned text are copied into m_stringCopies.
            if (module->m_mapping && reinterpret_cast<std::uintptr_t>(units.data()) % alignof(char16_t) == 0)
                text = std::u16string_view(reinterpret_cast<const char16_t*>(units.data()), units.size() / 2);
            else
                text = FromUnits(units, module->m_stringCopies.emplace_back());
            module->m_strings.emplace_back(entry.name.Number(), text);
        }
        return module;
    } catch (...) {
        error = u"out of memory reading a resource module";
        return nullptr;
    }
}

std::shared_ptr<const ResourceModule> ResourceModule::FromFile(const CString& path, CString& error)
{
    const std::string native = NativePath(path);
    // Only regular files of at most kMaxFileBytes are mapped. An empty file is reported
    // separately, as mmap refuses a length of zero.
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = path + u": cannot be opened";
        return nullptr;
    }
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                         static_cast<std::uint64_t>(st.st_size) <= kMaxFileBytes;
    if (regular && st.st_size == 0) {
        ::close(fd);
        error = path + u": too short for a resource module";
        return nullptr;
    }
    // The file's pages as they lie in the system's file cache, mapped in one
    // call, as the program's libraries are: a copy read into memory of our
    // own would touch every page of it for the first time (a module holds
    // pictures), and the first touch of a page costs more than reading it.
    // The file stays open with its mapping, for the private views of
    // pictures (MapResourceBytesPrivately).
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    void* pages = regular ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0) : MAP_FAILED;
    if (pages == MAP_FAILED) {
        ::close(fd);
        error = path + u": cannot be read";
        return nullptr;
    }
    std::shared_ptr<ResourceModule> module;
    try {
        // The deleter removes the file from the mapped list under the lock before unmapping and
        // closing, so MapResourceBytesPrivately can never map through a closed descriptor.
        const auto unmap = [size, fd](const void* p) {
            {
                MappedFiles& mapped = Mapped();
                std::lock_guard lock(mapped.mutex);
                std::erase_if(mapped.files, [p](const MappedFile& f) { return f.base == p; });
            }
            ::munmap(const_cast<void*>(p), size);
            ::close(fd);
        };
        // Built before the file is added to the list, so if the push_back below throws, the
        // mapping's deleter still unmaps the pages and closes the descriptor.
        std::shared_ptr<const void> mapping(pages, unmap);
        {
            MappedFiles& mapped = Mapped();
            std::lock_guard lock(mapped.mutex);
            mapped.files.push_back(MappedFile{static_cast<const char*>(pages), size, fd});
        }
        module.reset(new ResourceModule);
        module->m_mapping = std::move(mapping);
        module->m_bytes = std::string_view(static_cast<const char*>(pages), size);
    } catch (...) {
        error = path + u": out of memory reading a resource module";
        return nullptr;
    }
    CString why;
    std::shared_ptr<const ResourceModule> parsed = Parse(std::move(module), why);
    // Parse's message is prefixed with the path, for example "<path>: resource module checksum
    // does not match".
    if (!parsed) error = path + u": " + why;
    return parsed;
}

int ResourceModule::FindIndex(const ResourceKey& type, const ResourceKey& name) const
{
    // Keys that fail IsValid can never match an entry and give -1 at once.
    if (!type.IsValid() || !name.IsValid()) return -1;
    const auto key = std::tie(type, name);
    // Binary search over the index, which Parse proved is strictly ascending by (type, name).
    const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key, [](const Entry& e, const auto& k) {
        return std::tie(e.type, e.name) < k;
    });
    if (it == m_entries.end() || !(it->type == type) || !(it->name == name)) return -1;
    return static_cast<int>(it - m_entries.begin());
}

std::optional<std::string_view> ResourceModule::Find(const ResourceKey& type, const ResourceKey& name) const
{
    const int index = FindIndex(type, name);
    if (index < 0) return std::nullopt;
    return m_entries[static_cast<std::size_t>(index)].bytes;
}

std::optional<std::u16string_view> ResourceModule::String(UINT id) const
{
    // m_strings is ascending by id, as the check at the string loop in Parse ensures; a missing id
    // gives nullopt.
    const auto it = std::lower_bound(m_strings.begin(), m_strings.end(), id,
                                     [](const auto& s, UINT wanted) { return s.first < wanted; });
    if (it == m_strings.end() || it->first != id) return std::nullopt;
    return it->second;
}

std::vector<ResourceKey> ResourceModule::Names(const ResourceKey& type) const
{
    std::vector<ResourceKey> names;
    // Linear scan; the names come back in index order.
    for (const Entry& e : m_entries) {
        if (e.type == type) names.push_back(e.name);
    }
    return names;
}

bool ResourceModuleWriter::Contains(const ResourceKey& type, const ResourceKey& name) const
{
    return std::any_of(m_items.begin(), m_items.end(),
                       [&](const auto& item) { return item.first.first == type && item.first.second == name; });
}

bool ResourceModuleWriter::Add(const ResourceKey& type, const ResourceKey& name, std::string bytes)
{
    // Refuses invalid keys, a (type, name) pair already added (checked by a linear scan) and items
    // too large for the 32-bit size field.
    if (!type.IsValid() || !name.IsValid() || Contains(type, name) || bytes.size() > 0x7FFFFFFF) return false;
    m_items.push_back({{type, name}, std::move(bytes)});
    return true;
}

bool ResourceModuleWriter::AddString(UINT id, std::u16string_view text)
{
    if (id > 0xFFFF) return false;
    // Raw UTF-16 units followed by one zero unit: exactly the form Parse requires of string
    // entries.
    std::string bytes(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    bytes.append(2, '\0');
    return Add(ResourceKey(kRtString), ResourceKey(id), std::move(bytes));
}

std::string ResourceModuleWriter::Build() const
{
    auto items = m_items;
    // A sorted copy, so items may be added in any order while the file's index comes out strictly
    // ascending. Add has already excluded duplicates.
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    std::string pool;
    // Numbers go into the index word directly. Each name is appended to the pool as a 16-bit
    // length and its units, and its pool offset is returned with kNameFlag set; the pool's size
    // therefore stays even.
    auto keyValue = [&pool](const ResourceKey& key) -> std::uint32_t {
        if (key.IsNumber()) return key.Number();
        const std::uint32_t at = static_cast<std::uint32_t>(pool.size());
        Put16(pool, static_cast<std::uint16_t>(key.Name().size()));
        pool.append(reinterpret_cast<const char*>(key.Name().data()), key.Name().size() * 2);
        return kNameFlag | at;
    };
    std::string index;
    std::string data;
    for (const auto& [key, bytes] : items) {
        Put32(index, keyValue(key.first));
        Put32(index, keyValue(key.second));
        Put32(index, static_cast<std::uint32_t>(data.size()));
        Put32(index, static_cast<std::uint32_t>(bytes.size()));
        data += bytes;
        // Pads each item to a multiple of 4, so that every following offset passes Parse's
        // alignment check.
        data.append((4 - data.size() % 4) % 4, '\0');
    }

    const std::uint32_t poolOffset = static_cast<std::uint32_t>(kHeaderSize + index.size());
    // For example, two items give a 32-byte index and poolOffset 80; a 10-byte pool then ends at
    // 90, and the data starts at 92.
    const std::uint32_t dataOffset = (poolOffset + static_cast<std::uint32_t>(pool.size()) + 3) & ~3u;
    std::string file(kMagic, sizeof kMagic);
    Put16(file, kFormatVersion);
    Put16(file, m_language);
    Put32(file, static_cast<std::uint32_t>(items.size()));
    Put32(file, static_cast<std::uint32_t>(kHeaderSize));
    Put32(file, poolOffset);
    Put32(file, static_cast<std::uint32_t>(pool.size()));
    Put32(file, dataOffset);
    Put32(file, static_cast<std::uint32_t>(data.size()));
    // The size and checksum are filled in once the file is whole. The checksum is summed while its
    // own field is still zero, and Parse reproduces that.
    Put32(file, 0);  // file size
    Put32(file, 0);  // checksum
    Put32(file, 0);
    file += index;
    file += pool;
    file.append(dataOffset - file.size(), '\0');
    file += data;
    Set32(file, 36, static_cast<std::uint32_t>(file.size()));
    Set32(file, kCrcOffset, detail::Crc32(file));
    return file;
}

namespace {

bool BeginsWith(const char* text, const char* prefix)
{
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// "ja" or "en" from the settings file; empty when it says nothing usable.
CString LanguageFromSettings()
{
    const CString folder = GetAppDataFolder();
    if (folder.IsEmpty()) return CString();
    const CString file = JoinPath(folder, u"Velbrook/Quorvane/Platform.ini");
    const CString value = ReadPrivateProfileString(u"Resources", u"Language", u"", file);
    // Only the first two letters count, in any case: "JA_jp" gives "ja", and anything else gives
    // empty.
    if (value.Left(2).CompareNoCase(u"ja") == 0) return u"ja";
    if (value.Left(2).CompareNoCase(u"en") == 0) return u"en";
    return CString();
}

}  // namespace

CString ChooseResourceLanguage()
{
    // Order of precedence: QV_LANG, then the settings file, then the first non-empty locale
    // variable. A QV_LANG that begins with neither "ja" nor "en" is ignored.
    if (const char* forced = std::getenv("QV_LANG")) {
        if (BeginsWith(forced, "ja")) return u"ja";
        if (BeginsWith(forced, "en")) return u"en";
    }
    const CString fromSettings = LanguageFromSettings();
    if (!fromSettings.IsEmpty()) return fromSettings;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // An empty variable is skipped. The first non-empty one decides, and any value not
        // starting with "ja" gives "en"; for example, LANG=de_DE gives "en".
        if (value && *value) return BeginsWith(value, "ja") ? u"ja" : u"en";
    }
    return u"en";
}

CString FindResourceModuleFile(const CString& stem)
{
    const CString folder = GetProgramFolder();
    // The stem must be a bare name; any '/' or '\' gives an empty result.
    if (stem.IsEmpty() || folder.IsEmpty() || stem.Find(u'/') >= 0 || stem.Find(u'\\') >= 0) return CString();
    const CString first = ChooseResourceLanguage();
    const CString second = first == u"ja" ? u"en" : u"ja";
    // Tries "<stem>.<lang>.qres" in the program folder for the chosen language, then for the other
    // of "ja" and "en".
    for (const CString& lang : {first, second}) {
        const CString path = FindFileInFolder(folder, stem + u"." + lang + u".qres");
        if (!path.IsEmpty()) return path;
    }
    return CString();
}

std::optional<std::string_view> FindResourceBytes(HMODULE module, const ResourceKey& type, const ResourceKey& name)
{
    const std::shared_ptr<const ResourceModule> resources = GetModuleResources(module);
    if (!resources) return std::nullopt;
    // The module, not this pointer, keeps the bytes alive for the caller.
    return resources->Find(type, name);
}

std::optional<std::string_view> FindResourceBytes(const ResourceKey& type, const ResourceKey& name)
{
    return FindResourceBytes(AfxGetResourceHandle(), type, name);
}

// Changes the process-wide handle, which every thread without a ResourceScope sees, and restores
// the previous one on destruction.
ScopedResourceHandle::ScopedResourceHandle(HMODULE module) : m_previous(AfxGetResourceHandle())
{
    AfxSetResourceHandle(module);
}

ScopedResourceHandle::~ScopedResourceHandle() { AfxSetResourceHandle(m_previous); }

}  // namespace platform

namespace {

std::atomic<std::uint64_t> g_resourceHandle {0};

}  // namespace

namespace platform {

// Per thread: the scope's module belongs to the code that runs there only.
thread_local constinit HMODULE detail::t_resourceScope;

// Nestable: each scope saves the module that was current on its thread and puts it back when
// destroyed.
ResourceScope::ResourceScope(HMODULE module) : m_previous(detail::t_resourceScope) { detail::t_resourceScope = module; }

ResourceScope::~ResourceScope() { detail::t_resourceScope = m_previous; }

HMODULE CurrentResourceScope() { return detail::t_resourceScope; }

}  // namespace platform

HMODULE AfxGetResourceHandle()
{
    // A thread's ResourceScope comes first, then the handle set by AfxSetResourceHandle (0 means
    // none set), then the program's own module.
    if (platform::detail::t_resourceScope) return platform::detail::t_resourceScope;
    const HMODULE current = HMODULE::FromValue(g_resourceHandle.load());
    return current ? current : GetModuleHandleW(nullptr);
}

void AfxSetResourceHandle(HMODULE module) { g_resourceHandle.store(module.Value()); }

HMODULE AfxGetInstanceHandle() { return GetModuleHandleW(nullptr); }

int LoadStringW(HMODULE module, UINT id, LPWSTR buffer, int size)
{
    if (!buffer || size < 0) return 0;
    const std::shared_ptr<const platform::ResourceModule> resources = platform::GetModuleResources(module);
    const std::optional<std::u16string_view> text = resources ? resources->String(id) : std::nullopt;
    // A size of 0 stores a pointer to the module's read-only text in buffer and returns its
    // length, in the Win32 manner; the text stays valid only while the module is loaded.
    if (size == 0) {
        if (!text) return 0;
        const char16_t* start = text->data();
        std::memcpy(buffer, &start, sizeof start);
        return static_cast<int>(text->size());
    }
    if (!text) {
        buffer[0] = 0;
        return 0;
    }
    // Truncates to fit, with room for the NUL: a size of 5 and an 8-unit string copy 4 units and
    // return 4.
    const std::size_t n = std::min<std::size_t>(text->size(), static_cast<std::size_t>(size) - 1);
    text->copy(buffer, n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

BOOL CString::LoadString(UINT id)
{
    const std::shared_ptr<const platform::ResourceModule> resources =
        platform::GetModuleResources(AfxGetResourceHandle());
    const std::optional<std::u16string_view> text = resources ? resources->String(id) : std::nullopt;
    if (!text) {
        Empty();
        return FALSE;
    }
    // A missing id empties the string and returns FALSE; otherwise the text of the current
    // resource module is copied in.
    m_text.assign(*text);
    return TRUE;
}

