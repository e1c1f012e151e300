/*
 * Runs the print and print-setup dialogs behind CPrintDialog. ShowPrintDialog passes each request
 * to a service installed with SetPrintDialogService, or else to a QPrintDialog built from the
 * request's PrinterSettings. CPrintDialog::DoModal turns its PRINTDLG-style fields into a request
 * and writes the answer back: settings, range, pages, copies and a device context that it owns.
 * The Qt dialog shows only where a person could answer it; elsewhere the request comes back not
 * ok, as if cancelled.
 */
#include "platform/ui/PrintDialog.h"

#include "platform/core/Wnd.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QThread>

#include <algorithm>
#include <atomic>

namespace {

// Atomic, so it can be installed and read from different threads; exchange hands back the previous
// service so it can be put back later.
std::atomic<platform::IPrintDialogService*> g_service{nullptr};

QString ToQ(const CString& s) { return QString::fromUtf16(s.GetString(), s.GetLength()); }
CString FromQ(const QString& s) { return CString(std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()), s.size())); }

// A person can answer: widgets, their thread, and a display people look at.
bool CanShowDialogs()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // Widgets exist only with a QApplication and only on its thread; a plain QCoreApplication or
    // another thread gives no dialog.
    if (!app || QThread::currentThread() != app->thread()) return false;
    const QString platformName = QGuiApplication::platformName();
    return platformName != QLatin1String("offscreen") && platformName != QLatin1String("minimal");
}

struct PaperName {
    short paper;
    QPageSize::PageSizeId id;
};
// Maps DMPAPER codes to Qt page sizes and back. A paper code missing here leaves the printer's own
// page size, and on return it becomes 0.
constexpr PaperName kPapers[] = {
    {DMPAPER_LETTER, QPageSize::Letter}, {DMPAPER_LEGAL, QPageSize::Legal}, {DMPAPER_A3, QPageSize::A3},
    {DMPAPER_A4, QPageSize::A4},         {DMPAPER_A5, QPageSize::A5},       {DMPAPER_B4, QPageSize::JisB4},
    {DMPAPER_B5, QPageSize::JisB5},
};

platform::PrintDialogResult ShowQtDialog(const platform::PrintDialogRequest& request)
{
    if (!CanShowDialogs()) return {};
    const platform::PrinterSettings& in = request.settings;
    QPrinter printer(QPrinter::HighResolution);
    // Output goes to a PDF file when the printer name is the PDF name or an output file is already
    // set.
    const bool pdf = in.printerName == CString(platform::kPdfPrinterName) || !in.outputFile.IsEmpty();
    if (!in.printerName.IsEmpty() && !pdf) printer.setPrinterName(ToQ(in.printerName));
    if (pdf) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(ToQ(in.outputFile));
    }
    for (const PaperName& p : kPapers)
        if (p.paper == in.paperSize) printer.setPageSize(QPageSize(p.id));
    printer.setPageOrientation(in.orientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setCopyCount(in.copies);

    QPrintDialog dialog(&printer);
    QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintShowPageSize;
    if (!request.setupOnly) {
        if (!(request.flags & PD_NOPAGENUMS)) options |= QAbstractPrintDialog::PrintPageRange;
        if (!(request.flags & PD_NOSELECTION)) options |= QAbstractPrintDialog::PrintSelection;
        // The current-page choice appears when it is asked for or is not forbidden.
        if ((request.flags & PD_CURRENTPAGE) || !(request.flags & PD_NOCURRENTPAGE))
            options |= QAbstractPrintDialog::PrintCurrentPage;
        options |= QAbstractPrintDialog::PrintCollateCopies;
    }
    // Print to file stays available in setup mode too, unless it is hidden or disabled.
    if (!(request.flags & (PD_HIDEPRINTTOFILE | PD_DISABLEPRINTTOFILE))) options |= QAbstractPrintDialog::PrintToFile;
    dialog.setOptions(options);
    dialog.setMinMax(request.minPage, request.maxPage);
    if (request.flags & PD_PAGENUMS) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(request.fromPage, request.toPage);
    }
    if (dialog.exec() != QDialog::Accepted) return {};

    platform::PrintDialogResult out;
    out.ok = true;
    // The copy starts from the input, so fields the dialog never touches come back unchanged.
    out.settings = in;
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        out.settings.outputFile = FromQ(printer.outputFileName());
        if (printer.printerName().isEmpty()) out.settings.printerName = CString(platform::kPdfPrinterName);
    } else {
        out.settings.outputFile.Empty();
    }
    // A real printer name reported by Qt overrides the PDF name set just above.
    if (!printer.printerName().isEmpty()) out.settings.printerName = FromQ(printer.printerName());
    out.settings.orientation = printer.pageLayout().orientation() == QPageLayout::Landscape ? DMORIENT_LANDSCAPE
                                                                                            : DMORIENT_PORTRAIT;
    out.settings.paperSize = 0;
    for (const PaperName& p : kPapers)
        if (p.id == printer.pageLayout().pageSize().id()) out.settings.paperSize = p.paper;
    // At least one copy, even if Qt reports 0.
    out.settings.copies = static_cast<short>(std::max(1, printer.copyCount()));
    switch (printer.printRange()) {
    case QPrinter::Selection: out.range = PD_SELECTION; break;
    case QPrinter::PageRange: out.range = PD_PAGENUMS; break;
    case QPrinter::CurrentPage: out.range = PD_CURRENTPAGE; break;
    default: out.range = PD_ALLPAGES; break;
    }
    out.fromPage = static_cast<WORD>(printer.fromPage());
    out.toPage = static_cast<WORD>(printer.toPage());
    return out;
}

}  // namespace

namespace platform {

IPrintDialogService* SetPrintDialogService(IPrintDialogService* service) { return g_service.exchange(service); }

PrintDialogResult ShowPrintDialog(const PrintDialogRequest& request)
{
    // An installed service replaces the Qt dialog entirely, including the check for a person to
    // answer.
    if (IPrintDialogService* service = g_service.load()) return service->ShowPrintDialog(request);
    return ShowQtDialog(request);
}

}  // namespace platform

CPrintDialog::CPrintDialog(BOOL bPrintSetupOnly, DWORD dwFlags, CWnd* pParentWnd)
{
    // Unless it is setup only, DoModal creates a printer DC after a confirmed dialog.
    m_pd.Flags = dwFlags | (bPrintSetupOnly ? PD_PRINTSETUP : PD_RETURNDC);
    if (pParentWnd) m_pd.hwndOwner = pParentWnd->GetSafeHwnd();
}

CPrintDialog::~CPrintDialog() { ReplaceDC(HDC()); }

void CPrintDialog::ReplaceDC(HDC dc)
{
    // m_pd.hDC is owned here: the old DC is deleted before a new one replaces it, and the
    // destructor passes null to release the last one.
    if (m_pd.hDC) ::DeleteDC(m_pd.hDC);
    m_pd.hDC = dc;
}

INT_PTR CPrintDialog::DoModal()
{
    platform::PrintDialogRequest request;
    request.owner = m_pd.hwndOwner;
    request.setupOnly = (m_pd.Flags & PD_PRINTSETUP) != 0;
    request.flags = m_pd.Flags;
    request.minPage = m_pd.nMinPage;
    request.maxPage = m_pd.nMaxPage;
    // 0xFFFF is taken as "no page given", and the document's bound is used instead; for example,
    // with nMinPage 1, fromPage becomes 1.
    request.fromPage = m_pd.nFromPage == 0xFFFF ? m_pd.nMinPage : m_pd.nFromPage;
    request.toPage = m_pd.nToPage == 0xFFFF ? m_pd.nMaxPage : m_pd.nToPage;
    request.settings = m_settings;
    if (request.settings.printerName.IsEmpty()) request.settings.printerName = platform::DefaultPrinterName();
    const platform::PrintDialogResult result = platform::ShowPrintDialog(request);
    if (!result.ok) return IDCANCEL;
    m_settings = result.settings;
    // Only the range bits are replaced; the caller's other flags are kept.
    m_pd.Flags = (m_pd.Flags & ~PD_RANGE_MASK) | (result.range & PD_RANGE_MASK);
    if (result.range == PD_PAGENUMS) {
        // A range given backwards, or beyond the document, is held to it.
        const WORD from = std::clamp(std::min(result.fromPage, result.toPage), m_pd.nMinPage, m_pd.nMaxPage);
        const WORD to = std::clamp(std::max(result.fromPage, result.toPage), m_pd.nMinPage, m_pd.nMaxPage);
        m_pd.nFromPage = from;
        m_pd.nToPage = to;
    }
    m_pd.nCopies = static_cast<WORD>(std::max<short>(1, m_settings.copies));
    if (m_pd.Flags & (PD_RETURNDC | PD_RETURNIC)) {
        ReplaceDC(platform::CreatePrinterDC(m_settings));
        // A DC that cannot be created turns the confirmed dialog into IDCANCEL, though m_settings
        // already holds the chosen settings.
        if (!m_pd.hDC) return IDCANCEL;
    }
    return IDOK;
}

BOOL CPrintDialog::GetDefaults()
{
    // Earlier choices are discarded and the default printer is used with default settings.
    m_settings = platform::PrinterSettings();
    m_settings.printerName = platform::DefaultPrinterName();
    m_pd.nCopies = 1;
    ReplaceDC(platform::CreatePrinterDC(m_settings));
    return m_pd.hDC ? TRUE : FALSE;
}

// The returned DC is not stored in m_pd.hDC, so the caller must delete it.
HDC CPrintDialog::CreatePrinterDC() { return platform::CreatePrinterDC(m_settings); }
