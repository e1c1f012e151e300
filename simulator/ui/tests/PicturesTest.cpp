// The simulator's smaller windows in both languages, as a person sees them:
// About with the versions of the database and the motion library, the
// caution notice and its "do not show again", the point detail dialog, and
// the main dialog with results and the detail window.
#include "simulator/ui/tests/SimulatorTestSupport.h"

#include "controller/LibraryBindings.h"
#include "platform/core/Registry.h"
#include "simulator/ui/AboutDlg.h"
#include "simulator/ui/PointTableDetailDlg.h"
#include "simulator/ui/ResultDetailDlg.h"

namespace {

using simui::AppState;

// Parameterised by a language code, which each test passes to ScopedResources and KeepPicture, so
// every test runs once for each language listed at the end.
class PicturesTest : public ::testing::TestWithParam<const char*> {};

TEST_P(PicturesTest, AboutShowsTheVersionsOfTheDatabaseAndTheMotionLibrary)
{
    // Loads the pellarun resources in the test's language. It is declared before the dialog, so it
    // stays held until the dialog is gone.
    uitest::ScopedResources module(u"pellarun", GetParam());
    AppState state;
    // The library is loaded first so that the About box has a real version to show; the next test
    // skips this step and expects the placeholder instead.
    ASSERT_TRUE(simui::App().m_motionLibrary.Load());
    CString database;
    ASSERT_TRUE(LoadDatabaseVersion(database));
    CAboutDlg about;
    uitest::RunModal(about, [&](uitest::DialogDriver& d) {
        // The database line is "Ver." followed directly by the version read above, with no space
        // between them.
        EXPECT_EQ(d.Text(IDC_ABOUT_DB_VERSION), CString(u"Ver.") + database);
        EXPECT_EQ(d.Text(IDC_ABOUT_LIB_VERSION), simui::App().m_motionLibrary.VersionText());
        // A version text that equals the placeholder would mean the load had no effect, so this
        // guards against that.
        EXPECT_NE(d.Text(IDC_ABOUT_LIB_VERSION), CString(u"Ver. ---"));
        EXPECT_FALSE(d.Visible(IDC_ABOUT_CURRENT_VERSION));
        simui::KeepPicture(d, "about", GetParam());
        d.Click(IDOK);
    });
}

TEST_P(PicturesTest, AboutWithoutTheMotionLibraryShowsItsPlaceholder)
{
    uitest::ScopedResources module(u"pellarun", GetParam());
    AppState state;
    CAboutDlg about;
    uitest::RunModal(about, [&](uitest::DialogDriver& d) {
        EXPECT_EQ(d.Text(IDC_ABOUT_LIB_VERSION), CString(u"Ver. ---"));
        d.Click(IDOK);
    });
}

TEST_P(PicturesTest, CautionNoticeCanBeSwitchedOffAndShownOnRequest)
{
    uitest::ScopedResources module(u"pellarun", GetParam());
    AppState state;
    {
        // Ticking the box and pressing OK must return IDOK and leave the notice switched off, and
        // the second block depends on that state.
        CCautionDlg caution(0);
        const INT_PTR result = uitest::RunModal(caution, [&](uitest::DialogDriver& d) {
            simui::KeepPicture(d, "caution", GetParam());
            d.Click(IDC_CAUTION_DONT_SHOW);
            d.Click(IDOK);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_TRUE(caution.IsSwitchedOff());
    }
    {
        // At start it no longer shows; from the menu it does, ticked.
        CCautionDlg atStart(0);
        // A switched-off notice at start returns IDCANCEL without needing a driver, so DoModal is
        // called directly.
        EXPECT_EQ(atStart.DoModal(), IDCANCEL);
        CCautionDlg onRequest(1);
        uitest::RunModal(onRequest, [&](uitest::DialogDriver& d) {
            EXPECT_EQ(d.Check(IDC_CAUTION_DONT_SHOW), static_cast<UINT>(BST_CHECKED));
            d.Click(IDC_CAUTION_DONT_SHOW);
            d.Click(IDOK);
        });
        // Unticking the box in the on-request notice switches it back on.
        EXPECT_FALSE(onRequest.IsSwitchedOff());
    }
}

TEST_P(PicturesTest, PointDetailGivesBackTheFlagsChosen)
{
    uitest::ScopedResources module(u"pellarun", GetParam());
    AppState state;
    // Each case gives the flags handed to SetValues, an optional control to click and the flags
    // expected back. For example, 2 with optimisation switched off gives 0, and 2 with custom
    // chosen gives 3.
    struct Case {
        const char* what;
        std::int32_t flags;
        int click;  // 0: none
        std::int32_t expected;
    };
    const Case cases[] = {{"custom and optimised, unchanged", 3, 0, 3},
                          {"standard and optimised, unchanged", 2, 0, 2},
                          {"optimisation switched off", 2, IDC_DETAIL_OPT_OFF, 0},
                          {"custom chosen", 2, IDC_DETAIL_CUSTOM, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPointTableDetailDlg detail;
        detail.SetValues(c.flags, 3, u"V05");
        const INT_PTR result = uitest::RunModal(detail, [&](uitest::DialogDriver& d) {
            // Only the custom-and-optimised case checks the ticks and keeps a picture, so each
            // language gets a single point-detail picture.
            if (c.flags == 3) {
                EXPECT_EQ(d.Check(IDC_DETAIL_CUSTOM), static_cast<UINT>(BST_CHECKED));
                EXPECT_EQ(d.Check(IDC_DETAIL_OPT_ON), static_cast<UINT>(BST_CHECKED));
                simui::KeepPicture(d, "point-detail", GetParam());
            }
            if (c.click) d.Click(c.click);
            d.Click(IDOK);
        });
        EXPECT_EQ(result, IDOK);
        // Starting both values at -1 makes sure GetValues really writes both outputs.
        std::int32_t flags = -1, decimals = -1;
        detail.GetValues(flags, decimals);
        EXPECT_EQ(flags, c.expected);
        // The decimals passed in as 3 come back unchanged, whatever flags were chosen or clicked.
        EXPECT_EQ(decimals, 3);
    }
}

TEST_P(PicturesTest, ResultsAndTheirDetailWindow)
{
    uitest::ScopedResources module(u"pellarun", GetParam());
    AppState state;
    ScriptedMessageBox boxes;
    CSimulatorDlg dlg;
    uitest::RunModal(dlg, [&](uitest::DialogDriver& d) {
        // Two points of list entry 1 are created, the second at position 200. Individual mode is
        // set before the motion rows are filled.
        simui::ChooseCellEntry(d, IDC_POINT_GRID, 1, 1, 1);
        simui::ChooseCellEntry(d, IDC_POINT_GRID, 2, 1, 1);
        simui::EditCell(d, IDC_POINT_GRID, 2, 2, u"200");
        d.Click(IDC_MODE_INDIVIDUAL);
        simui::ChooseCellEntry(d, IDC_MOTION_GRID, 1, 1, 0);
        simui::ChooseCellEntry(d, IDC_MOTION_GRID, 1, 2, 1);
        d.Click(IDC_ADD_MOTION);
        simui::ChooseCellEntry(d, IDC_MOTION_GRID, 2, 1, 1);
        simui::ChooseCellEntry(d, IDC_MOTION_GRID, 2, 2, 0);
        d.Click(IDC_EXECUTE);
        CGridCtrl* results = simui::Grid(d, IDC_RESULT_GRID);
        EXPECT_NE(results->GetCellText(1, 0), CString(u"TOTAL")) << "individual motions have no TOTAL row";
        // Row 2, column 2 shows 200.00: the 200 typed for the second point, written with two
        // decimals.
        EXPECT_EQ(results->GetCellText(2, 2), CString(u"200.00"));
        simui::KeepPicture(d, "main-dialog-individual", GetParam());
        d.Click(IDC_RESULT_DETAIL);
        ASSERT_NE(dlg.DetailWindow(), nullptr);
        uitest::DialogDriver w(dlg.DetailWindow()->GetSafeHwnd());
        EXPECT_TRUE(w.Enabled(IDC_RD_ACCEL_TIME)) << "a single move shows its phases";
        // The values on white; the currents, not calculated here, as the dialog.
        const QRgb white = qRgb(255, 255, 255) & 0xFFFFFF;
        // The RMS current field is expected on the button-face colour, like the dialog itself,
        // rather than on white.
        const QRgb face = simui::Rgb(::GetSysColor(COLOR_BTNFACE));
        for (int field : {IDC_RD_TOTAL_TIME, IDC_RD_ACCEL_TIME, IDC_RD_DISTANCE, IDC_RD_PEAK_SPEED, IDC_RD_ACCEL_G}) {
            SCOPED_TRACE(field);
            EXPECT_EQ(simui::Background(w, field), white);
        }
        EXPECT_EQ(simui::Background(w, IDC_RD_RMS_CURRENT), face);
        // The zoom buttons lie flat on the dialog: no raised edge.
        for (int button : {IDC_RD_ZOOM_IN, IDC_RD_ZOOM_OUT}) {
            const QImage image = w.Widget(button)->grab().toImage();
            // Samples the bottom-right pixel of each button, masked to RGB, and expects the plain
            // face colour there.
            EXPECT_EQ(image.pixel(image.width() - 1, image.height() - 1) & 0xFFFFFF, face) << button;
        }
        // The display choice offers nothing in this program: it is not there.
        EXPECT_FALSE(w.Visible(IDC_RD_VIEW));
        EXPECT_FALSE(w.Visible(IDC_RD_VIEW_LABEL));
        EXPECT_TRUE(w.Visible(IDC_RD_MOVES));
        uitest::Pump(50);
        simui::KeepPicture(w, "result-detail-move", GetParam());
        // Zoomed in until the last step, the zoom-in button gives up.
        for (int i = 0; i < 5 && w.Enabled(IDC_RD_ZOOM_IN); ++i) w.Click(IDC_RD_ZOOM_IN);
        EXPECT_FALSE(w.Enabled(IDC_RD_ZOOM_IN));
        EXPECT_TRUE(w.Enabled(IDC_RD_ZOOM_OUT));
        // Once zoomed in, the waveform is wider than the chart, so the scroll bar has to appear.
        EXPECT_TRUE(w.Visible(IDC_RD_SCROLL)) << "the zoomed waveform is wider than the chart";
        uitest::Pump(50);
        simui::KeepPicture(w, "result-detail-zoomed", GetParam());
        // Closes the main dialog through the exit path that discards edits, with the scripted
        // message boxes answering its questions.
        simui::ExitDiscardingEdits(d, boxes);
    });
}

// Runs every test in this suite once with "en" and once with "ja" resources.
INSTANTIATE_TEST_SUITE_P(Languages, PicturesTest, ::testing::Values("en", "ja"));

}  // namespace
