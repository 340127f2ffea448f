/*
 * Runs modal property sheets and checks how their pages are activated, left and applied, and how a
 * derived sheet takes over the buttons. DoModal returns only when the sheet closes, so each test
 * first queues a zero-delay timer; its lambda runs inside the sheet's event loop, works the sheet
 * and closes it, and the checks after DoModal look at what was recorded. Pages write to a shared
 * Log and PrintSheet to a list of its own, so the order of calls can be compared as a whole. The
 * fixture registers the dialog templates and strings before a page is made.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include "platform/mfc/CPropertySheet.h"
#include "platform/mfc/DialogScript.h"
#include "tests/platform/mfc/TestDialogs.h"
#include "tests/support/QtTestApp.h"

const tess_mfc::ResourceTables& TestDialogResources();

namespace {

// One list for all pages of a sheet, so that the order of calls across pages shows. The pages hold
// a reference to it, so it is declared before them and must outlive them.
struct Log {
    std::vector<std::string> calls;
};

// Refuses to be left while its edit is empty.
class PageA : public CPropertyPage {
  public:
    explicit PageA(Log& log) : CPropertyPage(IDD_TEST_PAGE_A, IDS_TEST_PAGE_A), m_log(log) {}
    CString m_copies = "2";

  protected:
    // One line serves both directions: it fills the edit from m_copies, and copies the edit's text
    // back when the page is left.
    void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, IDC_TEST_COPIES, m_copies); }
    BOOL OnSetActive() override {
        m_log.calls.push_back("A active");
        return CPropertyPage::OnSetActive();
    }
    BOOL OnKillActive() override {
        // The base call has to come first, because it brings the edit's text into m_copies. Tested
        // before it, m_copies would still hold the old "2" and an emptied edit would be let
        // through.
        if (!CPropertyPage::OnKillActive()) return FALSE;
        bool ok = !m_copies.IsEmpty();
        m_log.calls.push_back(ok ? "A leaves" : "A refuses");
        return ok;
    }
    BOOL OnApply() override {
        // Records the value as well as the call, which shows that the edit's text had reached
        // m_copies before the page was applied.
        m_log.calls.push_back("A apply " + m_copies.str());
        return CPropertyPage::OnApply();
    }
    Log& m_log;
};

// Does not override OnKillActive, so leaving this page writes nothing to the log.
class PageB : public CPropertyPage {
  public:
    explicit PageB(Log& log) : CPropertyPage(IDD_TEST_PAGE_B), m_log(log) {}

  protected:
    BOOL OnSetActive() override {
        m_log.calls.push_back("B active");
        return CPropertyPage::OnSetActive();
    }
    BOOL OnApply() override {
        m_log.calls.push_back("B apply");
        return CPropertyPage::OnApply();
    }
    Log& m_log;
};

class PropertySheets : public testing::Test {
  protected:
    void SetUp() override {
        tess_test::EnsureQtApp();
        tess_mfc::RegisterResources(&TestDialogResources());
    }
};

TEST_F(PropertySheets, APageThatRefusesToBeLeftKeepsTheSheetOnIt) {
    Log log;
    PageA a(log);
    PageB b(log);
    CPropertySheet sheet("Print Options");
    // The order of adding gives the indexes: a is 0 and opens first, b is 1. The sheet is given
    // addresses, so both pages have to live until DoModal is over.
    sheet.AddPage(&a);
    sheet.AddPage(&b);
    bool applyWasOn = false;
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(a.GetCaption(), "Layout");     // from the string table
        EXPECT_EQ(b.GetCaption(), "Screening");  // from the template
        EXPECT_EQ(b.GetWidget(), nullptr);       // built only when first shown
        a.GetDlgItem(IDC_TEST_COPIES)->SetWindowText("");
        // Changing the page asks A's OnKillActive first; the empty edit makes it refuse, and B is
        // not activated.
        EXPECT_FALSE(sheet.SetActivePage(1));
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        a.GetDlgItem(IDC_TEST_COPIES)->SetWindowText("4");
        EXPECT_TRUE(sheet.SetActivePage(&b));
        EXPECT_EQ(sheet.GetActivePage(), &b);
        EXPECT_NE(b.GetDlgItem(IDC_TEST_LIST), nullptr);
        b.SetModified();
        for (QPushButton* button : sheet.GetWidget()->findChildren<QPushButton*>())
            if (button->text() == "&Apply") applyWasOn = button->isEnabled();
        // Closes the sheet, which lets DoModal return. B is the active page here, yet A is applied
        // as well.
        EXPECT_TRUE(sheet.PressButton(CPropertySheet::PSBTN_OK));
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_TRUE(applyWasOn);
    EXPECT_EQ(a.m_copies, "4");
    // A is asked to leave twice, refusing once, and OK then applies both pages in page order
    // although only B was marked modified.
    EXPECT_EQ(log.calls,
              (std::vector<std::string>{"A active", "A refuses", "A leaves", "B active", "A apply 4", "B apply"}));
}

// While it runs, a modal sheet is the one window that takes input.
TEST_F(PropertySheets, AModalSheetBlocksTheOtherWindowsAndCancelAppliesNothing) {
    Log log;
    PageA a(log);
    PageB b(log);
    // The last argument is the index of the page to open with. B is therefore the only page
    // activated, and the log has nothing from A.
    CPropertySheet sheet("Print Options", nullptr, 1);
    sheet.AddPage(&a);
    sheet.AddPage(&b);
    QWidget other;
    other.show();
    // Both are read while the sheet runs and compared afterwards, since no modal widget is left
    // once DoModal has returned.
    QWidget *modal = nullptr, *mine = nullptr;
    QTimer::singleShot(0, [&] {
        modal = QApplication::activeModalWidget();
        mine = sheet.GetWidget();
        sheet.PressButton(CPropertySheet::PSBTN_CANCEL);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(modal, mine);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(log.calls, std::vector<std::string>{"B active"});
}

}  // namespace

namespace {

// A sheet of its own: it takes OK for its own command, renames and moves its Apply button,
// adds a button beside the others and answers its pages' sibling queries.
class PrintSheet : public CPropertySheet {
  public:
    PrintSheet() : CPropertySheet("Print") {}
    std::vector<std::string> calls;
    // Apply's rectangle on either side of the move, kept for the test to compare while the sheet
    // runs.
    RECT applyBefore{}, applyAfter{};
    CButton m_loadConfig;

  protected:
    BOOL OnInitDialog() override {
        // The base class sets the sheet up first, so the changes below are made to controls that
        // are already there and laid out.
        CPropertySheet::OnInitDialog();
        CWnd* apply = GetDlgItem(ID_APPLY_NOW);
        CWnd* ok = GetDlgItem(IDOK);
        if (!apply || !ok || !GetTabControl()) return FALSE;
        apply->SetWindowText("Save defaults");
        // Apply starts disabled while no page is modified, and a click on a disabled button does
        // nothing, so OnSaveDefaults would never be reached.
        apply->EnableWindow(TRUE);
        QRect r = apply->GetWidget()->geometry();
        // QRect::right() and bottom() name the last pixel inside, a RECT's edges lie one past it:
        // left 100 and width 75 give right() 174 and a RECT edge of 175.
        applyBefore = {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
        // Moving the left edge by 30 and widening by 30 leaves the right edge in place: 100 + 75
        // and 70 + 105 both end at 175.
        apply->MoveWindow(r.left() - 30, r.top(), r.width() + 30, r.height());
        r = apply->GetWidget()->geometry();
        applyAfter = {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
        ok->SetWindowText("Print");
        QRect tab = GetTabControl()->GetWidget()->geometry();
        // Stands on Apply's row at the left edge of the tab control. Its id 2000 is the one the
        // message map ties to OnLoadConfig.
        m_loadConfig.Create("Load Config...", WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                            RECT{tab.left(), r.top(), tab.left() + 60, r.bottom() + 1}, this, 2000);
        return TRUE;
    }
    // Takes the place of the sheet's own OK, so nothing closes the sheet unless EndDialog is
    // called here, and that needs every page asked to answer 0.
    void OnPrint() {
        calls.push_back("print");
        if (QuerySiblingsOf(1) == 0) EndDialog(IDOK);
    }
    void OnSaveDefaults() { calls.push_back("save defaults"); }
    void OnLoadConfig() { calls.push_back("load config"); }
    // The sheet passes the query to its pages and returns the first nonzero answer; 0 means that
    // none objected.
    LRESULT QuerySiblingsOf(WPARAM code) { return SendMessage(PSM_QUERYSIBLINGS, code, 0); }
    DECLARE_MESSAGE_MAP()
};

// These entries are found before those of CPropertySheet, so OK and Apply run the handlers above
// instead of the sheet's own, and no page is applied by them.
BEGIN_MESSAGE_MAP(PrintSheet, CPropertySheet)
ON_COMMAND(IDOK, OnPrint)
ON_COMMAND(ID_APPLY_NOW, OnSaveDefaults)
ON_COMMAND(2000, OnLoadConfig)
END_MESSAGE_MAP()

// Answers a sibling query with its index + 1 while its edit is empty.
class QueriedPage : public CPropertyPage {
  public:
    QueriedPage(UINT id, int index) : CPropertyPage(id), m_index(index) {}

  protected:
    LRESULT OnQuerySiblings(WPARAM, LPARAM) {
        // The two templates name their edit differently; trying both ids lets one class serve
        // either page.
        CWnd* edit = GetDlgItem(IDC_TEST_COPIES) ? GetDlgItem(IDC_TEST_COPIES) : GetDlgItem(IDC_TEST_NAME);
        // The + 1 is needed because 0 means no objection: without it the page with index 0 could
        // never hold the sheet open.
        return edit && edit->GetWindowText().IsEmpty() ? m_index + 1 : 0;
    }
    DECLARE_MESSAGE_MAP()
    int m_index;
};

BEGIN_MESSAGE_MAP(QueriedPage, CPropertyPage)
ON_MESSAGE(PSM_QUERYSIBLINGS, OnQuerySiblings)
END_MESSAGE_MAP()

void Click(CWnd* button) { static_cast<QAbstractButton*>(button->GetWidget())->click(); }

TEST_F(PropertySheets, ADerivedSheetTakesItsButtonsOverAndMovesThem) {
    PrintSheet sheet;
    QueriedPage a(IDD_TEST_PAGE_A, 0), b(IDD_TEST_PAGE_B, 1);
    sheet.AddPage(&a);
    sheet.AddPage(&b);
    QTimer::singleShot(0, [&] {
        CWnd* apply = sheet.GetDlgItem(ID_APPLY_NOW);
        ASSERT_NE(apply, nullptr);
        EXPECT_EQ(apply->GetWindowText(), "Save defaults");
        EXPECT_EQ(sheet.GetDlgItem(IDOK)->GetWindowText(), "Print");
        EXPECT_EQ(sheet.applyAfter.left, sheet.applyBefore.left - 30);
        EXPECT_EQ(sheet.applyAfter.right, sheet.applyBefore.right);
        // Apply stood right of Cancel, on its row.
        QRect cancel = sheet.GetDlgItem(IDCANCEL)->GetWidget()->geometry();
        EXPECT_GT(sheet.applyBefore.left, cancel.right());
        EXPECT_EQ(sheet.applyBefore.top, cancel.top());
        EXPECT_EQ(reinterpret_cast<HWND>(sheet.SendMessage(PSM_GETTABCONTROL)), sheet.GetTabControl()->GetSafeHwnd());
        EXPECT_EQ(sheet.GetTabControl()->GetItemCount(), 2);
        // The pages lie in the tab control's display area.
        QRect tab = sheet.GetTabControl()->GetWidget()->geometry();
        EXPECT_TRUE(tab.contains(a.GetWidget()->geometry()));
        Click(apply);
        Click(sheet.GetDlgItem(2000));
        a.GetDlgItem(IDC_TEST_COPIES)->SetWindowText("");
        Click(sheet.GetDlgItem(IDOK));  // page A answers the query: the sheet stays
        EXPECT_TRUE(sheet.IsWindowVisible());
        // With text in the edit page A answers 0, and the next OK can close the sheet.
        a.GetDlgItem(IDC_TEST_COPIES)->SetWindowText("2");
        Click(sheet.GetDlgItem(IDOK));
    });
    QTimer::singleShot(20000, [&] { sheet.EndDialog(-2); });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    // OnPrint records itself before it asks the pages, so the OK that was held back counts too:
    // two prints for one close.
    EXPECT_EQ(sheet.calls, (std::vector<std::string>{"save defaults", "load config", "print", "print"}));
}

TEST_F(PropertySheets, AModifiedPageTurnsApplyOn) {
    Log log;
    PageA a(log);
    CPropertySheet sheet("Options");
    sheet.AddPage(&a);
    // Both start as the opposite of what is expected, so the test fails if the timer's lambda
    // never runs.
    bool before = true, after = false;
    QTimer::singleShot(0, [&] {
        before = sheet.GetDlgItem(ID_APPLY_NOW)->IsWindowEnabled();
        a.SetModified();
        after = sheet.GetDlgItem(ID_APPLY_NOW)->IsWindowEnabled();
        // Apply leaves the sheet open, so Cancel is still needed below to end DoModal.
        sheet.PressButton(CPropertySheet::PSBTN_APPLYNOW);
        EXPECT_FALSE(sheet.GetDlgItem(ID_APPLY_NOW)->IsWindowEnabled());  // applied: nothing modified
        sheet.PressButton(CPropertySheet::PSBTN_CANCEL);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_FALSE(before);
    EXPECT_TRUE(after);
}

}  // namespace
