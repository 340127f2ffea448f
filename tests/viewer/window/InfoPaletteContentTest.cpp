/*
 * Drives the contents of the channel, cursor and image info palettes and checks the rows, sizes
 * and tree lines they show. A RecordingStatus plays the image window: what it sets travels over
 * the status manager to the open palette, and what a palette announces comes back into its list of
 * calls. The tests read rows from the content directly where they can, and from painted pixels
 * where placement matters. Palettes fit their size while painting, so size checks after a change
 * may have to run events first. The palette's stored state is a text buffer of the fixture, read
 * on opening and written by SaveState.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "core/ui/PUnit.h"
#include "tests/support/RecordingStatus.h"
#include "tests/support/XDisplay.h"
#include "tests/viewer/window/PaletteFixture.h"
#include "viewer/window/IPClientChanInfo.h"
#include "viewer/window/IPClientCursInfo.h"
#include "viewer/window/IPClientImageInfo.h"

namespace viewer_test {
namespace {

std::string Trim(const std::string& s) {
    // A string of blanks gives npos for both ends, and substr(npos) would throw, so that case is
    // answered before cutting.
    size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// The image window's side of the bus, which the palettes follow.
class PaletteContentTest : public PaletteFixture {
  protected:
    void SetUp() override {
        // The base goes first, so that its fixture is ready before the window's side joins the
        // manager.
        PaletteFixture::SetUp();
        m_manager.AddStatus(&m_window);
    }
    void TearDown() override {
        PaletteFixture::TearDown();
        // m_window is a member of this class and is destroyed before the manager in the base, so
        // it is taken off the bus while both exist.
        m_manager.RemoveStatus(&m_window);
    }
    // The cast is unchecked; it holds because the palette was opened with the same Content type.
    // The palette gets m_state as its state buffer.
    template <class Content>
    Content* OpenContent(char kind) {
        return static_cast<Content*>(Open<Content>(kind, m_state)->GetClient());
    }
    static CSize ClientSize(CWnd* w) { return ClientRect(w).Size(); }

    RecordingStatus m_window;
    // Empty by default, which opens a palette without stored state. A test that needs stored state
    // fills it before opening.
    char m_state[CInfoPaletteWnd::kStateTextSize] = "";
};

// Channel values.

TEST_F(PaletteContentTest, ChannelRowsSkipUnnamedChannelsButKeepTheirPlaces) {
    auto* chan = OpenContent<IPClientChanInfo>('C');
    std::vector<ZChannel> channels{{"Cyan", "C", 0, 255}, {"", "", 0, 255}, {"Black", "K", 0, 255}};
    m_window.SetChannels(&channels);
    const auto rows = chan->Rows();
    ASSERT_EQ(rows.size(), 2u);
    // Rows start at 5 and are 16 apart by channel index, so index 2 sits at 5 + 2 * 16 = 37
    // although index 1 shows nothing.
    EXPECT_EQ(rows[0].y, 5);
    EXPECT_EQ(rows[1].y, 37);
    EXPECT_EQ(rows[1].label, "Black :");
    // Check boxes are numbered 100 + channel index; the unnamed channel gets none and its number
    // stays unused.
    EXPECT_NE(chan->GetDlgItem(100), nullptr);
    EXPECT_EQ(chan->GetDlgItem(101), nullptr);
    EXPECT_NE(chan->GetDlgItem(102), nullptr);
    EXPECT_EQ(ClientSize(chan->GetPaletteFrame()).cy, 16 * 2 + 10);
    EXPECT_EQ(ClientSize(chan->GetPaletteFrame()).cx, chan->GetValueEdge() + 17);

    // No list is what the palette sees when no image is shown: it drops its rows and falls back to
    // its empty size.
    m_window.SetChannels(nullptr);
    EXPECT_TRUE(chan->Rows().empty());
    EXPECT_EQ(ClientSize(chan->GetPaletteFrame()), CSize(100, 10));
}

TEST_F(PaletteContentTest, ChannelValuesShowAsPercentagesOrValues) {
    auto* chan = OpenContent<IPClientChanInfo>('C');
    // The numbers are the channel's range. Flat has equal ends, so its percentage would divide by
    // zero and has to come out as 0.
    std::vector<ZChannel> channels{{"Cyan", "C", 0, 255}, {"Flat", "F", 7, 7}};
    m_window.SetChannels(&channels);
    const int width = ClientSize(chan->GetPaletteFrame()).cx;
    m_window.SetChannelValue(0, 128, 1);
    m_window.SetChannelValue(1, 7, 1);
    m_window.SetChannelValue(5, 1, 1);  // no such channel: ignored
    m_window.SetChannelValue(-1, 1, 1);
    struct Case {
        UINT command;
        const char *cyan, *flat, *unit;
    } cases[] = {
        {0, "     50", "     0", "%   "},
        {IPClientChanInfo::kValuesCommand, "     128", "     7", "    "},
        {IPClientChanInfo::kPercentCommand, "     50", "     0", "%   "},
    };
    for (const Case& c : cases) {
        if (c.command) chan->SendMessage(WM_COMMAND, c.command, 0);
        const auto rows = chan->Rows();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].value, c.cyan) << c.command;
        EXPECT_EQ(rows[1].value, c.flat) << c.command;
        EXPECT_EQ(rows[0].unit, std::string(c.unit)) << c.command;
        // The width computed for percentages stays until the next list.
        EXPECT_EQ(ClientSize(chan->GetPaletteFrame()).cx, width);
    }
    // The marker for a pointer off the image shows as n/a, here in percent display.
    m_window.SetChannelValue(0, kZoomerNoPosition, 1);
    EXPECT_EQ(chan->Rows()[0].value, "  n/a");
}

TEST_F(PaletteContentTest, ClearingABoxAnnouncesTheChannelHidden) {
    auto* chan = OpenContent<IPClientChanInfo>('C');
    std::vector<ZChannel> channels{{"Cyan", "C", 0, 255}, {"Magenta", "M", 0, 255}, {"Yellow", "Y", 0, 255}};
    m_window.SetChannels(&channels);
    m_window.SetChannelValue(2, 40, 1);
    // Number 100 + 2, the box of Yellow.
    auto* box = static_cast<CButton*>(chan->GetDlgItem(102));
    ASSERT_NE(box, nullptr);
    // The paint ticks the boxes.
    EXPECT_TRUE(tess_test::RunEventsUntil([&] { return box->GetCheck() == BST_CHECKED; }));
    m_window.ClearCalls();
    box->SetCheck(BST_UNCHECKED);
    // SetCheck sends no notification to the parent, so the click is sent by hand. The announcement
    // repeats the channel's last value, 40, with the shown flag at 0.
    chan->SendMessage(WM_COMMAND, MAKEWPARAM(102, BN_CLICKED), reinterpret_cast<LPARAM>(box->GetSafeHwnd()));
    EXPECT_EQ(m_window.Calls(), std::vector<std::string>{"OnChannelValue 2 40 0"});
    EXPECT_FALSE(chan->GetChannels()[2].m_bShown);
}

TEST_F(PaletteContentTest, ChannelsAreCappedBelowTheMenuCommands) {
    auto* chan = OpenContent<IPClientChanInfo>('C');
    // Of 150 channels 100 are kept, which uses up the box numbers 100 to 199 and leaves 200 free.
    std::vector<ZChannel> channels(150, ZChannel{"Spot", "s", 0, 255});
    m_window.SetChannels(&channels);
    EXPECT_EQ(chan->GetChannels().size(), 100u);
    EXPECT_NE(chan->GetDlgItem(199), nullptr);
    EXPECT_EQ(chan->GetDlgItem(200), nullptr);
}

// Cursor position.

TEST_F(PaletteContentTest, CursorPositionsInTheDisplayUnit) {
    auto* curs = OpenContent<IPClientCursInfo>('R');
    const PResolution dpi(300, PUnit_Inches);
    struct Case {
        int unit;
        int x, y;
        const char *wantX, *wantY;
    } cases[] = {
        {PUnit_Inches, 400, 350, "1", "1"},
        {PUnit_Pixels, 400, 350, "300", "300"},
        {PUnit_Inches, 40, 50, "-0.2", "0"},
        {PUnit_Inches, 250, 200, "0.5", "0.5"},
    };
    m_window.SetOrigin(100, 50);
    for (const Case& c : cases) {
        PResolution r = dpi;
        m_window.SetResolution(&r, &r);
        m_window.SetUnits(c.unit);
        m_window.SetCursorImagePos(c.x, c.y);
        const auto rows = curs->Rows(nullptr);
        ASSERT_GE(rows.size(), 3u);
        EXPECT_EQ(Trim(rows[0].value), PUnitLongName(c.unit)) << c.unit;
        EXPECT_EQ(rows[1].label, "X :");
        EXPECT_EQ(Trim(rows[1].value), c.wantX) << c.unit << " " << c.x;
        EXPECT_EQ(Trim(rows[2].value), c.wantY) << c.unit << " " << c.y;
    }
    // Without a position the coordinates read n/a, while the unit line keeps the unit of the last
    // case.
    m_window.SetCursorImagePos(kZoomerNoPosition, kZoomerNoPosition);
    EXPECT_EQ(Trim(curs->Rows(nullptr)[1].value), "n/a");
    EXPECT_EQ(Trim(curs->Rows(nullptr)[0].value), PUnitLongName(PUnit_Inches));
}

TEST_F(PaletteContentTest, ASelectionAddsItsCornerAndSizeAndGrowsThePalette) {
    auto* curs = OpenContent<IPClientCursInfo>('R');
    CSize size;
    // Rows also reports the size its lines would need; with nothing known yet that is the empty
    // palette's size.
    EXPECT_TRUE(curs->Rows(&size).empty());
    EXPECT_EQ(size, CSize(100, 10));

    PResolution r(300, PUnit_Inches);
    m_window.SetResolution(&r, &r);
    m_window.SetUnits(PUnit_Pixels);
    m_window.SetOrigin(0, 0);
    m_window.SetCursorImagePos(5, 6);
    curs->Rows(&size);
    EXPECT_EQ(size, CSize(73, 108));
    // The paint sizes the palette: as high as its lines, as wide as the unit's widest value
    // needs (at least the 73 of a narrow one).
    const auto sized = [&](int height) {
        // Asks for the rows anew on each round, because a paint can widen the size they report.
        // Done when the palette's client area has caught up with it.
        return tess_test::RunEventsUntil([&] {
            curs->Rows(&size);
            return size.cx >= 73 && size.cy == height && ClientSize(curs->GetPaletteFrame()) == size;
        });
    };
    EXPECT_TRUE(sized(108));
    // Taken after the paint has settled the width, so it can be compared once the selection is
    // there.
    const int width = size.cx;

    m_window.SetSelection(10, 20, 110, 70);
    const auto rows = curs->Rows(&size);
    EXPECT_EQ(size, CSize(width, 116));
    ASSERT_EQ(rows.size(), 7u);
    const char* labels[] = {"", "X1 :", "Y1 :", "X2 :", "Y2 :", "W :", "H :"};
    // The cursor stays in the first pair, the selection's corner fills the second, and the size
    // follows: 110 - 10 = 100 and 70 - 20 = 50. The unit line at index 0 is skipped.
    const char* values[] = {nullptr, "5", "6", "10", "20", "100", "50"};
    for (size_t i = 1; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].label, labels[i]);
        EXPECT_EQ(Trim(rows[i].value), values[i]);
    }
    EXPECT_TRUE(sized(116));
    EXPECT_EQ(size.cx, width);
}

// The measure palette as painted: far from the origin, in each unit, the value keeps clear of
// its label (the labels end at x 23) and lies inside the palette.
TEST_F(PaletteContentTest, AFarCursorsValueKeepsClearOfItsLabelInEveryUnit) {
    auto* curs = OpenContent<IPClientCursInfo>('R');
    constexpr int kLabelEdge = 23;
    const struct {
        int unit;
        int x;                                 // image pixels at 300 dpi from the origin
    } cases[] = {{PUnit_Millimeters, 14582},   // 1234.6 mm
                 {PUnit_Millimeters, -98765},  // -8362.1 mm
                 {PUnit_Centimeters, 98765},  {PUnit_Inches, -98765}, {PUnit_Points, 98765},
                 {PUnit_Picas, -98765},       {PUnit_Pixels, -98765}};
    m_window.SetOrigin(0, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(PUnitLongName(c.unit));
        PResolution r(300, PUnit_Inches);
        m_window.SetResolution(&r, &r);
        m_window.SetUnits(c.unit);
        m_window.SetCursorImagePos(c.x, 10);
        QWidget* content = curs->GetWidget();
        // It sizes its palette as it paints, and the palette it in turn.
        for (QSize before; before != content->size();) {
            before = content->size();
            content->grab();
            tess_test::RunEventsUntil([] { return false; }, 20);
        }
        // One fixed format without alpha, so that equal colours compare as equal numbers.
        const QImage shot = content->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (c.unit == PUnit_Millimeters && c.x > 0)
            shot.save(QString::fromStdString(tess_test::ArtefactPath("palette-measure-mm")));
        const auto rows = curs->Rows(nullptr);
        ASSERT_GE(rows.size(), 2u);
        // A point in the corner, clear of the text, gives the background colour.
        const QRgb face = shot.pixel(1, 1);
        // Both limits start beyond the opposite ends, so the first differing pixel sets them both.
        int valueLeft = shot.width(), valueRight = -1;
        // Scans 12 lines from the top of the X row, right of the labels, for pixels that differ
        // from the background.
        for (int y = rows[1].y; y < rows[1].y + 12 && y < shot.height(); ++y)
            for (int x = kLabelEdge + 1; x < shot.width(); ++x)
                if (shot.pixel(x, y) != face) valueLeft = std::min(valueLeft, x), valueRight = std::max(valueRight, x);
        EXPECT_GE(valueLeft, kLabelEdge + 3) << Trim(rows[1].value);
        // The last column has to stay background; ink there would mean the value runs into the
        // palette's edge.
        EXPECT_LT(valueRight, shot.width() - 1) << Trim(rows[1].value);
    }
}

TEST_F(PaletteContentTest, AResolutionOfZeroShowsNoValue) {
    EXPECT_EQ(Trim(IPClientCursInfo::FormatDistance(300, PResolution(0, PUnit_Inches))), "n/a");
    // A distance in pixels needs no division by the resolution, so it is shown even when that is
    // zero.
    EXPECT_EQ(Trim(IPClientCursInfo::FormatDistance(300, PResolution(0, PUnit_Pixels))), "300");
}

// Image info.

ZImageDescription Page(const char* path, const char* creator = "TIFF", const char* format = "",
                       const char* kind = "CT") {
    ZImageDescription d;
    d.m_sPath = path;
    d.m_sCreator = creator;
    d.m_sFormat = format;
    d.m_sKind = kind;
    // At 300 per inch, 8.5 x 11 inches come to 2550 x 3300 pixels, the figures the line tests
    // expect.
    d.m_xResolution = PResolution(300, PUnit_Inches);
    d.m_yResolution = PResolution(300, PUnit_Inches);
    d.m_dWidth = 8.5;
    d.m_dHeight = 11;
    return d;
}

TEST(ImageInfoLines, FileTypes) {
    // With TIFF as the format, CT reads Hires Contone when the creator is TIFF too, but Final Page
    // after another creator, whose name is put in front. Case does not matter (tiff, fp), a
    // creator equal to the format is written once, and empty fields leave no blanks behind.
    struct Case {
        const char *creator, *format, *kind, *line;
    } cases[] = {
        {"TIFF", "", "CT", "Contone"},
        {"TIFF", "TIFF", "HC", "TIFF/IT Hires Contone"},
        {"tiff", "TIFF", "LW", "TIFF/IT Linework"},
        {"Merge", "TIFF", "CT", "Merge TIFF/IT Final Page"},
        {"", "TIFF", "fp", "TIFF/IT Final Page"},
        {"Microsoft", "DDB", "8-bit", "Microsoft DDB 8-bit"},
        {"DDB", "DDB", "8-bit", "DDB 8-bit"},
        {"", "", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IPClientImageInfo::FileTypeLine(c.creator, c.format, c.kind), c.line) << c.creator << c.kind;
}

TEST(ImageInfoLines, APageInInchesAndInPixels) {
    int unit = PUnit_Inches;
    // The path is cut after its last separator, a backslash here and a slash in the second
    // description.
    auto lines = IPClientImageInfo::DescriptionLines(Page("C:\\jobs\\page.qpm"), unit);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "page.qpm");
    EXPECT_EQ(lines[1], "Contone");
    EXPECT_EQ(lines[2], std::string("Page size  w: 8.5 h: 11 ") + PUnitLongName(PUnit_Inches));
    EXPECT_EQ(lines[3], std::string("Resolution  w: 300 h: 300 ") + PUnitResolutionName(PUnit_Inches));
    EXPECT_EQ(lines[4], "Pixels w: 2550 h: 3300");
    unit = PUnit_Pixels;
    lines = IPClientImageInfo::DescriptionLines(Page("/jobs/page.qpm"), unit);
    EXPECT_EQ(lines[0], "page.qpm");
    EXPECT_EQ(lines[2], std::string("Page size  w: 2550 h: 3300 ") + PUnitLongName(PUnit_Pixels));
    EXPECT_EQ(lines[4], "Pixels w: 2550 h: 3300");
    // No display unit yet: the page's own becomes it.
    unit = PUnit_None;
    IPClientImageInfo::DescriptionLines(Page("page.qpm"), unit);
    EXPECT_EQ(unit, PUnit_Inches);
}

TEST_F(PaletteContentTest, TheSameDescriptionsTwiceRebuildTheTreeOnce) {
    auto* info = OpenContent<IPClientImageInfo>('I');
    std::vector<ZImageDescription> pages{Page("/a/one.qpm")};
    m_window.SetImageInfo(&pages);
    CTreeImageInfo& tree = info->GetTree();
    HTREEITEM root = tree.GetRootItem();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(CTreeImageInfo::ItemText(tree.GetItemData(root)), "one.qpm");
    EXPECT_TRUE(tree.GetItemState(root, TVIS_EXPANDED));
    // Closing the line by hand leaves a mark: it stays closed as long as the tree is not rebuilt.
    tree.Expand(root, TVE_COLLAPSE);
    // A copy at another address, so the palette has to compare contents and not pointers to see
    // that nothing changed.
    std::vector<ZImageDescription> same = pages;
    m_window.SetImageInfo(&same);
    // A rebuild would have opened the root line again.
    EXPECT_FALSE(tree.GetItemState(tree.GetRootItem(), TVIS_EXPANDED));
    // One changed field is enough for a rebuild, which opens the root line again.
    same[0].m_dWidth = 9;
    m_window.SetImageInfo(&same);
    EXPECT_TRUE(tree.GetItemState(tree.GetRootItem(), TVIS_EXPANDED));

    m_window.SetImageInfo(nullptr);
    EXPECT_EQ(tree.GetRootItem(), nullptr);
    EXPECT_EQ(ClientSize(info->GetPaletteFrame()), CSize(100, 10));
}

TEST_F(PaletteContentTest, TheTreeWritesEachLinesTextOverItsEmptyLabel) {
    auto* info = OpenContent<IPClientImageInfo>('I');
    std::vector<ZImageDescription> pages{Page("/a/one.qpm")};
    m_window.SetImageInfo(&pages);
    CTreeImageInfo& tree = info->GetTree();
    // The tree as the toolkit shows it, with its rows' inner widget.
    const QImage pixels = tree.GetWidget()->grab().toImage();
    int rows = 0;
    for (HTREEITEM item = tree.GetFirstVisibleItem(); item; item = tree.GetNextVisibleItem(item), ++rows) {
        // The control's own label is empty; the text hangs on the item data and is painted by the
        // tree, so only the pixels can show that it was drawn.
        EXPECT_EQ(tree.GetItemText(item), "");
        CRect label;
        // TRUE asks for the rectangle of the label alone, without the indent and the expand
        // button, whose dark pixels would count as text.
        ASSERT_TRUE(tree.GetItemRect(item, label, TRUE));
        int dark = 0;
        for (int y = label.top; y < label.bottom; ++y)
            for (int x = label.left; x < std::min<int>(label.right, pixels.width()); ++x)
                dark += qGray(pixels.pixel(x, y)) < 128;
        EXPECT_GT(dark, 5) << CTreeImageInfo::ItemText(tree.GetItemData(item));
    }
    // The root with the page's name and the four lines below it, visible because the root opens
    // expanded.
    EXPECT_EQ(rows, 5);
}

TEST_F(PaletteContentTest, StoredExpansionFlagsOpenTheirRootLines) {
    struct Case {
        const char *stored, *expanded, *saved;
    } cases[] = {
        {"1,I,10,10,200,200,0,0,0,0|0100", "0100", "|0100"},
        {"1,I,10,10,200,200,0,0,0,0", "1111", "|1111"},
        {"1,I,10,10,200,200,0,0,0,0|0100111", "0100", "|0100"},  // cut to four
    };
    for (const Case& c : cases) {
        // Written before the palette opens, because the stored text is read then.
        std::strcpy(m_state, c.stored);
        CInfoPaletteWnd* palette = Open<IPClientImageInfo>('I', m_state);
        auto* info = static_cast<IPClientImageInfo*>(palette->GetClient());
        std::vector<ZImageDescription> pages{Page("/a"), Page("/b"), Page("/c"), Page("/d")};
        m_window.SetImageInfo(&pages);
        std::string expanded;
        CTreeImageInfo& tree = info->GetTree();
        for (HTREEITEM root = tree.GetRootItem(); root; root = tree.GetNextSiblingItem(root))
            expanded += tree.GetItemState(root, TVIS_EXPANDED) ? '1' : '0';
        EXPECT_EQ(expanded, c.expanded) << c.stored;
        palette->SaveState(false);
        const std::string state = m_state;
        // Compares from the bar on and leaves the window's placement in front of it out of the
        // test.
        EXPECT_EQ(state.substr(state.find('|')), c.saved) << c.stored;
        // Taken off the fixture's list before it is destroyed, so that TearDown does not meet a
        // palette that is gone and the next case can use m_state again.
        m_palettes.pop_back();
        palette->DestroyWindow();
    }
}

}  // namespace
}  // namespace viewer_test
