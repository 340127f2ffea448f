// The media list and the Layout print page headless: labels and lookups, the output size by
// percent, roll, paper size and custom size, the rotated frame, the tiling with its tab colour,
// the size of a ripped raster input, and the checks of the tile size.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <cmath>
#include <fstream>

#include "core/units/Quantity.h"
#include "dialogs/CPagePrintLayout.h"
#include "dialogs/CPrintPropertySheet.h"
#include "jobs/ColorUsageScanner.h"
#include "platform/mfc/DialogScript.h"
#include "printers/models/VeltoEG.h"
#include "res/resource.h"
#include "tests/dialogs/DialogsTestSupport.h"
#include "widgets/MediaComboBox.h"

namespace {

using Ostrel::Dimension;
using Ostrel::Quantity;
const Ostrel::UnitPair kMm(Ostrel::Unit_Millimeter, Ostrel::Unit_None);
const Ostrel::UnitPair kIn(Ostrel::Unit_Inch, Ostrel::Unit_None);

// Each test gets an empty list as a child of a bare host window. A failed ASSERT in SetUp skips
// the test body, so no test works on a list that was never created.
class MediaList : public dialogs_test::DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        // The host needs its widget first, because the list is created as a child of this window.
        ASSERT_TRUE(host.AttachWidget(new QWidget, nullptr, 0));
        ASSERT_TRUE(list.Create(CBS_DROPDOWNLIST | WS_CHILD, RECT{0, 0, 200, 100}, &host, 1648));
    }
    void TearDown() override {
        host.DestroyWindow();
        DialogTest::TearDown();
    }
    CWnd host;
    MediaComboBox list;
};

// A label is the name followed by the size in brackets. Width alone is shown for a roll while the
// both-dimensions flag is off, and an entry of size 0 x 0 shows only its name. An entry with
// neither name nor size is refused with -1, while a length alone is enough to be added.
TEST_F(MediaList, LabelsShowNameAndSizeAndLookupsFindTheFirstMatch) {
    const MediaEntry roll(894, Dimension(910.0, 50000.0, kMm), true);
    const MediaEntry a4(186, Dimension(210.0, 297.0, kMm), false);
    const MediaEntry sameA4(187, Dimension(210.0, 297.0, kMm), false);
    const MediaEntry custom(188, Dimension(0.0, 0.0, kMm), false);
    const MediaEntry nameless(-1, Dimension(0.0, 0.0, kMm), false);
    const MediaEntry lengthOnly(-1, Dimension(0.0, 40.0, kMm), false);

    EXPECT_EQ(list.GetSelectedEntry(), nullptr);  // empty
    const struct {
        const MediaEntry* entry;
        bool both;
        int index;
        const char* label;
    } cases[] = {
        {&roll, false, 0, "Velto EG3 40 inch (910 mm)"},  // a roll on the page-size list: its width
        {&roll, true, 1, "Velto EG3 40 inch (910 x 50000 mm)"},
        {&a4, false, 2, "A4 (210 x 297 mm)"},
        {&sameA4, false, 3, "A3 (210 x 297 mm)"},
        {&custom, false, 4, "Custom"},
        {&nameless, false, -1, nullptr},
        {&lengthOnly, false, 5, " (0 x 40 mm)"},
    };
    for (const auto& c : cases) {
        // The flag is set before the entry goes in, so the same roll can be added twice and give
        // both forms of its label.
        list.SetShowBothDimensions(c.both);
        SCOPED_TRACE(c.index);
        // A refused entry takes up no index: after "Custom" at 4 and the refused one, the last
        // entry gets 5.
        ASSERT_EQ(list.AddEntry(c.entry, kMm), c.index);
        if (!c.label) continue;
        CString label;
        list.GetLBText(c.index, label);
        EXPECT_EQ(label, c.label);
    }
    EXPECT_EQ(list.GetSelectedEntry(), nullptr);  // nothing selected yet
    EXPECT_EQ(list.FindEntry(&a4), 2);
    EXPECT_EQ(list.FindEntry(&nameless), -1);
    EXPECT_EQ(list.FindBySize(Dimension(210.0, 297.0, kMm)), 2);  // the earlier of two equal sizes
    // Within the tolerance of a hundredth of a point.
    EXPECT_EQ(list.FindBySize(Dimension(Quantity(210.0 + 0.002, kMm), Quantity(297.0, kMm))), 2);
    // 8.5 x 11 in is 215.9 x 279.4 mm, a size no entry has, so the search answers -1.
    EXPECT_EQ(list.FindBySize(Dimension(Quantity(8.5, kIn), Quantity(11.0, kIn))), -1);
    // Indexes 0 and 1 hold the same 910 mm roll, and the earlier one is found.
    EXPECT_EQ(list.FindByWidth(Quantity(910.0, kMm)), 0);
    EXPECT_EQ(list.SelectBySize(Dimension(210.0, 297.0, kMm)), 2);
    EXPECT_EQ(list.GetSelectedEntry(), &a4);
    EXPECT_EQ(list.SelectByWidth(Quantity(1.0, kMm)), -1);
    EXPECT_EQ(list.GetSelectedEntry(), &a4);  // a failed search selects nothing else
    EXPECT_EQ(list.SelectEntry(&custom), 4);
    EXPECT_EQ(list.GetSelectedEntry(), &custom);
}

// Get answers false for a box not marked valid and then leaves the caller's variables alone. For a
// valid box the four values come back in the order in which they were given.
TEST(PageBoxGet, GivesTheCornersOfAValidBoxOnly) {
    PageBox box;
    double corners[4] = {-1, -1, -1, -1};
    EXPECT_FALSE(box.Get(corners[0], corners[1], corners[2], corners[3]));
    EXPECT_EQ(corners[0], -1);  // untouched
    box = PageBox{true, 10, 20, 300, 400};
    EXPECT_TRUE(box.Get(corners[0], corners[1], corners[2], corners[3]));
    EXPECT_EQ(corners[2], 300);
    EXPECT_EQ(corners[1], 20);
}

// The Layout page alone on a sheet, for an eg3 printer (rolls of 420 to 1275 mm, 12 dots/mm).
class LayoutPage : public dialogs_test::DialogTest {
  protected:
    // The preferences make millimetres the unit of the page, so a plain "100" typed into a field
    // below means 100 mm.
    void SetUp() override {
        DialogTest::SetUp();
        options.Create();
        prefs.Create();
        prefs.SetString("units", "mm");
        options.SetString("printing_printer_type", "file");
    }
    // A PostScript input whose bounding box is width x height points.
    void Input(int width, int height) {
        // Call this before Run, since the page takes the proportions of its output from the box
        // the scanner holds.
        const std::string path = sandbox.temp.file("page.eps");
        std::ofstream(path) << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 " << width << " " << height
                            << "\n%%EndComments\nshowpage\n";
        // AddFile answers 0 on success. A failing ASSERT in a helper only leaves the helper, so
        // the test itself would go on.
        ASSERT_EQ(scanner.AddFile(path), 0);
        scanner.TakeFirstFileInfo();
    }
    // Opens the sheet with the page, acts on it and cancels the sheet; with save the page
    // stores its options first.
    void Run(std::function<void()> act, bool save = false) {
        // The page is added here, so a test calls Run once.
        sheet.AddPage(&page);
        // The action must be queued before DoModal, which does not return until the sheet is
        // closed.
        dialogs_test::WhenModal([this, act = std::move(act), save] {
            act();
            if (save) {
                // Saving happens while the sheet is still up, so what is stored comes from the
                // page with its controls in place.
                EXPECT_TRUE(page.SaveToDb());
            }
            if (sheet.IsWindowVisible()) sheet.PressButton(CPropertySheet::PSBTN_CANCEL);
        });
        sheet.DoModal();
    }
    std::string Text(UINT id) { return page.GetDlgItem(static_cast<int>(id))->GetWindowText().GetString(); }
    void Type(UINT id, const char* text) { page.GetDlgItem(static_cast<int>(id))->SetWindowText(text); }
    void Choose(UINT id, const MediaEntry* entry) {
        auto* list = static_cast<MediaComboBox*>(page.GetDlgItem(static_cast<int>(id)));
        // Qt sends the activated signal only for a choice made by the user. Selecting from code
        // therefore has to be followed by the signal, or the page would not react to the new
        // entry.
        const int index = list->SelectEntry(entry);
        ASSERT_GE(index, 0);
        Q_EMIT qobject_cast<QComboBox*>(list->GetWidget())->activated(index);  // as the user's choice
    }
    void Click(UINT id) { dialogs_test::Click(page.GetDlgItem(static_cast<int>(id))); }
    const MediaEntry* Roll(int index) { return &printer.GetMediaList()[static_cast<size_t>(index)]; }
    // The tests compare entries by address, so this hands out the page's own A4 entry and not an
    // equal copy.
    static const MediaEntry* A4() { return &CPagePrintLayout::StandardPageSizes()[3]; }
    double Mm(const char* key) { return options.GetQuantity(key).ValueIn(kMm); }

    dialogs_test::ResourceSandbox sandbox;
    tess_mfc::DialogScript script;
    QBXOptsDb options, prefs;
    ColorUsageScanner scanner;
    VeltoEG3 printer;
    char output[261] = "";
    // Members are built in the order of declaration and destroyed in reverse. The page holds
    // pointers to the options, scanner, output buffer and printer, so it must stay below them, and
    // the sheet below the page.
    CPagePrintLayout page{{&options, &prefs, &scanner, "page.eps", output}, &printer};
    CPrintPropertySheet sheet{&options, 799};
};

// Each step changes one control and notes the resulting size. The input is 1:2 and the proportions
// are constrained, so one dimension decides the other throughout.
TEST_F(LayoutPage, TheOutputSizeFollowsRollPaperSizeCustomAndPercent) {
    Input(288, 576);  // 4 x 8 in: twice as high as wide
    options.SetString("layScale", "pageSize");
    options.SetBool("layScaleConstrain", true);
    struct Shown {
        double width, height;
        const MediaEntry* page;
    };
    std::vector<Shown> shown;
    // The sizes and the selected entry are noted while the sheet is up, because the list can only
    // be asked while its window exists. They are compared after the sheet has closed.
    auto note = [&] {
        shown.push_back({page.GetOutputWidth().ValueIn(kMm), page.GetOutputHeight().ValueIn(kMm),
                         static_cast<MediaComboBox*>(page.GetDlgItem(IDC_LAYOUT_PAGE_SIZE))->GetSelectedEntry()});
    };
    std::string percentWidth;
    Run([&] {
        // The roll fixes only the width: 910 mm wide at 1:2 gives 1820 mm high.
        Choose(IDC_LAYOUT_PAGE_SIZE, Roll(3));  // the 910 mm roll: its width, the page's proportions
        note();
        // The height is the limit here. The full width of 210 mm would need 420 mm of height, so
        // the output is 297 mm high and 297 / 2 = 148.5 mm wide.
        Choose(IDC_LAYOUT_PAGE_SIZE, A4());  // fitted into 210 x 297 mm
        note();
        EXPECT_EQ(&printer.GetCurrentMedia(), A4());  // the printer's media follows the list
        Type(IDC_LAYOUT_WIDTH, "100");                // a typed width: the height follows, the size is custom
        note();
        EXPECT_EQ(Text(IDC_LAYOUT_HEIGHT), "200");
        Click(IDC_LAYOUT_PERCENT);
        // Half of 4 x 8 in is 2 x 4 in, or 50.8 x 101.6 mm. Typing the height moves the width to
        // 50 percent as well.
        Type(IDC_LAYOUT_HEIGHT, "50");  // percentages stay equal
        percentWidth = Text(IDC_LAYOUT_WIDTH);
        note();
    });
    // The loop below uses the same index for both arrays, so a missing note must stop the test
    // here.
    ASSERT_EQ(shown.size(), 4u);
    const double inch = 25.4;
    const struct {
        double width, height;
        const MediaEntry* page;
    } expected[] = {
        {910, 1820, Roll(3)}, {148.5, 297, A4()}, {100, 200, page.GetCustomEntry()}, {2 * inch, 4 * inch, nullptr}};
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(shown[i].width, expected[i].width, 0.01);
        EXPECT_NEAR(shown[i].height, expected[i].height, 0.01);
        // The percentage step has no expected entry, and its selection is left unchecked.
        if (expected[i].page) {
            EXPECT_EQ(shown[i].page, expected[i].page);
        }
    }
    EXPECT_EQ(percentWidth, "50");
}

// The options hold the size before rotation, 10 x 20 in, while the page shows it turned, 20 x 10
// in. Saving has to swap the two back, or the stored size would turn with every save.
TEST_F(LayoutPage, AQuarterTurnShowsWidthAsHeightAndStoresThemBackUnchanged) {
    Input(288, 576);
    options.SetString("layScale", "pageSize");
    options.SetBool("scaleToCustom", true);
    options.SetString("layPgSzWidth", "10 in");
    options.SetString("layPgSzHeight", "20 in");
    options.SetLong("layRotate", 90);
    double width = 0, height = 0;
    Run(
        [&] {
            width = page.GetOutputWidth().ValueIn(kIn);
            height = page.GetOutputHeight().ValueIn(kIn);
        },
        true);
    EXPECT_NEAR(width, 20, 1e-6);
    EXPECT_NEAR(height, 10, 1e-6);
    EXPECT_NEAR(options.GetQuantity("layPgSzWidth").ValueIn(kIn), 10, 1e-6);
    EXPECT_NEAR(options.GetQuantity("layPgSzHeight").ValueIn(kIn), 20, 1e-6);
    EXPECT_TRUE(options.GetBool("scaleToCustom"));
    EXPECT_STREQ(options.GetString("layScale", ""), "pageSize");
}

// The output is 200 x 100 mm and the tiles are 100 mm high. Tiles of 60 mm with 10 mm overlap
// start at 0, 50, 100 and 150; the third ends at 160, so a fourth is needed. Downwards the first
// tile already covers the 100 mm, so overlap adds no second row. An overlap as large as the tile
// leaves a step of 0 and no count.
TEST_F(LayoutPage, TileCountsAndTheTabColourFollowTheTiling) {
    Input(288, 576);
    options.SetString("layScale", "pageSize");
    options.SetBool("scaleToCustom", true);
    options.SetString("layPgSzWidth", "200 mm");
    options.SetString("layPgSzHeight", "100 mm");
    // Automatic tiling is off so that the typed tile width decides the count.
    options.SetBool("printing_tiling_autotile", false);
    options.SetString("printing_tiling_width", "100 mm");
    options.SetString("printing_tiling_height", "100 mm");
    options.SetString("printing_tiling_overlap", "0 mm");
    const struct {
        const char* tileWidth;
        const char* overlap;
        int count;
        const char* text;
    } cases[] = {
        {"100", "0", 2, "2 tile(s) wide by 1 tile(s) high"},
        {"200", "0", 1, "1 tile(s) wide by 1 tile(s) high"},  // the tile as wide as the output
        {"60", "10", 4, "4 tile(s) wide by 1 tile(s) high"},  // 50 mm steps, the last one partly
        {"100", "100", 0, "Unable to determine number of tiles."},
    };
    Run([&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text);
            Type(IDC_LAYOUT_TILE_WIDTH, c.tileWidth);
            Type(IDC_LAYOUT_OVERLAP, c.overlap);
            EXPECT_EQ(page.GetTileCount(), c.count);
            EXPECT_EQ(Text(IDC_LAYOUT_TILE_COUNT), c.text);
            // Only a single tile counts as the plain case. Several tiles and a count of 0 both
            // show the warning icon and a red tab.
            const bool one = c.count == 1;
            EXPECT_EQ(page.GetTilingIcon(), one ? CPagePrintLayout::kInformationIcon : CPagePrintLayout::kWarningIcon);
            const std::vector<COLORREF>& colours = sheet.GetTabs().GetTabColors();
            // The colour list may be empty, and the tab then has the default colour. Index 0 is
            // this page, the only one on the sheet.
            const COLORREF tab = colours.empty() ? sheet.GetTabs().GetDefaultColor() : colours[0];
            EXPECT_EQ(tab, one ? sheet.GetTabs().GetDefaultColor() : RGB(255, 0, 0));
        }
    });
}

// Overlap must be strictly less than the tile, so 100 on 100 is refused. Width 0 with overlap 0
// breaks that rule too, yet the message is about the width, so the width is checked first. The
// limit of 1275 mm applies only while automatic tiling is off.
TEST_F(LayoutPage, TheTileChecksRefuseWhatCannotBeTiled) {
    Input(288, 576);
    options.SetBool("printing_tiling_autotile", false);
    const struct {
        const char* width;
        const char* overlap;
        bool autotile;
        const char* message;  // null: accepted
    } cases[] = {
        {"100", "100", false, "Tiling overlap must be less than tiling width and height"},
        {"100", "-1", false, "Tiling overlap must be greater than or equal to 0."},
        {"0", "0", false, "Tiling width must be greater than 0."},
        {"2000", "0", false, "Tiling width must be less than or equal to 1275 mm"},
        {"2000", "0", true, nullptr},  // the largest tile is the media's own
        {"500", "5", false, nullptr},
    };
    std::vector<bool> results;
    Run([&] {
        for (const auto& c : cases) {
            // Setting the check mark from code sends no click, so the command is sent by hand to
            // let the page take up the new state.
            page.CheckDlgButton(IDC_LAYOUT_AUTOTILE, c.autotile ? BST_CHECKED : BST_UNCHECKED);
            page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LAYOUT_AUTOTILE, BN_CLICKED), 0);
            Type(IDC_LAYOUT_TILE_WIDTH, c.width);
            Type(IDC_LAYOUT_OVERLAP, c.overlap);
            results.push_back(page.Validate());
        }
    });
    ASSERT_EQ(results.size(), std::size(cases));
    // Only refused cases bring up a box, so the boxes need a counter of their own beside the case
    // index. It moves on after the caption check, once text and caption of the same box have been
    // read.
    size_t box = 0;
    for (size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(results[i], cases[i].message == nullptr);
        if (!cases[i].message) continue;
        ASSERT_LT(box, script.Boxes().size());
        EXPECT_EQ(script.Boxes()[box].text, cases[i].message);
        EXPECT_EQ(script.Boxes()[box++].caption, "Tiling error");
    }
}

// No input file is scanned here; the size comes from the pixel counts in the options. At 12
// dots/mm, 1200 pixels are 100 mm and 2400 are 200 mm. The width field is disabled for such an
// input.
TEST_F(LayoutPage, ARippedRasterShowsItsSizeAtThePrinterResolution) {
    options.SetString("printing_filetype", "QPM");
    options.SetLong("printing_wpix", 1200);
    options.SetLong("printing_hpix", 2400);
    std::string shown;
    // It starts as true so that the check below fails if the action never runs.
    bool sizeEnabled = true;
    Run([&] {
        shown = Text(IDC_LAYOUT_INPUT_SIZE);
        sizeEnabled = page.GetDlgItem(IDC_LAYOUT_WIDTH)->IsWindowEnabled();
    });
    EXPECT_EQ(shown, "Original size is 100 mm wide by 200 mm high");
    EXPECT_FALSE(sizeEnabled);
}

// Input is not called, so there are no proportions from which to work out a height for the roll.
// The stored values must still be finite numbers, and the height keeps its earlier 50 mm.
TEST_F(LayoutPage, AnUnknownInputSizeWritesNoNonsenseAndAMissingScaleIsAPercentage) {
    options.SetString("layScale", "pageSize");
    options.SetString("layPgSzWidth", "100 mm");
    options.SetString("layPgSzHeight", "50 mm");
    Run([&] { Choose(IDC_LAYOUT_PAGE_SIZE, Roll(1)); }, true);  // a roll has no length of its own
    for (const char* key : {"layPgSzWidth", "layPgSzHeight", "layScaleWidth", "layScaleHeight"})
        EXPECT_TRUE(std::isfinite(options.GetQuantity(key).GetValue())) << key;
    EXPECT_NEAR(Mm("layPgSzHeight"), 50, 1e-6);

    // The second half uses an empty set of options, so what is stored shows the page's own
    // fallbacks: a percentage scale and all tiles.
    QBXOptsDb fresh;
    fresh.Create();
    CPagePrintLayout other({&fresh, &prefs, &scanner, "page.eps", output}, &printer);
    other.LoadFromDb(nullptr);
    ASSERT_TRUE(other.SaveToDb());  // without a window: the loaded values as they are
    EXPECT_STREQ(fresh.GetString("layScale", ""), "percentage");
    EXPECT_STREQ(fresh.GetString("printing_tiling_tilelist", ""), "all");
}

// The custom entry belongs to the page, but the printer outlives it. When the page is destroyed at
// the end of the block, the printer must fall back to its default media, or it would keep a
// reference to an entry that is gone.
TEST_F(LayoutPage, ThePrinterForgetsTheCustomSizeWithThePage) {
    QBXOptsDb fresh;
    fresh.Create();
    {
        CPagePrintLayout gone({&fresh, &prefs, &scanner, "page.eps", output}, &printer);
        printer.SetMedia(gone.GetCustomEntry());
    }
    EXPECT_EQ(&printer.GetCurrentMedia(), &printer.GetDefaultMedia());
}

}  // namespace
