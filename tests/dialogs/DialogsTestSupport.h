// What the dialog tests share: the program's and the tests' resources, a resource folder of the
// test's own, stub print-option pages and a few ways to act on windows as the user does.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/options/QBXOptsDb.h"
#include "dialogs/CPagePrintGeneral.h"
#include "dialogs/CPrintPropertyPage.h"
#include "platform/mfc/ResourceTables.h"
#include "tests/dialogs/DialogsTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedRegistry.h"
#include "tests/support/TempDir.h"

const tess_mfc::ResourceTables& DialogsTestResources();

namespace dialogs_test {

// The Qt application with the program's resources and the tests' own.
class DialogTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
};

// A resource folder of the test's own, where configurations and defaults are saved.
struct ResourceSandbox {
    tess_test::TempDir temp;
    tess_test::ScopedEnv resources{"QPMResDir", temp.path()};
    tess_test::ScopedRegistry registry{temp.file("registry.sqlite")};
    std::string folder = temp.path() + "/Resources/";

    ResourceSandbox();
    void Write(const std::string& name, const std::string& text) const { std::ofstream(folder + name) << text; }
    bool Exists(const std::string& name) const;
    // The option file's keys and values.
    QBXOptsDb Read(const std::string& name) const;
};

// A print-option page that owns the keys it is given: it shows the first in its edit and keeps
// the others as they are; it records the calls the sheet makes, and fails them where told.
class StubPage : public CPrintPropertyPage {
  public:
    StubPage(QBXOptsDb* jobOpts, std::vector<std::string> keys, UINT templateId = IDD_STUB_PAGE_A);

    bool Validate() override;
    bool SaveToDb() override;
    bool LoadFromDb(QBXOptsDb* db) override;
    bool PrepareForConfig(QBXOptsDb* db) override;

    std::vector<std::string> keys;
    std::set<std::string> jobOnly;  // removed before the options are kept
    bool valid = true;
    bool saves = true;
    bool loadResult = true;
    bool takesLoad = true;  // false: LoadFromDb answers true without setting the loaded flag
    bool prepares = true;
    int saveCalls = 0;
    int validateReads = 0;  // Validate calls that read the controls
    std::vector<std::string> calls;
    std::function<void()> onLoad;  // run at the end of every LoadFromDb

  protected:
    void DoDataExchange(CDataExchange* dx) override;
    CString m_value;
};

// The General page with the printers a test names: no system spooler is asked.
class FixedPrintersGeneralPage : public CPagePrintGeneral {
  public:
    using CPagePrintGeneral::CPagePrintGeneral;
    std::vector<std::string> printers{"USB", "\\\\.\\LPT2"};

  protected:
    void GetPrinterNames(std::vector<std::string>& names, ErrStack*) override { names = printers; }
};

// Clicks a button as the user does.
void Click(CWnd* button);
// What the window shows, as the toolkit would put it on the screen.
QImage Shot(CWnd* wnd);
// Runs step once the modal loop that starts next is running.
void WhenModal(std::function<void()> step);

}  // namespace dialogs_test
