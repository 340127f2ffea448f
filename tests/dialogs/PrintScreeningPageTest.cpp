// The Screening print page on its sheet, headless: the "screening" text it reads and writes, the
// frequency shared by all inks, angles turned into -180..180, and what it refuses.
#include <gtest/gtest.h>

#include "dialogs/CPagePrintScreening.h"
#include "dialogs/CPrintPropertySheet.h"
#include "platform/mfc/DialogScript.h"
#include "res/resource.h"
#include "tests/dialogs/DialogsTestSupport.h"

namespace {

// Drives the screening page inside a real modal sheet and checks what it reads from the options,
// holds per ink, accepts and writes back. The fixture creates the two option stores first; a test
// may then put a "screening" text into them, and Run opens a new page on them. While the sheet is
// up, the test's callback types, sends notifications or saves, and copies what it needs into
// locals, which are compared after the sheet has closed. Message boxes are read back through the
// shared dialog script.
class ScreeningPage : public dialogs_test::DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        options.Create();
        prefs.Create();
    }
    // The callback has to be registered before DoModal, which does not return until the sheet
    // closes. The page lives only as long as this call, so act must copy results out rather than
    // keep pointers into it. The sheet ends with Cancel, so a test that wants the options written
    // calls SaveToDb itself.
    void Run(std::function<void(CPagePrintScreening&)> act) {
        const CPrintPropertyPage::Args args{&options, &prefs, nullptr, "/jobs/poster.ps", nullptr};
        CPagePrintScreening page(args);
        CPrintPropertySheet sheet(&options, 799);
        sheet.AddPage(&page);
        dialogs_test::WhenModal([&] {
            act(page);
            sheet.PressButton(CPropertySheet::PSBTN_CANCEL);
        });
        sheet.DoModal();
    }
    // Setting the text alone does not tell the page that the user has left the field, so the
    // notification is sent by hand, with the control id in the low word, the code in the high word
    // and the control's window in lParam.
    static void Type(CPagePrintScreening& page, int id, const char* text, UINT code = EN_KILLFOCUS) {
        page.SetDlgItemText(id, text);
        page.SendMessage(WM_COMMAND, MAKEWPARAM(id, code),
                         reinterpret_cast<LPARAM>(page.GetDlgItem(id)->GetSafeHwnd()));
    }
    // Asks for lines per inch whatever unit the page shows, so expected values do not depend on
    // the unit list.
    static double Lpi(const CPagePrintScreening& page, int ink) {
        return page.GetInk(ink).frequency.ValueIn(Ostrel::UnitPair(Ostrel::Unit_Line, Ostrel::Unit_Inch));
    }

    dialogs_test::ResourceSandbox sandbox;
    tess_mfc::DialogScript script;
    QBXOptsDb options, prefs;
};

TEST(ScreeningAngles, TurnedIntoAHalfTurnEitherWay) {
    const struct {
        const char* typed;
        const char* shown;
        double number;
    } cases[] = {
        {"270", "-90", -90},        {"-190", "170", 170}, {"45.50", "45.50", 45.5}, {"190", "-170", -170},
        {"-200.5", "159.5", 159.5}, {"abc", "abc", 0},    {"720", "0", 0},
    };
    for (const auto& c : cases) {
        // 99 is no expected result, so the 0 wanted for "abc" proves that the function writes the
        // number even when the text is not one. Text already in range keeps its spelling, as
        // "45.50" does, while 270 becomes 270 - 360 = -90.
        double number = 99;
        EXPECT_EQ(CPagePrintScreening::NormaliseAngleText(c.typed, number), c.shown) << c.typed;
        EXPECT_DOUBLE_EQ(number, c.number) << c.typed;
    }
}

TEST_F(ScreeningPage, TheDefaultScreeningRoundTripsByteForByte) {
    options.SetBool("usescreening", true);
    bool saved = false;
    Run([&](CPagePrintScreening& page) { saved = page.SaveToDb(); });
    ASSERT_TRUE(saved);
    EXPECT_STREQ(options.GetString("screening", ""), CPagePrintScreening::kDefaultScreening);
    EXPECT_TRUE(options.GetBool("usescreening"));
    EXPECT_STREQ(options.GetString("qcf", ""), "false");
}

TEST_F(ScreeningPage, EntriesFillTheInksByPosition) {
    // The names in brackets do not choose the ink: the entry labelled Black comes first and so
    // fills ink 0, Cyan. The third piece has no fields to read, and the fourth ink gets no entry,
    // so both stay empty.
    options.SetString("screening", "(Black) 60lpi 15 Round;(Magenta) 60lpi 75 Round;garbage;");
    int cyanShape = -1;
    std::string magentaAngle, yellowAngle, blackShape;
    bool same = true, valid = true;
    Run([&](CPagePrintScreening& page) {
        cyanShape = page.GetInk(0).shape == "Round";
        magentaAngle = page.GetInk(1).angle;
        yellowAngle = page.GetInk(2).angle;  // the piece that cannot be split leaves it alone
        blackShape = page.GetInk(3).shape;
        same = page.UsesSameShape();
        valid = page.Validate();
    });
    EXPECT_EQ(cyanShape, 1);
    EXPECT_EQ(magentaAngle, "75");
    EXPECT_EQ(yellowAngle, "");
    EXPECT_EQ(blackShape, "");
    EXPECT_FALSE(same);
    EXPECT_FALSE(valid);
    ASSERT_FALSE(script.Boxes().empty());
    // Cyan and Magenta are complete, so the first ink to be refused is Yellow, with its empty
    // angle.
    EXPECT_EQ(script.Boxes().back().text, "Invalid screen angle for Yellow");
    EXPECT_EQ(script.Boxes().back().type, unsigned(MB_ICONERROR));
}

TEST_F(ScreeningPage, AFrequencyTypedIsEveryInksWithinOneTo999LinesPerInch) {
    const struct {
        const char* typed;
        bool valid;
    } cases[] = {{"65", true}, {"999", true}, {"1", true}, {"1000", false}, {"0.5", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Starts as the opposite of the expected answer, so the case fails if the callback never
        // runs.
        bool valid = !c.valid;
        double black = 0;
        Run([&](CPagePrintScreening& page) {
            Type(page, IDC_SCR_FREQUENCY, c.typed);
            // Black is the fourth ink, yet it takes the typed value. Even 1000 and 0.5 are stored;
            // only Validate refuses them.
            black = Lpi(page, 3);
            valid = page.Validate();
        });
        EXPECT_DOUBLE_EQ(black, std::atof(c.typed));
        EXPECT_EQ(valid, c.valid);
        if (!c.valid) {
            ASSERT_FALSE(script.Boxes().empty());
            EXPECT_EQ(script.Boxes().back().text, "Invalid frequency for Cyan");
        }
    }
}

TEST_F(ScreeningPage, OnlyKnownShapesAndNumericAnglesAreAccepted) {
    // Each text spoils only its second entry, so the message must name Magenta. The first has a
    // PostScript fragment as its shape, the second an angle that merely starts with a digit.
    const struct {
        const char* screening;
        const char* message;
    } cases[] = {
        {"(Cyan) 50lpi 45 Round;(Magenta) 50lpi 45 {pop}exec;(Yellow) 50lpi 45 Round;(Black) 50lpi 45 Round;(*) "
         "50lpi 45 Round",
         "Invalid shape for Magenta"},
        {"(Cyan) 50lpi 45 Round;(Magenta) 50lpi 4x5 Round;(Yellow) 50lpi 45 Round;(Black) 50lpi 45 Round;(*) 50lpi "
         "45 Round",
         "Invalid screen angle for Magenta"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        options.SetString("screening", c.screening);
        bool saved = true;
        Run([&](CPagePrintScreening& page) { saved = page.SaveToDb(); });
        EXPECT_FALSE(saved);
        ASSERT_FALSE(script.Boxes().empty());
        EXPECT_EQ(script.Boxes().back().text, c.message);
        EXPECT_STREQ(options.GetString("screening", ""), c.screening);  // not rewritten
    }
}

TEST_F(ScreeningPage, AnglesTypedAreTurnedAndTheUnitConvertsTheShownFrequency) {
    std::string angle;
    CString shownAngle, shownFrequency;
    double stored = 0;
    Run([&](CPagePrintScreening& page) {
        Type(page, IDC_SCR_ANGLE, "270");
        angle = page.GetInk(0).angle;
        page.GetDlgItemText(IDC_SCR_ANGLE, shownAngle);
        auto* units = static_cast<CComboBox*>(page.GetDlgItem(IDC_SCR_FREQUENCY_UNIT));
        // SetCurSel sends no CBN_SELCHANGE, so the next call sends it for the page to convert the
        // shown value.
        units->SetCurSel(1);  // lines per millimetre
        page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SCR_FREQUENCY_UNIT, CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(units->GetSafeHwnd()));
        page.GetDlgItemText(IDC_SCR_FREQUENCY, shownFrequency);
        stored = Lpi(page, 0);
    });
    EXPECT_EQ(angle, "-90");
    EXPECT_EQ(shownAngle, "-90");
    // 50 lines per inch / 25.4 = 1.9685 lines per millimetre, to four decimals.
    EXPECT_EQ(shownFrequency, "1.9685");
    // The stored frequency must not be read back from the rounded text: 1.9685 * 25.4 gives
    // 49.9999, not 50.
    EXPECT_DOUBLE_EQ(stored, 50);
}

TEST_F(ScreeningPage, TheSameShapeGoesToAllInks) {
    // Magenta alone differs, so its change from Line to Round shows that the shape was passed on.
    options.SetString("screening",
                      "(Cyan) 50lpi 45 Round;(Magenta) 50lpi 45 Line;(Yellow) 50lpi 45 Round;(Black) "
                      "50lpi 45 Round;(*) 50lpi 45 Round");
    std::string magenta;
    Run([&](CPagePrintScreening& page) {
        // CheckDlgButton only sets the mark; the click notification that follows is what makes the
        // page act.
        page.CheckDlgButton(IDC_SCR_SAME_SHAPE, 1);
        page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SCR_SAME_SHAPE, BN_CLICKED),
                         reinterpret_cast<LPARAM>(page.GetDlgItem(IDC_SCR_SAME_SHAPE)->GetSafeHwnd()));
        magenta = page.GetInk(1).shape;
    });
    EXPECT_EQ(magenta, "Round");
}

}  // namespace
