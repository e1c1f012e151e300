// Bitmap and icon files: a save and load round trip checked against Qt's own
// reader, and malformed files refused without harm.
#include "DrawTestSupport.h"

#include "platform/ui/ImageFile.h"

#include "tests/support/TestFiles.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <cstring>
#include <filesystem>

namespace {

using testsupport::TempDir;

// Appends n raw bytes from p to out, so headers, palettes and pixel rows can be laid into one byte
// string in file order.
void Append(std::string& out, const void* p, std::size_t n) { out.append(static_cast<const char*>(p), n); }

// A BMP file built by hand: 'bpp' bits, bottom-up rows, optional palette.
std::string MakeBmp(int w, int h, int bpp, const std::vector<RGBQUAD>& palette, const std::vector<std::uint8_t>& rows)
{
    BITMAPINFOHEADER ih;
    ih.biWidth = w;
    ih.biHeight = h;
    ih.biBitCount = static_cast<WORD>(bpp);
    ih.biClrUsed = static_cast<DWORD>(palette.size());
    BITMAPFILEHEADER fh;
    fh.bfType = 0x4D42;
    // The pixels start after the 14-byte file header, the 40-byte info header and 4 bytes per
    // palette entry; the three-entry palette below gives 14 + 40 + 12 = 66.
    fh.bfOffBits = static_cast<DWORD>(14 + 40 + palette.size() * 4);
    // The file size is the pixel offset plus the pixel bytes: 66 + 8 = 74 for the 4 x 2 eight-bit
    // file.
    fh.bfSize = static_cast<DWORD>(fh.bfOffBits + rows.size());
    std::string out;
    Append(out, &fh, sizeof fh);
    Append(out, &ih, sizeof ih);
    Append(out, palette.data(), palette.size() * 4);
    Append(out, rows.data(), rows.size());
    return out;
}

// Saves a 7 x 5 canvas and checks it two ways: through Qt's independent reader, and through this
// module's own loader in both load modes, against the whole canvas image.
TEST(BitmapFiles, SavedFileReadsBackHereAndInQt)
{
    TempDir dir;
    drawtest::MemoryCanvas canvas(7, 5, RGB(10, 20, 30));
    // Marked pixels at opposite corners catch a flipped row order, which would put red at the
    // bottom-left in Qt's reading.
    canvas.dc().SetPixelV(0, 0, RGB(255, 0, 0));   // top-left
    canvas.dc().SetPixelV(6, 4, RGB(0, 0, 255));   // bottom-right
    canvas.dc().SetPixelV(3, 2, RGB(1, 254, 127));
    const CString path = dir.File("copy.bmp");
    ASSERT_TRUE(platform::SaveBitmapToFile(canvas.bitmap(), path, false));

    // Reading with Qt's own decoder checks that the saved file is a valid BMP, not merely one this
    // module can read back.
    QImageReader reader(QString::fromUtf16(path.GetString()));
    const QImage qt = reader.read();
    ASSERT_FALSE(qt.isNull()) << reader.errorString().toStdString();
    ASSERT_EQ(qt.size(), QSize(7, 5));
    EXPECT_EQ(qt.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(qt.pixel(6, 4), qRgb(0, 0, 255));
    EXPECT_EQ(qt.pixel(3, 2), qRgb(1, 254, 127));
    EXPECT_EQ(qt.pixel(1, 1), qRgb(10, 20, 30));

    // Both load modes must give the same picture as the canvas.
    for (bool dib : {false, true}) {
        SCOPED_TRACE(dib ? "as a DIB section" : "as a device bitmap");
        HBITMAP back = platform::LoadBitmapFile(path, dib);
        ASSERT_TRUE(back);
        EXPECT_EQ(platform::ImageFromBitmap(back), canvas.Image());
        DeleteObject(back);
    }
}

TEST(BitmapFiles, PaletteAndAlphaFilesLoad)
{
    // 4 x 2 at 8 bits: rows padded to 4 bytes, bottom row first.
    const std::vector<RGBQUAD> palette = {{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}};
    // Four 8-bit pixels make 4 bytes per row, so no padding is needed. The first row {1,1,1,1} is
    // the bottom row, all red. The second row {2,0,2,0} is the top row: green, black, green,
    // black.
    const std::string bmp8 = MakeBmp(4, 2, 8, palette, {1, 1, 1, 1, 2, 0, 2, 0});
    HBITMAP b8 = platform::LoadBitmapFromBytes(bmp8, false);
    ASSERT_TRUE(b8);
    const QImage img8 = platform::ImageFromBitmap(b8);
    EXPECT_EQ(img8.pixel(0, 0), qRgb(0, 255, 0)) << "top row is stored last";
    EXPECT_EQ(img8.pixel(1, 0), qRgb(0, 0, 0));
    EXPECT_EQ(img8.pixel(0, 1), qRgb(255, 0, 0));
    DeleteObject(b8);

    // One 32-bit pixel stored as blue 0x10, green 0x20, red 0x30, alpha 0x80, loaded as a DIB
    // section so its bits can be read directly.
    const std::string bmp32 = MakeBmp(1, 1, 32, {}, {0x10, 0x20, 0x30, 0x80});
    HBITMAP b32 = platform::LoadBitmapFromBytes(bmp32, true);
    ASSERT_TRUE(b32);
    DIBSECTION ds{};
    // GetObject fills a whole DIBSECTION only for a DIB section, so a full-size result shows that
    // passing true gave one.
    ASSERT_EQ(GetObject(b32, sizeof ds, &ds), static_cast<int>(sizeof ds));
    const auto* px = static_cast<const std::uint8_t*>(ds.dsBm.bmBits);
    EXPECT_EQ(px[0], 0x10);
    EXPECT_EQ(px[3], 0x80) << "alpha bytes of a 32-bit file are kept";
    DeleteObject(b32);
}

// 32-bit files are copied row by row as they are: in either row order, the
// alpha bytes kept when any is set, else the picture opaque.
TEST(BitmapFiles, ThirtyTwoBitFilesLoadInEitherRowOrder)
{
    struct Case {
        const char* what;
        int height;  // negative: top row first
        std::uint8_t alpha;
    };
    const Case cases[] = {
        {"bottom-up, opaque", 2, 0},
        {"top-down, opaque", -2, 0},
        {"top-down, with alpha", -2, 0x80},
    };
    // Blue, green, red and grey, each with the alpha byte given.
    const QRgb top[2] = {qRgb(0, 0, 255), qRgb(0, 255, 0)};
    const QRgb bottom[2] = {qRgb(255, 0, 0), qRgb(9, 99, 199)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> rows;
        // Writes each pixel as blue, green, red, then the case's alpha byte, the byte order of a
        // 32-bit BMP pixel.
        const auto put = [&rows, &c](const QRgb (&row)[2]) {
            for (QRgb p : row) rows.insert(rows.end(), {static_cast<std::uint8_t>(qBlue(p)),
                                                        static_cast<std::uint8_t>(qGreen(p)),
                                                        static_cast<std::uint8_t>(qRed(p)), c.alpha});
        };
        // A negative height means the first stored row is the top one, so the rows are written in
        // the opposite order to the bottom-up case.
        if (c.height < 0) {
            put(top);
            put(bottom);
        } else {
            put(bottom);
            put(top);
        }
        // Two 4-byte pixels make 8 bytes per row, already a multiple of four, so the rows need no
        // padding.
        HBITMAP bitmap = platform::LoadBitmapFromBytes(MakeBmp(2, c.height, 32, {}, rows), false);
        ASSERT_TRUE(bitmap);
        const QImage image = platform::ImageFromBitmap(bitmap);
        // Cases with alpha 0 expect 255, the opaque reading. The 0x80 case expects 128 on every
        // pixel.
        const int alpha = c.alpha ? c.alpha : 255;
        for (int x = 0; x < 2; ++x) {
            EXPECT_EQ(image.pixel(x, 0), qRgba(qRed(top[x]), qGreen(top[x]), qBlue(top[x]), alpha)) << "top, x " << x;
            EXPECT_EQ(image.pixel(x, 1), qRgba(qRed(bottom[x]), qGreen(bottom[x]), qBlue(bottom[x]), alpha))
                << "bottom, x " << x;
        }
        DeleteObject(bitmap);
    }
}

// A picture converted on the calling thread, band by band, has the pixels
// of the toolkit's conversion of it whole: translucent or opaque, small or
// larger than one band.
TEST(BitmapFiles, ConvertedOnThisThreadAsByTheToolkit)
{
    struct Case {
        const char* name;
        QSize size;
        QColor fill;
    };
    // The 70000 x 3 case is wide enough that a band holds a single row, testing the smallest band.
    const Case cases[] = {
        {"opaque, one band", QSize(9, 6), QColor(10, 20, 30)},
        {"translucent, one band", QSize(9, 6), QColor(200, 100, 50, 128)},
        {"translucent, many bands", QSize(480, 360), QColor(90, 180, 45, 77)},
        {"transparent, a band of one row", QSize(70000, 3), QColor(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage picture(c.size, QImage::Format_ARGB32_Premultiplied);
        picture.fill(c.fill);
        {
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(QColor(255, 0, 128, 200));
            painter.setPen(QColor(1, 254, 127, 254));
            // An antialiased ellipse leaves edge pixels with many partial alphas, so the
            // conversion from premultiplied values is tested on varied alphas, not only on the
            // flat fill.
            painter.drawEllipse(QRectF(0.5, 0.5, c.size.width() - 1.5, c.size.height() - 1));
        }
        const QImage converted = platform::ConvertedOnThisThread(picture, QImage::Format_ARGB32);
        ASSERT_EQ(converted.format(), QImage::Format_ARGB32);
        // The reference is Qt's own whole-picture conversion; the equality compares size, format
        // and every pixel.
        EXPECT_EQ(converted, picture.convertToFormat(QImage::Format_ARGB32));
    }
}

TEST(BitmapFiles, MalformedFilesAreRefused)
{
    // A 2 x 2 file at 24 bits: 6 bytes per row padded to 8, so 16 pixel bytes. It must load, so
    // each refusal below comes from the single change its case makes.
    const std::string good = MakeBmp(2, 2, 24, {}, std::vector<std::uint8_t>(16, 0x7F));
    ASSERT_TRUE(platform::LoadBitmapFromBytes(good, false));
    struct Case {
        const char* name;
        std::function<void(std::string&)> spoil;
    };
    // Offsets into the file: 10 is the pixel offset in the file header; 18, 22, 28 and 46 are
    // width, height, bit count and palette count (14 + 4, 8, 14, 32). For the last case, 256
    // palette entries need 1024 bytes against a 70-byte file.
    const Case cases[] = {
        {"empty", [](std::string& s) { s.clear(); }},
        {"not a bitmap", [](std::string& s) { s[0] = 'X'; }},
        {"header cut short", [](std::string& s) { s.resize(30); }},
        {"pixels cut short", [](std::string& s) { s.resize(s.size() - 5); }},
        {"pixel offset beyond the end", [](std::string& s) { DWORD off = 100000; std::memcpy(&s[10], &off, 4); }},
        {"zero width", [](std::string& s) { LONG w = 0; std::memcpy(&s[18], &w, 4); }},
        {"huge width", [](std::string& s) { LONG w = 0x7FFFFFFF; std::memcpy(&s[18], &w, 4); }},
        {"height of the minimum", [](std::string& s) { LONG h = INT32_MIN; std::memcpy(&s[22], &h, 4); }},
        {"odd bit count", [](std::string& s) { WORD b = 13; std::memcpy(&s[28], &b, 2); }},
        {"palette larger than the file", [](std::string& s) {
             WORD b = 8; std::memcpy(&s[28], &b, 2);
             DWORD used = 256; std::memcpy(&s[46], &used, 4);
         }},
    };
    // Each spoiled copy is refused in both load modes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        c.spoil(bytes);
        EXPECT_FALSE(platform::LoadBitmapFromBytes(bytes, false));
        EXPECT_FALSE(platform::LoadBitmapFromBytes(bytes, true));
    }
    // A missing file and a null bitmap are refused as well.
    EXPECT_FALSE(platform::LoadBitmapFile(CString(u"/nonexistent/file.bmp"), false));
    EXPECT_FALSE(platform::SaveBitmapToFile({}, CString(u"/tmp/never.bmp"), false));
}

// An icon file of one 2 x 2 image: 32-bit colour with alpha, or 24-bit with
// an AND mask.
std::string MakeIco(int bpp)
{
    // The height counts the colour rows and the mask rows, so it is twice the 2-pixel image
    // height.
    BITMAPINFOHEADER ih;
    ih.biWidth = 2;
    ih.biHeight = 4;  // colour and mask
    ih.biBitCount = static_cast<WORD>(bpp);
    std::string image;
    Append(image, &ih, sizeof ih);
    if (bpp == 32) {
        const std::uint8_t rows[] = {0, 0, 255, 255, 0, 255, 0, 0,    // bottom: red opaque, green transparent
                                     255, 0, 0, 255, 255, 255, 255, 128};  // top: blue, half white
        Append(image, rows, sizeof rows);
    } else {
        // Two 3-byte pixels make 6 bytes per row, padded to 8; the bottom row is red, then green.
        const std::uint8_t rows[] = {0, 0, 255, 0, 255, 0, 0, 0,  // bottom row, padded to 8
                                     255, 0, 0, 9, 9, 9, 0, 0};   // top row
        Append(image, rows, sizeof rows);
    }
    // The mask has 1 bit per pixel, and each row is padded to 4 bytes. Bit 0x40 is the second
    // pixel from the left, set only in the bottom row.
    const std::uint8_t mask[] = {0x40, 0, 0, 0, 0x00, 0, 0, 0};  // bottom row: (1,1) transparent
    Append(image, mask, sizeof mask);
    std::string out;
    // The icon directory holds reserved 0, type 1 for an icon, and 1 image.
    const WORD dir[3] = {0, 1, 1};
    Append(out, dir, sizeof dir);
    // The directory entry is 2 x 2, 0 colours, 1 plane, the bit count, and the image size in one
    // byte (40 + 16 + 8 = 64). The image offset is 22: the 6-byte directory plus this 16-byte
    // entry.
    const std::uint8_t entry[16] = {2, 2, 0, 0, 1, 0, static_cast<std::uint8_t>(bpp), 0,
                                    static_cast<std::uint8_t>(image.size()), 0, 0, 0, 22, 0, 0, 0};
    Append(out, entry, sizeof entry);
    return out + image;
}

TEST(IconFiles, ColourMaskAndAlphaLoad)
{
    for (int bpp : {24, 32}) {
        SCOPED_TRACE(bpp);
        HICON icon = platform::LoadIconFromBytes(MakeIco(bpp), 0, 0);
        ASSERT_TRUE(icon);
        const QImage img = platform::ImageFromIcon(icon);
        ASSERT_EQ(img.size(), QSize(2, 2));
        // In both depths the bottom-left pixel is opaque red.
        EXPECT_EQ(img.pixel(0, 1), qRgba(255, 0, 0, 255));
        EXPECT_EQ(qAlpha(img.pixel(1, 1)), 0) << "transparent by the mask or the alpha";
        EXPECT_EQ(qBlue(img.pixel(0, 0)), 255);
        ICONINFO info;
        ASSERT_TRUE(GetIconInfo(icon, &info));
        // For this 2 x 2 icon the hot spot is expected at 1.
        EXPECT_EQ(info.xHotspot, 1u) << "an icon's size is twice its hot spot";
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
    // Asking for 16 x 16 scales the 2 x 2 image up to that size.
    HICON scaled = platform::LoadIconFromBytes(MakeIco(32), 16, 16);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(platform::ImageFromIcon(scaled).size(), QSize(16, 16));
    DestroyIcon(scaled);
}

TEST(IconFiles, MalformedFilesAreRefused)
{
    const std::string good = MakeIco(32);
    struct Case {
        const char* name;
        std::function<void(std::string&)> spoil;
    };
    // The file is 86 bytes. s[2] is the type, s[4] the image count (50 entries need 800 bytes),
    // and s[18] the low byte of the image offset (127 is past the end). s[22 + 8] is biHeight; 3
    // cannot split into colour and mask halves.
    const Case cases[] = {
        {"empty", [](std::string& s) { s.clear(); }},
        {"cursor type", [](std::string& s) { s[2] = 2; }},
        {"no images", [](std::string& s) { s[4] = 0; }},
        {"more entries than bytes", [](std::string& s) { s[4] = 50; }},
        {"image beyond the end", [](std::string& s) { s[18] = 0x7F; }},
        {"image cut short", [](std::string& s) { s.resize(40); }},
        {"odd height", [](std::string& s) { s[22 + 8] = 3; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        c.spoil(bytes);
        HICON icon = platform::LoadIconFromBytes(bytes, 0, 0);
        EXPECT_FALSE(icon);
        DestroyIcon(icon);
    }
}

}  // namespace
