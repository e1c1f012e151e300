// Printing to a PDF file in a test and reading the file back: every print
// dialog answered with the PDF printer and the file, and the machine's
// poppler tools (pdftotext, pdftoppm) run on what was printed.
#pragma once

#include "platform/core/CString.h"
#include "platform/core/Process.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/Printer.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace uitest {

// Answers every print dialog of its scope with the PDF printer, the file
// and A4 paper.
class PdfPrintDialogs final : public platform::IPrintDialogService {
public:
    explicit PdfPrintDialogs(const std::filesystem::path& file)
        : m_file(CString::FromUtf8(file.string())), m_scope(this)
    {
    }
    platform::PrintDialogResult ShowPrintDialog(const platform::PrintDialogRequest& request) override
    {
        platform::PrintDialogResult result;
        result.ok = true;
        result.settings = request.settings;
        result.settings.printerName = CString(platform::kPdfPrinterName);
        result.settings.outputFile = m_file;
        result.settings.paperSize = DMPAPER_A4;
        return result;
    }

private:
    CString m_file;
    platform::ScopedPrintDialogService m_scope;
};

// Runs a tool of the machine with an argument vector; its exit code, or -1
// when it could not run or overran a generous bound.
inline int RunTool(const char16_t* program, const std::vector<CString>& arguments)
{
    platform::Process p;
    if (!p.Start(program, arguments)) return -1;
    if (p.Wait(120000) != WAIT_OBJECT_0) {
        p.Kill();
        p.Wait(10000);
        return -1;
    }
    DWORD code = 0;
    p.GetExitCode(&code);
    return static_cast<int>(code);
}

// The text of a PDF as pdftotext reads it with the options given (a page
// range, -layout), written beside the PDF with the ending ".txt". A failure
// of the tool fails the test.
inline std::string PdfText(const std::filesystem::path& pdf, std::vector<CString> options = {})
{
    const std::filesystem::path out = std::filesystem::path(pdf).replace_extension(".txt");
    options.push_back(CString::FromUtf8(pdf.string()));
    options.push_back(CString::FromUtf8(out.string()));
    const int code = RunTool(u"/usr/bin/pdftotext", options);
    EXPECT_EQ(code, 0) << "pdftotext (poppler-utils) failed on " << pdf;
    return code == 0 ? testsupport::Slurp(out) : std::string();
}

}  // namespace uitest
