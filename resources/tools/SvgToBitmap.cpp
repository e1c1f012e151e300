// Build-time tool: draws an SVG picture at its own size as the window layer
// draws a resource picture, and stores it as a 32-bit BMP in the layout a
// bitmap holds (rows top down, bytes B, G, R, A; the alpha bytes 0 for an
// opaque picture), so that a program loads it without drawing any SVG or
// loading any font for it, and without copying it where the module lies in
// memory as its file.
//   SvgToBitmap <picture.svg> <picture.bmp>
#include "platform/core/File.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/WindowSurface.h"

#include <QGuiApplication>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>
#include <string>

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
    Put32(file, 40);
    Put32(file, static_cast<std::uint32_t>(width));
    Put32(file, static_cast<std::uint32_t>(-height));
    Put16(file, 1);
    Put16(file, 32);
    Put32(file, BI_RGB);
    Put32(file, static_cast<std::uint32_t>(pixels.size()));
    Put32(file, 3780);  // 96 dots per inch
    Put32(file, 3780);
    Put32(file, 0);
    Put32(file, 0);
    file.append(kRowsAt - file.size(), '\0');
    return file + pixels;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: SvgToBitmap <picture.svg> <picture.bmp>\n");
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
    const QSize size = QSvgRenderer(QByteArray(svg.data(), static_cast<qsizetype>(svg.size()))).defaultSize();
    const QImage picture = platform::RasteriseSvg(svg, size.width(), size.height());
    if (picture.isNull()) {
        std::fprintf(stderr, "%s: not an SVG picture of 1 to %d pixels a side\n", argv[1], platform::kMaxSvgSide);
        return 1;
    }
    const HBITMAP bitmap = platform::BitmapFromImage(picture, false);
    const std::string file = bitmap ? BmpOf(bitmap, picture.width(), picture.height()) : std::string();
    if (bitmap) ::DeleteObject(bitmap);
    if (file.empty()) {
        std::fprintf(stderr, "%s: the picture could not be made into a bitmap\n", argv[1]);
        return 1;
    }
    if (!CFile::WriteAll(CString::FromUtf8(argv[2]), file)) {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    return 0;
}
