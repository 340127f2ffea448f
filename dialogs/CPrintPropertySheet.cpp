/*
 * Runs the option pages as one modal sheet around a single set of job options. On opening, the
 * pages load in turn, and a failure ends the dialog. Printing, saving a configuration and saving
 * the defaults all go through ApplyAllPages first, so that the controls are in the job options
 * before these are used. The two saving commands then work on m_cfgDb, a copy which the pages
 * strip. Loading a configuration goes the other way, from a separate set into the pages.
 */
#include "dialogs/CPrintPropertySheet.h"

#include <algorithm>

#include "core/base/MessageInserts.h"
#include "core/base/StringResource.h"
#include "dialogs/CCfgDlg.h"
#include "dialogs/CPrintPropertyPage.h"
#include "platform/mfc/MessageBeep.h"
#include "platform/win32/win32_env.h"
#include "platform/win32/win32_messagebox.h"

namespace {

// The picture buttons' pictures: normal, pressed and hot.
CPNGButton::ImageList Pictures(UINT normal, UINT pressed, UINT hot) {
    return {{CPNGButton::kNormal, normal}, {CPNGButton::kPressed, pressed}, {CPNGButton::kHot, hot}};
}

// A child's rectangle in its parent's client coordinates.
CRect PlaceOf(CWnd* child) {
    CRect rect;
    child->GetWindowRect(&rect);
    child->GetParent()->ScreenToClient(&rect);
    return rect;
}

}  // namespace

BEGIN_MESSAGE_MAP(CPrintPropertySheet, CPropertySheet)
ON_COMMAND(IDOK, OnPrint)
ON_COMMAND(CPrintPropertySheet::kLoadConfigId, OnLoadConfig)
ON_COMMAND(CPrintPropertySheet::kSaveConfigId, OnSaveConfig)
ON_COMMAND(ID_APPLY_NOW, OnSaveDefaults)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CPrintPropertySheet::CPrintPropertySheet(QBXOptsDb* jobOpts, UINT captionId, CWnd* parent, UINT selectPage)
    : CPropertySheet(captionId, parent, selectPage), m_pJobOpts(jobOpts) {
    m_cfgDb.Create();
    m_brSheet.CreateSolidBrush(m_crTabBackground);
    m_brPage.CreateSolidBrush(m_crPage);
}

void CPrintPropertySheet::AddPage(CPrintPropertyPage* page) {
    // The base has to add the page first, since its index can only be looked up afterwards.
    CPropertySheet::AddPage(page);
    page->SetPageIndex(GetPageIndex(page));
    page->SetColors(m_crPage, &m_brPage);
}

CPrintPropertyPage* CPrintPropertySheet::GetPrintPage(int index) const {
    return dynamic_cast<CPrintPropertyPage*>(GetPage(index));
}

CPNGButton& CPrintPropertySheet::GetButton(UINT id) {
    switch (id) {
    case IDOK: return m_btnPrint;
    case IDCANCEL: return m_btnCancel;
    case kLoadConfigId: return m_btnLoadConfig;
    case kSaveConfigId: return m_btnSaveConfig;
    default: return m_btnSaveDefaults;
    }
}

BOOL CPrintPropertySheet::OnInitDialog() {
    BOOL result = CPropertySheet::OnInitDialog();
    if (CTabCtrl* tabs = GetTabControl()) m_tabCtrl.SubclassWindow(tabs->GetSafeHwnd());
    m_tabCtrl.SetOwnerDrawMode(2);
    m_tabCtrl.SetBackColor(m_crTabBackground);
    m_tabCtrl.SetTabColor(m_crPage, -1);
    CEnTabCtrl::SetLookFlags(true, CEnTabCtrl::kUnselectedOnBackground);
    SetUpButtons();
    // After a failed load the dialog is already ending, so the rest is skipped and m_bInitialized
    // stays false.
    if (!LoadPages()) return result;
    SetUpSaveDefaults();
    CString print;
    SetDlgItemText(IDOK, print.LoadString(876) ? print.GetString() : "Print");
    m_bInitialized = true;
    return result;
}

void CPrintPropertySheet::SetUpButtons() {
    m_btnPrint.SetImages(Pictures(888, 886, 887), this, IDOK);
    m_btnCancel.SetImages(Pictures(876, 874, 875), this, IDCANCEL);
    CWnd* ok = GetDlgItem(IDOK);
    CWnd* cancel = GetDlgItem(IDCANCEL);
    if (!ok || !cancel || !m_tabCtrl.GetSafeHwnd()) return;
    const CRect okRect = PlaceOf(ok), cancelRect = PlaceOf(cancel), tabRect = PlaceOf(&m_tabCtrl);
    m_tabCtrl.SendMessage(TCM_SETITEMSIZE, 0, MAKELPARAM(okRect.Width(), okRect.Height()));
    m_tabCtrl.SendMessage(TCM_SETMINTABWIDTH, 0, okRect.Width());
    // The two buttons at the left repeat the spacing of OK and Cancel at the right.
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    const CRect load(tabRect.left, cancelRect.top, tabRect.left + cancelRect.Width(), cancelRect.bottom);
    // With OK at 300, Cancel at 390 and both 80 wide, the step is 90: from a tab edge at 10, Load
    // spans 10 to 90 and Save 100 to 180.
    const int step = cancelRect.left - okRect.left;
    const CRect save(load.left + step, load.top, load.right + step, load.bottom);
    m_btnLoadConfig.Create("Load Config...", style, load, this, kLoadConfigId, Pictures(879, 877, 878));
    m_btnSaveConfig.Create("Save Config...", style, save, this, kSaveConfigId, Pictures(891, 889, 890));
}

bool CPrintPropertySheet::LoadPages() {
    m_bLoadingPages = true;
    SendMessage(WM_SETREDRAW, FALSE);
    bool loaded = true;
    // The null given to LoadFromDb means there is no configuration to copy from, so the pages read
    // the job options as they stand.
    for (int i = 0; i < GetPageCount() && loaded; ++i) {
        CPrintPropertyPage* page = GetPrintPage(i);
        if (!page) continue;
        // A page that cannot read its options, or reads them without taking them, leaves the
        // sheet nothing to show: the user is told and the sheet closes before it is shown.
        loaded = page->LoadFromDb(nullptr) && page->IsLoaded();
        if (!loaded) {
            MessageBoxA(GetSafeHwnd(), "Error loading file settings.  This file appears to be damaged.", nullptr,
                        MB_OK);
            EndDialog(IDCANCEL);
        } else {
            SetActivePage(i);
        }
    }
    // Cleared ahead of the failure return, so that both outcomes end with the flag off; the pages
    // ask for it through IsSheetLoading.
    m_bLoadingPages = false;
    if (!loaded) return false;
    SetActivePage(0);
    SendMessage(WM_SETREDRAW, TRUE);
    ModifyStyle(0, WS_VISIBLE);
    Invalidate();
    return true;
}

void CPrintPropertySheet::SetUpSaveDefaults() {
    CWnd* apply = GetDlgItem(ID_APPLY_NOW);
    if (!apply) return;
    CString caption;
    apply->SetWindowText(caption.LoadString(197) ? caption.GetString() : "Save defaults");
    apply->EnableWindow(TRUE);
    // Without its pictures the button has to show its caption, which may need more room than it
    // has.
    if (!m_btnSaveDefaults.SetImages(Pictures(894, 892, 893), this, ID_APPLY_NOW))
        FitSaveDefaultsCaption(GetDlgItem(ID_APPLY_NOW));
}

void CPrintPropertySheet::FitSaveDefaultsCaption(CWnd* apply) {
    if (!apply) return;
    CClientDC dc(apply);
    const CSize text = dc.GetTextExtent(apply->GetWindowText());
    CRect rect = PlaceOf(apply);
    const int wanted = text.cx + 20;
    if (rect.Width() >= wanted) return;
    // For a text 100 wide the button needs 120. If it was 80 wide with its right edge at 500,
    // shift is 40: it now starts at 380, its right edge stays, and OK and Cancel move left by 40
    // with their widths unchanged.
    const int shift = wanted - rect.Width();
    apply->MoveWindow(rect.right - wanted, rect.top, wanted, rect.Height());
    for (int id : {IDOK, IDCANCEL})
        if (CWnd* button = GetDlgItem(id)) {
            const CRect place = PlaceOf(button);
            button->MoveWindow(place.left - shift, place.top, place.Width(), place.Height());
        }
}

BOOL CPrintPropertySheet::OnEraseBkgnd(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    dc->FillRect(&client, &m_brSheet);
    return TRUE;
}

// The active page is left first, then the pages are applied in order. The first refusal stops the
// run, but the pages before it have already been saved.
bool CPrintPropertySheet::ApplyAllPages() {
    if (CPropertyPage* active = GetActivePage())
        if (!active->OnKillActive()) return false;
    for (int i = 0; i < GetPageCount(); ++i)
        if (!GetPage(i)->OnApply()) return false;
    return true;
}

void CPrintPropertySheet::OnPrint() {
    if (ApplyAllPages() && CheckPrinter()) EndDialog(IDOK);
}

bool CPrintPropertySheet::PrepareConfig(bool stopAtRefusal) {
    m_cfgDb.CopyFrom(m_pJobOpts->GetDb());
    bool all = true;
    // Each page is called before the old value of all is tested, so without stopAtRefusal the
    // pages after a refusal still strip their keys. With it, the loop condition ends the run
    // instead.
    for (int i = 0; i < GetPageCount() && (all || !stopAtRefusal); ++i)
        if (CPrintPropertyPage* page = GetPrintPage(i)) all = page->PrepareForConfig(&m_cfgDb) && all;
    return all;
}

void CPrintPropertySheet::OnSaveDefaults() {
    // One refusing page ends the command here, so a copy that is only partly stripped does not
    // become the defaults.
    if (!ApplyAllPages() || !PrepareConfig(true)) return;
    if (m_cfgDb.SaveRes("print_defaults.prf") != 0) {
        MessageBoxA(GetSafeHwnd(), "An error occurred storing the options.", "Error", MB_ICONWARNING);
        return;
    }
    Sleep(250);
    MessageBeep(MB_OK);
}

void CPrintPropertySheet::OnSaveConfig() {
    if (!ApplyAllPages()) return;
    // The dialog opens only when all pages agreed. The output file is removed here, whatever the
    // pages themselves strip.
    const bool all = PrepareConfig(false);
    m_cfgDb.Remove("outputFile");
    if (!all) return;
    CCfgDlg dialog(this, &m_cfgDb, "Print");
    dialog.SetMode(CCfgDlg::kSave);
    RunConfigDialog(dialog);
}

void CPrintPropertySheet::OnLoadConfig() {
    // The configuration gets a set of its own, so cancelling the dialog or the question leaves the
    // job options as they were.
    QBXOptsDb loaded;
    loaded.Create();
    CCfgDlg dialog(this, &loaded, "Print");
    dialog.SetMode(CCfgDlg::kLoad);
    if (RunConfigDialog(dialog) != IDOK) return;
    const std::string question = FormatStringText(
        375, "Load configuration named: %1?\nThis will discard all current settings!", {dialog.GetName().str()});
    const std::string caption = LoadStringText(353, "Confirmation");
    if (MessageBoxA(GetSafeHwnd(), question.c_str(), caption.c_str(), MB_ICONQUESTION | MB_OKCANCEL) == IDOK)
        LoadPagesFromDb(&loaded);
}

INT_PTR CPrintPropertySheet::RunConfigDialog(CCfgDlg& dialog) { return dialog.DoModal(); }

bool CPrintPropertySheet::LoadPagesFromDb(QBXOptsDb* db) {
    // The active page must agree to be left before any page takes new values. A page that fails
    // later ends the loading, and those before it keep what they took.
    if (CPropertyPage* active = GetActivePage())
        if (!active->OnKillActive()) return false;
    for (int i = 0; i < GetPageCount(); ++i)
        if (CPrintPropertyPage* page = GetPrintPage(i); page && !page->LoadFromDb(db)) return false;
    return true;
}
