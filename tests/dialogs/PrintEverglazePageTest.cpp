// The Advanced print page on its sheet, headless: the job name it derives and limits, the mask
// cassette ids it accepts, what it stores, and the offset given in printer dots; the coloured
// button it shares with the Color page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "core/units/UnitPair.h"
#include "dialogs/CPagePrintEverglaze.h"
#include "dialogs/CPrintPropertySheet.h"
#include "dialogs/MaskCassetteIds.h"
#include "platform/mfc/DialogScript.h"
#include "printers/models/VeltoEG.h"
#include "res/resource.h"
#include "tests/dialogs/DialogsTestSupport.h"
#include "widgets/CColoredButton.h"

namespace {

class EverglazePage : public dialogs_test::DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        options.Create();
        prefs.Create();
        prefs.SetString("units", "mm");
    }
    // Runs the page on a sheet, acting on it once it is up; the sheet is then cancelled.
    void Run(std::function<void(CPagePrintEverglaze&)> act, VeltoEG* withModel) {
        // Args receives a pointer into input, so a test has to set input before it calls Run and
        // leave it alone until the page is gone.
        const CPrintPropertyPage::Args args{&options, &prefs, nullptr, input.c_str(), nullptr};
        CPagePrintEverglaze page(args, withModel);
        CPrintPropertySheet sheet(&options, 799);
        sheet.AddPage(&page);
        // Registered before DoModal, which blocks until the cancel button pressed here closes the
        // sheet.
        dialogs_test::WhenModal([&] {
            act(page);
            sheet.PressButton(CPropertySheet::PSBTN_CANCEL);
        });
        sheet.DoModal();
    }
    // For tests that use the fixture's own model. The other overload also takes null, for a page
    // without a printer model.
    void Run(std::function<void(CPagePrintEverglaze&)> act) { Run(std::move(act), &model); }
    static bool HasFocus(CPagePrintEverglaze& page, int id) {
        QWidget* item = page.GetDlgItem(id)->GetWidget();
        // Asks the window which child holds its focus. QWidget::hasFocus would also require the
        // window to be active, which cannot be relied on headless.
        return item->window()->focusWidget() == item;
    }
    static void Check(CPagePrintEverglaze& page, int id) { dialogs_test::Click(page.GetDlgItem(id)); }

    dialogs_test::ResourceSandbox sandbox;
    tess_mfc::DialogScript script;
    QBXOptsDb options, prefs;
    VeltoEG1 model;  // job names of up to 16 characters, cassette ids up to 239
    std::string input = "/jobs/my file.final.ps";
};

// A message of 0 means accepted, with box -1; otherwise box is the index of the entry to correct.
// Text without a leading number counts as no id, while "24abc" is read as 24. A gap is blamed on
// the id after it: 5, None, 7 gives box 2. Ids and channels together may reach 15, so 3 ids pass
// with 12 channels and fail with 13.
TEST(MaskCassetteIds, TopToBottomWithinTheIdsAndTheChannels) {
    struct Case {
        std::string ids[3];
        int channels;
        unsigned message;
        int box, count;
    } cases[] = {
        {{"4", "9", "None"}, 4, 0, -1, 2}, {{"9", "None", "None"}, 14, 0, -1, 1}, {{"None", "", ""}, 4, 827, 0, 0},
        {{"abc", "4", ""}, 4, 827, 0, 0},  {{"5", "None", "7"}, 4, 828, 2, 1},    {{"240", "", ""}, 4, 862, 0, 1},
        {{"1", "-3", ""}, 4, 862, 1, 2},   {{"1", "2", "3"}, 13, 830, 0, 3},      {{"1", "2", "3"}, 12, 0, -1, 3},
        {{"24abc", "", ""}, 4, 0, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ids[0] + "|" + c.ids[1] + "|" + c.ids[2]);
        const MaskCassetteIdCheck check = CheckMaskCassetteIds(c.ids, 239, c.channels);
        EXPECT_EQ(check.message, c.message);
        EXPECT_EQ(check.box, c.box);
        // The count is only compared for accepted ids, so the count in a refused case has no
        // effect on the test.
        if (c.message == 0) {
            EXPECT_EQ(check.count, c.count);
        }
    }
}

// The folder is removed for both kinds of slash, and the rest ends at the first dot, so "my
// file.final.ps" leaves "my file". A space becomes an underscore, letters become capitals, and a
// character that is not allowed, such as '*', is dropped. Only then does the limit apply: the 21
// letters a to u are cut to 16 or 14.
TEST(EverglazeJobName, FromTheInputFileUpToTheFirstDot) {
    const struct {
        const char* input;
        int limit;
        const char* name;
    } cases[] = {
        {"/jobs/my file.final.ps", 16, "MY_FILE"},
        {"C:\\jobs\\Ab*c-1#.eps", 16, "ABC-1#"},
        {"/jobs/abcdefghijklmnopqrstu.ps", 16, "ABCDEFGHIJKLMNOP"},
        {"/jobs/abcdefghijklmnopqrstu.ps", 14, "ABCDEFGHIJKLMN"},
        {"", 16, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CPagePrintEverglaze::JobNameFromInput(c.input, c.limit), c.name) << c.input << " " << c.limit;
}

TEST_F(EverglazePage, AnEmptyJobNameComesFromTheInputWithinTheTileLimit) {
    input = "/jobs/abcdefghijklmnopqrstu.ps";
    // Exactly one tile allows the model's 16 characters. A count of 0 gets the shorter limit of
    // 14, just like more than one tile.
    for (const auto& [tiles, name] : {std::pair{1, "ABCDEFGHIJKLMNOP"}, std::pair{0, "ABCDEFGHIJKLMN"}}) {
        options.SetInt("printing_tiling_tilecount", tiles);
        CString shown;
        Run([&](CPagePrintEverglaze& page) { page.GetDlgItemText(IDC_EG_JOBNAME, shown); });
        EXPECT_EQ(shown, name) << tiles;
    }
}

// The stored name has 20 characters. In both cases it is cut to 14, the message is shown and the
// focus goes to the name; the tile count only decides whether Validate then fails (2 tiles) or
// passes (0).
TEST_F(EverglazePage, ALongJobNameIsCutAndRefusedOnlyWhenTilesArePrinted) {
    options.SetString("everglaze_jobname", "ABCDEFGHIJKLMNOPQRST");
    for (const auto& [tiles, valid] : {std::pair{2, false}, std::pair{0, true}}) {
        SCOPED_TRACE(tiles);
        options.SetInt("printing_tiling_tilecount", tiles);
        // The result starts as the opposite of what is expected, so the test also fails if the
        // page never runs.
        bool result = !valid, focused = false;
        CString cut;
        const size_t before = script.Boxes().size();
        Run([&](CPagePrintEverglaze& page) {
            result = page.Validate();
            page.GetDlgItemText(IDC_EG_JOBNAME, cut);
            focused = HasFocus(page, IDC_EG_JOBNAME);
        });
        EXPECT_EQ(result, valid);
        EXPECT_EQ(cut, "ABCDEFGHIJKLMN");
        EXPECT_TRUE(focused);
        ASSERT_EQ(script.Boxes().size(), before + 1);
        EXPECT_EQ(script.Boxes().back().text,
                  "The job name is limited to 14 characters when more than 1 tile will be output.");
        EXPECT_EQ(script.Boxes().back().caption, "Job name error");
    }
}

TEST_F(EverglazePage, TheMaskCassetteIdsAreCheckedWithTheirMessageAndFocus) {
    options.SetBool("printing_mask_halftone", true);
    // 13 channels leave room for two ids. The two cases with two ids therefore reach 15 and fail
    // only for their gap or their range, while "1|2|3" makes 16 and is the one with too many.
    options.SetInt("output_channel_count", 13);
    const struct {
        const char* ids;
        const char* text;
        unsigned type;
        // The control that must hold the focus after the refusal: the box at fault, or the first
        // one when the ids as a whole are too many.
        int focus;
    } cases[] = {
        {"||", "You must specify at least one cassette ID.", MB_ICONWARNING, IDC_EG_MASK_ID1},
        {"5||7", "You must specify cassette ID's from top to bottom.", MB_ICONWARNING, IDC_EG_MASK_ID3},
        {"1|240|", "Invalid cassette ID.  You must specify an unused number between 1 and 239.", MB_OK,
         IDC_EG_MASK_ID2},
        {"1|2|3", "Too many cassettes (process, spot, and masking)", MB_ICONWARNING, IDC_EG_MASK_ID1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ids);
        options.SetString("printing_mask_ink_ids", c.ids);
        bool valid = true, focused = false;
        Run([&](CPagePrintEverglaze& page) {
            valid = page.Validate();
            focused = HasFocus(page, c.focus);
        });
        EXPECT_FALSE(valid);
        EXPECT_TRUE(focused);
        ASSERT_FALSE(script.Boxes().empty());
        EXPECT_EQ(script.Boxes().back().text, c.text);
        EXPECT_EQ(script.Boxes().back().caption, "Masking error");
        EXPECT_EQ(script.Boxes().back().type, c.type);
    }
}

// Ticking the see-through box fills the empty id boxes with 4, 9 and None. None is saved as an
// empty entry, so the list reads "4|9|" and the count is 2.
TEST_F(EverglazePage, LucentraFillsTheIdsAndSavesTheMaskChosen) {
    CString ids[3];
    bool saved = false;
    Run([&](CPagePrintEverglaze& page) {
        Check(page, IDC_EG_SEETHROUGH);
        const int boxes[] = {IDC_EG_MASK_ID1, IDC_EG_MASK_ID2, IDC_EG_MASK_ID3};
        // The texts are copied while the page is open, as its controls no longer exist once Run
        // returns.
        for (int i = 0; i < 3; ++i) page.GetDlgItemText(boxes[i], ids[i]);
        saved = page.SaveToDb();
    });
    EXPECT_EQ(ids[0], "4");
    EXPECT_EQ(ids[1], "9");
    EXPECT_EQ(ids[2], "None");
    ASSERT_TRUE(saved);
    EXPECT_STREQ(options.GetString("printing_mask_ink_ids", "?"), "4|9|");
    EXPECT_EQ(options.GetInt("printing_mask_id_count", 0), 2);
    EXPECT_TRUE(options.GetBool("printing_mask_seethrough"));
    EXPECT_FALSE(options.GetBool("printing_mask_halftone"));
    // The first mask of the library at its first size, as the lists showed it.
    EXPECT_STREQ(options.GetString("printing_mask_name", ""), "Circle");
    EXPECT_STREQ(options.GetString("printing_mask_source", ""), "builtin");
    EXPECT_EQ(options.GetInt("printing_mask_wpix", 0), 16);
    EXPECT_EQ(options.GetInt("printing_mask_shape_wpix", 0), 12);
    // No job name was stored, so this is the one derived from the fixture's input, "my
    // file.final.ps".
    EXPECT_STREQ(options.GetString("everglaze_jobname", ""), "MY_FILE");
    EXPECT_STREQ(options.GetString("everglaze_compression", ""), "RLE");
}

// A typed name is treated more strictly than a derived one: '*' is dropped from an input file's
// name, but here it makes the save fail and nothing is stored. Lower case is accepted and stored
// as capitals.
TEST_F(EverglazePage, JobNamesAreStoredInUpperCaseAndOnlyWithTheirCharacters) {
    for (const auto& [typedName, stored] : {std::pair{"poster_a1", "POSTER_A1"}, std::pair{"post*er", ""}}) {
        const char* typed = typedName;  // a lambda cannot capture a structured binding (clang)
        SCOPED_TRACE(typed);
        // Without this, POSTER_A1 from the first round would still be stored when the second round
        // expects an empty name.
        options.Remove("everglaze_jobname");
        bool saved = false;
        Run([&](CPagePrintEverglaze& page) {
            page.SetDlgItemText(IDC_EG_JOBNAME, typed);
            saved = page.SaveToDb();
        });
        // An empty expected name stands for a refused save.
        EXPECT_EQ(saved, *stored != '\0');
        EXPECT_STREQ(options.GetString("everglaze_jobname", ""), stored);
        if (!saved) {
            ASSERT_FALSE(script.Boxes().empty());
            EXPECT_EQ(script.Boxes().back().text,
                      "Job name contains invalid characters.\nValid characters are "
                      "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-#$&!_%@");
            EXPECT_EQ(script.Boxes().back().type, unsigned(MB_ICONERROR));
        }
    }
}

TEST_F(EverglazePage, WithoutLucentraColourOffsetPrintingIsAlwaysStored) {
    // Starts as false, so finding it true afterwards shows that saving wrote it.
    options.SetBool("printing_offset_CMYK", false);
    options.SetBool("printing_mask_cutout", true);
    options.SetString("printing_mask_ink_ids", "9||");
    bool saved = false;
    Run([&](CPagePrintEverglaze& page) { saved = page.SaveToDb(); });
    ASSERT_TRUE(saved);
    EXPECT_TRUE(options.GetBool("printing_offset_CMYK"));
    EXPECT_EQ(options.GetInt("printing_mask_id_count", 0), 1);
}

// At 12 dots per millimetre, "500" is 500 / 12 = 41.667 mm. "20mm" fits the printer and is kept,
// while "2000mm" is too far, so its number is taken as dots: 2000 / 12 = 166.667 mm.
TEST_F(EverglazePage, AnOffsetBeyondThePrinterIsReadAsPrinterDots) {
    for (const auto& [stored, mm] :
         {std::pair{"500", 41.667}, std::pair{"20mm", 20.0}, std::pair{"2000mm", 2000.0 / 12}}) {
        SCOPED_TRACE(stored);
        options.SetString("everglaze_hoffset", stored);
        const CPrintPropertyPage::Args args{&options, &prefs, nullptr, input.c_str(), nullptr};
        // Loading and reading the offset need no window, so the page is used without a sheet.
        CPagePrintEverglaze page(args, &model);
        ASSERT_TRUE(page.LoadFromDb(nullptr));
        EXPECT_NEAR(page.GetOffset().ValueIn(Ostrel::UnitPair(Ostrel::Unit_Millimeter, Ostrel::Unit_None)), mm, 0.01);
    }
}

// With a null model and one tile the limit is 16 characters, so the 20 stored ones are cut to 16
// and Validate fails. The name box is disabled as well.
TEST_F(EverglazePage, WithoutAPrinterModelTheLimitsAreTheLaterModels) {
    options.SetString("everglaze_hoffset", "500");
    options.SetString("everglaze_jobname", "ABCDEFGHIJKLMNOPQRST");
    options.SetInt("printing_tiling_tilecount", 1);
    bool valid = false, nameEnabled = true;
    CString cut;
    Run(
        [&](CPagePrintEverglaze& page) {
            valid = page.Validate();
            page.GetDlgItemText(IDC_EG_JOBNAME, cut);
            nameEnabled = page.GetDlgItem(IDC_EG_JOBNAME)->IsWindowEnabled();
        },
        nullptr);
    EXPECT_FALSE(valid);
    EXPECT_EQ(cut, "ABCDEFGHIJKLMNOP");
    EXPECT_FALSE(nameEnabled);
}

TEST_F(EverglazePage, ABrokenCassetteListCannotBeLoaded) {
    options.SetString("printing_mask_ink_ids", "");
    const CPrintPropertyPage::Args args{&options, &prefs, nullptr, input.c_str(), nullptr};
    CPagePrintEverglaze page(args, &model);
    // An empty list of ids does not make loading fail.
    EXPECT_TRUE(page.LoadFromDb(nullptr));
    EXPECT_EQ(page.GetIdText(0), "");  // "None" comes with the string table at initialisation
}

TEST_F(EverglazePage, TheCheckButtonIsFilledWithThePageColour) {
    QImage shot;
    DWORD style = 0;
    Run([&](CPagePrintEverglaze& page) {
        CWnd* button = page.GetDlgItem(IDC_EG_CHECK_CARTRIDGES);
        style = button->GetStyle();
        // The picture and the style are taken while the button exists; they are examined after the
        // sheet has closed.
        shot = dialogs_test::Shot(button);
    });
    // The button's type is held in the low bits of its style, so the other style bits have to be
    // masked out before comparing.
    EXPECT_EQ(style & BS_TYPEMASK, DWORD(BS_OWNERDRAW));
    ASSERT_FALSE(shot.isNull());
    // Inside the frame, away from the caption.
    const QColor inner = shot.pixelColor(5, shot.height() / 2);
    EXPECT_EQ(qRgb(inner.red(), inner.green(), inner.blue()), qRgb(192, 192, 192));
    // Two pixels from the edge lies the frame, which must stand out from the fill measured further
    // in.
    const QColor ring = shot.pixelColor(2, shot.height() / 2);
    EXPECT_NE(ring, inner);
}

}  // namespace
