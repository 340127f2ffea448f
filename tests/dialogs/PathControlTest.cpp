/*
 * Checks how a path control binds to a combo box of a host dialog and what its list does
 * afterwards. Each test gets a fresh host window, binds a control through a data exchange that
 * loads rather than saves, and then looks at the button the binding made, the list and the
 * selected path. The controls are locals of the tests, while the host belongs to the fixture and
 * is destroyed before the resources are unregistered.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <string>

#include "dialogs/controls/PathControl.h"
#include "platform/mfc/CDialog.h"
#include "tests/dialogs/DialogsTestSupport.h"

namespace {

class PathControls : public dialogs_test::DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        ASSERT_TRUE(host.Create(IDD_PATH_HOST));
    }
    void TearDown() override {
        host.DestroyWindow();
        DialogTest::TearDown();
    }
    // Runs the exchange in the loading direction, so nothing is read back from the combo; the
    // options are the only part a test varies.
    bool Bind(Ostrel::PathControl& control, std::uint32_t options) {
        return RunDataExchange(&host, FALSE, [&](CDataExchange* dx) {
            DDX_PathControl(dx, IDC_PATH_COMBO, control, 0, options, "Choose", "...", "Pick a file", "All|*.*||", "");
        });
    }
    int Buttons() { return static_cast<int>(host.GetWidget()->findChildren<QPushButton*>().size()); }

    dialogs_test::ResourceSandbox sandbox;
    CDialog host;
};

TEST_F(PathControls, TheButtonTakesTheFirstFreeIdFrom2000) {
    // With taken at 2, plain buttons hold 2000 and 2001, so the control's button has to get 2002.
    for (int taken : {0, 1, 2}) {
        SCOPED_TRACE(taken);
        // A new host for each round, so that no button of the round before still holds an id.
        host.DestroyWindow();
        ASSERT_TRUE(host.Create(IDD_PATH_HOST));
        std::vector<std::unique_ptr<CButton>> others;
        for (int i = 0; i < taken; ++i) {
            others.push_back(std::make_unique<CButton>());
            ASSERT_TRUE(others.back()->Create("x", WS_CHILD, CRect(0, 0, 5, 5), &host, 2000 + i));
        }
        Ostrel::PathComboBox combo;
        ASSERT_TRUE(Bind(combo, 0));
        ASSERT_TRUE(combo.GetButton());
        EXPECT_EQ(combo.GetButton()->GetDlgCtrlID(), 2000 + taken);
        EXPECT_EQ(Ostrel::PathControl::FromHandle(combo.GetSafeHwnd()), &combo);
        host.DestroyWindow();
    }
}

TEST_F(PathControls, APathOutsideTheListIsAddedAndASecondBindingChangesNothing) {
    Ostrel::PathComboBox combo;
    ASSERT_TRUE(Bind(combo, Ostrel::PathControl::kSave));
    const int buttons = Buttons();
    combo.SetPath("/srv/jobs/a.ps");
    EXPECT_EQ(combo.GetCount(), 1);
    EXPECT_EQ(combo.GetPath().str(), "/srv/jobs/a.ps");
    combo.SetPath("/srv/jobs/a.ps");
    EXPECT_EQ(combo.GetCount(), 1);
    // Every argument that could differ does: another id, kFolder for kSave, another title and a
    // default path. The button count, options and title must still be those of the first binding.
    ASSERT_TRUE(RunDataExchange(&host, FALSE, [&](CDataExchange* dx) {
        DDX_PathControl(dx, IDC_PATH_COMBO, combo, 7, Ostrel::PathControl::kFolder, "Other", "...", "", "", "/x");
    }));
    EXPECT_EQ(Buttons(), buttons);
    EXPECT_EQ(combo.GetOptions(), Ostrel::PathControl::kSave);
    EXPECT_EQ(combo.GetTitle().str(), "Choose");
}

TEST_F(PathControls, TheProfileListRefillsAfterTheLibraryChangedAndKeepsItsSelection) {
    // The test and the control share the library, so a profile added here is one the control can
    // find later.
    auto library = std::make_shared<Ostrel::ICCProfileLib>();
    const std::string folder = "/usr/share/color/icc/ghostscript/";
    Ostrel::ICCProfileControl profiles([](const Ostrel::ICCProfileInfo&) { return true; }, library);
    ASSERT_TRUE(Bind(profiles, 0));
    profiles.SetPath((folder + "a98.icc").c_str());
    ASSERT_EQ(profiles.GetCount(), 1);
    EXPECT_EQ(profiles.GetPath().str(), folder + "a98.icc");
    library->Add(folder + "esrgb.icc");  // another window adds a profile
    EXPECT_EQ(profiles.GetCount(), 1);
    // The refill waits for the list to open: the count is still 1 after Add and becomes 2 only
    // once the host gets the combo's drop-down notification, with the selection kept.
    host.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PATH_COMBO, CBN_DROPDOWN),
                     reinterpret_cast<LPARAM>(profiles.GetSafeHwnd()));
    EXPECT_EQ(profiles.GetCount(), 2);
    EXPECT_EQ(profiles.GetPath().str(), folder + "a98.icc");
    profiles.SetPath("");
    EXPECT_TRUE(profiles.GetPath().IsEmpty());
    profiles.SetPath((folder + "no-such.icc").c_str());  // no profile: nothing changes
    EXPECT_TRUE(profiles.GetPath().IsEmpty());
}

}  // namespace
