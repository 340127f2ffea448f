/*
 * Adds a browse button to dialog controls that hold a path, and exchanges the path with the
 * dialog's data. SubclassControl takes over the dialog item, registers the control under its
 * window handle and creates the button; a click runs Browse, which passes the chosen path to
 * SetPath. DDX_PathControl does the takeover, and DDX_PathControlOption finds the control through
 * the registry, so it must run later. ICCProfileControl lists the profiles of a library by name
 * and compares revision numbers to tell when its list is out of date.
 */
#include "widgets/PathControl.h"

#include <map>

#include "platform/mfc/WindowClassNames.h"
#include "platform/mfc/WindowPlacement.h"
#include "widgets/CGetFileNameDialog.h"

namespace Ostrel {

namespace {
// The process-wide registry from the window a path control took over to the control.
std::map<HWND, PathControl*>& Registry() {
    // Built at the first call, so it does not depend on the order in which static objects are
    // initialised.
    static std::map<HWND, PathControl*> registry;
    return registry;
}
}  // namespace

void PathControl::BrowseButton::OnBrowse() {
    if (m_owner) m_owner->Browse();
}

PathControl::PathControl(std::uint32_t fileFlags, std::uint32_t options, const char* title, const char* caption,
                         const char* toolTip, const char* filter, const char* initialFolder) {
    SetOptions(fileFlags, options, title, toolTip, filter, initialFolder);
    SetCaption(caption);
}

PathControl::~PathControl() {
    // Uses the handle remembered at takeover rather than asking the window for it, and removes the
    // entry so that FromHandle cannot return a destroyed control.
    if (m_controlWindow) Registry().erase(m_controlWindow);
}

void PathControl::SetOptions(std::uint32_t fileFlags, std::uint32_t options, const char* title, const char* toolTip,
                             const char* filter, const char* initialFolder) {
    m_fileFlags = fileFlags | OFN_HIDEREADONLY;
    m_options = options;
    // Null texts become empty strings; Browse takes an empty title or initial folder as not given.
    m_title = title ? title : "";
    m_toolTip = toolTip ? toolTip : "";
    m_filter = filter ? filter : "";
    m_initialFolder = initialFolder ? initialFolder : "";
    // Options may be set before the button exists; AddBrowseButton then applies the stored tip
    // itself.
    if (m_button) m_button->SetTipText(m_toolTip);
}

PathControl* PathControl::FromHandle(HWND handle) {
    auto found = Registry().find(handle);
    return found == Registry().end() ? nullptr : found->second;
}

int PathControl::FreeButtonId(const CWnd& dialog) {
    // Counts up from kFirstButtonId to the first id that no item of the dialog uses, so several
    // path controls can share one dialog: with the first two ids taken, the third is returned.
    int id = kFirstButtonId;
    while (dialog.GetDlgItem(id)) ++id;
    return id;
}

bool PathControl::SubclassControl(CWnd& control, HWND handle) {
    CWnd* item = CWnd::FromHandle(handle);
    // The takeover works by parent and item id, so a handle without a parent window is refused.
    if (!item || !item->GetParent() ||
        !SubclassDlgItem(control, static_cast<UINT>(item->GetDlgCtrlID()), item->GetParent()))
        return false;
    m_controlWindow = control.GetSafeHwnd();
    // Registered before the button is made, so the control can be found by its handle even when
    // this function then returns false because of the button.
    Registry()[m_controlWindow] = this;
    return AddBrowseButton(control);
}

bool PathControl::AddBrowseButton(CWnd& control) {
    CWnd* dialog = control.GetParent();
    if (!dialog) return false;
    // The caption goes into making room for the button, so it has to be set before the control is
    // taken over.
    const CRect button = MakeRoomForBrowseButton(control, m_caption);
    const int id = FreeButtonId(*dialog);
    // Assigned before the window is created: after a failed Create the object remains without a
    // window, which is why other methods check its handle as well as the pointer.
    m_button = std::make_shared<BrowseButton>(this);
    m_button->SetTipText(m_toolTip);
    if (!m_button->Create(m_caption, WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP, button, dialog,
                          static_cast<UINT>(id)))
        return false;
    // Places the button directly behind the control in the window order, so that the Tab key goes
    // from the control to its button.
    m_button->SetWindowPos(&control, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    return true;
}

void PathControl::HideBrowseButton(CWnd& control, bool hide) {
    // Repeating the current state must do nothing, or the control would grow or shrink again with
    // each call.
    if (!m_button || !m_button->GetSafeHwnd() || m_buttonHidden == hide) return;
    CRect button, place;
    m_button->GetWindowRect(&button);
    control.GetWindowRect(&place);
    control.GetParent()->ScreenToClient(&place);
    m_button->ShowWindow(hide ? SW_HIDE : SW_SHOW);
    // The control takes over the button's width and one pixel for the gap, and gives them back on
    // showing: a 24 pixel button makes it 25 pixels wider when hidden and 25 narrower when shown.
    control.MoveWindow(place.left, place.top, place.Width() + (button.Width() + 1) * (hide ? 1 : -1), place.Height());
    m_buttonHidden = hide;
}

void PathControl::Browse(CWnd& control) {
    const CString current = GetPath();
    // Folder mode is tested first, so kSave has no effect together with kFolder.
    if (m_options & kFolder) {
        CString chosen;
        if (AfxChooseFolder(control.GetParent(), m_title, current, chosen) == IDOK && !chosen.IsEmpty())
            SetPath(chosen);
        return;
    }
    MyFileDialog dialog(!(m_options & kSave), nullptr, current, m_fileFlags, m_filter, control.GetParent());
    // The dialog structure receives pointers into the member strings, which stay in place while
    // DoModal runs.
    if (!m_title.IsEmpty()) dialog.m_ofn.lpstrTitle = m_title;
    if (!m_initialFolder.IsEmpty()) dialog.m_ofn.lpstrInitialDir = m_initialFolder;
    // Cancelling leaves the control's path as it was.
    if (dialog.DoModal() == IDOK) SetPath(dialog.GetPathName());
}

BEGIN_MESSAGE_MAP(PathComboBox, CComboBox)
ON_WM_ENABLE()
END_MESSAGE_MAP()

void PathComboBox::OnEnable(BOOL enable) {
    // The browse button follows the enabled state of the combo box, so it cannot change the path
    // of a disabled control.
    if (m_button && m_button->GetSafeHwnd()) m_button->EnableWindow(enable);
    Default();
}

void PathComboBox::SetPath(const char* path) {
    // A path already listed is selected again instead of being added twice.
    int index = FindStringExact(-1, path);
    if (index == CB_ERR) index = AddString(path);
    SetCurSel(index);
}

ICCProfileControl::ICCProfileControl(Filter filter, std::shared_ptr<ICCProfileLib> library)
    : m_filter(std::move(filter)), m_library(std::move(library)) {}

bool ICCProfileControl::Fill() {
    const int selected = GetCurSel();
    // Remembers the profile by its library id, since positions change when the list is rebuilt. If
    // that profile is gone or the filter now rejects it, nothing is selected afterwards.
    const int keep = selected == CB_ERR ? -1 : static_cast<int>(GetItemData(selected));
    ResetContent();
    for (const auto& [id, profile] : m_library->GetProfiles()) {
        if (m_filter && !m_filter(profile)) continue;
        const int index = AddString(profile.GetDisplayName().c_str());
        // The id stored with the item is what Fill and GetPath later use to get back to the
        // profile.
        SetItemData(index, static_cast<DWORD_PTR>(id));
        if (id == keep) SetCurSel(index);
    }
    m_listedRevision = m_library->GetRevision();
    return true;
}

void ICCProfileControl::OnDropDown() {
    // Rebuilds only when the library's revision differs from the one recorded for the list.
    if (m_library->GetRevision() != m_listedRevision) Fill();
}

BOOL ICCProfileControl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // Catches the drop-down notification on its way to the parent, so the list is brought up to
    // date as it opens; other messages go on to the base class.
    if (message == WM_COMMAND && HIWORD(wParam) == CBN_DROPDOWN) {
        OnDropDown();
        if (result) *result = 0;
        return TRUE;
    }
    return PathComboBox::OnChildNotify(message, wParam, lParam, result);
}

void ICCProfileControl::SetPath(const char* path) {
    // A null or empty path clears the selection.
    if (!path || !*path) {
        SetCurSel(-1);
        return;
    }
    const int before = m_library->GetRevision();
    m_listedRevision = before;
    const ICCProfileLib::Entry entry = m_library->Add(path);
    // A file that yields no profile, or one the filter rejects, leaves the selection unchanged.
    if (!entry.first || (m_filter && !m_filter(*entry.first))) return;
    // An unchanged revision means that Add brought nothing new into the library, so the profile is
    // looked up in the list by its display name. The list may not have been filled yet, hence the
    // check for an empty one.
    if (m_library->GetRevision() == before) {
        if (GetCount() == 0) Fill();
        const int index = FindStringExact(-1, entry.first->GetDisplayName().c_str());
        if (index != CB_ERR) SetCurSel(index);
        return;
    }
    const int index = AddString(entry.first->GetDisplayName().c_str());
    SetItemData(index, static_cast<DWORD_PTR>(entry.second));
    // The new profile was appended by hand, so its revision is recorded as listed; otherwise the
    // next drop-down would rebuild the list for nothing.
    m_listedRevision = m_library->GetRevision();
    SetCurSel(index);
}

CString ICCProfileControl::GetPath() {
    const int selected = GetCurSel();
    if (selected == CB_ERR) return CString();
    const int id = static_cast<int>(GetItemData(selected));
    // The library may have dropped the profile since the list was filled; its id then gives an
    // empty path.
    if (!m_library->GetProfiles().count(id)) return CString();
    return CString(m_library->GetProfile(id).GetPath());
}

}  // namespace Ostrel

void DDX_PathControl(CDataExchange* dx, int id, Ostrel::PathControl& control, std::uint32_t fileFlags,
                     std::uint32_t options, const char* title, const char* caption, const char* toolTip,
                     const char* filter, const char* initialFolder) {
    // Set before the takeover, because the browse button is created there with this caption.
    control.SetCaption(caption);
    CWnd* item = dx->PrepareCtrl(id);
    // The takeover happens once, when the dialog first loads its data. Saving, or loading again
    // once there is a button, stops here.
    if (dx->m_bSaveAndValidate || control.GetButton()) return;
    if (!item || !control.SubclassControl(item->GetSafeHwnd())) dx->Fail();
    // Comes after the takeover, so the tool tip also reaches the button just created.
    control.SetOptions(fileFlags, options, title, toolTip, filter, initialFolder);
}

void DDX_PathControlText(CDataExchange* dx, Ostrel::PathControl& control, CString& path) {
    if (dx->m_bSaveAndValidate) path = control.GetPath();
    else control.SetPath(path);
}

void DDX_PathControlOption(CDataExchange* dx, Ostrel::PathOptionBinding& binding, int id, int option) {
    QBXopt_db* db = binding.GetOptionDb();
    if (!db) return;
    CWnd* item = dx->PrepareCtrl(id);
    // Null unless the item has been taken over by a path control; the option is then neither read
    // nor written.
    Ostrel::PathControl* control = item ? Ostrel::PathControl::FromHandle(item->GetSafeHwnd()) : nullptr;
    const char* name = binding.GetOptionName(option);
    if (!control || !name) return;
    if (!dx->m_bSaveAndValidate) {
        const char* value = qbxopt_get(db, name);
        // An option without a stored value shows as an empty path.
        control->SetPath(value ? value : "");
        return;
    }
    // A combo box with nothing chosen stores no path.
    char kind[32] = "";
    // The window class tells whether the item is a combo box; it is compared without regard to
    // case.
    GetClassNameA(item->GetSafeHwnd(), kind, sizeof kind);
    const auto* combo = strcasecmp(kind, "COMBOBOX") == 0 ? dynamic_cast<CComboBox*>(item) : nullptr;
    // With nothing chosen an empty string is written, rather than the option being left at its
    // earlier value.
    qbxopt_put(db, name, combo && combo->GetCurSel() == CB_ERR ? "" : control->GetPath().GetString());
}
