/*
 * Gives the option pages their common handling of storing, leaving and painting. The base
 * LoadFromDb marks a page as loaded, and from then on leaving it writes its controls back through
 * SaveToDb without asking Validate; OK and Apply do ask it first. The option setters all end in
 * Stored, which turns a result other than 0 into a message and sets m_bSetError. The background
 * brush is either the page's own or a handle lent by the sheet, and m_borrowedBrush decides
 * whether it is detached or deleted.
 */
#include "dialogs/CPrintPropertyPage.h"

#include <strings.h>

#include "core/options/QBXOptsDb.h"
#include "core/units/Quantity.h"
#include "dialogs/CPrintPropertySheet.h"
#include "platform/mfc/WindowClassNames.h"
#include "platform/win32/win32_messagebox.h"

namespace {

// The classes that keep their own look on the page: fields the user types or picks in.
bool KeepsSystemColours(CWnd* control) {
    char name[64] = "";
    // A control whose class cannot be read counts as one of these and keeps the standard colours.
    if (!control || !::GetClassNameA(control->GetSafeHwnd(), name, sizeof name)) return true;
    for (const char* own : {"EDIT", "COMBOBOX", "COMBOLBOX", "LISTBOX", "SysTreeView32"})
        if (strcasecmp(name, own) == 0) return true;
    return false;
}

}  // namespace

BEGIN_MESSAGE_MAP(CPrintPropertyPage, CPropertyPage)
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
ON_MESSAGE(PSM_QUERYSIBLINGS, OnQuerySiblings)
END_MESSAGE_MAP()

CPrintPropertyPage::CPrintPropertyPage(QBXOptsDb* jobOpts, QBXOptsDb* prefs, ColorUsageScanner* colorUsage,
                                       const char* inputName, char* outputName, UINT templateId, UINT captionId)
    : CPropertyPage(templateId, captionId),
      m_pJobOpts(jobOpts),
      m_pPrefs(prefs),
      m_pColorUsage(colorUsage),
      m_pszInputName(inputName),
      m_pszOutputName(outputName) {}

CPrintPropertyPage::~CPrintPropertyPage() {
    // The sheet's brush is the sheet's to delete.
    if (m_borrowedBrush) m_brBackground.Detach();
}

bool CPrintPropertyPage::PrepareForConfig(QBXOptsDb*) { return true; }

bool CPrintPropertyPage::LoadFromDb(QBXOptsDb*) {
    m_bLoaded = true;
    return true;
}

CPrintPropertySheet* CPrintPropertyPage::GetPrintSheet() const {
    return dynamic_cast<CPrintPropertySheet*>(GetSheet());
}

bool CPrintPropertyPage::IsSheetLoading() const {
    CPrintPropertySheet* sheet = GetPrintSheet();
    return sheet && sheet->IsLoadingPages();
}

void CPrintPropertyPage::CopyOptionsFrom(const QBXOptsDb* db, std::initializer_list<const char*> keys) {
    if (!db || !m_pJobOpts) return;
    for (const char* key : keys)
        if (db->Exists(key)) m_pJobOpts->SetString(key, db->GetString(key, ""));
}

void CPrintPropertyPage::SetColors(COLORREF colour, CBrush* brush) {
    m_crBackground = colour;
    // The old handle goes according to its owner before the new one is taken: deleting a lent
    // brush would take it from the sheet and its other pages as well.
    if (m_borrowedBrush) m_brBackground.Detach();
    else m_brBackground.DeleteObject();
    m_borrowedBrush = brush && brush->GetSafeHandle();
    if (m_borrowedBrush) m_brBackground.Attach(brush->GetSafeHandle());
    if (GetSafeHwnd()) Invalidate();
}

BOOL CPrintPropertyPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    // A lent brush is already attached by now, so only a page that got none makes its own.
    if (!m_brBackground.GetSafeHandle()) m_brBackground.CreateSolidBrush(m_crBackground);
    return TRUE;
}

// The setters pass -1 for a missing db, which is reported with an empty text.
bool CPrintPropertyPage::Stored(QBXOptsDb* db, int result) {
    if (result == 0) return true;
    m_bSetError = true;
    MessageBoxA(GetSafeHwnd(), db ? db->GetError() : "", "Error setting option.", MB_ICONWARNING);
    return false;
}

bool CPrintPropertyPage::SetBoolOption(QBXOptsDb* db, const char* key, bool value) {
    return Stored(db, db ? db->SetBool(key, value) : -1);
}

bool CPrintPropertyPage::SetLongOption(QBXOptsDb* db, const char* key, long value) {
    return Stored(db, db ? db->SetLong(key, value) : -1);
}

bool CPrintPropertyPage::SetQuantityOption(QBXOptsDb* db, const char* key, const Ostrel::Quantity& value) {
    return Stored(db, db ? db->SetQuantity(key, value) : -1);
}

bool CPrintPropertyPage::SetStringOption(QBXOptsDb* db, const char* key, const char* value) {
    return Stored(db, db ? db->SetString(key, value ? value : "") : -1);
}

void CPrintPropertyPage::ShowSaveError() {
    MessageBoxA(GetSafeHwnd(), "An error occurred saving the options.", "Error", MB_ICONWARNING);
}

void CPrintPropertyPage::OnOK() {
    if (!Validate()) return;
    if (!SaveToDb()) return ShowSaveError();
    CPropertyPage::OnOK();
}

BOOL CPrintPropertyPage::OnApply() {
    if (Validate()) {
        if (SaveToDb()) return CPropertyPage::OnApply();
        ShowSaveError();
    }
    // Reached when either the check or the saving refused. The sheet applies pages that are not in
    // front, so the refusing one is brought there.
    if (CPropertySheet* sheet = GetSheet()) sheet->SetActivePage(this);
    return FALSE;
}

BOOL CPrintPropertyPage::OnKillActive() {
    // A page that was never loaded has no values to write, so it can be left without touching the
    // job options.
    if (m_bLoaded && !SaveToDb()) return FALSE;
    return CPropertyPage::OnKillActive();
}

int CPrintPropertyPage::FirstInvalidPageIndex(WPARAM code, CPrintPropertyPage* asking) {
    // The + 1 keeps the first page apart from the answer 0, which means no objection: page 0
    // answers 1, page 2 answers 3.
    return code == 1 && asking != this && !Validate() ? m_nPageIndex + 1 : 0;
}

LRESULT CPrintPropertyPage::OnQuerySiblings(WPARAM wParam, LPARAM lParam) {
    return FirstInvalidPageIndex(wParam, reinterpret_cast<CPrintPropertyPage*>(lParam));
}

BOOL CPrintPropertyPage::OnEraseBkgnd(CDC* dc) {
    RECT client;
    GetClientRect(&client);
    dc->FillRect(&client, &m_brBackground);
    return TRUE;
}

HBRUSH CPrintPropertyPage::OnCtlColor(CDC* dc, CWnd* control, UINT kind) {
    // Enabled entry fields return early with the standard brush. Disabled controls, enabled ones
    // of other classes and a null control go on to the page's colour and brush, so a disabled edit
    // box blends into the page.
    if (control && control->IsWindowEnabled()) {
        HBRUSH standard = CPropertyPage::OnCtlColor(dc, control, kind);
        if (KeepsSystemColours(control)) return standard;
    }
    dc->SetBkColor(m_crBackground);
    return static_cast<HBRUSH>(m_brBackground.GetSafeHandle());
}
