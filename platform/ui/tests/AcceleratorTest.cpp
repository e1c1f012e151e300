// Accelerator tables from the test resources: the keys of the table become
// commands of the dialog that translates them first in PreTranslateMessage;
// other keys reach the focused control as before.
#include "platform/ui/tests/TestDialog.h"

#include "platform/core/ResourceModule.h"
#include "platform/ui/Accelerator.h"

namespace {

using uitest::Notice;

class KeyedDialog : public uitest::RecordingDialog {
public:
    HACCEL m_accel;

protected:
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        // Translating against the dialog's own handle turns a table key into a command of the
        // dialog, and returning TRUE keeps that key from also reaching the focused control.
        if (m_accel && ::TranslateAccelerator(GetSafeHwnd(), m_accel, pMsg)) return TRUE;
        return uitest::RecordingDialog::PreTranslateMessage(pMsg);
    }
};

class AcceleratorTest : public ::testing::Test {
protected:
    void TearDown() override { uitest::FlushDeletedWidgets(); }
    // As a fixture member it is built before each test body and lives until after TearDown.
    uitest::ScopedResources m_resources{u"uitest", "en"};
};

TEST_F(AcceleratorTest, TableFromTheResourcesIsShared)
{
    const HACCEL table = ::LoadAcceleratorsW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_TEST_KEYS));
    ASSERT_TRUE(table);
    // Loading the same table again must give back the very same handle, not a copy.
    EXPECT_EQ(::LoadAcceleratorsW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_TEST_KEYS)), table);
    EXPECT_FALSE(::LoadAcceleratorsW(AfxGetResourceHandle(), MAKEINTRESOURCEW(9999)));
    // A destroy by one window leaves the table to the others (the key test
    // below translates through it afterwards).
    EXPECT_TRUE(::DestroyAcceleratorTable(table));
    // Even after the destroy, a new load still hands out the same handle.
    EXPECT_EQ(::LoadAcceleratorsW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_TEST_KEYS)), table);
    EXPECT_FALSE(::DestroyAcceleratorTable(HACCEL()));
}

TEST_F(AcceleratorTest, KeysOfTheTableBecomeCommandsAndOthersAreTyped)
{
    struct Row {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        int command;  // 0: none
        const char16_t* nameText;
    };
    // The Ctrl+S row expects neither a command nor typed text, so a partial modifier match must be
    // swallowed, not typed.
    const Row rows[] = {
        {"Ctrl+O", Qt::Key_O, Qt::ControlModifier, ID_FILE_OPEN, u""},
        {"Ctrl+Shift+S", Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, ID_FILE_SAVE, u""},
        {"Ctrl+S lacks the Shift of the entry", Qt::Key_S, Qt::ControlModifier, 0, u""},
        {"character entry ^C", Qt::Key_C, Qt::ControlModifier, ID_EDIT_COPY, u""},
        {"F5", Qt::Key_F5, Qt::NoModifier, ID_VIEW_ZOOM, u""},
        {"plain o is typed", Qt::Key_O, Qt::NoModifier, 0, u"o"},
    };
    // A table another window destroyed still translates.
    ASSERT_TRUE(::DestroyAcceleratorTable(::LoadAcceleratorsW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_TEST_KEYS))));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        KeyedDialog dlg;
        // Each dialog loads the table anew; by the first test this is the shared handle that
        // survived the destroy above.
        dlg.m_accel = ::LoadAcceleratorsW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_TEST_KEYS));
        ASSERT_TRUE(dlg.Create(IDD_ALL_CONTROLS));
        dlg.ShowWindow(SW_SHOW);
        uitest::DialogDriver d(dlg.GetSafeHwnd());
        ::SetFocus(d.Item(IDC_NAME));
        // Emptying the field first means the text check below sees only what this row's key typed.
        d.Retype(IDC_NAME, u"");
        // The notices from retyping are dropped so only the key's own notices are counted.
        dlg.m_notices.clear();
        if (row.key == Qt::Key_O && row.modifiers == Qt::NoModifier) {
            // Plain o is typed as text rather than sent as a key, since it should reach the edit
            // as a character.
            d.Type(IDC_NAME, u"o");
        } else {
            d.Key(row.key, row.modifiers);
        }
        std::vector<Notice> commands;
        for (const Notice& n : dlg.m_notices) {
            // Code 1 marks command notices, matching the {command, 1} pair expected below.
            if (n.code == 1) commands.push_back(n);
        }
        if (row.command) {
            EXPECT_EQ(commands, (std::vector<Notice>{{row.command, 1}}));
        } else {
            EXPECT_TRUE(commands.empty());
        }
        EXPECT_EQ(d.Text(IDC_NAME), CString(row.nameText));
        dlg.DestroyWindow();
    }
}

}  // namespace
