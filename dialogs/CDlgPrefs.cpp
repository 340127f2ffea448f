/*
 * Loads "Main.prf", builds a tree whose items carry pointers to preference pages, and saves the
 * pages on OK. DoModal loads the database before any window exists; OnInitDialog then creates the
 * two main pages and lets the plug-ins create theirs. All pages lie on the same rectangle and
 * start hidden, and the two selection handlers hide the old page and show the new one.
 * SaveSettings runs checks and saves in a fixed order and stops at the first failure. The plug-ins
 * own their pages, so the plug-in manager has to outlive the dialog.
 */
#include "dialogs/CDlgPrefs.h"

#include <functional>
#include <string>

#include "core/base/ErrStack.h"
#include "core/base/MessageInserts.h"
#include "core/base/StringResource.h"
#include "core/options/QBXOptsDb.h"
#include "jobs/rip/PluginRIP.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/MessageBoxes.h"
#include "platform/mfc/TreeNotifications.h"
#include "printing/PluginManager.h"

namespace {

constexpr char kMainPrefs[] = "Main.prf";
// CreatePrefsPage's answer for a plug-in without a page. It is no failure: the loops below go on
// to the next plug-in.
constexpr int kNoPage = -99;

bool LoadText(CString& text, UINT id) {
    // A missing string leaves the text untouched and lets the caller report the failure.
    if (!HasStringText(id)) return false;
    text = LoadStringText(id);
    return true;
}

std::string Printf(const char* format, const char* text) {
    return FormatInserts(format, {text});  // "%1" of the messages below
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgPrefs, CDialog)
ON_NOTIFY(TVN_SELCHANGING, CDlgPrefs::kTree, OnSelChanging)
ON_NOTIFY(TVN_SELCHANGED, CDlgPrefs::kTree, OnSelChanged)
END_MESSAGE_MAP()

CDlgPrefs::CDlgPrefs(CWnd* parent, QBXOptsDb* mainPrefs, PluginManager* plugins, int opening)
    : CDialog(kTemplate, parent),
      m_pPluginManager(plugins),
      m_pMainPrefs(mainPrefs),
      m_pageProcess(plugins),
      // On the first start the frame has just written the defaults: Cancel must still save.
      m_bCreatedDefaults(opening == kFirstStart) {}

CDlgPrefs::~CDlgPrefs() {
    // The plug-ins' pages were created with this dialog as their parent, so each plug-in must drop
    // its page before the dialog object goes.
    if (m_pPluginManager)
        for (Plugin* plugin = m_pPluginManager->GetFirst(); plugin; plugin = PluginManager::Next(plugin))
            plugin->DestroyPrefsPage();
}

void CDlgPrefs::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kTitle, m_title);
    DDX_Control(dx, kPageFrame, m_pageFrame);
    DDX_Control(dx, kTree, m_tree);
}

CPagePrefs* CDlgPrefs::PageOf(HTREEITEM item) const {
    // Null for no item and for an item without a page, such as m_hConfigTypesItem, which never
    // gets item data. Callers have to test for it.
    return item ? reinterpret_cast<CPagePrefs*>(m_tree.GetItemData(item)) : nullptr;
}

void CDlgPrefs::ShowErrors(const ErrStack& errors) {
    const CWinApp* app = AfxGetApp();
    const std::string title = app && app->m_pszAppName ? app->m_pszAppName : LoadStringText(136, "Tessaline");
    errors.Show(GetSafeHwnd(), title.c_str(), MB_ICONERROR);
}

INT_PTR CDlgPrefs::DoModal() {
    if (!m_pMainPrefs) return -1;
    const int loaded = m_pMainPrefs->LoadRes(kMainPrefs);
    // A missing file is not an error: the defaults take its place, and the flag makes Cancel write
    // them. Any other failure ends here with a warning, so a file that exists but can't be read is
    // not overwritten with defaults.
    if (loaded == QBXOptsDb::kNoFile) {
        m_pMainPrefs->SetAppDefaults();
        m_bCreatedDefaults = true;
    } else if (loaded != 0) {
        const std::string caption =
            FormatStringText(491, "%1 preferences couldn't be loaded.", {LoadStringText(136, "Tessaline")});
        // The dialog has no window yet, so the box belongs to the parent. The product name is
        // loaded directly for the same reason: m_strProductName is filled only in OnInitDialog.
        MessageBoxA(m_parentWnd ? m_parentWnd->GetSafeHwnd() : nullptr, m_pMainPrefs->GetError(), caption.c_str(),
                    MB_ICONWARNING);
        return kUnreadable;
    }
    return CDialog::DoModal();
}

BOOL CDlgPrefs::OnInitDialog() {
    CDialog::OnInitDialog();
    ErrStack errors;
    CRect pageRect;
    m_pageFrame.GetWindowRect(&pageRect);
    // The pages are children of the dialog, and MoveWindow expects their position in its client
    // coordinates, not the screen coordinates of GetWindowRect.
    ScreenToClient(&pageRect);

    bool failed = !(LoadText(m_strRipItem, 134) && LoadText(m_strConfigTypes, 135) && LoadText(m_strProductName, 136) &&
                    LoadText(m_strGeneral, 137));
    // The || keeps the plug-in pages from being created once a main page has failed.
    if (failed) errors.Push(-1, "[CDlgPrefs::OnInitDialog] Error loading string resources.");
    else failed = CreateMainPages(errors, pageRect) != 0 || LoadPluginPrefsPages(errors, pageRect) != 0;

    if (HTREEITEM root = m_tree.GetRootItem()) m_tree.Expand(root, TVE_EXPAND);
    if (failed) {
        ShowErrors(errors);
        OnCancel();
    }
    return TRUE;
}

int CDlgPrefs::CreateMainPages(ErrStack& errors, const CRect& pageRect) {
    const char* product = m_strProductName;
    struct MainPage {
        CPagePrefs& page;
        std::string createError, loadError;
    };
    const MainPage pages[] = {
        {m_pageApp, Printf("Error creating %1 Preferences page.", product),
         Printf("Error setting Preferences for %1 page.", product)},
        {m_pageProcess, "Error creating Process Preferences page.", "Error setting Preferences for Process page."},
    };
    // The struct holds the page by reference, so the page can be changed even though the array is
    // const.
    for (const MainPage& main : pages) {
        if (!main.page.Create(main.page.GetTemplateId(), this)) {
            errors.Push(-1, main.createError.c_str());
            return -1;
        }
        main.page.MoveWindow(pageRect.left, pageRect.top, pageRect.Width(), pageRect.Height());
        main.page.ShowWindow(SW_HIDE);
        // The tree items are added only after both pages are created and loaded. A failure here
        // leaves m_hAppItem and m_hProcessItem null.
        if (const int result = main.page.LoadFromDb(m_pMainPrefs)) {
            errors.Push(result, main.loadError.c_str());
            return result;
        }
    }
    m_hAppItem = m_tree.InsertItem(m_strProductName);
    // The cast to CPagePrefs comes before the cast to an integer because PageOf turns the number
    // back into exactly that type; the address of a base part can differ from that of the whole
    // object.
    m_tree.SetItemData(m_hAppItem, reinterpret_cast<DWORD_PTR>(static_cast<CPagePrefs*>(&m_pageApp)));
    m_hProcessItem = m_tree.InsertItem(m_strGeneral, m_hAppItem);
    m_tree.SetItemData(m_hProcessItem, reinterpret_cast<DWORD_PTR>(static_cast<CPagePrefs*>(&m_pageProcess)));
    m_tree.Expand(m_hAppItem, TVE_EXPAND);
    return 0;
}

int CDlgPrefs::LoadPluginPrefsPages(ErrStack& errors, const CRect& pageRect) {
    if (!m_pPluginManager) return 0;
    bool anyPage = false;
    // The first of two passes creates the pages and finds out whether there are any, so that the
    // branch for them is not added to the tree without a page to show.
    for (Plugin* plugin = m_pPluginManager->GetFirst(); plugin; plugin = PluginManager::Next(plugin)) {
        const int result = plugin->CreatePrefsPage(this, &pageRect);
        if (result == kNoPage) continue;
        if (result != 0) {
            errors.Push(result, "[CDlgPrefs::LoadPluginPrefsPages] Error creating preference page.");
            return result;
        }
        anyPage = anyPage || plugin->GetPrefsPage() != nullptr;
    }
    if (!anyPage) return 0;

    m_hConfigTypesItem = m_tree.InsertItem(m_strConfigTypes);
    HTREEITEM ripItem = nullptr;
    for (Plugin* plugin = m_pPluginManager->GetFirst(); plugin; plugin = PluginManager::Next(plugin)) {
        HTREEITEM parent = m_hConfigTypesItem;
        if (auto* rip = dynamic_cast<PluginRIP*>(plugin)) {
            // The first RIP plug-in creates the common item and supplies its page; later ones only
            // hang their own items below it. With two RIP plug-ins the tree gets one RIP item with
            // up to two children.
            if (!ripItem) {
                ripItem = m_tree.InsertItem(m_strRipItem, m_hConfigTypesItem);
                if (!ripItem) {
                    errors.Push(-1, "[CDlgPrefs::LoadPluginPrefsPages] Error adding RIP leaf.");
                    return -1;
                }
                CPagePrefs* ripPage = rip->GetRIPPrefsPage();
                if (ripPage) {
                    if (const int result = ripPage->Load(&errors)) {
                        errors.Push(result, "[CDlgPrefs::LoadPluginPrefsPages] Error loading RIP prefs.");
                        return result;
                    }
                    ripPage->ShowWindow(SW_HIDE);
                }
                // A null page is stored as it is: the item can still be selected but shows only
                // its title.
                m_tree.SetItemData(ripItem, reinterpret_cast<DWORD_PTR>(ripPage));
            }
            parent = ripItem;
        }
        const char* name = plugin->GetDisplayName();
        // Plug-ins that had no page in the first pass are asked once more.
        if (!plugin->GetPrefsPage()) {
            const int result = plugin->CreatePrefsPage(this, &pageRect);
            if (result == kNoPage) continue;
            if (result != 0) {
                errors.Push(
                    result,
                    Printf("[CDlgPrefs::LoadPluginPrefsPages] Error creating Preferences page for %1 Plugin.", name)
                        .c_str());
                return result;
            }
        }
        CPagePrefs* page = plugin->GetPrefsPage();
        // Creation can succeed without giving a page; such a plug-in gets no item.
        if (!page) continue;
        if (const int result = page->Load(&errors)) {
            errors.Push(
                result,
                Printf("[CDlgPrefs::LoadPluginPrefsPages] Error loading Preferences for %1 Plugin.", name).c_str());
            return result;
        }
        page->ShowWindow(SW_HIDE);
        HTREEITEM item = m_tree.InsertItem(name, parent);
        m_tree.SetItemData(item, reinterpret_cast<DWORD_PTR>(page));
    }
    m_tree.Expand(m_hConfigTypesItem, TVE_EXPAND);
    if (ripItem) m_tree.Expand(ripItem, TVE_EXPAND);
    return 0;
}

void CDlgPrefs::OnSelChanging(NMHDR* header, LRESULT* result) {
    // Leaving a page is always allowed: its contents are checked on OK.
    const auto* change = reinterpret_cast<const NMTREEVIEW*>(header);
    // The very first selection has no old item, which PageOf answers with null.
    if (CPagePrefs* page = PageOf(change->itemOld.hItem)) page->ShowWindow(SW_HIDE);
    *result = 0;
}

void CDlgPrefs::OnSelChanged(NMHDR* header, LRESULT* result) {
    const auto* change = reinterpret_cast<const NMTREEVIEW*>(header);
    if (HTREEITEM item = change->itemNew.hItem) {
        if (CPagePrefs* page = PageOf(item)) page->ShowWindow(SW_SHOW);
        // The title changes for an item without a page too.
        m_title.SetWindowText(m_tree.GetItemText(item));
    }
    *result = 0;
}

int CDlgPrefs::CheckPages(HTREEITEM item, ErrStack& errors) {
    // For an item A with the children A1 and A2, followed by B, the order is A, A1, A2, B. A null
    // item, as when no plug-in has a page, skips the loop and gives 0.
    for (; item; item = m_tree.GetNextSiblingItem(item)) {
        if (CPagePrefs* page = PageOf(item))
            if (const int result = page->CheckPrefs(&errors)) {
                // Selecting the item brings up the page the user has to correct.
                m_tree.SelectItem(item);
                return result;
            }
        if (const int result = CheckPages(m_tree.GetChildItem(item), errors)) return result;
    }
    return 0;
}

int CDlgPrefs::SaveSettings_Plugins(HTREEITEM item, ErrStack& errors) {
    for (; item; item = m_tree.GetNextSiblingItem(item)) {
        if (CPagePrefs* page = PageOf(item))
            if (const int result = page->Save(&errors)) {
                // A page need not belong to a plug-in; the message then has an empty name.
                const char* name = page->GetPlugin() ? page->GetPlugin()->GetDisplayName() : "";
                errors.Push(
                    result,
                    Printf("[CDlgPrefs::SaveSettings_Plugins] Error saving Preferences for %1 Plugin.", name).c_str());
                m_tree.SelectItem(item);
                return result;
            }
        if (const int result = SaveSettings_Plugins(m_tree.GetChildItem(item), errors)) return result;
    }
    return 0;
}

// Both main pages and the plug-ins' pages are checked before SaveRes writes "Main.prf", and the
// plug-ins save last. The application page's values enter the database in the second step, so they
// are already there when a later check fails. When a plug-in fails to save, "Main.prf" and the
// plug-ins visited before it are already saved.
int CDlgPrefs::SaveSettings() {
    ErrStack errors;
    // The steps in order; the first failure ends them.
    const std::function<int()> steps[] = {
        [&] { return m_pageApp.CheckPrefs(&errors); },
        [&] {
            const int result = m_pageApp.SaveToDb(m_pMainPrefs);
            if (result) m_tree.SelectItem(m_hAppItem);
            return result;
        },
        [&] {
            const int result = m_pageProcess.CheckPrefs(&errors);
            if (result) m_tree.SelectItem(m_hProcessItem);
            return result;
        },
        [&] { return m_pageProcess.SaveToDb(m_pMainPrefs); },
        [&] { return CheckPages(m_hConfigTypesItem, errors); },
        [&] {
            const int result = m_pMainPrefs->SaveRes(kMainPrefs);
            if (result) {
                // Nothing was saved: the dialog must not close as if it had been.
                const std::string caption =
                    FormatStringText(489, "%1 preferences couldn't be saved.", {m_strProductName.str()});
                MessageBoxA(GetSafeHwnd(), m_pMainPrefs->GetError(), caption.c_str(), MB_ICONWARNING);
            }
            return result;
        },
        [&] { return SaveSettings_Plugins(m_hConfigTypesItem, errors); },
    };
    for (const auto& step : steps)
        if (const int result = step()) {
            // A failed SaveRes has shown its own box and added nothing to the stack, so an empty
            // stack must not bring up a second one.
            if (errors.GetCount() > 0) ShowErrors(errors);
            return result;
        }
    return 0;
}

void CDlgPrefs::OnOK() {
    // On any failure the dialog stays open, with the error already shown.
    if (SaveSettings() == 0) EndDialog(IDOK);
}

void CDlgPrefs::OnCancel() {
    // Defaults put in place of a missing "Main.prf" are written whatever the user answers.
    if (m_bCreatedDefaults) SaveSettings();
    // The result of the save is not looked at: Cancel closes the dialog even when saving the
    // defaults failed.
    EndDialog(IDCANCEL);
}
