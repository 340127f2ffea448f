// The Color print page headless: the channel table into the grid and back, the colour spaces
// with their process rows, print orders, the types of the spot rows and the checks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>

#include "dialogs/CPagePrintSpotColors.h"
#include "dialogs/CPrintPropertySheet.h"
#include "platform/mfc/DialogScript.h"
#include "printers/models/VeltoEG.h"
#include "res/resource.h"
#include "tests/dialogs/DialogsTestSupport.h"

namespace {

// Parallel lists separated by '|': entry n of names, ids and orders describes the same ink. An id
// of -1 is shown as "Unknown". The struct only points at its strings, so they have to stay alive
// for the whole Run.
struct Table {
    const char* names;
    const char* ids;
    const char* orders;
    const char* space = "cmyk";
};

class ColorPage : public dialogs_test::DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        options.Create();
        prefs.Create();
        prefs.SetString("psLevel", "3");
    }
    // Runs the page on a sheet for printer with the table loaded; act sees the page; the sheet
    // is cancelled after.
    void Run(VeltoEG& printer, const Table& table, std::function<void(CPagePrintSpotColors&)> act) {
        // These four are written on every run, because options outlives a run and a save changes
        // them.
        options.SetString("chanInChannelName", table.names);
        options.SetString("printing_ink_ids", table.ids);
        options.SetString("output_channel_order", table.orders);
        options.SetString("rasterColorSpace", table.space);
        for (const char* key : {"chanOutChannelName", "chanHandling", "output_channel_print_count"})
            options.Remove(key);  // what an earlier run saved
        // The page is declared before the sheet that holds its address, so it is destroyed after
        // it.
        CPagePrintSpotColors page({&options, &prefs, nullptr, "in.ps", output}, &printer);
        CPrintPropertySheet sheet(&options, 799);
        sheet.AddPage(&page);
        // DoModal does not return until the sheet closes, so what is to happen on the open page
        // has to be registered beforehand.
        dialogs_test::WhenModal([&] {
            act(page);
            // act may already have closed the sheet; otherwise it is cancelled here, which lets
            // DoModal return.
            if (sheet.IsWindowVisible()) sheet.PressButton(CPropertySheet::PSBTN_CANCEL);
        });
        sheet.DoModal();
    }
    // Each data row as "name/type/id/order".
    static std::vector<std::string> Rows(CPagePrintSpotColors& page) {
        std::vector<std::string> rows;
        COstrelGridCtrl& grid = page.GetGrid();
        // Grid row 0 is the header, so index n of the result is grid row n + 1: rows[4] below is
        // the row addressed as 5 in calls to the grid.
        for (int r = 1; r < grid.GetRowCount(); ++r) {
            std::string row;
            for (int c = 0; c < 4; ++c) row += (c ? "/" : "") + std::string(grid.GetItemText(r, c).GetString());
            rows.push_back(row);
        }
        return rows;
    }
    static void ChooseSpace(CPagePrintSpotColors& page, const char* text) {
        auto* combo = qobject_cast<QComboBox*>(page.GetDlgItem(IDC_COLOR_SPACE)->GetWidget());
        const int at = combo->findText(text);
        ASSERT_GE(at, 0) << text;
        combo->setCurrentIndex(at);
        // In Qt, setCurrentIndex does not emit activated, which stands for a choice made by the
        // user, so the signal is sent by hand.
        Q_EMIT combo->activated(at);
    }
    // Chooses text in the cell's list editor, as the user does.
    static void ChooseInCell(CPagePrintSpotColors& page, int row, int column, const char* text) {
        COstrelGridCtrl& grid = page.GetGrid();
        // A failed ASSERT leaves only this helper and not the test that called it, so later
        // expectations still run and may fail as a consequence.
        ASSERT_TRUE(grid.EditCell(row, column, VK_LBUTTON));
        auto* list = dynamic_cast<CInPlaceList*>(grid.GetEditor());
        ASSERT_NE(list, nullptr);
        ASSERT_GE(list->SelectString(-1, text), 0) << text;
        // Return ends the in-place edit and takes over the selected text; selecting alone leaves
        // the editor open.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(list->GetWidget(), &enter);
    }
    std::string Option(const char* key) { return options.GetString(key, ""); }

    dialogs_test::ResourceSandbox sandbox;
    tess_mfc::DialogScript script;
    // Both live for the whole test, so the assertions after a Run can read what the page saved
    // during it.
    QBXOptsDb options, prefs;
    char output[261] = "";
};

// Both models get the same table, in which contour has neither an id nor an order. Its id shows as
// Unknown and its order becomes 5, the next after the four process inks. The model decides the
// rest: the plain one makes it a spot with 2 types to choose from, the cutting one a cut line with
// 4.
TEST_F(ColorPage, AContourInkIsACutLineOnlyOnTheCuttingModel) {
    VeltoEG plain;
    VeltoEG1 cutting;
    const Table table{"Cyan|Magenta|Yellow|Black|contour", "1|2|3|4|-1", "1|2|3|4|-1"};
    const struct {
        VeltoEG* printer;
        const char* row;
        size_t types;
    } cases[] = {{&plain, "contour/Spot/Unknown/5", 2}, {&cutting, "contour/Cut line/Unknown/5", 4}};
    for (const auto& c : cases) {
        Run(*c.printer, table, [&](CPagePrintSpotColors& page) {
            const std::vector<std::string> rows = Rows(page);
            ASSERT_EQ(rows.size(), 5u);
            EXPECT_EQ(rows[0], "Cyan/Process/1/1");
            EXPECT_EQ(rows[4], c.row);
            EXPECT_EQ(page.GetGrid().ResolveAttributes(5, 1).choices.size(), c.types);
            EXPECT_FALSE(page.GetGrid().IsCellEditable(1, 1));  // a process row's type is fixed
        });
    }
}

// The steps act on one open page, so each starts from the state the previous one left. Monochrome
// hides Cyan, Magenta and Yellow, and 3 color must bring them back with their loaded ids 11, 12
// and 13. Orders are closed up over the visible rows: Orange goes from 5 to 2, then to 4, then
// back to 5.
TEST_F(ColorPage, ColourSpacesShowTheirProcessRowsAndRestoreTheLoadedOnes) {
    VeltoEG3 printer;
    const Table table{"Cyan|Magenta|Yellow|Black|Orange", "11|12|13|14|20", "1|2|3|4|5"};
    const struct {
        const char* space;
        std::vector<std::string> rows;
    } steps[] = {
        {"Monochrome", {"Black/Process/14/1", "Orange/Spot/20/2"}},
        {"3 color", {"Cyan/Process/11/1", "Magenta/Process/12/2", "Yellow/Process/13/3", "Orange/Spot/20/4"}},
        {"4 color",
         {"Cyan/Process/11/1", "Magenta/Process/12/2", "Yellow/Process/13/3", "Black/Process/14/4",
          "Orange/Spot/20/5"}},
    };
    Run(printer, table, [&](CPagePrintSpotColors& page) {
        for (const auto& s : steps) {
            SCOPED_TRACE(s.space);
            ChooseSpace(page, s.space);
            EXPECT_EQ(Rows(page), s.rows);
        }
    });
}

// A hidden ink keeps its place in the saved lists, so they stay parallel to the five names, but
// its id and order become -1. With 3 color, Black is hidden: ids 11|12|13|-1|20, and Orange moves
// up from order 5 to 4.
TEST_F(ColorPage, HiddenProcessInksAreSavedUnprinted) {
    VeltoEG3 printer;
    const Table table{"Cyan|Magenta|Yellow|Black|Orange", "11|12|13|14|20", "1|2|3|4|5"};
    const struct {
        const char* space;
        const char *ids, *orders, *raster;
    } cases[] = {
        {"3 color", "11|12|13|-1|20", "1|2|3|-1|4", "cmy"},
        {"Monochrome", "-1|-1|-1|14|20", "-1|-1|-1|1|2", "gray"},
        {"4 color", "11|12|13|14|20", "1|2|3|4|5", "cmyk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.space);
        Run(printer, table, [&](CPagePrintSpotColors& page) {
            ChooseSpace(page, c.space);
            EXPECT_TRUE(page.SaveToDb());
        });
        EXPECT_EQ(Option("chanOutChannelName"), "Cyan|Magenta|Yellow|Black|Orange");
        EXPECT_EQ(Option("chanHandling"), "as-is|as-is|as-is|as-is|as-is");
        EXPECT_EQ(Option("printing_ink_ids"), c.ids);
        EXPECT_EQ(Option("output_channel_order"), c.orders);
        EXPECT_EQ(Option("rasterColorSpace"), c.raster);
        EXPECT_EQ(Option("output_channel_print_count"), "1|1|1|1|1");
        EXPECT_TRUE(options.GetBool("chanConvertHasSpots"));
    }
}

// Black has no row under cmy, so the grid has five rows while the saved lists have six entries,
// the fourth being -1. Orders 3, 3, 7, 9, 9 are saved as 1, 2, 3, 4, 5: equal orders that have to
// move down are split in row order. Orders 1, 1, 4, 4, 8 become 1, 1, 2, 3, 4, because the shared
// 1 is already in place and stays shared.
TEST_F(ColorPage, SavedOrdersCloseTheirGapsAndUnprintedRowsHaveNone) {
    VeltoEG3 printer;
    const Table table{"Cyan|Magenta|Yellow|Black|Orange|Green", "1|2|3|4|5|6", "1|2|3|4|5|6", "cmy"};
    const struct {
        std::vector<const char*> orders;  // Cyan, Magenta, Yellow, Orange, Green
        const char* saved;
    } cases[] = {
        {{"3", "3", "7", "9", "9"}, "1|2|3|-1|4|5"},
        {{"1", "1", "4", "4", "8"}, "1|1|2|-1|3|4"},
    };
    for (const auto& c : cases) {
        Run(printer, table, [&](CPagePrintSpotColors& page) {
            // The text is set directly in the order column, which lets two rows hold the same
            // order. Choosing it in the cell's list would swap the two rows instead.
            for (int r = 0; r < 5; ++r) page.GetGrid().SetItemText(r + 1, 3, c.orders[static_cast<size_t>(r)]);
            EXPECT_TRUE(page.SaveToDb());
        });
        EXPECT_EQ(Option("output_channel_order"), c.saved);
    }
    // A spot printed as process: its id and order cells are closed, no check reads them, it
    // is saved as such without an order.
    Run(printer, table, [&](CPagePrintSpotColors& page) {
        // Without a Black row, grid row 4 is Orange, which is the fifth entry of the saved lists.
        ChooseInCell(page, 4, 1, "As process");
        EXPECT_FALSE(page.GetGrid().IsCellEditable(4, 2));
        EXPECT_FALSE(page.GetGrid().IsCellEditable(4, 3));
        // On a row that is printed as a spot, an unknown id makes the save fail.
        page.GetGrid().SetItemText(4, 2, "Unknown");
        EXPECT_TRUE(page.SaveToDb());
    });
    EXPECT_EQ(Option("chanHandling"), "as-is|as-is|as-is|as-is|As process|as-is");
    EXPECT_EQ(Option("output_channel_order"), "1|2|3|-1|-1|4");
    EXPECT_EQ(Option("printing_ink_ids"), "1|2|3|-1|-1|6");
    // Only inks with an order are counted: Cyan, Magenta, Yellow and Green, so 4 of the 6.
    EXPECT_EQ(options.GetLong("output_channel_count", 0), 4);
}

// Orders stay unique when they are chosen in the list: Orange, in row 5, takes 2 from Magenta, and
// Magenta gets the 5 that Orange gave up.
TEST_F(ColorPage, ChoosingAnOrderAnotherInkHoldsSwapsTheTwo) {
    VeltoEG3 printer;
    Run(printer, {"Cyan|Magenta|Yellow|Black|Orange", "1|2|3|4|5", "1|2|3|4|5"}, [&](CPagePrintSpotColors& page) {
        ChooseInCell(page, 5, 3, "2");
        EXPECT_EQ(Rows(page)[1], "Magenta/Process/2/5");
        EXPECT_EQ(Rows(page)[4], "Orange/Spot/5/2");
    });
}

// One table for each reason to refuse, then one that just fits. The cassette limit is tried from
// both sides, with 4 process inks and 12 spots making 16, and with one spot fewer making 15. The
// highest id is 239, so 240 is refused.
TEST_F(ColorPage, TheChecksRefuseMissingIdsASecondCutLineAndTooManyCassettes) {
    VeltoEG1 cutting;
    const std::string twelveSpots = "|S1|S2|S3|S4|S5|S6|S7|S8|S9|S10|S11|S12";
    const std::string twelveIds = "|21|22|23|24|25|26|27|28|29|30|31|32";
    const std::string orders16 = "1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16";
    const std::string base = "Cyan|Magenta|Yellow|Black";
    const std::string names16 = base + twelveSpots, ids16 = "1|2|3|4" + twelveIds;
    // Cutting at the last '|' drops one entry from each list (S12, its id 32 and order 16), which
    // keeps the three lists equally long. The cases below point into these strings, so they must
    // not change or go away before the loop ends.
    const std::string names15 = names16.substr(0, names16.rfind('|')), ids15 = ids16.substr(0, ids16.rfind('|'));
    const std::string orders15 = orders16.substr(0, orders16.rfind('|'));
    const struct {
        Table table;
        const char* message;  // null: saved
    } cases[] = {
        {{"Cyan|Magenta|Yellow|Black|Orange", "1|2|3|4|-1", "1|2|3|4|5"}, "You must specify a cassette ID"},
        {{"Cyan|Magenta|Yellow|Black|Orange", "1|2|3|4|240", "1|2|3|4|5"},
         "Invalid cassette ID.  You must specify an unused number between 1 and 239."},
        {{"Cyan|Magenta|Yellow|Black|contour|contour", "1|2|3|4|-1|-1", "1|2|3|4|5|6"},
         "Only one color can be selected as the cut line"},
        {{names16.c_str(), ids16.c_str(), orders16.c_str()},
         "Too many cassettes in use. Maximum number of cassettes is 15"},
        {{names15.c_str(), ids15.c_str(), orders15.c_str()}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table.names);
        // The script keeps the boxes of earlier cases, so the number before the run is needed to
        // tell that this one raised exactly one.
        const size_t boxes = script.Boxes().size();
        bool saved = false;
        Run(cutting, c.table, [&](CPagePrintSpotColors& page) { saved = page.SaveToDb(); });
        EXPECT_EQ(saved, c.message == nullptr);
        if (c.message) {
            ASSERT_EQ(script.Boxes().size(), boxes + 1);
            EXPECT_EQ(script.Boxes().back().text, c.message);
        } else {
            EXPECT_EQ(options.GetLong("output_channel_count", 0), 15);
        }
    }
}

// The table names a single ink, but cmyk shows four process rows. Black must keep id 7 and order 1
// in its own fourth row and not slide into the first. The inks without an entry show an unknown id
// and take the orders 2, 3 and 4 that follow.
TEST_F(ColorPage, ATableOfFewerInksThanTheProcessOnesKeepsEveryRowInItsInk) {
    VeltoEG3 printer;
    Run(printer, {"Black", "7", "1"}, [&](CPagePrintSpotColors& page) {
        EXPECT_EQ(Rows(page), (std::vector<std::string>{"Cyan/Process/Unknown/2", "Magenta/Process/Unknown/3",
                                                        "Yellow/Process/Unknown/4", "Black/Process/7/1"}));
        ChooseSpace(page, "Monochrome");
        EXPECT_EQ(Rows(page), (std::vector<std::string>{"Black/Process/7/1"}));
        EXPECT_TRUE(page.SaveToDb());
    });
    // The saved lists now have four entries, one for each process ink, although only one was
    // loaded. The three hidden ones are -1, and Black stays last.
    EXPECT_EQ(Option("printing_ink_ids"), "-1|-1|-1|7");
    EXPECT_EQ(Option("output_channel_order"), "-1|-1|-1|1");
}

}  // namespace
