/*
 * Moves one string between an options database and an edit control, by way of the member bound in
 * the data exchange. The control is touched only once its window exists, so loading and saving
 * also work without one. A page is made by creating the window, placing it and then giving it its
 * plug-in.
 */
#include "tests/dialogs/PrefsTestPlugins.h"

namespace dialogs_test {

void StubPrefsPage::DoDataExchange(CDataExchange* dx) { DDX_Text(dx, IDC_STUB_PREFS_VALUE, m_value); }

int StubPrefsPage::LoadFromDb(QBXOptsDb* db) {
    ++loads;
    m_value = db->GetString(key.c_str(), "");
    if (GetSafeHwnd()) UpdateData(FALSE);
    return 0;
}

int StubPrefsPage::SaveToDb(QBXOptsDb* db) {
    // A nonzero saveResult returns before the database is touched, so a simulated failure writes
    // nothing.
    if (saveResult) return saveResult;
    if (GetSafeHwnd()) UpdateData(TRUE);
    if (!db->IsValid()) db->Create();
    db->SetString(key.c_str(), m_value.str());
    return 0;
}

void StubPrefsPage::SetDefaults(QBXOptsDb* db) {
    QBXOptsDb* target = db ? db : &m_db;
    if (!target->IsValid()) target->Create();
    target->SetString(key.c_str(), defaultValue);
}

CString StubPrefsPage::Shown() const {
    CString text;
    GetDlgItemText(IDC_STUB_PREFS_VALUE, text);
    return text;
}

int StubPrefsPage::Make(Plugin* owner, CWnd* parent, const void* rect) {
    if (!GetSafeHwnd() && !Create(GetTemplateId(), parent)) return -1;
    if (rect) {
        const CRect& place = *static_cast<const CRect*>(rect);
        MoveWindow(place.left, place.top, place.Width(), place.Height());
    }
    SetPlugin(owner);
    return 0;
}

}  // namespace dialogs_test
