// Build-time tool: draws an SVG picture at its own size as the window layer
// draws a resource picture, and stores it as a 32-bit BMP in the layout a
// bitmap holds (rows top down, bytes B, G, R, A; the alpha bytes 0 for an
// opaque picture), so that a program loads it without drawing any SVG or
// loading any font for it, and without copying it where the module lies in
// memory as its file. Given sizes, it draws an icon at each of them into an
// ICO file instead (32-bit images with their masks), so that an icon asked
// for at one of those sizes is not drawn from its SVG at run time.
//   SvgToBitmap <picture.svg> <picture.bmp>
//   SvgToBitmap <icon.svg> <icon.ico> <size>...
#include "platform/core/File.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/WindowSurface.h"

#include <QGuiApplication>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Put16(std::string& out, unsigned value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void Put32(std::string& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// A 40-byte info header of 32-bit BI_RGB rows; a negative height means top
// down, and an icon's image gives twice its height (the mask's rows count).
void PutInfoHeader(std::string& out, int width, int height, std::size_t imageBytes, std::uint32_t pixelsPerMetre)
{
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(width));
    Put32(out, static_cast<std::uint32_t>(height));
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, BI_RGB);
    Put32(out, static_cast<std::uint32_t>(imageBytes));
    Put32(out, pixelsPerMetre);
    Put32(out, pixelsPerMetre);
    Put32(out, 0);
    Put32(out, 0);
}

// The bitmap's pixels as a BMP file; empty when they cannot be read.
std::string BmpOf(HBITMAP bitmap, int width, int height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    std::string pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, '\0');
    if (GetDIBits({}, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS) != height) return {};
    // The rows start on a 4-byte boundary of the file (two bytes after the
    // headers), and so of a resource module, which keeps its resources on
    // such boundaries: a bitmap can then take them where they lie.
    constexpr std::uint32_t kRowsAt = 14 + 40 + 2;
    std::string file;
    file += "BM";
    Put32(file, static_cast<std::uint32_t>(kRowsAt + pixels.size()));
    Put32(file, 0);
    Put32(file, kRowsAt);
    PutInfoHeader(file, width, -height, pixels.size(), 3780);  // 96 dots per inch
    file.append(kRowsAt - file.size(), '\0');
    return file + pixels;
}

// The icon drawn at each size as an ICO file: 32-bit rows bottom up (bytes
// B, G, R, A, straight alpha, as the window layer makes an icon of an SVG),
// then the mask, a set bit where the picture is transparent.
std::string IcoOf(const std::string& svg, const std::vector<int>& sizes)
{
    std::string directory;
    std::string images;
    Put16(directory, 0);
    Put16(directory, 1);
    Put16(directory, static_cast<unsigned>(sizes.size()));
    const std::size_t firstImageAt = 6 + 16 * sizes.size();
    for (int size : sizes) {
        const QImage picture = platform::RasteriseSvg(svg, size, size);
        if (picture.isNull() || picture.format() != QImage::Format_ARGB32) return {};
        const std::size_t maskStride = (static_cast<std::size_t>(size) + 31) / 32 * 4;
        std::string image;
        PutInfoHeader(image, size, size * 2,
                      static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4 +
                          maskStride * static_cast<std::size_t>(size),
                      0);
        std::string mask;
        for (int y = size - 1; y >= 0; --y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(y));
            std::string maskRow(maskStride, '\0');
            for (int x = 0; x < size; ++x) {
                Put32(image, row[x]);
                if ((row[x] >> 24) == 0) maskRow[static_cast<std::size_t>(x) / 8] |= static_cast<char>(0x80 >> (x % 8));
            }
            mask += maskRow;
        }
        image += mask;
        directory.push_back(static_cast<char>(size >= 256 ? 0 : size));
        directory.push_back(static_cast<char>(size >= 256 ? 0 : size));
        directory.push_back(0);
        directory.push_back(0);
        Put16(directory, 1);
        Put16(directory, 32);
        Put32(directory, static_cast<std::uint32_t>(image.size()));
        Put32(directory, static_cast<std::uint32_t>(firstImageAt + images.size()));
        images += image;
    }
    return directory + images;
}

// The picture at its own size as a BMP file; empty, with the reason told,
// when it cannot be made.
std::string PictureBmpOf(const std::string& svg, const char* name)
{
    const QSize size = QSvgRenderer(QByteArray(svg.data(), static_cast<qsizetype>(svg.size()))).defaultSize();
    const QImage picture = platform::RasteriseSvg(svg, size.width(), size.height());
    if (picture.isNull()) {
        std::fprintf(stderr, "%s: not an SVG picture of 1 to %d pixels a side\n", name, platform::kMaxSvgSide);
        return {};
    }
    const HBITMAP bitmap = platform::BitmapFromImage(picture, false);
    std::string file = bitmap ? BmpOf(bitmap, picture.width(), picture.height()) : std::string();
    if (bitmap) ::DeleteObject(bitmap);
    if (file.empty()) std::fprintf(stderr, "%s: the picture could not be made into a bitmap\n", name);
    return file;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<int> iconSizes;
    for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 1 || size > 256) {
            std::fprintf(stderr, "%s: an icon size is 1 to 256 pixels\n", argv[i]);
            return 2;
        }
        iconSizes.push_back(size);
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: SvgToBitmap <picture.svg> <picture.bmp>\n"
                             "       SvgToBitmap <icon.svg> <icon.ico> <size>...\n");
        return 2;
    }
    // Text needs the toolkit's fonts, which need an application; the build
    // has no display.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    QGuiApplication qt(qtArgc, argv);

    std::string svg;
    if (!CFile::ReadAll(CString::FromUtf8(argv[1]), svg)) {
        std::fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }
    const std::string file = iconSizes.empty() ? PictureBmpOf(svg, argv[1]) : IcoOf(svg, iconSizes);
    if (file.empty()) {
        if (!iconSizes.empty()) std::fprintf(stderr, "%s: not an SVG picture\n", argv[1]);
        return 1;
    }
    if (!CFile::WriteAll(CString::FromUtf8(argv[2]), file)) {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    return 0;
}
