/*
 * Gives printer DCs a device the drawing layer can paint on, backed either by a system printer
 * through QPrinter or by a PDF writer that targets a temporary file. CreatePrinterDC checks the
 * settings, computes the page geometry in device pixels and registers a DeviceContext whose page
 * is a PrinterPage. The StartDoc, StartPage, EndPage, EndDoc and AbortDoc entry points find that
 * page by handle and move it through its Idle, InDoc and InPage states. RenderPrinterPage uses the
 * same geometry with a PreviewPage that paints into an image of the whole sheet. Both page kinds
 * answer GetDeviceCaps only from that geometry, so a preview reports what the printer would.
 */
#include "platform/ui/Printer.h"

#include "platform/core/File.h"
#include "platform/ui/GdiInternal.h"
#include "platform/ui/WindowSurface.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace platform::gdi;

namespace {

// The PDF printer's resolution when settings.resolution is 0; also PageGeometry's default dpi.
constexpr int kPdfResolutionDpi = 600;
// A resolution other than 0 outside 72..2400 makes CreatePrinterDC return null.
constexpr int kMinResolutionDpi = 72;
constexpr int kMaxResolutionDpi = 2400;
// Caps each preview side; at four bytes per RGB32 pixel one image stays under 256 MiB.
constexpr int kMaxPreviewSide = 8192;

// Both string types hold UTF-16, so these conversions copy code units without re-encoding.
QString ToQ(const CString& s) { return QString::fromUtf16(s.GetString(), s.GetLength()); }
CString FromQ(const QString& s) { return CString(std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()), s.size())); }

bool IsPdfPrinter(const CString& name) { return name == CString(platform::kPdfPrinterName); }

// Codes not listed, including 0 and DMPAPER_A4, give A4; KnownPaper has already turned away codes
// outside the supported set. The B codes map to the JIS B sizes.
QPageSize::PageSizeId PaperOf(short paper)
{
    switch (paper) {
    case DMPAPER_LETTER: return QPageSize::Letter;
    case DMPAPER_LEGAL: return QPageSize::Legal;
    case DMPAPER_A3: return QPageSize::A3;
    case DMPAPER_A5: return QPageSize::A5;
    case DMPAPER_B4: return QPageSize::JisB4;
    case DMPAPER_B5: return QPageSize::JisB5;
    default: return QPageSize::A4;
    }
}

// 0 counts as known because it means the printer's own paper; on the PDF printer PaperOf turns it
// into A4.
bool KnownPaper(short paper)
{
    return paper == 0 || paper == DMPAPER_LETTER || paper == DMPAPER_LEGAL || paper == DMPAPER_A3 ||
           paper == DMPAPER_A4 || paper == DMPAPER_A5 || paper == DMPAPER_B4 || paper == DMPAPER_B5;
}

// Where a page lies, in device pixels: the sheet with (0, 0) at its corner,
// and the printable area within it.
struct PageGeometry {
    // sheet has (0, 0) at the paper's corner; printable lies inside it in the same pixels.
    int dpi = kPdfResolutionDpi;
    QRect sheet;
    QRect printable;
    QPageLayout layout;
};

int PageCaps(const PageGeometry& g, int index)
{
    switch (index) {
    case TECHNOLOGY: return DT_RASPRINTER;
    case HORZRES: return g.printable.width();
    case VERTRES: return g.printable.height();
    // Millimetres from pixels: width * 254 / (dpi * 10). For example, 4961 px at 600 dpi gives
    // MulDiv(4961, 254, 6000) = 210.
    case HORZSIZE: return MulDiv(g.printable.width(), 254, g.dpi * 10);
    case VERTSIZE: return MulDiv(g.printable.height(), 254, g.dpi * 10);
    case LOGPIXELSX:
    case LOGPIXELSY: return g.dpi;
    case PHYSICALWIDTH: return g.sheet.width();
    case PHYSICALHEIGHT: return g.sheet.height();
    // The offsets are the printable area's corner on the sheet, because sheet starts at (0, 0).
    case PHYSICALOFFSETX: return g.printable.x();
    case PHYSICALOFFSETY: return g.printable.y();
    case BITSPIXEL: return 24;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT | RC_DI_BITMAP;
    default: return 0;
    }
}

// The shared base of printer and preview pages: size and capabilities come only from m_geometry.
class GeometryPage : public PageDevice {
public:
    explicit GeometryPage(PageGeometry g) : m_geometry(std::move(g)) {}
    const PageGeometry& Geometry() const { return m_geometry; }
    // The printable area, not the sheet, matching a DC whose (0, 0) is the printable corner.
    QSize PageSize() const override { return m_geometry.printable.size(); }
    int Caps(int index) const override { return PageCaps(m_geometry, index); }

protected:
    PageGeometry m_geometry;
};

// One counter for the process, starting at 1, so each successful StartDoc gets a distinct positive
// number even across threads.
std::atomic<int> g_nextJob{1};

// A printer DC's device: the settings, the page geometry, and the document
// being printed.
class PrinterPage final : public GeometryPage {
public:
    // printer is null for the PDF printer; such a page can only print to an output file.
    PrinterPage(platform::PrinterSettings settings, PageGeometry geometry, std::unique_ptr<QPrinter> printer)
        : GeometryPage(std::move(geometry)), m_settings(std::move(settings)), m_printer(std::move(printer))
    {
    }
    // A page destroyed mid-document is dropped as AbortDoc would drop it, temporary file included.
    ~PrinterPage() override { Abort(); }

    const platform::PrinterSettings& Settings() const { return m_settings; }
    // Drawing gets a painter only between StartPage and EndPage; the null elsewhere makes drawing
    // fail.
    QPainter* Painter() override { return m_state == State::InPage ? &m_painter : nullptr; }
    void Close() override { Abort(); }

    // A second StartDoc before EndDoc or AbortDoc fails. An output given here wins over
    // settings.outputFile; either one sends the pages to a PDF file, even on a system printer.
    int StartDoc(const CString& name, const CString& output)
    {
        if (m_state != State::Idle) return SP_ERROR;
        const CString target = !output.IsEmpty() ? output : m_settings.outputFile;
        if (!target.IsEmpty()) {
            // Written beside the file it replaces, as every save is: a link
            // stays a link, a replaced file keeps its mode.
            FileFault fault = FileFault::kNone;
            // Fills m_target and m_temporary. Only the paths are kept, because QPdfWriter reopens
            // the temporary by name.
            const int fd = platform::CreateReplacementFor(platform::NativePath(target), m_target, m_temporary, fault);
            if (fd < 0) return SP_ERROR;
            ::close(fd);
            // The writer takes the geometry's resolution and layout, so its pixels match what
            // GetDeviceCaps reported.
            auto pdf = std::make_unique<QPdfWriter>(QString::fromStdString(m_temporary));
            pdf->setResolution(m_geometry.dpi);
            pdf->setPageLayout(m_geometry.layout);
            pdf->setTitle(ToQ(name));
            m_device = std::move(pdf);
        } else {
            // With no file and no QPrinter there is nowhere to print; the state stays Idle.
            if (!m_printer) return SP_ERROR;  // the PDF printer needs a file
            m_printer->setDocName(ToQ(name));
            m_device.reset();
        }
        m_pages = 0;
        m_state = State::InDoc;
        // fetch_add returns the value before the increment, so the first job is 1.
        return g_nextJob.fetch_add(1);
    }

    int StartPage()
    {
        if (m_state != State::InDoc) return SP_ERROR;
        // m_device is set only for PDF output; otherwise the QPrinter is the paged device.
        QPagedPaintDevice* device = m_device ? m_device.get() : static_cast<QPagedPaintDevice*>(m_printer.get());
        // The output opens with the first page, so a document without pages
        // prints nothing.
        const bool ok = m_pages == 0 ? m_painter.begin(device) : device->newPage();
        // A failed start keeps InDoc and the page count, so the caller may still end or abort the
        // document.
        if (!ok) return SP_ERROR;
        ++m_pages;
        m_state = State::InPage;
        return 1;
    }

    // Only the state changes; the next StartPage's newPage or EndDoc closes the page's output.
    int EndPage()
    {
        if (m_state != State::InPage) return SP_ERROR;
        m_state = State::InDoc;
        return 1;
    }

    int EndDoc()
    {
        if (m_state == State::Idle) return SP_ERROR;
        bool ok = true;
        // Ending the painter finishes the output, sending the job to the printer or writing the
        // PDF.
        if (m_painter.isActive()) ok = m_painter.end();
        if (!m_temporary.empty()) {
            // The temporary replaces the target only when painting ended well, a page was drawn,
            // the file has bytes and fsync succeeded. Renaming within one directory swaps the file
            // in one step.
            if (ok && m_pages > 0) ok = QFileInfo(QString::fromStdString(m_temporary)).size() > 0 &&
                                        SyncFile(m_temporary) &&
                                        std::rename(m_temporary.c_str(), m_target.c_str()) == 0;
            // Otherwise the temporary goes, and an existing target stays as it was.
            if (!ok || m_pages == 0) ::unlink(m_temporary.c_str());
        }
        // Reset runs on success and failure alike, so the DC can start another document.
        Reset();
        return ok ? 1 : SP_ERROR;
    }

    int AbortDoc()
    {
        if (m_state == State::Idle) return SP_ERROR;
        Abort();
        return 1;
    }

private:
    enum class State { Idle, InDoc, InPage };

    // On the disk before it replaces the old file, as every save is.
    static bool SyncFile(const std::string& path)
    {
        // The data reaches the disk before the rename, so a crash cannot leave a renamed but
        // unwritten file.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool synced = ::fsync(fd) == 0;
        ::close(fd);
        return synced;
    }

    // Returning at Idle makes repeated calls from Close, AbortDoc and the destructor harmless.
    void Abort()
    {
        if (m_state == State::Idle) return;
        if (m_painter.isActive()) {
            // For a system printer, abort() before end() cancels the job instead of sending it.
            if (!m_device && m_printer) m_printer->abort();
            m_painter.end();
        }
        if (!m_temporary.empty()) ::unlink(m_temporary.c_str());
        Reset();
    }

    // m_printer and m_settings stay: they belong to the DC for its whole life.
    void Reset()
    {
        m_device.reset();
        m_temporary.clear();
        m_target.clear();
        m_pages = 0;
        m_state = State::Idle;
    }

    platform::PrinterSettings m_settings;
    std::unique_ptr<QPrinter> m_printer;           // null for the PDF printer
    std::unique_ptr<QPagedPaintDevice> m_device;  // a PDF file being written
    QPainter m_painter;
    std::string m_temporary;
    std::string m_target;
    int m_pages = 0;
    State m_state = State::Idle;
};

// A page drawn into a picture of the whole sheet.
class PreviewPage final : public GeometryPage {
public:
    // The image is filled white as blank paper, then the painter is scaled from sheet pixels to
    // image pixels and moved to the printable corner. For example, a 4961 px sheet in a 496 px
    // image scales by about 0.1, so a printable x of 100 device pixels lands near image x 10.
    PreviewPage(const PageGeometry& g, QImage& image) : GeometryPage(g)
    {
        image.fill(Qt::white);
        m_painter.begin(&image);
        // Scaled down, thin lines and small text would drop out without it.
        m_painter.setRenderHint(QPainter::Antialiasing);
        m_painter.setRenderHint(QPainter::TextAntialiasing);
        m_painter.scale(static_cast<double>(image.width()) / g.sheet.width(),
                        static_cast<double>(image.height()) / g.sheet.height());
        m_painter.translate(g.printable.topLeft());
    }
    QPainter* Painter() override { return m_painter.isActive() ? &m_painter : nullptr; }
    // Ends painting on the image; afterwards Painter returns null and drawing fails.
    void Close() override
    {
        if (m_painter.isActive()) m_painter.end();
    }

private:
    QPainter m_painter;
};

// Null for handles that are not DCs or whose page is not a PrinterPage, such as a preview DC, so
// the document calls fail on them.
std::shared_ptr<PrinterPage> PrinterOf(HDC dc)
{
    auto d = LookupDc(dc);
    return d ? std::dynamic_pointer_cast<PrinterPage>(d->page) : nullptr;
}

}  // namespace

namespace platform {
// Without a GUI no printer is asked for; the PDF printer is also used when the system names no
// default.
CString DefaultPrinterName()
{
    const QString name = HaveGui() ? QPrinterInfo::defaultPrinterName() : QString();
    return name.isEmpty() ? CString(kPdfPrinterName) : FromQ(name);
}

HDC CreatePrinterDC(const PrinterSettings& asked)
{
    // Fonts and print support need the GUI application.
    if (!HaveGui()) return {};
    PrinterSettings settings = asked;
    if (settings.printerName.IsEmpty()) settings.printerName = DefaultPrinterName();
    // Every field is checked before any printer is opened; one bad field gives a null DC.
    if (!KnownPaper(settings.paperSize) || settings.copies < 1 ||
        (settings.orientation != DMORIENT_PORTRAIT && settings.orientation != DMORIENT_LANDSCAPE) ||
        (settings.resolution != 0 && (settings.resolution < kMinResolutionDpi || settings.resolution > kMaxResolutionDpi)))
        return {};
    const auto orientation = settings.orientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape : QPageLayout::Portrait;
    PageGeometry g;
    std::unique_ptr<QPrinter> printer;
    // The PDF page has no margins, so printable equals the sheet.
    if (IsPdfPrinter(settings.printerName)) {
        g.dpi = settings.resolution ? settings.resolution : kPdfResolutionDpi;
        g.layout = QPageLayout(QPageSize(PaperOf(settings.paperSize)), orientation, QMarginsF(0, 0, 0, 0),
                               QPageLayout::Millimeter);
    } else {
        const QPrinterInfo info = QPrinterInfo::printerInfo(ToQ(settings.printerName));
        if (info.isNull()) return {};
        // HighResolution starts from the printer's own resolution; a resolution in the settings
        // replaces it.
        printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        if (!printer->isValid()) return {};
        if (settings.resolution) printer->setResolution(settings.resolution);
        // Paper 0 leaves the printer's own paper.
        if (settings.paperSize) printer->setPageSize(QPageSize(PaperOf(settings.paperSize)));
        printer->setPageOrientation(orientation);
        printer->setCopyCount(settings.copies);
        // dpi and layout are read back, since the printer may not take every value asked for.
        g.dpi = printer->resolution();
        g.layout = printer->pageLayout();
    }
    // A positive dpi keeps PageCaps from dividing by zero.
    if (g.dpi <= 0) return {};
    g.sheet = g.layout.fullRectPixels(g.dpi);
    g.printable = g.layout.paintRectPixels(g.dpi);
    // An empty sheet or printable area has nothing to draw on.
    if (g.sheet.isEmpty() || g.printable.isEmpty()) return {};
    auto dc = std::make_shared<DeviceContext>();
    dc->page = std::make_shared<PrinterPage>(std::move(settings), std::move(g), std::move(printer));
    // The DC starts with the default drawing objects, as other DCs do.
    SelectDefaults(*dc);
    return AddDc(std::move(dc));
}

HBITMAP RenderPrinterPage(HDC printer, int width, int height, const std::function<void(HDC page)>& draw)
{
    auto dc = LookupDc(printer);
    auto source = dc ? std::dynamic_pointer_cast<GeometryPage>(dc->page) : nullptr;
    // The source may be a printer DC or a preview DC; both keep a GeometryPage.
    if (!source || width <= 0 || height <= 0 || width > kMaxPreviewSide || height > kMaxPreviewSide) return {};
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) return {};
    auto preview = std::make_shared<DeviceContext>();
    // The preview DC lives only within this call: its page paints into this local image, and the
    // DC is deleted before the image becomes a bitmap.
    preview->page = std::make_shared<PreviewPage>(source->Geometry(), image);
    SelectDefaults(*preview);
    const HDC page = AddDc(std::move(preview));
    // With no draw function the result is a blank white sheet.
    if (draw) draw(page);
    DeleteDC(page);
    return BitmapFromImage(image, false);
}

}  // namespace platform

// A null info or null strings give an empty name or output; an empty output falls back to
// settings.outputFile.
int StartDocW(HDC printer, const DOCINFOW* info)
{
    auto page = PrinterOf(printer);
    if (!page) return SP_ERROR;
    const CString name = info && info->lpszDocName ? CString(info->lpszDocName) : CString();
    const CString output = info && info->lpszOutput ? CString(info->lpszOutput) : CString();
    return page->StartDoc(name, output);
}

int StartPage(HDC printer)
{
    auto page = PrinterOf(printer);
    return page ? page->StartPage() : SP_ERROR;
}

int EndPage(HDC printer)
{
    auto page = PrinterOf(printer);
    return page ? page->EndPage() : SP_ERROR;
}

int EndDoc(HDC printer)
{
    auto page = PrinterOf(printer);
    return page ? page->EndDoc() : SP_ERROR;
}

int AbortDoc(HDC printer)
{
    auto page = PrinterOf(printer);
    return page ? page->AbortDoc() : SP_ERROR;
}
