/*
 * Turns BMP and ICO bytes into this library's bitmap and icon handles, and writes bitmaps back out
 * as uncompressed BMP files. BMP files and DIB icon images go through DecodeDibAt, which checks
 * the info header and colour table against the buffer and passes the pixel rows to gdi::DecodeDib.
 * ToBitmap then registers the decoded surface either directly or copied into a 32-bit DIB section.
 * Icon loading picks one directory entry, reads it either as PNG through QImage or as a
 * double-height DIB followed by a 1-bit AND mask, and resizes through ScaledIcon when the size
 * differs. BitmapOverResourcePages skips decoding and wraps privately mapped pixel pages as a
 * surface's bits.
 */
#include "platform/ui/ImageFile.h"

#include "platform/core/File.h"
#include "platform/core/ResourcePages.h"
#include "platform/ui/GdiInternal.h"

#include <QImage>

#include <cstring>

namespace platform {

namespace {

// Size of BITMAPFILEHEADER in a file; the info header is read at this offset.
constexpr std::size_t kFileHeaderBytes = 14;
// Size of a plain BITMAPINFOHEADER: the smallest biSize accepted, and where BI_BITFIELDS masks are
// read from.
constexpr std::size_t kInfoHeaderBytes = 40;

// Copies sizeof(T) bytes with memcpy, so unaligned offsets work; on false 'out' is left untouched.
template <class T>
bool ReadAt(std::string_view bytes, std::size_t offset, T& out)
{
    // The subtraction comes after the offset check so that offset + sizeof(T) cannot overflow;
    // e.g. size 10, offset 8 and a 4-byte T fail because only 2 bytes remain.
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
    std::memcpy(&out, bytes.data() + offset, sizeof(T));
    return true;
}

// A DIB (info header, colour table, rows) starting at 'offset'; pixel rows at
// 'bitsOffset' (0 = right after the colour table). 'rowsHeight' overrides the
// header's height (icons store twice the height).
std::shared_ptr<gdi::Surface> DecodeDibAt(std::string_view bytes, std::size_t offset, std::size_t bitsOffset,
                                          int rowsHeight, std::size_t* endOfRows)
{
    BITMAPINFOHEADER h;
    // biSize must lie between 40 and 1024, and the whole header must fit inside the buffer.
    if (!ReadAt(bytes, offset, h) || h.biSize < kInfoHeaderBytes || h.biSize > 1024) return nullptr;
    if (offset + h.biSize > bytes.size()) return nullptr;
    // Only the rows decoded change; the icon path passes half the stored height so the AND mask
    // rows are not read as colour.
    if (rowsHeight) h.biHeight = rowsHeight;
    std::size_t tableAt = offset + h.biSize;
    DWORD masks[3] = {};
    const DWORD* maskPtr = nullptr;
    // For a 40-byte header the three masks follow it, so the colour table moves 12 bytes further
    // on; a longer header already holds them, and tableAt stays at offset + biSize.
    if (h.biCompression == BI_BITFIELDS) {
        // Masks follow a 40-byte header, or sit inside a longer one.
        const std::size_t at = offset + kInfoHeaderBytes;
        if (!ReadAt(bytes, at, masks)) return nullptr;
        maskPtr = masks;
        if (h.biSize == kInfoHeaderBytes) tableAt += sizeof masks;
    }
    std::vector<RGBQUAD> colors;
    if (h.biBitCount <= 8) {
        // biClrUsed 0 means the full table for the depth: 8 bits gives 1 << 8 = 256 entries, 4
        // bits gives 16.
        const DWORD entries = h.biClrUsed ? h.biClrUsed : (1u << h.biBitCount);
        // Checked before resize, so a huge biClrUsed never reaches the allocation.
        if (entries > 256) return nullptr;
        colors.resize(entries);
        // Counts the whole RGBQUADs that remain instead of multiplying entries, which avoids
        // overflow.
        if (tableAt > bytes.size() || (bytes.size() - tableAt) / sizeof(RGBQUAD) < entries) return nullptr;
        std::memcpy(colors.data(), bytes.data() + tableAt, entries * sizeof(RGBQUAD));
        tableAt += entries * sizeof(RGBQUAD);
    }
    // An explicit bitsOffset (the file's bfOffBits) wins over the computed end of the colour
    // table.
    const std::size_t at = bitsOffset ? bitsOffset : tableAt;
    if (at > bytes.size()) return nullptr;
    int width, height;
    bool bottomUp;
    long long stride;
    if (!gdi::DibLayout(h, width, height, bottomUp, stride)) return nullptr;
    // endOfRows is stride times height bytes past the start of the rows; the icon path reads its
    // AND mask from there and checks it against the buffer itself.
    if (endOfRows) *endOfRows = at + static_cast<std::size_t>(stride * height);
    // DecodeDib gets the byte count left after 'at' as the size of the row data.
    return gdi::DecodeDib(h, colors.data(), static_cast<int>(colors.size()), maskPtr,
                          reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, bytes.size() - at);
}

// A null surface gives a null handle. Without dibSection the surface is registered as it is;
// otherwise its pixels are copied row by row into a new 32-bit DIB section, and the sign of its
// biHeight follows 'bottomUp'.
HBITMAP ToBitmap(std::shared_ptr<gdi::Surface> s, bool dibSection, bool bottomUp)
{
    if (!s) return {};
    if (!dibSection) return gdi::AddBitmap(std::move(s));
    BITMAPINFO info{};
    info.bmiHeader.biWidth = s->width;
    info.bmiHeader.biHeight = bottomUp ? s->height : -s->height;
    info.bmiHeader.biBitCount = 32;
    auto dib = gdi::Surface::CreateDib(&info, DIB_RGB_COLORS);
    if (!dib) return {};
    for (int y = 0; y < s->height; ++y) std::memcpy(dib->Row32(y), s->Row32(y), static_cast<std::size_t>(s->width) * 4);
    // Unless the source's alpha is Exact, the top byte of every pixel is cleared, so the DIB
    // section carries zero alpha instead of whatever bytes the source held.
    if (s->alpha != gdi::Surface::Alpha::Exact)
        for (int y = 0; y < dib->height; ++y)
            for (int x = 0; x < dib->width; ++x) dib->Row32(y)[x] &= 0x00FFFFFF;
    return gdi::AddBitmap(std::move(dib));
}

// Returns the icon unchanged when no size is asked or it already has that size; otherwise it
// destroys the passed icon and returns a smoothly scaled new one, so the caller must not use the
// old handle afterwards.
HICON ScaledIcon(HICON icon, int cx, int cy)
{
    if (!icon || cx <= 0 || cy <= 0) return icon;
    QImage img = ImageFromIcon(icon);
    if (img.width() == cx && img.height() == cy) return icon;
    DestroyIcon(icon);
    return IconFromImage(img.scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

}  // namespace

HBITMAP LoadBitmapFromBytes(std::string_view bytes, bool dibSection)
{
    BITMAPFILEHEADER fh;
    if (!ReadAt(bytes, 0, fh) || fh.bfType != 0x4D42) return {};
    // bfOffBits must leave room for the 14-byte file header and a 40-byte info header (at least
    // 54), and it must point inside the buffer.
    if (fh.bfOffBits < kFileHeaderBytes + kInfoHeaderBytes || fh.bfOffBits >= bytes.size()) return {};
    BITMAPINFOHEADER h;
    // The header is read again only for the sign of biHeight, which picks a bottom-up or top-down
    // DIB section to match the file.
    if (!ReadAt(bytes, kFileHeaderBytes, h)) return {};
    return ToBitmap(DecodeDibAt(bytes, kFileHeaderBytes, fh.bfOffBits, 0, nullptr), dibSection, h.biHeight > 0);
}

HBITMAP BitmapOverResourcePages(std::string_view bytes)
{
    BITMAPFILEHEADER fh;
    BITMAPINFOHEADER h;
    if (!ReadAt(bytes, 0, fh) || fh.bfType != 0x4D42 || !ReadAt(bytes, kFileHeaderBytes, h)) return {};
    // Only 32-bit BI_RGB with a negative biHeight (rows top down) is accepted, so memory order
    // matches row order and no conversion is needed.
    if (h.biSize < kInfoHeaderBytes || h.biBitCount != 32 || h.biCompression != BI_RGB || h.biHeight >= 0) return {};
    int width, height;
    bool bottomUp;
    long long stride;
    if (!gdi::DibLayout(h, width, height, bottomUp, stride)) return {};
    const std::size_t rowsBytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    // The rows must fit after bfOffBits; the subtraction form avoids overflow in bfOffBits +
    // rowsBytes.
    if (fh.bfOffBits < kFileHeaderBytes + h.biSize || fh.bfOffBits > bytes.size() ||
        bytes.size() - fh.bfOffBits < rowsBytes)
        return {};
    const std::string_view rows = bytes.substr(fh.bfOffBits, rowsBytes);
    // Pixels are read as 32-bit words.
    if (reinterpret_cast<std::uintptr_t>(rows.data()) % alignof(std::uint32_t) != 0) return {};
    std::shared_ptr<std::uint8_t> pages = MapResourceBytesPrivately(rows);
    if (!pages) return {};
    // Read in the module's own pages, already in memory.
    std::uint32_t alphaSeen = 0;
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(rows.data());
    // ORs every pixel, so the top byte is nonzero when any pixel has alpha; e.g. alpha bytes 0x00
    // and 0x80 give 0x80 in bits 24 to 31, which picks Exact.
    for (std::size_t i = 0, n = rowsBytes / 4; i < n; ++i) alphaSeen |= pixels[i];
    auto s = std::make_shared<gdi::Surface>();
    s->width = width;
    s->height = height;
    s->stride = static_cast<int>(stride);
    s->bits = pages.get();
    // Nothing carries alpha: the cheaper convention, as a decoded file has.
    s->alpha = (alphaSeen >> 24) ? gdi::Surface::Alpha::Exact : gdi::Surface::Alpha::Zero;
    // The QImage views the mapped pages without copying; the deleter lambda captures the
    // shared_ptr 'pages' by value, which keeps the mapping alive until the QImage is deleted.
    s->external = std::shared_ptr<QImage>(new QImage(pages.get(), width, height, stride, QImage::Format_RGB32),
                                          [pages](QImage* image) { delete image; });
    return gdi::AddBitmap(std::move(s));
}

HICON LoadIconFromBytes(const std::string& bytes, int cx, int cy)
{
    struct Dir {
        WORD reserved, type, count;
    };
    struct Entry {
        BYTE width, height, colors, reserved;
        WORD planes, bitCount;
        DWORD bytes, offset;
    };
    // Both structs are copied straight from the bytes, so their layouts must match the 6-byte
    // directory and the 16-byte entries with no padding.
    static_assert(sizeof(Dir) == 6 && sizeof(Entry) == 16);
    Dir dir;
    if (!ReadAt(bytes, 0, dir) || dir.reserved != 0 || dir.type != 1 || dir.count == 0) return {};
    const int wantW = cx > 0 ? cx : GetSystemMetrics(SM_CXICON);
    const int wantH = cy > 0 ? cy : GetSystemMetrics(SM_CYICON);
    int best = -1;
    long bestScore = 0;
    Entry chosen{};
    for (int i = 0; i < dir.count; ++i) {
        Entry e;
        if (!ReadAt(bytes, 6 + 16 * static_cast<std::size_t>(i), e)) return {};
        // A stored width or height of 0 stands for 256.
        const int w = e.width ? e.width : 256, h = e.height ? e.height : 256;
        // Size mismatch dominates: each pixel of difference costs 64, and bit depth is subtracted,
        // so among equal sizes the deepest wins. Wanting 32x32, a 32x32 entry at 32 bits scores
        // -32, and a 48x48 entry at 32 bits scores 2016.
        const long score = (std::abs(w - wantW) + std::abs(h - wantH)) * 64L - e.bitCount;
        // The strict '<' keeps the earliest entry when scores tie.
        if (best < 0 || score < bestScore) {
            best = i;
            bestScore = score;
            chosen = e;
        }
    }
    // The chosen entry's byte range must lie within the file; the subtraction avoids overflow in
    // offset + bytes.
    if (chosen.offset >= bytes.size() || chosen.bytes > bytes.size() - chosen.offset) return {};
    const std::string image = bytes.substr(chosen.offset, chosen.bytes);
    static const char kPng[] = "\x89PNG\r\n\x1a\n";
    // Images starting with the 8-byte kPng signature are decoded by QImage and then scaled; they
    // never reach the mask logic.
    if (image.size() >= 8 && std::memcmp(image.data(), kPng, 8) == 0) {
        QImage png;
        if (!png.loadFromData(reinterpret_cast<const uchar*>(image.data()), static_cast<int>(image.size()), "PNG"))
            return {};
        return ScaledIcon(IconFromImage(png), cx, cy);
    }
    BITMAPINFOHEADER h;
    // The stored height counts colour rows plus mask rows, so it must be positive and even; e.g. a
    // 32x32 image stores 64.
    if (!ReadAt(image, 0, h) || h.biHeight <= 0 || h.biHeight % 2) return {};
    const int height = h.biHeight / 2;
    std::size_t end = 0;
    // bitsOffset 0 puts the rows right after the colour table; 'end' receives where they stop,
    // which is where the mask starts.
    auto color = DecodeDibAt(image, 0, 0, height, &end);
    if (!color) return {};
    // The AND mask follows the image: 1 bit per pixel, rows bottom-up.
    const long long maskStride = ((static_cast<long long>(h.biWidth) + 31) / 32) * 4;
    auto mask = gdi::Surface::Create(h.biWidth, height, true);
    if (!mask) return {};
    // A missing or cut-short mask is accepted; with haveMask false every pixel stays opaque.
    const bool haveMask = end <= image.size() && static_cast<long long>(image.size() - end) >= maskStride * height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < h.biWidth; ++x) {
            bool transparent = false;
            if (haveMask) {
                // Row y from the top reads mask row height - 1 - y, and bit 7 of each byte is the
                // leftmost of its 8 pixels.
                const auto byte = static_cast<std::uint8_t>(image[end + static_cast<std::size_t>((height - 1 - y) * maskStride + x / 8)]);
                transparent = (byte >> (7 - (x & 7))) & 1;
            }
            mask->Put(x, y, transparent ? 0x00FFFFFF : 0);
        }
    // A 32-bit image with exact alpha and no mask takes its mask from alpha instead: alpha 0
    // becomes transparent.
    if (h.biBitCount == 32 && color->alpha == gdi::Surface::Alpha::Exact && !haveMask) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < h.biWidth; ++x) mask->Put(x, y, (color->Get(x, y) >> 24) ? 0 : 0x00FFFFFF);
    }
    auto icon = std::make_shared<gdi::IconObject>();
    icon->color = std::move(color);
    icon->mask = std::move(mask);
    icon->hotX = static_cast<DWORD>(h.biWidth / 2);
    icon->hotY = static_cast<DWORD>(height / 2);
    // An image of the size asked is the icon as it is, not a copy looked at.
    if (h.biWidth == cx && height == cy) return gdi::AddIcon(std::move(icon));
    // ScaledIcon leaves the icon as it is when cx or cy is not positive.
    return ScaledIcon(gdi::AddIcon(std::move(icon)), cx, cy);
}

HBITMAP LoadBitmapFile(const CString& path, bool dibSection)
{
    std::string bytes;
    if (!CFile::ReadAll(path, bytes)) return {};
    return LoadBitmapFromBytes(bytes, dibSection);
}

HICON LoadIconFile(const CString& path, int cx, int cy)
{
    std::string bytes;
    if (!CFile::ReadAll(path, bytes)) return {};
    return LoadIconFromBytes(bytes, cx, cy);
}

bool SaveBitmapToFile(HBITMAP bitmap, const CString& path, bool withAlpha)
{
    BITMAP bm{};
    if (path.IsEmpty() || !GetObject(bitmap, sizeof bm, &bm)) return false;
    BITMAPINFO info{};
    info.bmiHeader.biWidth = bm.bmWidth;
    info.bmiHeader.biHeight = bm.bmHeight;
    info.bmiHeader.biBitCount = withAlpha ? 32 : 24;
    // Rows are rounded up to whole 32-bit words: 24 bits times 10 pixels is 240 bits, and (240 +
    // 31) / 32 * 4 = 32 bytes.
    const long long stride = ((static_cast<long long>(info.bmiHeader.biBitCount) * bm.bmWidth + 31) / 32) * 4;
    std::string pixels(static_cast<std::size_t>(stride * bm.bmHeight), '\0');
    // Fails unless GetDIBits returns exactly bm.bmHeight scan lines.
    if (GetDIBits({}, bitmap, 0, static_cast<UINT>(bm.bmHeight), pixels.data(), &info, DIB_RGB_COLORS) != bm.bmHeight)
        return false;
    BITMAPFILEHEADER fh;
    fh.bfType = 0x4D42;
    // No colour table is written, so the pixels start right after the two headers, at byte 54.
    fh.bfOffBits = static_cast<DWORD>(kFileHeaderBytes + kInfoHeaderBytes);
    fh.bfSize = static_cast<DWORD>(fh.bfOffBits + pixels.size());
    info.bmiHeader.biSizeImage = static_cast<DWORD>(pixels.size());
    info.bmiHeader.biXPelsPerMeter = 3780;  // 96 dots per inch
    info.bmiHeader.biYPelsPerMeter = 3780;
    // The file is the file header, then the 40-byte info header, then the pixel rows, handed to
    // WriteAll in one call.
    std::string file(reinterpret_cast<const char*>(&fh), sizeof fh);
    file.append(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
    file += pixels;
    return CFile::WriteAll(path, file);
}

}  // namespace platform
