// The print-option page base: when a page may be left, applied and asked about by its siblings,
// how a refused option is reported, and which controls sit on the page colour.
#include <gtest/gtest.h>

#include "dialogs/CPrintPropertySheet.h"
#include "platform/mfc/DialogScript.h"
#include "tests/dialogs/DialogsTestSupport.h"

namespace {

class PageBase : public dialogs_test::DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        options.Create();
        options.SetString("layScale", "100");
        options.SetString("printing_copies", "2");
        sheet.AddPage(&a);
        sheet.AddPage(&b);
    }
    // Runs the sheet, acting on it once it is up; the sheet is then cancelled.
    void Run(std::function<void()> act) {
        dialogs_test::WhenModal([this, act = std::move(act)] {
            act();
            sheet.PressButton(CPropertySheet::PSBTN_CANCEL);
        });
        sheet.DoModal();
    }

    dialogs_test::ResourceSandbox sandbox;
    tess_mfc::DialogScript script;
    QBXOptsDb options;
    dialogs_test::StubPage a{&options, {"layScale"}};
    dialogs_test::StubPage b{&options, {"printing_copies"}, IDD_STUB_PAGE_B};
    CPrintPropertySheet sheet{&options, 799};
};

TEST_F(PageBase, WhileTheSheetLoadsEveryPageCountsAsValid) {
    bool validDuringLoad = false;
    int readsDuringLoad = -1;
    b.onLoad = [&] {  // page A has its window by now
        a.valid = false;
        validDuringLoad = a.Validate();
        readsDuringLoad = a.validateReads;
        a.valid = true;
    };
    Run([] {});
    EXPECT_TRUE(validDuringLoad);
    EXPECT_EQ(readsDuringLoad, 0);
    EXPECT_TRUE(sheet.IsInitialized());
}

TEST_F(PageBase, APageThatCannotSaveCannotBeLeftNorApplied) {
    int activeAfterClick = -1;
    bool applied = true;
    Run([&] {
        a.saves = false;
        sheet.SetActivePage(1);  // as a click on the tab does
        activeAfterClick = sheet.GetActiveIndex();
        a.saves = true;
        sheet.SetActivePage(1);
        a.saves = false;
        applied = a.OnApply();
    });
    EXPECT_EQ(activeAfterClick, 0);
    EXPECT_FALSE(applied);
    EXPECT_EQ(sheet.GetActivePage(), &a);  // the refusing page shows itself
    ASSERT_FALSE(script.Boxes().empty());
    EXPECT_EQ(script.Boxes().back().text, "An error occurred saving the options.");
    EXPECT_EQ(script.Boxes().back().caption, "Error");
    EXPECT_EQ(script.Boxes().back().type, unsigned(MB_ICONWARNING));
}

TEST_F(PageBase, LeavingAPageThatWasNeverLoadedSavesNothing) {
    dialogs_test::StubPage alone(&options, {"layScale"});
    EXPECT_TRUE(alone.OnKillActive());
    EXPECT_EQ(alone.saveCalls, 0);
    alone.CPrintPropertyPage::LoadFromDb(nullptr);
    EXPECT_TRUE(alone.OnKillActive());
    EXPECT_EQ(alone.saveCalls, 1);
}

TEST_F(PageBase, AnInvalidPageAnswersItsSiblingsWithItsPlace) {
    std::vector<int> answers;
    Run([&] {
        sheet.SetActivePage(1);
        b.valid = false;
        answers = {b.FirstInvalidPageIndex(1, &a), b.FirstInvalidPageIndex(1, &b), b.FirstInvalidPageIndex(0, &a),
                   static_cast<int>(b.SendMessage(PSM_QUERYSIBLINGS, 1, reinterpret_cast<LPARAM>(&a)))};
        b.valid = true;
        answers.push_back(b.FirstInvalidPageIndex(1, &a));
    });
    // Asked by another page: its index + 1; by itself, with another code or when valid: 0.
    EXPECT_EQ(answers, (std::vector<int>{2, 0, 0, 2, 0}));
}

TEST_F(PageBase, ARefusedOptionIsShownAndTheSaveGoesOn) {
    QBXOptsDb none;  // no database to take the value
    dialogs_test::StubPage page(&none, {"layScale"});
    EXPECT_TRUE(page.SaveToDb());
    EXPECT_TRUE(page.HasSetError());
    ASSERT_EQ(script.Boxes().size(), 1u);
    EXPECT_EQ(script.Boxes()[0].caption, "Error setting option.");
    EXPECT_EQ(script.Boxes()[0].type, unsigned(MB_ICONWARNING));

    dialogs_test::StubPage refusing(&options, {"layScale"});
    refusing.saves = false;
    refusing.OnOK();
    EXPECT_EQ(script.Boxes().back().text, "An error occurred saving the options.");
}

TEST_F(PageBase, LabelsAndDisabledFieldsSitOnThePageColour) {
    QImage shot;
    CRect label, enabled, disabled;
    Run([&] {
        auto place = [this](int id) {
            CRect r;
            a.GetDlgItem(id)->GetWindowRect(&r);
            a.ScreenToClient(&r);
            return r;
        };
        label = place(IDC_STUB_LABEL);
        enabled = place(IDC_STUB_VALUE);
        disabled = place(IDC_STUB_DISABLED);
        shot = dialogs_test::Shot(&a);
    });
    ASSERT_FALSE(shot.isNull());
    const QColor page(192, 192, 192);
    EXPECT_EQ(shot.pixelColor(label.right - 2, label.CenterPoint().y), page);
    EXPECT_EQ(shot.pixelColor(disabled.CenterPoint().x + 20, disabled.CenterPoint().y), page);
    EXPECT_NE(shot.pixelColor(enabled.CenterPoint().x + 20, enabled.CenterPoint().y), page);
    EXPECT_EQ(shot.pixelColor(label.left, label.bottom + 30), page);  // the page itself
}

}  // namespace
