// The parts of the main frame that follow the plug-ins, the open windows and the viewer: the
// process commands, the window list, the info palettes, the plug-in buttons and their prompts.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QString>
#include <cctype>
#include <cstdio>

#include "app/CMainFrame.h"
#include "app/CWinList.h"
#include "core/base/StringResource.h"
#include "platform/mfc/CCmdUI.h"
#include "platform/mfc/CMenu.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/ToolTips.h"
#include "res/resource.h"
#include "viewer/window/CZoomerFrame.h"
#include "viewer/window/IPClientChanInfo.h"
#include "viewer/window/IPClientCursInfo.h"
#include "viewer/window/IPClientImageInfo.h"
#include "widgets/CPNGButton.h"

// One info palette: its kind letter, menu command, the kind its closing reports, its window and
// placement text, the index of its menu texts, and the name and letter of those texts.
struct CMainFrame::PaletteKind {
    char kind;
    UINT command;
    // The number that OnInfoPaletteClosed receives; 0 is a real kind here, so lookups that do not
    // use it pass -1.
    int closedKind;
    // Pointers to members, so that one static table serves the frame through this->*(p->window)
    // and this->*(p->state).
    CInfoPaletteWnd* CMainFrame::*window;
    char (CMainFrame::*state)[CInfoPaletteWnd::kStateTextSize];
    UINT nameId;
    const char* name;
    char letter;
};

namespace {
constexpr int kPaletteCount = 3;

// The popup of the menu bar that holds the command.
CMenu* PopupHolding(CMenu* bar, UINT command) {
    for (int i = 0; bar && i < bar->GetMenuItemCount(); ++i)
        if (CMenu* popup = bar->GetSubMenu(i))
            for (int j = 0; j < popup->GetMenuItemCount(); ++j)
                if (popup->GetMenuItemID(j) == command) return popup;
    return nullptr;
}
}  // namespace

// Gives the first row in which any one of the three keys matches. Callers fill in one key and pass
// 0, 0 or -1 for the others, values that match no row: FindPalette(0, 0, 2) gives the 'C' row.
// Null when nothing matches.
const CMainFrame::PaletteKind* CMainFrame::FindPalette(char kind, UINT command, int closedKind) {
    static const PaletteKind kPalettes[kPaletteCount] = {
        {'C', ID_SHOW_CHANNEL_VALUES, 2, &CMainFrame::m_channelPalette, &CMainFrame::m_ipChannelWindowState, 223,
         "Channel Values", 'V'},
        {'R', ID_SHOW_CURSOR_POSITION, 1, &CMainFrame::m_cursorPalette, &CMainFrame::m_ipCursorWindowState, 225,
         "Measure", 'P'},
        {'I', ID_SHOW_IMAGE_INFO, 0, &CMainFrame::m_imagePalette, &CMainFrame::m_ipImageWindowState, 226, "Image Info",
         'I'},
    };
    for (const PaletteKind& p : kPalettes)
        if (p.kind == kind || (command && p.command == command) || (closedKind >= 0 && p.closedKind == closedKind))
            return &p;
    return nullptr;
}

// The distance from the table's first row: 'C' gives 0, 'R' 1 and 'I' 2. Null gives 0 as well, so
// a caller has to rule it out first, as OnUpdatePalette does.
int CMainFrame::PaletteIndex(const PaletteKind* palette) { return palette ? palette - FindPalette('C', 0, -1) : 0; }

// Marks the first upper-case match of the letter in the whole text, then the first lower-case one,
// and appends the letter when there is neither. "Show Channel Values" with 'V' becomes "Show
// Channel &Values"; "Show Measure" has no P and becomes "Show Measure (&P)". A translated name
// thus keeps its access key.
CString CMainFrame::AddMnemonic(UINT formatId, const char* name, char letter) {
    std::string text = FormatStringText(formatId, formatId == 229 ? "Hide %1" : "Show %1", {name});
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    size_t at = text.find(upper);
    if (at == std::string::npos) at = text.find(lower);
    if (at != std::string::npos) text.insert(at, "&");
    else text += std::string(" (&") + upper + ")";
    return CString(text.c_str());
}

// Makes both wordings of each palette in advance, so that OnUpdatePalette only has to pick one.
void CMainFrame::BuildPaletteTexts() {
    for (char kind : {'C', 'R', 'I'}) {
        const PaletteKind* p = FindPalette(kind, 0, -1);
        const std::string name = LoadStringText(p->nameId, p->name);
        m_paletteShow[PaletteIndex(p)] = AddMnemonic(230, name.c_str(), p->letter);
        m_paletteHide[PaletteIndex(p)] = AddMnemonic(229, name.c_str(), p->letter);
    }
}

CInfoPaletteWnd* CMainFrame::GetPalette(char kind) const {
    const PaletteKind* p = FindPalette(kind, 0, -1);
    return p ? this->*(p->window) : nullptr;
}

// Keeps at most one palette of a kind: an open one is left as it is. The member is set only after
// the window exists and its content has joined the status manager, so a failed Create leaves it
// null and the command can be tried again.
void CMainFrame::OpenPalette(char kind) {
    const PaletteKind* p = FindPalette(kind, 0, -1);
    if (!p || this->*(p->window)) return;
    auto* palette = new CInfoPaletteWnd(this, kind, this->*(p->state));
    if (!palette->Create()) {
        delete palette;
        return;
    }
    IPClientWnd* content = nullptr;
    if (kind == 'C') content = new IPClientChanInfo(&m_statusMgr);
    else if (kind == 'R') content = new IPClientCursInfo(&m_statusMgr);
    else content = new IPClientImageInfo(&m_statusMgr);
    palette->SetClient(content);
    m_statusMgr.AddStatus(content->GetZoomerStatus());
    this->*(p->window) = palette;
    // The image pane tells what the palettes show (the frame's own node tells nothing of it).
    if (auto* viewer = dynamic_cast<CZoomerFrame*>(MDIGetActive())) viewer->GetPane().BroadcastState();
}

void CMainFrame::ClosePalette(char kind) {
    const PaletteKind* p = FindPalette(kind, 0, -1);
    if (!p) return;
    CInfoPaletteWnd* palette = this->*(p->window);
    // Cleared before DestroyWindow, which deletes the object, so that the member never points to a
    // deleted palette.
    this->*(p->window) = nullptr;
    if (palette && palette->GetSafeHwnd()) palette->DestroyWindow();  // deletes itself
}

void CMainFrame::TogglePalette(char kind) {
    if (GetPalette(kind)) ClosePalette(kind);
    else OpenPalette(kind);
}

// Takes the closedKind number (0 image info, 1 cursor, 2 channels), not the kind letter. It only
// forgets the pointer; the palette deletes itself.
void CMainFrame::OnInfoPaletteClosed(int kind) {
    if (const PaletteKind* p = FindPalette(0, 0, kind)) this->*(p->window) = nullptr;
}

// The window pointer decides the wording: "Hide" while the palette exists, even when
// ShowInfoPalettes has hidden it for the moment.
void CMainFrame::OnUpdatePalette(CCmdUI* ui) {
    const PaletteKind* p = FindPalette(0, ui->m_nID, -1);
    if (!p) return;
    ui->SetText(this->*(p->window) ? m_paletteHide[PaletteIndex(p)] : m_paletteShow[PaletteIndex(p)]);
    ui->Enable(m_palettesEnabled);
}

// Shows the palettes without activating them, so the main window keeps the input. The windows are
// kept when hidden, and the flag also disables their menu commands through OnUpdatePalette.
void CMainFrame::ShowInfoPalettes(bool show) {
    for (char kind : {'C', 'R', 'I'})
        if (CInfoPaletteWnd* palette = GetPalette(kind)) palette->ShowWindow(show ? SW_SHOWNOACTIVATE : SW_HIDE);
    m_palettesEnabled = show;
}

// Opens the palettes whose state text starts with '1' and leaves them hidden, with their commands
// disabled, until ShowInfoPalettes(true).
void CMainFrame::RestoreInfoPalettes() {
    CInfoPaletteWnd::SetMainClient(&m_wndMDIClient);
    // The channel palette's text alone decides: when it is empty, the texts of all three are
    // written anew.
    if (!m_ipChannelWindowState[0]) {
        // First run: stacked down from the client's corner, image info on top, each below the
        // one before. The stack is attached, the first palette to the main client and each
        // further one below the one before, so that it follows the main window and closes up
        // as the palettes size themselves to their contents (at creation they are all of one
        // small size, and stacked by it they covered each other).
        CPoint at(2, 32);
        ClientToScreen(&at);
        char above = 'M';
        for (char kind : {'I', 'C', 'R'}) {
            char* state = this->*(FindPalette(kind, 0, -1)->state);
            // The three get the same rectangle and differ in the letter of the one above. With the
            // client's corner at (100,50) on the screen, image info gets
            // "1,I,102,82,222,122,M,M,0,0" and the channels "1,C,102,82,222,122,M,I,0,0".
            std::snprintf(state, CInfoPaletteWnd::kStateTextSize, "1,%c,%d,%d,%d,%d,M,%c,0,0", kind, int(at.x),
                          int(at.y), int(at.x) + 120, int(at.y) + 40, above);
            above = kind;
        }
    }
    for (char kind : {'C', 'R', 'I'}) {
        const PaletteKind* p = FindPalette(kind, 0, -1);
        if ((this->*(p->state))[0] == '1') OpenPalette(kind);
        ShowInfoPalettes(false);
    }
    // A second pass, because a palette may hang on one that is opened later: on a first run 'C' is
    // attached to 'I' but opened before it.
    for (char kind : {'C', 'R', 'I'})
        if (CInfoPaletteWnd* palette = GetPalette(kind)) palette->ResolveAttachments();
    ShowInfoPalettes(false);
}

// ---- Menus -------------------------------------------------------------------------------------

void CMainFrame::BuildProcessMenu() {
    // The popup is found by its Exit command rather than by position or title, so a translated or
    // rearranged menu bar works too.
    CMenu* menu = PopupHolding(GetMenu(), ID_APP_EXIT);
    if (!menu) return;
    // Takes out what an earlier call put in, so the menu can be built again; DeleteMenu is
    // repeated until no item with that command is left.
    for (UINT id = kFirstProcessCommand; id <= kLastProcessCommand; ++id)
        while (menu->DeleteMenu(id, MF_BYCOMMAND)) {}
    UINT id = kFirstProcessCommand;
    for (Plugin* p = m_pluginManager.GetFirst(); p && id <= kLastProcessCommand; p = PluginManager::Next(p), ++id) {
        // Each plug-in owns the command of its place, so one without a menu item leaves a gap
        // and its button (CreatePluginButtons) keeps that same command.
        const char* text = p->GetMenuText();
        if (!text) continue;
        // The place in the plug-in list is also the menu position, so the process commands come
        // before the popup's own items: with no gap before it, the third plug-in goes to position
        // 2.
        menu->InsertMenu(id - kFirstProcessCommand, MF_BYPOSITION | MF_STRING | MF_ENABLED, id, text);
        p->SetCommandId(static_cast<int>(id));
    }
}

// Lists the child windows from the top of the stack down, leaving out subwindows that are no
// CMDIChildWnd. The order changes as windows are activated, so an index into it holds only until
// then.
std::vector<CMDIChildWnd*> CMainFrame::ChildFrames() const {
    std::vector<CMDIChildWnd*> frames;
    QMdiArea* area = GetMdiArea();
    if (!area) return frames;
    // Qt lists the stacking order bottom first; the window list runs from the top.
    const QList<QMdiSubWindow*> subs = area->subWindowList(QMdiArea::StackingOrder);
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if (auto* child = dynamic_cast<CMDIChildWnd*>(CWnd::FromWidget(*it))) frames.push_back(child);
    return frames;
}

// Treats the items after ID_SHOW_CURSOR_POSITION as the old window list: they are deleted and
// written again. Without that item the menu stays as it is, since there is no telling where the
// list would start.
void CMainFrame::BuildWindowMenu() {
    CMenu* menu = PopupHolding(GetMenu(), ID_WINDOW_CASCADE_CMD);
    if (!menu) return;
    int last = -1;
    for (int i = 0; i < menu->GetMenuItemCount(); ++i)
        if (menu->GetMenuItemID(i) == ID_SHOW_CURSOR_POSITION) last = i;
    if (last < 0) return;
    while (menu->GetMenuItemCount() > last + 1) menu->DeleteMenu(last + 1, MF_BYPOSITION);
    // Counts from 1 for the text, while WindowCommand counts from 0. The separator is added with
    // the first window, so an empty list leaves none behind.
    int n = 1;
    for (CMDIChildWnd* child : ChildFrames()) {
        if (n == 1) menu->AppendMenu(MF_SEPARATOR);
        if (WindowCommand(n - 1) > kLastWindowCommand) {
            menu->AppendMenu(MF_STRING, ID_WINDOW_MORE, LoadStringText(533, "&More...").c_str());
            break;
        }
        const std::string text = "&" + std::to_string(n) + " " + child->GetWindowText().GetString();
        menu->AppendMenu(MF_STRING, WindowCommand(n - 1), text.c_str());
        ++n;
    }
}

// Adds the titles in the order of ChildFrames, the same order that WindowCommand and WindowIndex
// count in.
void CMainFrame::FillWindowList(CListBox* list) {
    for (CMDIChildWnd* child : ChildFrames()) list->AddString(child->GetWindowText());
}

// Never gives ID_VIEW_LAST_RIPPED, which is a command of its own: indexes that would reach it or
// pass it move up by one. If it were kFirstWindowCommand + 3, index 2 would give + 2 and index 3
// would give + 4.
UINT CMainFrame::WindowCommand(size_t index) {
    const UINT id = kFirstWindowCommand + static_cast<UINT>(index);
    return id < ID_VIEW_LAST_RIPPED ? id : id + 1;
}

// The inverse of WindowCommand, and to be changed together with it. An id below the first window
// command wraps round to a huge index, which OnActivateWindow refuses by its range check.
size_t CMainFrame::WindowIndex(UINT id) { return id - kFirstWindowCommand - (id > ID_VIEW_LAST_RIPPED ? 1 : 0); }

void CMainFrame::OnActivateWindow(UINT id) {
    const std::vector<CMDIChildWnd*> frames = ChildFrames();
    const size_t index = WindowIndex(id);
    if (index >= frames.size()) return;
    CMDIChildWnd* target = frames[index];
    // MDIGetActive is called only for this flag, which tells whether the active child is
    // maximized. The target is restored first in that case, or when it is minimized itself, and
    // activated after that.
    BOOL maximized = FALSE;
    MDIGetActive(&maximized);
    if (maximized || target->IsIconic())
        ::SendMessage(m_hWndMDIClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(target->GetSafeHwnd()), 0);
    ::SendMessage(m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(target->GetSafeHwnd()), 0);
}

// The dialog's result is a window command, not a row. The comparison is signed, so the -1 of a
// dialog that could not be shown chooses nothing.
void CMainFrame::OnWindowList() {
    CWinList list(this);
    const INT_PTR result = list.DoModal();
    if (result != IDCANCEL && result >= static_cast<INT_PTR>(kFirstWindowCommand)) OnActivateWindow(UINT(result));
}

// Keeps the "Recent Files" item of the first popup in step with the list each time the popup
// opens: it is there exactly while the list's top entry is filled, apart from a popup without
// items, which is left alone.
void CMainFrame::OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu) {
    CWinApp* app = AfxGetApp();
    if (popup && index == 0 && !sysMenu && app && app->m_pRecentFileList) {
        const bool first = app->m_pRecentFileList->GetSize() > 0 && !(*app->m_pRecentFileList)[0].IsEmpty();
        // GetMenuState answers 0xFFFFFFFF for a command that the menu does not hold.
        const bool present = popup->GetMenuState(ID_FILE_MRU_FILE1, MF_BYCOMMAND) != 0xFFFFFFFFu;
        const int count = popup->GetMenuItemCount();
        if (first && !present && count > 0) {
            // Both inserts use the position that the last item had, so the second lands above the
            // first. With 8 items, the separator goes to 7, then the entry takes 7 and moves the
            // separator to 8 and the last item to 9.
            popup->InsertMenu(count - 1, MF_BYPOSITION | MF_SEPARATOR);
            popup->InsertMenu(count - 1, MF_BYPOSITION | MF_STRING, ID_FILE_MRU_FILE1,
                              LoadStringText(536, "Recent Files").c_str());
        } else if (!first && present) {
            for (int i = 0; i < popup->GetMenuItemCount(); ++i) {
                if (popup->GetMenuItemID(i) != ID_FILE_MRU_FILE1) continue;
                popup->DeleteMenu(i, MF_BYPOSITION);
                // The deletion moved the next item up to i. An id of 0 marks a separator, the one
                // inserted along with the entry.
                if (i < popup->GetMenuItemCount() && popup->GetMenuItemID(i) == 0) popup->DeleteMenu(i, MF_BYPOSITION);
                break;
            }
        }
    }
    CMDIFrameWnd::OnInitMenuPopup(popup, index, sysMenu);
}

// ---- Plug-in buttons and their texts ---------------------------------------------------------

void CMainFrame::CreatePluginButtons() {
    m_pluginButtons.clear();
    // Only the corner matters for the first button, as the next place is worked out from the size
    // a button really took. A first button of 80 by 60 gives (81,19,161,79): one pixel of space,
    // same top. A failed Create leaves the place for the next button.
    CRect rect(0, 19, 2, 20);
    auto add = [&](const char* text, UINT id, const CPNGButton::ImageList& images) {
        auto button = std::make_unique<CPNGButton>();
        if (!button->Create(text, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, rect, &m_wndMDIClient, id, images)) return;
        CRect made;
        button->GetWindowRect(made);
        rect = CRect(rect.left + made.Width() + 1, rect.top, rect.left + made.Width() + 1 + made.Width(),
                     rect.top + made.Height());
        m_pluginButtons.push_back(std::move(button));
    };
    // Counts in step with BuildProcessMenu: a plug-in without a button image still uses up its
    // command, so that button and menu item of one plug-in agree.
    UINT id = kFirstProcessCommand;
    for (Plugin* p = m_pluginManager.GetFirst(); p && id <= kLastProcessCommand; p = PluginManager::Next(p), ++id) {
        if (p->GetButtonImageId() == 0) continue;
        CPNGButton::ImageList images = {{0, static_cast<UINT>(p->GetButtonImageId())}};
        // Key 1 is the pressed image and 5 the hot one, beside the plain image at 0; an id of 0
        // leaves the key out of the list.
        if (p->GetButtonImagePressedId()) images[1] = static_cast<UINT>(p->GetButtonImagePressedId());
        if (p->GetButtonImageHotId()) images[5] = static_cast<UINT>(p->GetButtonImageHotId());
        p->SetCommandId(static_cast<int>(id));
        add(p->GetButtonText(), id, images);
    }
    add("View file", ID_FILE_OPEN, {{0, kViewFileImages[0]}, {1, kViewFileImages[1]}, {5, kViewFileImages[2]}});
}

// Answers for process commands, by the id that BuildProcessMenu or CreatePluginButtons assigned,
// and for the reprint button. False means that nothing was written to header and result.
bool CMainFrame::GetPluginToolTip(UINT id, NMHDR* header, LRESULT* result) {
    Plugin* plugin = nullptr;
    if (id >= kFirstProcessCommand && id <= kLastProcessCommand) plugin = m_pluginManager.FindByCommand(int(id));
    else if (id == kReprintCommand) plugin = m_pluginManager.Find("reprint");
    if (!plugin || !header) return false;
    const char* text = plugin->GetButtonText() ? plugin->GetButtonText() : "";
    if (header->code == TTN_NEEDTEXTW) {
        auto* tip = reinterpret_cast<TOOLTIPTEXTW*>(header);
        // toWCharArray writes no terminator, so one element is held back for it: a buffer of 80
        // takes at most 79 characters of text.
        const int n = QString::fromUtf8(text).left(int(std::size(tip->szText)) - 1).toWCharArray(tip->szText);
        tip->szText[n] = L'\0';
        tip->lpszText = tip->szText;
    } else {
        auto* tip = reinterpret_cast<TOOLTIPTEXTA*>(header);
        std::snprintf(tip->szText, sizeof tip->szText, "%s", text);
        tip->lpszText = tip->szText;
    }
    if (result) *result = 0;
    return true;
}
