// The link a dialog talks through: the caller's, borrowed and given back to
// the window that heard it, or one of the dialog's own that goes with it.
#include "tools/link/DialogLink.h"
#include "tools/tests/ToolsTestSupport.h"

#include "comm/CommManager.h"

#include <gtest/gtest.h>

namespace {

using namespace toolstest;

// Who hears the link now, without changing it.
HWND Hearer(CCommManager& link)
{
    const HWND hearer = link.DetatchWnd();
    link.AttatchWnd(hearer);
    return hearer;
}

class DialogLinkTest : public ::testing::Test {
protected:
    DialogLinkTest()
    {
        caller.Initialize();
        caller.AttatchWnd(previous.m_hWnd);
    }
    void OpenCaller()
    {
        caller.SetPortType(PORT_OFFLINE);
        ASSERT_EQ(caller.Open(), 1);
        ASSERT_TRUE(caller.IsOpen());
    }

    ScopedSettingsFolder settings;
    LinkWindow previous{nullptr};
    LinkWindow dialog{nullptr};
    CCommManager caller;
};

TEST_F(DialogLinkTest, TheCallersLinkIsHeardByTheDialogAndGoesBackToItsWindow)
{
    struct Case {
        const char* name;
        bool open;
        bool ownWhenClosed;
    };
    const Case cases[] = {
        {"borrowed, closed", false, false},
        {"borrowed, open", true, false},
        {"open, so not replaced", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.open) OpenCaller();
        {
            CDialogLink link;
            CCommManager* inUse = c.ownWhenClosed ? link.BorrowOpenOrOwn(&caller, dialog.m_hWnd)
                                                  : link.Borrow(&caller, dialog.m_hWnd);
            EXPECT_EQ(inUse, &caller);
            EXPECT_EQ(link.Get(), &caller);
            EXPECT_FALSE(link.IsOwn());
            EXPECT_EQ(Hearer(caller), dialog.m_hWnd);
        }
        EXPECT_EQ(Hearer(caller), previous.m_hWnd);
        EXPECT_EQ(caller.IsOpen() != 0, c.open) << "the caller's link is the caller's to close";
    }
}

TEST_F(DialogLinkTest, WithoutAnOpenLinkTheDialogHasItsOwnUntilItGoes)
{
    struct Case {
        const char* name;
        bool withCaller;
    };
    for (const Case& c : {Case{"no link given", false}, Case{"a closed link given", true}}) {
        SCOPED_TRACE(c.name);
        CDialogLink link;
        CCommManager* inUse = link.BorrowOpenOrOwn(c.withCaller ? &caller : nullptr, dialog.m_hWnd);
        ASSERT_NE(inUse, nullptr);
        EXPECT_NE(inUse, &caller);
        EXPECT_TRUE(link.IsOwn());
        EXPECT_EQ(Hearer(*inUse), dialog.m_hWnd);
        EXPECT_FALSE(inUse->IsOpen());
        // The caller's window hears nothing of the dialog's own link, nor its
        // own link while the dialog works.
        if (c.withCaller) {
            EXPECT_EQ(Hearer(caller), HWND());
        }
        link.Release();
        EXPECT_EQ(link.Get(), nullptr);
        EXPECT_FALSE(link.IsOwn());
        EXPECT_EQ(Hearer(caller), previous.m_hWnd);
    }
}

TEST_F(DialogLinkTest, NoLinkBorrowsNothing)
{
    CDialogLink link;
    EXPECT_EQ(link.Borrow(nullptr, dialog.m_hWnd), nullptr);
    EXPECT_EQ(link.Get(), nullptr);
    EXPECT_EQ(Hearer(caller), previous.m_hWnd);
}

// A dialog run twice passes the link it uses again: the window that heard it
// first still gets it back, not the dialog's own window.
TEST_F(DialogLinkTest, ASecondRunKeepsTheLinkAndTheWindowItGoesBackTo)
{
    LinkWindow again{nullptr};
    {
        CDialogLink link;
        link.Borrow(&caller, dialog.m_hWnd);
        EXPECT_EQ(link.Borrow(link.Get(), again.m_hWnd), &caller);
        EXPECT_EQ(Hearer(caller), again.m_hWnd);
    }
    EXPECT_EQ(Hearer(caller), previous.m_hWnd);

    CDialogLink own;
    CCommManager* first = own.BorrowOpenOrOwn(nullptr, dialog.m_hWnd);
    EXPECT_EQ(own.BorrowOpenOrOwn(first, again.m_hWnd), first) << "its own link is not made twice";
    EXPECT_EQ(Hearer(*first), again.m_hWnd);
}

// Another caller's link: the first goes back before the second is taken.
TEST_F(DialogLinkTest, TakingAnotherLinkGivesTheFirstBack)
{
    CCommManager other;
    other.Initialize();
    LinkWindow otherPrevious{nullptr};
    other.AttatchWnd(otherPrevious.m_hWnd);
    {
        CDialogLink link;
        link.Borrow(&caller, dialog.m_hWnd);
        link.Borrow(&other, dialog.m_hWnd);
        EXPECT_EQ(Hearer(caller), previous.m_hWnd);
        EXPECT_EQ(Hearer(other), dialog.m_hWnd);
    }
    EXPECT_EQ(Hearer(other), otherPrevious.m_hWnd);
}

}  // namespace
