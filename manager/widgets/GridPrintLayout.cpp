/*
 * Fills the grid's print layout in two steps. SetupGridPrintLayout fixes the page shape once and
 * gives it four headings that all hold the title string. SetGridPrintHeadings later reads the
 * layout back and replaces each heading's text by its index. Both work on a copy taken with
 * GetPrintLayout, and the copy takes effect only through SetPrintLayout.
 */
#include "manager/widgets/GridPrintLayout.h"

namespace {

constexpr double kCentimetresPerInch = 2.54;

using platform::LoadText;

// A point table always maps to one caption; the group letter matters only for a parameter table,
// and any unknown letter falls back to the general parameters caption.
UINT KindOf(BOOL bParameterTable, char16_t groupLetter)
{
    if (!bParameterTable) return kIdsPrintPointTable;
    switch (groupLetter) {
    case u'M': return kIdsPrintGroupM;
    case u'I': return kIdsPrintGroupI;
    case u'O': return kIdsPrintGroupO;
    case u'C': return kIdsPrintGroupC;
    case u'H': return kIdsPrintGroupH;
    default: return kIdsPrintParameters;
    }
}

}  // namespace

void SetupGridPrintLayout(CGridCtrl& grid)
{
    platform::GridPrintLayout layout = grid.GetPrintLayout();
    const CString title = LoadText(kIdsPrintTitle);
    // The four entries match the four indices that SetGridPrintHeadings fills; a heading beyond
    // these would be emptied there.
    layout.headings = {{title, 30, 16, TRUE}, {title, 20, 11, FALSE}, {title, 20, 11, FALSE}, {title, 24, 11, FALSE}};
    layout.footer = CString(u"- &P/&N -");
    layout.zoom = 85;
    // The shared set-up gives its margins in centimetres.
    layout.marginLeft = 1.0 / kCentimetresPerInch;
    layout.marginRight = 1.0 / kCentimetresPerInch;
    layout.marginTop = 0.6 / kCentimetresPerInch;
    layout.marginBottom = 1.0 / kCentimetresPerInch;
    // 0.5 / 2.54 is about 0.197 inch; the margins above work the same way, for example 1.0 cm
    // becomes about 0.394 inch.
    layout.footerDistance = 0.5 / kCentimetresPerInch;
    layout.repeatFixedRows = TRUE;
    layout.repeatFixedCols = TRUE;
    layout.centerHorizontally = TRUE;
    layout.documentName = title;
    grid.SetPrintLayout(layout);
}

void SetGridPrintHeadings(CGridCtrl& grid, const CString& frameTitle, BOOL bParameterTable, char16_t groupLetter,
                          const ControllerData& data)
{
    platform::GridPrintLayout layout = grid.GetPrintLayout();
    // Only headings that already exist are filled, so without the set-up there may be none to
    // fill.
    for (std::size_t i = 0; i < layout.headings.size(); ++i) {
        CString& text = layout.headings[i].text;
        switch (i) {
        case 0:
            text.Format(u"%s - %s", frameTitle, LoadText(KindOf(bParameterTable, groupLetter)));
            layout.documentName = text;
            break;
        case 1: text.Format(u"  %s : %s", LoadText(kIdsPrintLabelController), data.controller); break;
        case 2: text.Format(u"  %s : %s", LoadText(kIdsPrintLabelRobot), data.robot); break;
        case 3: text.Format(u"  %s : %s", LoadText(kIdsPrintLabelUser), data.user); break;
        default: text.Empty(); break;
        }
    }
    grid.SetPrintLayout(layout);
}
