/*
 * Runs the DDX helpers in both directions against an edit and a combo box on a Qt-backed CWnd, and
 * loads an image from the resources. An exchange test hands a lambda to the fixture's Run, which
 * builds a CDataExchange for one direction and turns a CUserException into false. The exchanged
 * variables live in the test bodies, so a test can see what a refused or empty control does to
 * them.
 */
#include "core/ui/DialogExchange.h"

#include <gtest/gtest.h>

#include "core/ui/ResourceImage.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/DialogScript.h"
#include "res/TessalineResources.h"
#include "tests/support/QtTestApp.h"

namespace {

constexpr int IDC_VALUE = 100, IDC_CHOICE = 101;
const Ostrel::UnitPair kMm{Ostrel::Unit_Millimeter, Ostrel::Unit_None};

class Exchange : public testing::Test {
  protected:
    void SetUp() override {
        tess_test::EnsureQtApp();
        // The parent needs its widget first, because both controls are created as its children.
        dialog.AttachWidget(new QWidget, nullptr, 0);
        edit = CreateControl("Edit", "", WS_VISIBLE, &dialog, IDC_VALUE);
        combo = CreateControl("ComboBox", "", CBS_DROPDOWNLIST, &dialog, IDC_CHOICE);
    }
    bool Run(bool save, const std::function<void(CDataExchange*)>& ddx) {
        // With save false the variable goes to the control; with save true the control is read
        // back into the variable.
        CDataExchange dx(&dialog, save);
        try {
            ddx(&dx);
        } catch (const CUserException&) {
            return false;
        }
        return true;
    }
    // Declared before the controls so that it is destroyed after them; members go in reverse
    // order.
    CWnd dialog;
    std::unique_ptr<CWnd> edit, combo;
};

TEST_F(Exchange, DoublesBothWaysAndANonNumberIsRefused) {
    double value = 2.5;
    EXPECT_TRUE(Run(false, [&](CDataExchange* dx) { DDX_Double(dx, IDC_VALUE, value); }));
    EXPECT_EQ(edit->GetWindowText(), "2.5");
    edit->SetWindowText("12.75");
    EXPECT_TRUE(Run(true, [&](CDataExchange* dx) { DDX_Double(dx, IDC_VALUE, value); }));
    EXPECT_DOUBLE_EQ(value, 12.75);
    tess_mfc::DialogScript script;
    edit->SetWindowText("wide");
    EXPECT_FALSE(Run(true, [&](CDataExchange* dx) { DDX_Double(dx, IDC_VALUE, value); }));
    // The refused text "wide" must not reach the variable, which keeps the 12.75 of the previous
    // save.
    EXPECT_DOUBLE_EQ(value, 12.75);
    ASSERT_EQ(script.Boxes().size(), 1u);
    EXPECT_EQ(script.Boxes()[0].text, "Please enter a number.");
}

TEST_F(Exchange, AQuantityTheUserLeftAloneKeepsItsExactValue) {
    Ostrel::Quantity q(1.0 / 3.0, Ostrel::Unit_Inch, Ostrel::Unit_None);
    EXPECT_TRUE(Run(false, [&](CDataExchange* dx) { DDX_Quantity(dx, IDC_VALUE, q, kMm); }));
    EXPECT_EQ(edit->GetWindowText(), q.Format(kMm, 4, false));
    // The edit shows 1/3 inch as millimetres rounded to four places, about 8.4667, so reading that
    // text back would lose precision. Unchanged text must therefore leave both the value and the
    // inch unit alone.
    EXPECT_TRUE(Run(true, [&](CDataExchange* dx) { DDX_Quantity(dx, IDC_VALUE, q, kMm); }));
    EXPECT_DOUBLE_EQ(q.GetValue(), 1.0 / 3.0);
    EXPECT_EQ(q.GetUnits(), Ostrel::UnitPair(Ostrel::Unit_Inch, Ostrel::Unit_None));
    // A number typed without a unit is taken in the display unit, here 25 mm.
    edit->SetWindowText("25");
    EXPECT_TRUE(Run(true, [&](CDataExchange* dx) { DDX_Quantity(dx, IDC_VALUE, q, kMm); }));
    EXPECT_DOUBLE_EQ(q.ValueIn(kMm), 25.0);
}

TEST_F(Exchange, ComboItemDataSelectsByDataOrNothing) {
    auto* box = static_cast<CComboBox*>(combo.get());
    for (int data : {300, 600, 720}) box->SetItemData(box->AddString(std::to_string(data).c_str()), data);
    int dpi = 720;
    EXPECT_TRUE(Run(false, [&](CDataExchange* dx) { DDX_CBItemData(dx, IDC_CHOICE, dpi); }));
    EXPECT_EQ(box->GetCurSel(), 2);
    dpi = 1200;
    Run(false, [&](CDataExchange* dx) { DDX_CBItemData(dx, IDC_CHOICE, dpi); });
    // No item carries 1200, so the earlier selection of index 2 is cleared rather than left
    // showing a wrong value.
    EXPECT_EQ(box->GetCurSel(), CB_ERR);
    Run(true, [&](CDataExchange* dx) { DDX_CBItemData(dx, IDC_CHOICE, dpi); });
    // Saving without a selection overwrites the variable with CB_ERR; it does not keep the 1200.
    EXPECT_EQ(dpi, CB_ERR);
    box->SetCurSel(1);
    Run(true, [&](CDataExchange* dx) { DDX_CBItemData(dx, IDC_CHOICE, dpi); });
    EXPECT_EQ(dpi, 600);
}

TEST(LoadResourceImage, ThePngOfTheResourcesOrNull) {
    tess_test::EnsureQtApp();
    tess_mfc::RegisterResources(&TessalineResources());
    auto logo = LoadResourceImage(IDB_ABOUT_LOGO, "PNG");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->size(), QSize(64, 64));
    // The type is part of the lookup: the same ID under another type finds nothing.
    EXPECT_EQ(LoadResourceImage(IDB_ABOUT_LOGO, "BITMAP"), nullptr);
    EXPECT_EQ(LoadResourceImage(4711, "PNG"), nullptr);
}

}  // namespace
