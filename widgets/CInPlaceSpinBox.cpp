/*
 * Edits a number over a grid cell in a container window that holds an edit and its up-down arrows.
 * Both children report a loss of focus to the container's EndEdit, and the edit reports the ending
 * keys as well. EndEdit takes effect once: it sends the owner the text, hides the container and
 * posts its close. The object deletes itself when its window is gone, so it must come from new,
 * and the owner must not use it after that.
 */
#include "widgets/CInPlaceSpinBox.h"

#include <string>

#include "platform/mfc/WindowClasses.h"
#include "platform/mfc/WindowStyles.h"

namespace {

const char kContainerClass[] = "InPlaceSpinBox";

bool RegisterContainer() {
    // The static runs the registration once and keeps its result; a class already known by this
    // name counts as registered.
    static const bool registered = [] {
        WNDCLASS wc{};
        wc.lpszClassName = kContainerClass;
        return AfxRegisterClass(&wc) || GetClassInfo(nullptr, kContainerClass, nullptr);
    }();
    return registered;
}

// The second range relies on the codes of left, up, right and down being consecutive.
bool IsNavigationKey(UINT key) { return key == VK_PRIOR || key == VK_NEXT || (key >= VK_LEFT && key <= VK_DOWN); }

void Notify(CWnd* owner, HWND from, UINT id, int row, int column, const CString& text, UINT lastKey) {
    GV_DISPINFO info{{from, id, GVN_ENDLABELEDIT}, row, column, text, lastKey};
    // Sent, not posted, so the owner is done with info before this local goes away.
    if (owner) owner->SendMessage(WM_NOTIFY, id, reinterpret_cast<LPARAM>(&info));
}

}  // namespace

BEGIN_MESSAGE_MAP(CInPlaceSpinBoxEdit, CEdit)
ON_WM_KEYDOWN()
ON_WM_CHAR()
ON_WM_SYSCHAR()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

void CInPlaceSpinBoxEdit::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    // Comes before EndEdit, which reads the edit's text for the owner; Escape therefore reports
    // the initial text.
    if (key == VK_ESCAPE) m_box.Restore();
    // After a mouse click the arrow keys go on moving the caret, unless Ctrl is held.
    const bool navigation = IsNavigationKey(key) && (m_box.BeganWithKey() || GetKeyState(VK_CONTROL) < 0);
    if (key == VK_ESCAPE || key == VK_TAB || key == VK_RETURN || navigation) {
        m_box.EndEdit(key);
        return;
    }
    CEdit::OnKeyDown(key, repeat, flags);
}

void CInPlaceSpinBoxEdit::OnChar(UINT key, UINT repeat, UINT flags) {
    if (key == VK_ESCAPE || key == VK_TAB || key == VK_RETURN) return;  // the key down ended the edit
    CEdit::OnChar(key, repeat, flags);
}

void CInPlaceSpinBoxEdit::OnKillFocus(CWnd* next) {
    CEdit::OnKillFocus(next);
    // Owns is false for null, so the edit also ends when the focus goes to no window.
    if (!m_box.Owns(next)) m_box.EndEdit(0);
}

BEGIN_MESSAGE_MAP(CInPlaceSpinBoxSpinner, CSpinButtonCtrl)
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

void CInPlaceSpinBoxSpinner::OnKillFocus(CWnd* next) {
    CSpinButtonCtrl::OnKillFocus(next);
    if (!m_box.Owns(next)) m_box.EndEdit(0);
}

CInPlaceSpinBox::CInPlaceSpinBox(CWnd* parent, const RECT& rect, DWORD style, UINT id, int row, int column,
                                 const char* text, int minimum, int maximum, UINT firstChar)
    : m_row(row), m_column(column), m_id(id), m_initial(text ? text : ""), m_firstChar(firstChar) {
    const CRect cell(rect);
    const CRect inside(0, 0, cell.Width(), cell.Height());
    // The arrows take the right eighth of the cell: 80 wide, they run from 70 to 80.
    const CRect arrows(inside.right - inside.Width() / 8, 0, inside.right, inside.bottom);
    const bool made =
        RegisterContainer() &&
        CreateEx(0, kContainerClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, cell, parent, id) &&
        m_edit.Create((style & (ES_CENTER | ES_RIGHT)) | WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, inside,
                      this, id + 1) &&
        CreateControlWindow(m_spinner, "msctls_updown32", "",
                            WS_CHILD | WS_VISIBLE | WS_BORDER | UDS_WRAP | UDS_SETBUDDYINT | UDS_ALIGNRIGHT, arrows,
                            this, id + 2);
    if (!made) {
        // Nothing to edit with: the owner hears at once that the edit is over.
        Notify(parent, nullptr, id, row, column, m_initial, 0);
        if (GetSafeHwnd()) DestroyWindow();  // which deletes the editor
        else delete this;
        return;
    }
    // The limits hold for the arrows, which write their number into the buddy edit; EndEdit passes
    // typed text on as it stands.
    m_spinner.SetRange32(minimum, maximum);
    m_spinner.SetBuddy(&m_edit);

    // The key that began the edit: a click or Return keeps the text with the caret at the end,
    // Backspace takes its last character, Tab, Space and the navigation keys select it all and
    // any other character replaces it.
    const bool selectAll = firstChar == VK_TAB || firstChar == ' ' || IsNavigationKey(firstChar) ||
                           firstChar == VK_HOME || firstChar == VK_END;
    // From "12", Backspace starts with "1", the key 7 with "7", and a click with "12".
    std::string start = m_initial.GetString();
    if (firstChar == VK_BACK) {
        if (!start.empty()) start.pop_back();
    } else if (!selectAll && firstChar != VK_LBUTTON && firstChar != VK_RETURN && firstChar != 0) {
        start = std::string(1, static_cast<char>(firstChar));
    }
    m_edit.SetWindowText(start.c_str());
    m_edit.SetFocus();
    if (selectAll) m_edit.SetSel(0, -1);
    else m_edit.SetSel(static_cast<int>(start.size()), static_cast<int>(start.size()));
}

bool CInPlaceSpinBox::Owns(const CWnd* window) const {
    return window && (window == this || window == &m_edit || window == &m_spinner);
}

void CInPlaceSpinBox::Restore() { m_edit.SetWindowText(m_initial); }

void CInPlaceSpinBox::EndEdit(UINT lastKey) {
    if (m_ended) return;
    // Set before the owner is told, because its handler or the hiding below can move the focus and
    // so call EndEdit again.
    m_ended = true;
    // An end by loss of focus passes 0 and reports 0 as the last key.
    m_lastKey = lastKey ? lastKey : m_lastKey;
    Notify(GetParent(), GetSafeHwnd(), m_id, m_row, m_column, m_edit.GetWindowText(), m_lastKey);
    // The edit may be in the middle of its own key or focus message: the windows go once it is
    // over.
    ShowWindow(SW_HIDE);
    // The default handling of WM_CLOSE destroys the window, and PostNcDestroy then deletes this
    // object with both children.
    PostMessage(WM_CLOSE);
}
