/*
 * Checks texts with numbered marks such as %1 that are filled with arguments. A table first runs
 * the plain functions that count and fill the marks; then a dialog from a resource does the same
 * through static and button controls. The controls take their template from the text the dialog
 * gives them, so the dialog has to be created and its members bound by a data exchange before
 * SetFormatted is called.
 */
#include <gtest/gtest.h>

#include "platform/mfc/CDialog.h"
#include "tests/dialogs/DialogsTestSupport.h"
#include "widgets/CFormattedButton.h"
#include "widgets/CFormattedStatic.h"
#include "widgets/FormattedText.h"

namespace {

TEST(FormattedText, CountsAndFillsInserts) {
    const struct {
        const char* text;
        // The number of marks in the text, not the highest one used: "%3 only" counts 1.
        int inserts;
        std::vector<const char*> args;
        const char* shown;
    } cases[] = {
        {"Version %1", 1, {"1.6"}, "Version 1.6"},
        {"Printing area %1%%", 1, {"84"}, "Printing area 84%"},
        {"%1 x %2 pixels (%3 x %4 %5)", 5, {"100", "50", "8.5", "4.2", nullptr}, "100 x 50 pixels (8.5 x 4.2 )"},
        {"No inserts here", 0, {"ignored"}, "No inserts here"},
        // An absent argument never leaves its insert on the screen, whatever the count says.
        {"%3 only", 1, {}, " only"},
        {"%2 of %1", 2, {"one", nullptr}, " of one"},
        {"100%", 0, {}, "100%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormattedText::CountInserts(c.text), c.inserts) << c.text;
        // All places start as null, so those past the case's own arguments count as absent. A case
        // may list at most kMaxInserts arguments.
        const char* args[FormattedText::kMaxInserts] = {};
        for (size_t i = 0; i < c.args.size(); ++i) args[i] = c.args[i];
        EXPECT_EQ(FormattedText::Format(c.text, args), c.shown) << c.text;
    }
}

class FormattedDialog : public CDialog {
  public:
    FormattedDialog() : CDialog(IDD_FORMATTED) {}
    CFormattedStatic pixels, area, version, plain;
    CFormattedButton button;

  protected:
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Control(dx, IDC_FMT_PIXELS, pixels);
        DDX_Control(dx, IDC_FMT_AREA, area);
        DDX_Control(dx, IDC_FMT_VERSION, version);
        DDX_Control(dx, IDC_FMT_PLAIN, plain);
        DDX_Control(dx, IDC_FMT_BUTTON, button);
    }
};

class FormattedControls : public dialogs_test::DialogTest {};

TEST_F(FormattedControls, KeepTheirTemplateFromTheDialog) {
    FormattedDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_FORMATTED));
    // The exchange runs DDX_Control for the five members, which must be bound before the calls
    // below reach their windows.
    dialog.UpdateData(FALSE);
    EXPECT_EQ(dialog.pixels.GetInsertCount(), 5);
    EXPECT_EQ(dialog.area.GetInsertCount(), 1);
    dialog.version.SetFormatted("1.5");
    dialog.version.SetFormatted("1.6");
    EXPECT_EQ(dialog.version.GetWindowText(), "Version 1.6");  // formatted from the template each time
    // Four arguments for five marks: the fifth counts as absent, which leaves "4.2 )" with its
    // space.
    dialog.pixels.SetFormatted("100", "50", "8.5", "4.2");
    EXPECT_EQ(dialog.pixels.GetWindowText(), "100 x 50 pixels (8.5 x 4.2 )");
    dialog.area.SetFormatted("84");
    EXPECT_EQ(dialog.area.GetWindowText(), "Printing area 84%");
    dialog.plain.SetFormatted("x");
    EXPECT_EQ(dialog.plain.GetWindowText(), "No inserts here");
    dialog.button.SetFormatted("3");
    EXPECT_EQ(dialog.button.GetWindowText(), "Copies 3");
    EXPECT_EQ(dialog.button.GetTemplate(), "Copies %1");
    dialog.DestroyWindow();
}

}  // namespace
