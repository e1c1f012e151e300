// Printing: pages drawn with the ordinary drawing calls reach a PDF file as
// text and ink (read back with the PDF tools of the machine), in order and
// for the pages chosen; the sheet's measures; a print that is abandoned or
// fails leaves no trace; a page rendered for a preview.
#include "DrawTestSupport.h"

#include "platform/ui/PrintJob.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ui/PdfFiles.h"

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

using testsupport::TempDir;

// The path goes through its narrow string, read as UTF-8, to reach a CString.
CString Wide(const fs::path& p) { return CString::FromUtf8(p.string()); }

// The text of pages first..last of a PDF.
std::string PdfText(const fs::path& pdf, int first, int last)
{
    // The first and last page numbers are passed as the tool's page-range options, so only those
    // pages' text comes back.
    return uitest::PdfText(pdf, {u"-f", CString::FromUtf8(std::to_string(first)), u"-l",
                                 CString::FromUtf8(std::to_string(last))});
}

int PdfPages(const fs::path& pdf)
{
    // pdftotext cuts pages with form feeds.
    const std::string text = PdfText(pdf, 1, 9999);
    return static_cast<int>(std::count(text.begin(), text.end(), '\f'));
}

// Page 1 of a PDF as pixels at a low resolution.
QImage PdfPicture(const fs::path& pdf, int dpi, const TempDir& tmp)
{
    // With -singlefile, pdftoppm writes the image to the prefix plus ".png" and adds no page
    // number, which is the name read back below.
    const fs::path prefix = tmp.Native("page");
    const int code = uitest::RunTool(u"/usr/bin/pdftoppm", {u"-r", CString::FromUtf8(std::to_string(dpi)), u"-f", u"1",
                                                            u"-l", u"1", u"-singlefile", u"-png", Wide(pdf), Wide(prefix)});
    EXPECT_EQ(code, 0) << "pdftoppm (poppler-utils) failed on " << pdf;
    // If the tool failed, the image is null, and callers check isNull before reading pixels.
    return QImage(QString::fromStdString(prefix.string() + ".png"));
}

bool Dark(QRgb p) { return qGray(p) < 100; }
bool White(QRgb p) { return qGray(p) > 240; }

// Pages with a heading text, a line, a filled rectangle and a picture, placed
// in inches from the printable area's corner.
class SamplePages : public platform::IPrintable {
public:
    // The number of pages the document has. Pages past it end the print loop.
    explicit SamplePages(UINT pages) : m_pages(pages) {}

    void OnPrepareDC(CDC*, CPrintInfo* info) override
    {
        // Clearing m_bContinuePrinting here is how both printing and preview learn that the
        // document has run out of pages.
        if (info->m_nCurPage > m_pages) info->m_bContinuePrinting = FALSE;
    }

    void OnPrint(CDC* dc, CPrintInfo* info) override
    {
        // Every page drawn is recorded in order, so the tests can compare which pages ran.
        printed.push_back(info->m_nCurPage);
        // All coordinates are multiples of the vertical resolution, so positions are in inches
        // whatever the device.
        const int dpi = dc->GetDeviceCaps(LOGPIXELSY);
        CFont font;
        // A negative height asks for the character height: 14 points at 600 dpi is MulDiv(14, 600,
        // 72) = 117 pixels.
        font.CreateFont(-MulDiv(14, dpi, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0,
                        u"MS UI Gothic");
        CFont* oldFont = dc->SelectObject(&font);
        CString heading;
        // The number is followed by a space and Japanese text. The tests search for "Page N " with
        // that space, and they check that non-Latin text reaches the PDF.
        heading.Format(u"Page %u 位置決め表", info->m_nCurPage);
        dc->TextOut(dpi, dpi, heading);
        dc->SelectObject(oldFont);

        // The pen is 0.02 inch wide, and the line runs from 1 to 6 inches across at 2 inches down.
        CPen pen(PS_SOLID, dpi / 50, RGB(0, 0, 0));
        CPen* oldPen = dc->SelectObject(&pen);
        dc->MoveTo(dpi, 2 * dpi);
        dc->LineTo(6 * dpi, 2 * dpi);
        CBrush black(RGB(0, 0, 0));
        CBrush* oldBrush = dc->SelectObject(&black);
        // The black rectangle covers 1..3 inches across by 3..4 inches down, which is 20..60 by
        // 60..80 at 20 dpi.
        dc->Rectangle(dpi, 3 * dpi, 3 * dpi, 4 * dpi);
        dc->SelectObject(oldBrush);
        dc->SelectObject(oldPen);

        // A small red picture stretched to half an inch.
        CDC memory;
        memory.CreateCompatibleDC(nullptr);
        CBitmap red;
        // A 2×2 red bitmap is stretched to half an inch at (4, 3) inches, which covers 80..90 by
        // 60..70 at 20 dpi.
        red.CreateBitmap(2, 2, 1, 32, nullptr);
        CBitmap* oldBitmap = memory.SelectObject(&red);
        memory.FillSolidRect(0, 0, 2, 2, RGB(255, 0, 0));
        dc->StretchBlt(4 * dpi, 3 * dpi, dpi / 2, dpi / 2, &memory, 0, 0, 2, 2, SRCCOPY);
        // The memory DC gets its own bitmap back before `red` is destroyed.
        memory.SelectObject(oldBitmap);
    }

    // Public so the tests can read the pages drawn after a print or preview.
    std::vector<UINT> printed;

private:
    UINT m_pages;
};

// The print dialog as a person who picks "print to this file" and a range.
class PrintToFile : public platform::IPrintDialogService {
public:
    explicit PrintToFile(const fs::path& file) : m_file(Wide(file)) {}
    platform::PrintDialogResult ShowPrintDialog(const platform::PrintDialogRequest& request) override
    {
        ++asked;
        platform::PrintDialogResult r;
        // The request's settings are kept, and only the printer and output file are forced, so the
        // job always goes to the PDF file given.
        r.ok = accept;
        r.settings = request.settings;
        r.settings.printerName = platform::kPdfPrinterName;
        r.settings.outputFile = m_file;
        r.range = range;
        r.fromPage = from;
        r.toPage = to;
        return r;
    }
    // The tests set these fields before the dialog is shown: whether it is accepted, the range
    // kind and the pages.
    bool accept = true;
    DWORD range = PD_ALLPAGES;
    WORD from = 1;
    WORD to = 1;
    // Counts the calls, so a test can check that the dialog was shown once.
    int asked = 0;

private:
    CString m_file;
};

platform::PrinterSettings PdfSettings(const fs::path& file)
{
    platform::PrinterSettings s;
    s.printerName = platform::kPdfPrinterName;
    s.outputFile = Wide(file);
    // A4, so the page measures in the tests match 210 × 297 mm.
    s.paperSize = DMPAPER_A4;
    return s;
}

TEST(Print, DrawnPageReachesThePdfAsTextAndInk)
{
    TempDir tmp("qv-print");
    const fs::path pdf = tmp.Native("table.pdf");
    PrintToFile person(pdf);
    // The scripted dialog stays installed until `dialogs` goes out of scope.
    platform::ScopedPrintDialogService dialogs(&person);
    CPrintInfo info;
    ASSERT_TRUE(platform::DoPreparePrinting(info));
    EXPECT_EQ(person.asked, 1);
    SamplePages doc(1);
    ASSERT_TRUE(platform::PrintDocument(info, doc, u"Point table"));
    EXPECT_EQ(doc.printed, std::vector<UINT>{1});

    EXPECT_NE(PdfText(pdf, 1, 1).find("Page 1 位置決め表"), std::string::npos);

    // A4 at 20 dots per inch: the rectangle covers (20..60, 60..80), the line
    // lies on row 40 and the red picture at (80..90, 60..70).
    const QImage page = PdfPicture(pdf, 20, tmp);
    ASSERT_FALSE(page.isNull());
    // A4 is 8.27 × 11.69 inches, which gives 165.4 × 233.9 pixels at 20 dpi.
    EXPECT_NEAR(page.width(), 165, 2);
    EXPECT_NEAR(page.height(), 234, 2);
    EXPECT_TRUE(Dark(page.pixel(40, 70))) << "inside the rectangle";
    // Just inside the corner at (20, 60), so the rectangle starts where it was placed.
    EXPECT_TRUE(Dark(page.pixel(21, 61))) << "the rectangle's corner";
    EXPECT_TRUE(White(page.pixel(40, 90))) << "below the rectangle";
    EXPECT_TRUE(White(page.pixel(70, 70))) << "between the rectangle and the picture";
    EXPECT_TRUE(Dark(page.pixel(100, 40))) << "on the line";
    EXPECT_TRUE(White(page.pixel(100, 50))) << "below the line";
    // The line ends at 6 inches, which is x = 120 at 20 dpi, so x = 140 lies past it.
    EXPECT_TRUE(White(page.pixel(140, 40))) << "past the line's end";
    const QRgb red = page.pixel(85, 65);
    EXPECT_GT(qRed(red), 200);
    EXPECT_LT(qGreen(red), 60);
    EXPECT_LT(qBlue(red), 60);
}

TEST(Print, PagesComeInOrderForTheRangeChosen)
{
    struct Case {
        const char* name;
        DWORD range;
        WORD from, to;
        std::vector<UINT> printed;
    };
    // A backwards range still prints in ascending order. A range past the end stops after page 3,
    // the last page the document has.
    const Case cases[] = {
        {"all pages", PD_ALLPAGES, 1, 1, {1, 2, 3}},
        {"pages 2 to 3", PD_PAGENUMS, 2, 3, {2, 3}},
        {"range given backwards", PD_PAGENUMS, 3, 2, {2, 3}},
        {"range past the end", PD_PAGENUMS, 3, 40, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp("qv-print");
        const fs::path pdf = tmp.Native("pages.pdf");
        PrintToFile person(pdf);
        person.range = c.range;
        person.from = c.from;
        person.to = c.to;
        platform::ScopedPrintDialogService dialogs(&person);
        CPrintInfo info;
        // Three pages are set as the maximum before the dialog, the same count that SamplePages
        // draws.
        info.SetMaxPage(3);
        ASSERT_TRUE(platform::DoPreparePrinting(info));
        SamplePages doc(3);
        ASSERT_TRUE(platform::PrintDocument(info, doc, u"Pages"));
        EXPECT_EQ(doc.printed, c.printed);
        // This is an ASSERT, so the loop below never asks for a sheet the PDF lacks.
        ASSERT_EQ(PdfPages(pdf), static_cast<int>(c.printed.size()));
        for (std::size_t i = 0; i < c.printed.size(); ++i) {
            const int sheet = static_cast<int>(i) + 1;
            // Sheet i + 1 of the file must carry the heading of the i-th page printed. This checks
            // order and not just count.
            EXPECT_NE(PdfText(pdf, sheet, sheet).find("Page " + std::to_string(c.printed[i]) + " "),
                      std::string::npos)
                << "sheet " << sheet;
        }
    }
}

TEST(Print, DeviceCapabilitiesDescribeTheSheet)
{
    struct Case {
        const char* name;
        short paper, orientation;
        int dpi;
        double widthMm, heightMm;
    };
    // A resolution of 0 asks for the printer's default, which the checks below take as 600 dpi.
    const Case cases[] = {
        {"A4 portrait", DMPAPER_A4, DMORIENT_PORTRAIT, 0, 210, 297},
        {"A4 landscape", DMPAPER_A4, DMORIENT_LANDSCAPE, 0, 297, 210},
        {"Letter at 300 dpi", DMPAPER_LETTER, DMORIENT_PORTRAIT, 300, 215.9, 279.4},
        {"B5 at 1200 dpi", DMPAPER_B5, DMORIENT_PORTRAIT, 1200, 182, 257},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::PrinterSettings s;
        s.printerName = platform::kPdfPrinterName;
        s.paperSize = c.paper;
        s.orientation = c.orientation;
        s.resolution = c.dpi;
        CDC dc;
        // Attach fails on a null handle, which is what CreatePrinterDC returns when it fails, so
        // the case stops here.
        ASSERT_TRUE(dc.Attach(platform::CreatePrinterDC(s)));
        const int dpi = c.dpi ? c.dpi : 600;
        EXPECT_EQ(dc.GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
        EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), dpi);
        EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY), dpi);
        // A PDF sheet is printable to its edges.
        EXPECT_EQ(dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(PHYSICALWIDTH));
        EXPECT_EQ(dc.GetDeviceCaps(VERTRES), dc.GetDeviceCaps(PHYSICALHEIGHT));
        EXPECT_EQ(dc.GetDeviceCaps(PHYSICALOFFSETX), 0);
        EXPECT_EQ(dc.GetDeviceCaps(PHYSICALOFFSETY), 0);
        // For example, A4 at 600 dpi is about 4961 pixels wide, and 4961 × 25.4 / 600 ≈ 210 mm.
        EXPECT_NEAR(dc.GetDeviceCaps(HORZRES) * 25.4 / dpi, c.widthMm, 1.0);
        EXPECT_NEAR(dc.GetDeviceCaps(VERTRES) * 25.4 / dpi, c.heightMm, 1.0);
        EXPECT_NEAR(dc.GetDeviceCaps(HORZSIZE), c.widthMm, 1.0);
        EXPECT_NEAR(dc.GetDeviceCaps(VERTSIZE), c.heightMm, 1.0);
        RECT clip{};
        // The clip box starts at the sheet's corner and covers its full printable size.
        EXPECT_NE(dc.GetClipBox(&clip), ERROR);
        EXPECT_EQ(clip.right, dc.GetDeviceCaps(HORZRES));
        EXPECT_EQ(clip.bottom, dc.GetDeviceCaps(VERTRES));
    }
}

TEST(Print, AbandonedPrintLeavesTheFileAsItWas)
{
    struct Case {
        const char* name;
        std::function<void(CDC&)> run;  // after StartDoc
    };
    const Case cases[] = {
        {"AbortDoc in a page",
         [](CDC& dc) {
             ASSERT_GT(dc.StartPage(), 0);
             EXPECT_TRUE(dc.TextOut(100, 100, CString(u"never printed")));
             EXPECT_GT(dc.AbortDoc(), 0);
         }},
        {"DC deleted in a page",
         [](CDC& dc) {
             ASSERT_GT(dc.StartPage(), 0);
             EXPECT_TRUE(dc.TextOut(100, 100, CString(u"never printed")));
             EXPECT_TRUE(dc.DeleteDC());
         }},
        {"EndDoc without pages", [](CDC& dc) { EXPECT_GT(dc.EndDoc(), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp("qv-print");
        const fs::path pdf = tmp.Native("kept.pdf");
        // The existing content lets the test tell whether the abandoned print touched the file.
        std::ofstream(pdf) << "previous";
        CDC dc;
        ASSERT_TRUE(dc.Attach(platform::CreatePrinterDC(PdfSettings(pdf))));
        ASSERT_GT(dc.StartDoc(u"Dropped"), 0);
        c.run(dc);
        EXPECT_EQ(testsupport::Slurp(pdf), "previous");
        // Only the original file may remain. No half-written or temporary output is left in the
        // folder.
        EXPECT_EQ(tmp.Names(), std::vector<std::string>{"kept.pdf"}) << "no temporary file is left";
    }
}

// A printed file is saved as every file is: through a symbolic link the
// link's target gets the pages and the link stays; a file replaced keeps its
// mode; a new one has the mode the umask gives.
TEST(Print, APrintedFileKeepsLinksAndModes)
{
    TempDir tmp("qv-print");
    fs::create_directories(tmp.Native("store"));
    // The mode of the replaced file (0640) differs from what the umask below would give (0600), so
    // keeping the mode can be told apart from re-creating the file.
    std::ofstream(tmp.Native("store/real.pdf")) << "previous";
    ::chmod(tmp.Native("store/real.pdf").c_str(), 0640);
    // The link target is relative and resolves from link.pdf's folder to store/real.pdf.
    fs::create_symlink("store/real.pdf", tmp.Native("link.pdf"));
    // With umask 077, a new file gets 0666 & ~077 = 0600. An ASSERT inside the lambda returns only
    // from the lambda, so the umask is still put back below.
    const mode_t oldMask = ::umask(077);
    const auto print = [&](const fs::path& pdf) {
        CDC dc;
        ASSERT_TRUE(dc.Attach(platform::CreatePrinterDC(PdfSettings(pdf))));
        ASSERT_GT(dc.StartDoc(u"Saved"), 0);
        ASSERT_GT(dc.StartPage(), 0);
        EXPECT_TRUE(dc.TextOut(100, 100, CString(u"printed")));
        EXPECT_GT(dc.EndPage(), 0);
        EXPECT_GT(dc.EndDoc(), 0);
    };
    print(tmp.Native("link.pdf"));
    print(tmp.Native("new.pdf"));
    ::umask(oldMask);
    EXPECT_TRUE(fs::is_symlink(tmp.Native("link.pdf")));
    // The pages went through the link into its target, which now starts with the PDF signature.
    EXPECT_EQ(testsupport::Slurp(tmp.Native("store/real.pdf")).substr(0, 5), "%PDF-");
    struct stat st {};
    ASSERT_EQ(::stat(tmp.Native("store/real.pdf").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(::stat(tmp.Native("new.pdf").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(tmp.Names(), (std::vector<std::string>{"link.pdf", "new.pdf", "store"})) << "no temporary file is left";
}

TEST(Print, CallsOutOfTurnAndBadPlacesFail)
{
    TempDir tmp("qv-print");
    CDC dc;
    ASSERT_TRUE(dc.Attach(platform::CreatePrinterDC(PdfSettings(tmp.Native("turns.pdf")))));
    // Page and document calls before StartDoc fail. So do a second StartDoc, EndPage outside a
    // page and drawing outside a page.
    EXPECT_EQ(dc.StartPage(), SP_ERROR) << "before StartDoc";
    EXPECT_EQ(dc.EndDoc(), SP_ERROR) << "before StartDoc";
    ASSERT_GT(dc.StartDoc(u"Turns"), 0);
    EXPECT_EQ(dc.StartDoc(u"Again"), SP_ERROR);
    EXPECT_EQ(dc.EndPage(), SP_ERROR) << "outside a page";
    EXPECT_FALSE(dc.TextOut(10, 10, CString(u"outside a page")));
    ASSERT_GT(dc.StartPage(), 0);
    EXPECT_EQ(dc.StartPage(), SP_ERROR) << "inside a page";
    EXPECT_TRUE(dc.TextOut(10, 10, CString(u"inside")));
    // A printer DC has no surface to read, so GetPixel gives CLR_INVALID even inside a page.
    EXPECT_EQ(dc.GetPixel(10, 10), CLR_INVALID) << "paper has no pixels to read";
    EXPECT_GT(dc.EndPage(), 0);
    EXPECT_GT(dc.EndDoc(), 0);
    EXPECT_TRUE(fs::exists(tmp.Native("turns.pdf")));

    // The PDF printer with nowhere to write, and a folder that does not exist.
    platform::PrinterSettings nowhere;
    nowhere.printerName = platform::kPdfPrinterName;
    CDC pdf;
    ASSERT_TRUE(pdf.Attach(platform::CreatePrinterDC(nowhere)));
    // Without an output file, the PDF printer has nowhere to write, and StartDoc fails.
    EXPECT_EQ(pdf.StartDoc(u"x"), SP_ERROR);
    DOCINFOW missing;
    // Kept in a named variable, so the pointer stored in lpszOutput stays valid through the
    // StartDoc call.
    const CString missingPath = Wide(tmp.Native("no-such-folder") / "x.pdf");
    missing.lpszOutput = missingPath;
    EXPECT_EQ(pdf.StartDoc(&missing), SP_ERROR);

    struct Bad {
        const char* name;
        platform::PrinterSettings settings;
    };
    // Each entry breaks one setting of otherwise valid PDF settings, so a failure points at that
    // setting.
    std::vector<Bad> bad(4);
    bad[0] = {"unknown printer", {}};
    bad[0].settings.printerName = u"no such printer";
    bad[1] = {"no copies", PdfSettings(tmp.Native("a.pdf"))};
    bad[1].settings.copies = 0;
    bad[2] = {"unknown paper", PdfSettings(tmp.Native("a.pdf"))};
    bad[2].settings.paperSize = 999;
    bad[3] = {"absurd resolution", PdfSettings(tmp.Native("a.pdf"))};
    bad[3].settings.resolution = 100000;
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        EXPECT_FALSE(platform::CreatePrinterDC(b.settings));
    }
    // Printing calls on a DC that is no printer's.
    CDC memory;
    // A memory DC is valid but is not a printer's, so StartDoc must refuse it.
    ASSERT_TRUE(memory.CreateCompatibleDC(nullptr));
    EXPECT_EQ(memory.StartDoc(u"x"), SP_ERROR);
}

TEST(Print, PreviewShowsThePageScaledToTheBitmap)
{
    TempDir tmp("qv-print");
    CPrintInfo info;
    // The settings and printer DC are set straight on the dialog object, so no dialog is shown and
    // the preview has a printer to measure.
    info.m_pPD->m_settings = PdfSettings(tmp.Native("unused.pdf"));
    info.m_pPD->m_pd.hDC = info.m_pPD->CreatePrinterDC();
    SamplePages doc(2);
    // A4 at 20 pixels per inch, as for the PDF picture.
    const int w = 165, h = 234;
    CBitmap page;
    // Only page 2 is drawn, into a new bitmap of w × h pixels.
    ASSERT_TRUE(page.Attach(platform::RenderPreviewPage(info, doc, 2, w, h)));
    EXPECT_TRUE(info.m_bContinuePrinting);
    EXPECT_EQ(doc.printed, std::vector<UINT>{2});
    const QImage img = platform::ImageFromBitmap(page);
    ASSERT_EQ(img.size(), QSize(w, h));
    EXPECT_TRUE(Dark(img.pixel(40, 70))) << "inside the rectangle";
    EXPECT_TRUE(White(img.pixel(40, 90))) << "below the rectangle";
    // The line is thinner than a pixel here: grey, but there.
    EXPECT_FALSE(White(img.pixel(100, 40)) && White(img.pixel(100, 39))) << "on the line";
    EXPECT_TRUE(White(img.pixel(100, 50))) << "below the line";
    EXPECT_GT(qRed(img.pixel(85, 65)), 200) << "the picture";
    EXPECT_LT(qGreen(img.pixel(85, 65)), 60) << "the picture";
    // Nothing was printed: no file.
    EXPECT_FALSE(fs::exists(tmp.Native("unused.pdf")));

    // A page past the end: the loop is told, and the sheet stays white.
    CBitmap past;
    // Page 3 is past the two pages the document has, so OnPrepareDC clears the flag and nothing is
    // drawn.
    ASSERT_TRUE(past.Attach(platform::RenderPreviewPage(info, doc, 3, w, h)));
    EXPECT_FALSE(info.m_bContinuePrinting);
    const QImage blank = platform::ImageFromBitmap(past);
    EXPECT_TRUE(White(blank.pixel(40, 70)));
}

TEST(Print, CancelledDialogPrintsNothing)
{
    TempDir tmp("qv-print");
    PrintToFile person(tmp.Native("never.pdf"));
    person.accept = false;
    {
        platform::ScopedPrintDialogService dialogs(&person);
        CPrintInfo info;
        EXPECT_FALSE(platform::DoPreparePrinting(info));
        EXPECT_FALSE(info.m_pPD->GetPrinterDC());
        SamplePages doc(1);
        // With no printer DC after the cancel, PrintDocument fails without calling OnPrint.
        EXPECT_FALSE(platform::PrintDocument(info, doc, u"x"));
        EXPECT_TRUE(doc.printed.empty());
    }
    // Without a scripted dialog and with nobody to see one, the dialog is
    // cancelled at once rather than waiting.
    CPrintDialog dialog(FALSE);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Neither the cancelled job nor the dialog left a file in the folder.
    EXPECT_TRUE(tmp.Names().empty());
}

}  // namespace
