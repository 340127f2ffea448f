/*
 * Checks the fields for a file or folder path that come with a browse button, and the exchange
 * that moves such a path to and from an option database. The fixture creates a host dialog, and a
 * data exchange binds a control to one of its items; as the binding also makes the button, it has
 * to come before clicks, pointer moves and checks of places. Answers to file choosers and message
 * boxes are queued in a script beforehand, and the script is asked afterwards what was shown.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <fstream>
#include <string>

#include "platform/mfc/CDialog.h"
#include "platform/mfc/DialogScript.h"
#include "tests/dialogs/DialogsTestSupport.h"
#include "widgets/CGetFilenameControl.h"
#include "widgets/CGetFolderControl.h"
#include "widgets/PathControl.h"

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
    // Binds a path control to the combo box by an exchange towards the screen. The title "Choose"
    // and the tip "Pick a file" are the values that tests look for later.
    bool Bind(Ostrel::PathControl& control, std::uint32_t options) {
        return RunDataExchange(&host, FALSE, [&](CDataExchange* dx) {
            DDX_PathControl(dx, IDC_PATH_COMBO, control, 0, options, "Choose", "...", "Pick a file", "All|*.*||", "");
        });
    }
    // Binds a file name control to the edit. The title "Job file" heads its choosers and boxes,
    // and the last 0 is the string number for the button's text.
    bool BindFile(CGetFilenameControl& control, std::uint32_t flags) {
        return RunDataExchange(&host, FALSE, [&](CDataExchange* dx) {
            DDX_FilenameControl(dx, IDC_PATH_EDIT, control, flags, "Job file", "PostScript|*.ps||", 0);
        });
    }
    // Counts the push buttons at any depth below the host, so a test can tell whether a binding
    // made another one.
    int Buttons() { return static_cast<int>(host.GetWidget()->findChildren<QPushButton*>().size()); }
    // Gives a window's place in the host's client coordinates, so that a field and its button can
    // be compared directly.
    CRect Place(CWnd& wnd) {
        CRect rect;
        wnd.GetWindowRect(&rect);
        host.ScreenToClient(&rect);
        return rect;
    }

    // Declared first and so destroyed last: the folder with the test's files outlives the script
    // and the host.
    dialogs_test::ResourceSandbox sandbox;
    tess_mfc::DialogScript script;
    CDialog host;
};

// The pointer moved over a button, as the user does before its tip shows.
void PointAt(CWnd& button) {
    QWidget* widget = button.GetWidget();
    const QPointF inside(2, 2);
    QMouseEvent move(QEvent::MouseMove, inside, widget->mapToGlobal(inside), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // The event is handled before this returns, so a tip that the button makes on its first
    // message can be checked right away.
    QApplication::sendEvent(widget, &move);
}

TEST_F(PathControls, EachPickersButtonShowsItsTipOnceThePointerReachesIt) {
    CGetFolderControl folder;
    CGetFilenameControl file;
    Ostrel::PathComboBox combo;
    ASSERT_TRUE(RunDataExchange(&host, FALSE,
                                [&](CDataExchange* dx) { DDX_FolderControl(dx, IDC_PATH_EDIT, folder, 0, "Folder"); }));
    ASSERT_TRUE(Bind(combo, 0));
    const struct {
        const char* picker;
        CPickerButton* button;
        const char* tip;
    } cases[] = {{"folder", &folder.GetButton(), "Modify"}, {"path", combo.GetButton(), "Pick a file"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picker);
        // The combo box hands out its button as a pointer, so that is checked before the window
        // behind it.
        ASSERT_TRUE(c.button && c.button->GetSafeHwnd());
        EXPECT_FALSE(c.button->GetToolTip().GetSafeHwnd());  // made at the first message only
        PointAt(*c.button);
        ASSERT_TRUE(c.button->GetToolTip().GetSafeHwnd());
        EXPECT_EQ(c.button->GetToolTip().GetTipText(c.button).str(), c.tip);
    }
    // The file name control binds to the same edit as the folder control did, so the host is made
    // anew to give it an untouched one.
    folder.DestroyWindow();
    host.DestroyWindow();
    ASSERT_TRUE(host.Create(IDD_PATH_HOST));
    ASSERT_TRUE(BindFile(file, 0));
    PointAt(file.GetButton());
    EXPECT_EQ(file.GetButton().GetToolTip().GetTipText(&file.GetButton()).str(), "Modify");
}

TEST_F(PathControls, AFileNameEditGivesItsRightEndToTheButtonOnce) {
    CGetFilenameControl file;
    CWnd* edit = host.GetDlgItem(IDC_PATH_EDIT);
    // Taken before the binding, which makes the edit narrower: the field and its button together
    // must fill this place.
    const CRect before = Place(*edit);
    const int buttons = Buttons();
    ASSERT_TRUE(BindFile(file, 0));
    CWnd* button = host.GetDlgItem(CModifyButton::kId);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->GetWindowText().str(), "Browse...");  // string 0 is missing
    // The button ends where the edit used to end, and the field stops one pixel short of the
    // button.
    const CRect field = Place(file), knob = Place(*button);
    EXPECT_EQ(knob.right, before.right);
    EXPECT_EQ(field.right, knob.left - 1);
    EXPECT_EQ(field.left, before.left);
    EXPECT_EQ(knob.top, before.top);
    EXPECT_EQ(knob.Height(), before.Height());
    EXPECT_GT(knob.Width(), 0);
    // Binding the same control again takes over the new flags, but makes no second button and does
    // not narrow the field once more.
    ASSERT_TRUE(BindFile(file, CGetFilenameControl::kMustExist));
    EXPECT_EQ(Buttons(), buttons + 1);
    EXPECT_EQ(Place(file), field);
    EXPECT_EQ(file.GetFlags(), CGetFilenameControl::kMustExist);

    // The button follows the edit's enabling.
    file.EnableWindow(FALSE);
    EXPECT_FALSE(button->IsWindowEnabled());
    file.EnableWindow(TRUE);
    EXPECT_TRUE(button->IsWindowEnabled());
}

TEST_F(PathControls, BrowsingForAFileAsksBeforeAnExistingOneIsTaken) {
    const std::string existing = sandbox.temp.file("old.ps"), fresh = sandbox.temp.file("new.ps");
    // This file exists on disk, while the second path is just a name, so the question is due for
    // the first alone.
    std::ofstream(existing) << "%!";
    CGetFilenameControl file;
    ASSERT_TRUE(BindFile(file, CGetFilenameControl::kAskReplace));
    file.SetWindowText("start.ps");
    // The answers are used in this order: the existing file is chosen, the question is answered
    // No, and the chooser opens again, where the new name is taken without a question. That makes
    // two choosers and one box.
    script.AnswerChooser({existing});
    script.AnswerBox(IDNO);  // the dialog stays open
    script.AnswerChooser({fresh});
    dialogs_test::Click(&file.GetButton());
    ASSERT_EQ(script.Choosers(), (std::vector<std::string>{"Job file", "Job file"}));
    ASSERT_EQ(script.Boxes().size(), 1u);
    EXPECT_EQ(script.Boxes()[0].text, existing + "\nThis file already exists.\nReplace existing file?");
    EXPECT_EQ(script.Boxes()[0].caption, "Job file");
    EXPECT_EQ(file.GetWindowText().str(), fresh);

    script.AnswerChooser({});  // cancelled: the name stays
    dialogs_test::Click(&file.GetButton());
    EXPECT_EQ(file.GetWindowText().str(), fresh);
}

TEST_F(PathControls, TheFileNameCheckRefusesAMissingFileAndAsksBeforeReplacing) {
    const std::string existing = sandbox.temp.file("old.ps");
    std::ofstream(existing) << "%!";
    constexpr std::uint32_t kAsk = CGetFilenameControl::kAskReplace, kMust = CGetFilenameControl::kMustExist;
    const struct {
        std::uint32_t flags;
        std::string name;
        int answer;  // to the replace question, 0: none is asked
        bool passes;
        const char* refusal;
    } cases[] = {
        {kAsk | kMust, existing, IDYES, true, nullptr},
        {kAsk | kMust, existing, IDNO, false, nullptr},
        {kAsk | kMust, sandbox.temp.file("none.ps"), 0, false, "Please select a valid file name"},
        {kMust, sandbox.temp.path(), 0, false, "Please select a valid file name"},  // a folder
        {kAsk, sandbox.temp.file("none.ps"), 0, true, nullptr},
        {0, existing, 0, true, nullptr},
    };
    CGetFilenameControl file;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + " " + std::to_string(c.flags) + " " + std::to_string(c.answer));
        // One control serves all the cases; binding it again changes its flags.
        ASSERT_TRUE(BindFile(file, c.flags));
        file.SetWindowText(c.name.c_str());
        if (c.answer) script.AnswerBox(c.answer);
        // The script keeps the boxes of all cases, so each case counts from where the one before
        // it ended.
        const size_t boxes = script.Boxes().size();
        // TRUE is the saving direction, in which values are checked; a name that is refused makes
        // the whole exchange fail.
        EXPECT_EQ(RunDataExchange(&host, TRUE, [&](CDataExchange* dx) { DDV_FilenameControl(dx, file); }), c.passes);
        // The condition covers both the question and the refusal: a case shows one box if it has
        // either, and none otherwise.
        ASSERT_EQ(script.Boxes().size() - boxes, c.answer || c.refusal ? 1u : 0u);
        if (c.refusal) {
            EXPECT_EQ(script.Boxes().back().text, c.refusal);
        }
        if (c.answer) {
            EXPECT_NE(script.Boxes().back().text.find("Replace existing file?"), std::string::npos);
        }
    }
}

// An option database with path options by number.
class TestBinding : public Ostrel::PathOptionBinding {
  public:
    // A null database is the case in which an exchange must leave both the control and the option
    // alone.
    QBXopt_db* GetOptionDb() override { return withDb ? options.GetDb() : nullptr; }
    // Option 7 is the only one with a name, so the exchange below has to use this number.
    const char* GetOptionName(int option) override { return option == 7 ? "iccProfile" : nullptr; }

    QBXOptsDb options;
    bool withDb = true;
};

TEST_F(PathControls, AnOptionExchangeMovesThePathOfTheRegisteredControl) {
    Ostrel::PathComboBox combo;
    ASSERT_TRUE(Bind(combo, 0));
    TestBinding binding;
    binding.options.Create();
    // The exchange is given just the item's id, not the combo box, and finds the control that was
    // bound to it. The binding above therefore has to come first.
    auto exchange = [&](BOOL save) {
        return RunDataExchange(&host, save,
                               [&](CDataExchange* dx) { DDX_PathControlOption(dx, binding, IDC_PATH_COMBO, 7); });
    };
    binding.options.SetString("iccProfile", "/srv/icc/a.icc");
    ASSERT_TRUE(exchange(FALSE));
    EXPECT_EQ(combo.GetPath().str(), "/srv/icc/a.icc");
    combo.SetPath("/srv/icc/b.icc");
    ASSERT_TRUE(exchange(TRUE));
    EXPECT_STREQ(binding.options.GetString("iccProfile", "?"), "/srv/icc/b.icc");
    combo.SetCurSel(-1);  // nothing chosen stores no path
    ASSERT_TRUE(exchange(TRUE));
    // The fallback is "?", so an empty answer shows that an empty path was stored, not that the
    // option is missing.
    EXPECT_STREQ(binding.options.GetString("iccProfile", "?"), "");
    binding.withDb = false;  // without a database nothing moves
    combo.SetPath("/srv/icc/c.icc");
    ASSERT_TRUE(exchange(TRUE));
    // Still empty from the step before: c.icc did not reach the options, although the exchange
    // itself succeeds.
    EXPECT_STREQ(binding.options.GetString("iccProfile", "?"), "");
}

TEST_F(PathControls, TheButtonTakesTheFirstFreeIdFrom2000) {
    // With none, one or two ids taken from 2000 on, the button must get 2000, 2001 or 2002.
    for (int taken : {0, 1, 2}) {
        SCOPED_TRACE(taken);
        host.DestroyWindow();
        ASSERT_TRUE(host.Create(IDD_PATH_HOST));
        // Held by pointer so that a button object keeps its address while the vector grows. They
        // live to the end of the round, past the binding that looks for a free id.
        std::vector<std::unique_ptr<CButton>> others;
        for (int i = 0; i < taken; ++i) {
            others.push_back(std::make_unique<CButton>());
            // Created without WS_VISIBLE: a hidden window's id counts as taken too.
            ASSERT_TRUE(others.back()->Create("x", WS_CHILD, CRect(0, 0, 5, 5), &host, 2000 + i));
        }
        Ostrel::PathComboBox combo;
        ASSERT_TRUE(Bind(combo, 0));
        ASSERT_TRUE(combo.GetButton());
        EXPECT_EQ(combo.GetButton()->GetDlgCtrlID(), 2000 + taken);
        // The window handle must lead back to this very object, which is how a control is found
        // when only its window is known.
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
    // The same path a second time is found in the list, so the count stays at 1.
    combo.SetPath("/srv/jobs/a.ps");
    EXPECT_EQ(combo.GetCount(), 1);
    // Offers another title, other options and a path; none of them may take effect, so the checks
    // below expect the values of the first binding.
    ASSERT_TRUE(RunDataExchange(&host, FALSE, [&](CDataExchange* dx) {
        DDX_PathControl(dx, IDC_PATH_COMBO, combo, 7, Ostrel::PathControl::kFolder, "Other", "...", "", "", "/x");
    }));
    EXPECT_EQ(Buttons(), buttons);
    EXPECT_EQ(combo.GetOptions(), Ostrel::PathControl::kSave);
    EXPECT_EQ(combo.GetTitle().str(), "Choose");
    combo.EnableWindow(FALSE);  // the button follows the box
    EXPECT_FALSE(combo.GetButton()->IsWindowEnabled());
    combo.EnableWindow(TRUE);
    EXPECT_TRUE(combo.GetButton()->IsWindowEnabled());
}

TEST_F(PathControls, TheProfileListRefillsAfterTheLibraryChangedAndKeepsItsSelection) {
    // The library is shared with the control, so the test can add to it without the control being
    // told.
    auto library = std::make_shared<Ostrel::ICCProfileLib>();
    const std::string folder = "/usr/share/color/icc/ghostscript/";
    // The filter accepts every profile, so it keeps none out of the list.
    Ostrel::ICCProfileControl profiles([](const Ostrel::ICCProfileInfo&) { return true; }, library);
    ASSERT_TRUE(Bind(profiles, 0));
    // Setting the path also brings its profile into the list, which then has one entry.
    profiles.SetPath((folder + "a98.icc").c_str());
    ASSERT_EQ(profiles.GetCount(), 1);
    EXPECT_EQ(profiles.GetPath().str(), folder + "a98.icc");
    library->Add(folder + "esrgb.icc");  // another window adds a profile
    // The list does not follow the library by itself; it still shows one entry until it is opened.
    EXPECT_EQ(profiles.GetCount(), 1);
    // The notice a combo box sends its parent when its list opens, with the item's id in the low
    // word and the code in the high word. It makes the control refill its list.
    host.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PATH_COMBO, CBN_DROPDOWN),
                     reinterpret_cast<LPARAM>(profiles.GetSafeHwnd()));
    EXPECT_EQ(profiles.GetCount(), 2);
    // Checked by path and not by index, because a refill may give the profile another place in the
    // list.
    EXPECT_EQ(profiles.GetPath().str(), folder + "a98.icc");
    profiles.SetPath("");
    EXPECT_TRUE(profiles.GetPath().IsEmpty());
    profiles.SetPath((folder + "no-such.icc").c_str());  // no profile: nothing changes
    EXPECT_TRUE(profiles.GetPath().IsEmpty());
}

}  // namespace
