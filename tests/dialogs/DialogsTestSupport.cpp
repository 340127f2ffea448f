/*
 * Puts a dialog test into a known state and lets it act on windows. The fixture registers the
 * program's and the tests' resource tables for the length of a test, and the sandbox gives it a
 * folder for option files. StubPage stands in for a real page: its flags choose the answers and
 * its call list shows the order in which the sheet asked. Steps for modal loops wait in one list
 * shared by the whole program, which a test listener empties whenever a test ends.
 */
#include "tests/dialogs/DialogsTestSupport.h"

#include <sys/stat.h>

#include <QAbstractButton>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "res/TessalineResources.h"
#include "tests/support/QtTestApp.h"

namespace dialogs_test {

void DialogTest::SetUp() {
    tess_test::EnsureQtApp();
    tess_mfc::RegisterResources(&TessalineResources());
    tess_mfc::RegisterResources(&DialogsTestResources());
}

void DialogTest::TearDown() {
    tess_mfc::UnregisterResources(&DialogsTestResources());
    tess_mfc::UnregisterResources(&TessalineResources());
}

// The member initializers have run by now, so folder already holds the temporary path and only the
// directory itself has to be made.
ResourceSandbox::ResourceSandbox() { ::mkdir(folder.c_str(), 0700); }

bool ResourceSandbox::Exists(const std::string& name) const {
    struct stat info;
    return ::stat((folder + name).c_str(), &info) == 0;
}

QBXOptsDb ResourceSandbox::Read(const std::string& name) const {
    QBXOptsDb db;
    db.Create();
    db.Load((folder + name).c_str());
    return db;
}

StubPage::StubPage(QBXOptsDb* jobOpts, std::vector<std::string> pageKeys, UINT templateId)
    : CPrintPropertyPage(jobOpts, nullptr, nullptr, "input.ps", nullptr, templateId), keys(std::move(pageKeys)) {}

void StubPage::DoDataExchange(CDataExchange* dx) {
    if (GetDlgItem(IDC_STUB_VALUE)) DDX_Text(dx, IDC_STUB_VALUE, m_value);
}

// Without a window, or while the sheet loads, it agrees without touching the controls. Otherwise
// UpdateData comes before the valid flag, so m_value takes the typed text even where the page is
// told to refuse.
bool StubPage::Validate() {
    calls.push_back("Validate");
    if (!GetSafeHwnd() || IsSheetLoading()) return true;
    ++validateReads;
    return UpdateData(TRUE) && valid;
}

// Saves m_value, not the edit's text: what the user typed gets here only if Validate read it
// first.
bool StubPage::SaveToDb() {
    calls.push_back("SaveToDb");
    ++saveCalls;
    if (!saves) return false;
    if (!keys.empty()) SetStringOption(m_pJobOpts, keys[0].c_str(), m_value);
    return true;
}

// Keys present in db are copied into the job options first, and absent ones keep the job's value;
// with a null db the page just rereads the job options. With takesLoad false it stops before the
// base class, the controls and onLoad.
bool StubPage::LoadFromDb(QBXOptsDb* db) {
    calls.push_back(db ? "LoadFromDb(db)" : "LoadFromDb");
    if (!loadResult) return false;
    if (db)
        for (const std::string& key : keys)
            if (db->Exists(key.c_str())) m_pJobOpts->SetString(key.c_str(), db->GetString(key.c_str(), ""));
    if (!keys.empty()) m_value = m_pJobOpts->GetString(keys[0].c_str(), "");
    if (!takesLoad) return true;
    CPrintPropertyPage::LoadFromDb(db);
    if (GetSafeHwnd()) UpdateData(FALSE);
    if (onLoad) onLoad();
    return true;
}

bool StubPage::PrepareForConfig(QBXOptsDb* db) {
    calls.push_back("PrepareForConfig");
    for (const std::string& key : jobOnly) db->Remove(key.c_str());
    return prepares;
}

void Click(CWnd* button) { static_cast<QAbstractButton*>(button->GetWidget())->click(); }

QImage Shot(CWnd* wnd) { return wnd->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

namespace {

// Steps armed for a modal loop that never started (the call under test failed before its loop):
// they are dropped when their test ends, since in a later test's loop they would act on windows
// and variables long gone.
std::vector<QPointer<QTimer>>& PendingSteps() {
    static std::vector<QPointer<QTimer>> steps;
    return steps;
}

class DropPendingSteps : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override {
        // A QPointer turns null once its timer is gone, so deleting the entry of a step that
        // already ran does nothing.
        for (QPointer<QTimer>& step : PendingSteps()) delete step.data();
        PendingSteps().clear();
    }
};

[[maybe_unused]] const bool kDropsPendingSteps = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new DropPendingSteps);
    return true;
}();

}  // namespace

void WhenModal(std::function<void()> step) {
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    // The closure lives in the timer's connection, so the timer is deleted later, not here, where
    // that would destroy the step while it runs.
    QObject::connect(timer, &QTimer::timeout, [timer, step = std::move(step)] {
        timer->deleteLater();
        step();
    });
    PendingSteps().emplace_back(timer);
    // A zero timeout fires when events are next processed, so WhenModal has to be called before
    // the call that opens the dialog.
    timer->start(0);
}

}  // namespace dialogs_test
