#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>

#include "platform/mfc/CPropertySheet.h"
#include "platform/mfc/DialogScript.h"
#include "tests/platform/mfc/TestDialogs.h"
#include "tests/support/QtTestApp.h"

const tess_mfc::ResourceTables& TestDialogResources();

namespace {

struct Log {
    std::vector<std::string> calls;
};

// Refuses to be left while its edit is empty.
class PageA : public CPropertyPage {
  public:
    explicit PageA(Log& log) : CPropertyPage(IDD_TEST_PAGE_A, IDS_TEST_PAGE_A), m_log(log) {}
    CString m_copies = "2";

  protected:
    void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, IDC_TEST_COPIES, m_copies); }
    BOOL OnSetActive() override {
        m_log.calls.push_back("A active");
        return CPropertyPage::OnSetActive();
    }
    BOOL OnKillActive() override {
        if (!CPropertyPage::OnKillActive()) return FALSE;
        bool ok = !m_copies.IsEmpty();
        m_log.calls.push_back(ok ? "A leaves" : "A refuses");
        return ok;
    }
    BOOL OnApply() override {
        m_log.calls.push_back("A apply " + m_copies.str());
        return CPropertyPage::OnApply();
    }
    Log& m_log;
};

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
    sheet.AddPage(&a);
    sheet.AddPage(&b);
    bool applyWasOn = false;
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(a.GetCaption(), "Layout");     // from the string table
        EXPECT_EQ(b.GetCaption(), "Screening");  // from the template
        EXPECT_EQ(b.GetWidget(), nullptr);       // built only when first shown
        a.GetDlgItem(IDC_TEST_COPIES)->SetWindowText("");
        EXPECT_FALSE(sheet.SetActivePage(1));
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        a.GetDlgItem(IDC_TEST_COPIES)->SetWindowText("4");
        EXPECT_TRUE(sheet.SetActivePage(&b));
        EXPECT_EQ(sheet.GetActivePage(), &b);
        EXPECT_NE(b.GetDlgItem(IDC_TEST_LIST), nullptr);
        b.SetModified();
        for (QPushButton* button : sheet.GetWidget()->findChildren<QPushButton*>())
            if (button->text() == "&Apply") applyWasOn = button->isEnabled();
        EXPECT_TRUE(sheet.PressButton(CPropertySheet::PSBTN_OK));
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_TRUE(applyWasOn);
    EXPECT_EQ(a.m_copies, "4");
    EXPECT_EQ(log.calls,
              (std::vector<std::string>{"A active", "A refuses", "A leaves", "B active", "A apply 4", "B apply"}));
}

TEST_F(PropertySheets, CancelAppliesNothing) {
    Log log;
    PageA a(log);
    PageB b(log);
    CPropertySheet sheet("Print Options", nullptr, 1);
    sheet.AddPage(&a);
    sheet.AddPage(&b);
    QTimer::singleShot(0, [&] { sheet.PressButton(CPropertySheet::PSBTN_CANCEL); });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(log.calls, std::vector<std::string>{"B active"});
}

}  // namespace
