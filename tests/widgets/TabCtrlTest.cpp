/*
 * Checks the tab controls on two levels: first the colour arithmetic and stored state that need no
 * window, then controls created in a host window, whose drawing is read back as pixels. The
 * painting tests share a fixture that owns the host, and its Make helper builds the strip whose
 * colours the expectations are worked out from. The look flags are static in CEnTabCtrl, so they
 * outlive a single control and the fixture clears them in TearDown.
 */
#include <gtest/gtest.h>

#include <QWidget>
#include <cstring>

#include "tests/dialogs/DialogsTestSupport.h"
#include "widgets/QPMTabCtrl.h"

namespace {

// Each component is multiplied by the factor and the fraction dropped: 255 * 0.9 = 229.5 gives
// 229. Darkening takes a factor above 1 as 1 and a negative one as 0; lightening takes one below 1
// as 1 and caps the result, so 200 * 1.5 = 300 ends as 255.
TEST(TabColours, DarkenAndLightenPerComponent) {
    const struct {
        COLORREF colour;
        double factor;
        COLORREF darker, lighter;
    } cases[] = {
        {RGB(255, 255, 255), 0.9, RGB(229, 229, 229), RGB(255, 255, 255)},
        {RGB(200, 200, 200), 1.5, RGB(200, 200, 200), RGB(255, 255, 255)},  // each factor clamped to its side
        {RGB(192, 192, 192), 0.75, RGB(144, 144, 144), RGB(192, 192, 192)},
        {RGB(100, 50, 10), 1.4, RGB(100, 50, 10), RGB(140, 70, 14)},
        {RGB(100, 50, 10), -1.0, RGB(0, 0, 0), RGB(100, 50, 10)},
        {RGB(0, 0, 0), 1.5, RGB(0, 0, 0), RGB(0, 0, 0)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CEnTabCtrl::DarkenColor(c.colour, c.factor), c.darker) << c.factor;
        EXPECT_EQ(CEnTabCtrl::LightenColor(c.colour, c.factor), c.lighter) << c.factor;
    }
}

// Index -1 holds the default colour, which stands in where a tab has none. Setting index 3 after
// index 0 grows the list to four entries; the gaps at 1 and 2 show the default, as does index 7
// past the end. Unselected faces are darkened by 0.9, so 192 becomes 172.
TEST(TabColours, OwnColoursDefaultsAndClearing) {
    QPMTabCtrl tabs;
    tabs.SetTabColor(RGB(192, 192, 192), -1);
    EXPECT_TRUE(tabs.SetTabColor(RGB(255, 0, 0), 0));
    EXPECT_TRUE(tabs.SetTabColor(RGB(0, 0, 255), 3));
    EXPECT_FALSE(tabs.SetTabColor(RGB(0, 255, 0), -2));  // no index below -1
    EXPECT_EQ(tabs.GetTabColors().size(), 4u);
    const struct {
        int index;
        bool selected;
        COLORREF face;
    } faces[] = {
        {0, true, RGB(255, 0, 0)},      {0, false, RGB(229, 0, 0)}, {1, true, RGB(192, 192, 192)},
        {2, false, RGB(172, 172, 172)}, {3, true, RGB(0, 0, 255)},  {7, true, RGB(192, 192, 192)},
        {-1, true, RGB(192, 192, 192)},
    };
    for (const auto& f : faces) EXPECT_EQ(tabs.TabFaceColorAt(f.index, f.selected), f.face) << f.index;
    // Entries 1 and 2 never had a colour, so clearing 3 shortens the list to entry 0 alone.
    tabs.ClearTabColor(3);
    EXPECT_EQ(tabs.GetTabColors(), std::vector<COLORREF>{RGB(255, 0, 0)});  // the colourless tail goes
    tabs.ClearTabColor(9);                                                  // outside: nothing
    tabs.ClearTabColor(0);
    EXPECT_TRUE(tabs.GetTabColors().empty());
}

// A refused mode must leave the earlier one in force, hence the read back of 2.
TEST(TabModes, AModeAboveTwoIsRefused) {
    CBaseTabCtrl tabs;
    EXPECT_TRUE(tabs.SetOwnerDrawMode(2));
    EXPECT_FALSE(tabs.SetOwnerDrawMode(3));
    EXPECT_EQ(tabs.GetOwnerDrawMode(), 2);
}

// With flags 0 the colours derive from the button face. The other rows bring in the back colour's
// blue of 100: lightened by 1.4 it is 140, darkened by 0.9 it is 90, and the label takes half, 50.
TEST(TabLooks, FacesAndLabelsFollowTheLookFlags) {
    CEnTabCtrl tabs;
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    tabs.SetBackColor(RGB(0, 0, 100));
    const struct {
        int flags;
        COLORREF selected, unselected, label;
    } cases[] = {
        {0, face, CEnTabCtrl::DarkenColor(face, 0.9), CEnTabCtrl::DarkenColor(face, 0.5)},
        {0x01, face, RGB(0, 0, 100), RGB(0, 0, 50)},
        {0x03 | 0x04, RGB(0, 0, 140), RGB(0, 0, 100), RGB(0, 0, 50)},
        {0x02 | 0x10, face, RGB(0, 0, 90), RGB(0, 0, 50)},
    };
    for (const auto& c : cases) {
        CEnTabCtrl::SetLookFlags(true, c.flags);
        EXPECT_EQ(tabs.TabFaceColor(true), c.selected) << c.flags;
        EXPECT_EQ(tabs.TabFaceColor(false), c.unselected) << c.flags;
        EXPECT_EQ(tabs.TabLabelColor(false), c.label) << c.flags;
    }
    // The flags being static, this also leaves them clear for tests that run later.
    CEnTabCtrl::SetLookFlags(false, 0x1F);
    EXPECT_EQ(CEnTabCtrl::GetLookFlags(), 0);
}

class TabPainting : public dialogs_test::DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        ASSERT_TRUE(host.AttachWidget(new QWidget, nullptr, 0));
        host.GetWidget()->resize(420, 200);
    }
    void TearDown() override {
        CEnTabCtrl::SetLookFlags(false, 0);
        host.DestroyWindow();
        DialogTest::TearDown();
    }
    // A strip of tabs as the sheet sets it up.
    void Make(QPMTabCtrl& tabs) {
        ASSERT_TRUE(
            CreateControlWindow(tabs, "SysTabControl32", "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 160}, &host, 100));
        for (const char* label : {"General", "Spot colors", "Screening", "A label much too long for its tab"})
            tabs.InsertItem(tabs.GetItemCount(), label);
        // Four tabs of 90 take about 360 of the 400 pixels, which leaves bare background at the
        // right end to sample.
        tabs.SetItemSize(90, 24);
        tabs.SetOwnerDrawMode(2);
        tabs.SetBackColor(RGB(0, 0, 0));
        tabs.SetTabColor(RGB(192, 192, 192), -1);
        tabs.SetTabColor(RGB(200, 0, 0), 2);
        CEnTabCtrl::SetLookFlags(true, CEnTabCtrl::kUnselectedOnBackground);
    }
    CWnd host;
};

TEST_F(TabPainting, ModeTwoPaintsColouredTabsOverTheirPage) {
    QPMTabCtrl tabs;
    Make(tabs);
    const QImage shot = dialogs_test::Shot(&tabs);
    CRect first, second, third;
    tabs.GetItemRect(0, &first);
    tabs.GetItemRect(1, &second);
    tabs.GetItemRect(2, &third);
    auto at = [&shot](int x, int y) { return shot.pixelColor(x, y); };
    EXPECT_EQ(at(first.left + 4, first.top + 2), QColor(192, 192, 192));    // selected: the default colour
    EXPECT_EQ(at(second.left + 4, second.top + 2), QColor(172, 172, 172));  // others darkened by 0.9
    EXPECT_EQ(at(third.left + 4, third.top + 2), QColor(180, 0, 0));        // a tab's own colour, darkened
    EXPECT_EQ(at(second.left, second.top + 8), QColor(255, 255, 255));      // white outlines
    EXPECT_EQ(at(second.left + 20, second.top), QColor(255, 255, 255));
    EXPECT_EQ(at(398, first.top + 2), QColor(0, 0, 0));  // the background right of the tabs
    // AdjustRect with FALSE turns the window rectangle into the display area, so page.top tells
    // where to look below the tabs.
    CRect page(0, 0, 400, 160);
    tabs.AdjustRect(FALSE, &page);
    EXPECT_EQ(at(0, page.top + 10), QColor(255, 255, 255));               // the page's outline
    EXPECT_EQ(at(page.left + 20, page.top + 20), QColor(192, 192, 192));  // the page in the default colour
    EXPECT_EQ(tabs.GetPageRect().left, 0);
}

// FitLabel shortens the text in the caller's own array. The ellipsis may be three dots or the
// single character, whose UTF-8 bytes are E2 80 A6; a label that already fits stays as it was.
TEST_F(TabPainting, LabelsEndInAnEllipsisWhenTheyDoNotFit) {
    QPMTabCtrl tabs;
    Make(tabs);
    CClientDC dc(&tabs);
    char label[104] = "A label much too long for its tab";
    const CSize fitted = CEnTabCtrl::FitLabel(label, &dc, 60);
    EXPECT_LE(fitted.cx, 60);
    EXPECT_NE(std::strcmp(label, "A label much too long for its tab"), 0);
    EXPECT_TRUE(std::strstr(label, "...") || std::strstr(label, "\xE2\x80\xA6")) << label;
    char shortLabel[104] = "Tab";
    CEnTabCtrl::FitLabel(shortLabel, &dc, 60);
    EXPECT_STREQ(shortLabel, "Tab");
}

// DrawItem is called directly on a memory bitmap so that single rows can be read. Blue runs from
// 200 * 0.9 = 180 to 200 * 0.7 = 140, which gives 160 at row 20.
TEST_F(TabPainting, GradientFacesRunInBandsOfTwo) {
    CEnTabCtrl tabs;
    ASSERT_TRUE(
        CreateControlWindow(tabs, "SysTabControl32", "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 100}, &host, 101));
    tabs.InsertItem(0, "One");
    tabs.InsertItem(1, "Two");
    tabs.SetBackColor(RGB(0, 0, 200));
    CEnTabCtrl::SetLookFlags(true, CEnTabCtrl::kGradientFaces | CEnTabCtrl::kShadeFromBackground);
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(60, 40, 1, 32, nullptr));
    CBitmap* old = dc.SelectObject(&bitmap);
    // Item 1 with state 0, so without ODS_SELECTED, asks for the unselected face.
    DRAWITEMSTRUCT item{ODT_TAB, 101, 1, ODA_DRAWENTIRE, 0, tabs.GetSafeHwnd(), dc.GetSafeHdc(), {0, 0, 60, 38}, 0};
    tabs.DrawItem(&item);
    // Unselected: from the background darkened by 0.9 to it darkened by 0.7, over the 40 rows.
    EXPECT_EQ(dc.GetPixel(1, 0), RGB(0, 0, 180));
    EXPECT_EQ(dc.GetPixel(1, 1), RGB(0, 0, 180));
    EXPECT_EQ(dc.GetPixel(1, 20), RGB(0, 0, 180 + (140 - 180) * 20 / 40));
    EXPECT_EQ(dc.GetPixel(1, 21), dc.GetPixel(1, 20));
    // The bitmap is declared after the DC and so destroyed before it; it must be selected out by
    // then.
    dc.SelectObject(old);
}

}  // namespace
