// Menus: items by position and by command, edits, popups chosen by a click, the frame's update
// of its popups through the command route, the prompt of the item under the pointer,
// accelerators from the table, the system menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <map>
#include <string>
#include <vector>

#include "platform/mfc/CCmdUI.h"
#include "platform/mfc/CControlBar.h"
#include "platform/mfc/CFrameWnd.h"
#include "platform/mfc/CMenu.h"
#include "platform/mfc/FrameworkStrings.h"
#include "platform/mfc/ResourceTables.h"
#include "tests/platform/mfc/TestDialogs.h"
#include "tests/support/QtTestApp.h"

const tess_mfc::ResourceTables& TestDialogResources();

namespace {

// A menu's items through the menu's own calls: text, then * checked, ~ greyed, > popup.
std::string Items(const CMenu* menu) {
    std::string out;
    for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
        if (!out.empty()) out += "|";
        if (menu->GetMenuItemID(i) == 0) {
            out += "-";
            continue;
        }
        CString text;
        menu->GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
        out += text.str();
        UINT state = menu->GetMenuState(static_cast<UINT>(i), MF_BYPOSITION);
        if (state & MF_CHECKED) out += "*";
        if (state & MF_GRAYED) out += "~";
        if (state & MF_POPUP) out += ">";
    }
    return out;
}

class Menus : public testing::Test {
  protected:
    void SetUp() override {
        tess_test::EnsureQtApp();
        tess_mfc::RegisterResources(&TestDialogResources());
    }
};

TEST_F(Menus, ItemsAreFoundByPositionAndByCommandThroughThePopups) {
    CMenu bar;
    ASSERT_TRUE(bar.LoadMenu(IDR_TEST_MENUS));
    ASSERT_EQ(bar.GetMenuItemCount(), 1);
    EXPECT_EQ(bar.GetMenuItemID(0), 0xFFFFFFFFu);
    CMenu* tools = bar.GetSubMenu(0);
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(Items(tools), "&Alpha\tCtrl+C*|-|&More>|E&xit");
    EXPECT_EQ(tools->GetMenuItemID(0), static_cast<UINT>(ID_TEST_ALPHA));
    EXPECT_EQ(tools->GetMenuState(2, MF_BYPOSITION) >> 8, 2u);  // a popup's state counts its items
    // By command, the items of every popup below are found.
    EXPECT_TRUE(bar.GetMenuState(ID_TEST_GAMMA, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_EQ(bar.GetMenuState(9999, MF_BYCOMMAND), 0xFFFFFFFFu);
    char shortText[5];
    EXPECT_EQ(bar.GetMenuString(ID_TEST_BETA, shortText, 4, MF_BYCOMMAND), 3);
    EXPECT_STREQ(shortText, "&Be");
    EXPECT_EQ(CMenu::FromHandle(tools->m_hMenu), tools);
}

TEST_F(Menus, ItemsAreInsertedChangedAndDeletedByPositionAndByCommand) {
    CMenu bar;
    ASSERT_TRUE(bar.LoadMenu(IDR_TEST_MENUS));
    CMenu* tools = bar.GetSubMenu(0);
    EXPECT_TRUE(tools->InsertMenu(ID_TEST_DELTA, MF_BYCOMMAND | MF_STRING, ID_TEST_EPSILON, "&Epsilon"));
    EXPECT_TRUE(tools->InsertMenu(0, MF_BYPOSITION | MF_SEPARATOR));
    EXPECT_TRUE(tools->AppendMenu(MF_STRING | MF_GRAYED, ID_TEST_ZETA, "&Zeta"));
    EXPECT_FALSE(tools->InsertMenu(9999, MF_BYCOMMAND, ID_TEST_ZETA, "nowhere"));
    EXPECT_EQ(Items(tools), "-|&Alpha\tCtrl+C*|-|&More>|&Epsilon|E&xit|&Zeta~");

    EXPECT_EQ(tools->CheckMenuItem(ID_TEST_ALPHA, MF_BYCOMMAND | MF_UNCHECKED), static_cast<UINT>(MF_CHECKED));
    EXPECT_EQ(tools->EnableMenuItem(ID_TEST_ZETA, MF_BYCOMMAND | MF_ENABLED), static_cast<UINT>(MF_GRAYED));
    EXPECT_EQ(tools->EnableMenuItem(9999, MF_BYCOMMAND), 0xFFFFFFFFu);
    EXPECT_TRUE(tools->ModifyMenu(ID_TEST_DELTA, MF_BYCOMMAND | MF_STRING | MF_CHECKED, ID_TEST_DELTA, "&Quit"));
    EXPECT_TRUE(bar.DeleteMenu(ID_TEST_BETA, MF_BYCOMMAND));  // inside the popup below
    EXPECT_TRUE(tools->DeleteMenu(0, MF_BYPOSITION));
    EXPECT_EQ(Items(tools), "&Alpha\tCtrl+C|-|&More>|&Epsilon|&Quit*|&Zeta");
    EXPECT_EQ(Items(tools->GetSubMenu(2)), "&Gamma~");

    // A radio group: one checked, the others cleared.
    EXPECT_TRUE(tools->CheckMenuRadioItem(ID_TEST_DELTA, ID_TEST_ZETA, ID_TEST_ZETA, MF_BYCOMMAND));
    EXPECT_EQ(Items(tools), "&Alpha\tCtrl+C|-|&More>|&Epsilon|&Quit|&Zeta*");
}

TEST_F(Menus, ARemovedPopupLivesOnADeletedOneGoes) {
    CMenu bar;
    ASSERT_TRUE(bar.LoadMenu(IDR_TEST_MENUS));
    CMenu* tools = bar.GetSubMenu(0);
    HMENU more = tools->GetSubMenu(2)->m_hMenu;
    EXPECT_TRUE(tools->RemoveMenu(2, MF_BYPOSITION));
    ASSERT_NE(CMenu::FromHandle(more), nullptr);
    EXPECT_EQ(Items(CMenu::FromHandle(more)), "&Beta|&Gamma~");
    CMenu other;
    ASSERT_TRUE(other.CreatePopupMenu());
    EXPECT_TRUE(other.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(more), "&Again"));
    EXPECT_EQ(Items(&other), "&Again>");
    EXPECT_TRUE(other.DeleteMenu(0, MF_BYPOSITION));
    EXPECT_EQ(CMenu::FromHandle(more), nullptr);
    EXPECT_EQ(other.GetMenuItemCount(), 0);
}

// Writes down what its popups tell it.
class MenuOwner : public CWnd {
  public:
    std::vector<std::string> heard;

  protected:
    BOOL OnCommand(WPARAM w, LPARAM) override {
        heard.push_back("command " + std::to_string(LOWORD(w)));
        return TRUE;
    }
    void OnInitMenuPopup(CMenu* popup, UINT index, BOOL) {
        heard.push_back("init " + std::to_string(popup->GetMenuItemCount()) + " " + std::to_string(index));
    }
    void OnMenuSelect(UINT item, UINT flags, HMENU menu) {
        if (flags == 0xFFFF && !menu) heard.push_back("closed");
        else heard.push_back("select " + std::to_string(item));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(MenuOwner, CWnd)
ON_WM_INITMENUPOPUP()
ON_WM_MENUSELECT()
END_MESSAGE_MAP()

// The viewer's context menu: its mode items, the current one checked.
TEST_F(Menus, APopupIsChosenByAClickAndItsCommandReturnedOrSent) {
    MenuOwner owner;
    ASSERT_TRUE(owner.AttachWidget(new QWidget, nullptr, 0));
    CMenu popup;
    ASSERT_TRUE(popup.CreatePopupMenu());
    popup.AppendMenu(MF_STRING | MF_CHECKED, 1176, "&Measure");
    popup.AppendMenu(MF_STRING, 1175, "&Zoom");
    popup.AppendMenu(MF_SEPARATOR);
    popup.AppendMenu(MF_STRING | MF_GRAYED, 1178, "&Reprint");

    std::string seen;
    tess_test::ClickPopupItemWhenShown("Zoom", &seen);
    EXPECT_EQ(popup.TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON | TPM_RETURNCMD, 100, 100, &owner), 1175);
    EXPECT_EQ(seen, "[x] Measure|Zoom|-|Reprint");
    // It heard of the popup opening, of the item under the pointer and of the close; no command.
    ASSERT_GE(owner.heard.size(), 3u);
    EXPECT_EQ(owner.heard.front(), "init 4 0");
    EXPECT_EQ(owner.heard[1], "select 1175");
    EXPECT_EQ(owner.heard.back(), "closed");
    for (const std::string& h : owner.heard) EXPECT_EQ(h.find("command"), std::string::npos);

    owner.heard.clear();
    tess_test::ClickPopupItemWhenShown("Measure");
    EXPECT_TRUE(popup.TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, 100, 100, &owner));
    EXPECT_TRUE(tess_test::RunEventsUntil([&] { return owner.heard.back() == "command 1176"; }));

    tess_test::ClickPopupItemWhenShown("no such item");  // the menu is left without a choice
    EXPECT_EQ(popup.TrackPopupMenu(TPM_RETURNCMD, 0, 0, &owner), 0);
    tess_test::ClickPopupItemWhenShown("Reprint");  // greyed: no choice
    EXPECT_EQ(popup.TrackPopupMenu(TPM_RETURNCMD, 0, 0, &owner), 0);
}

// A frame with a status bar whose popups update through the command route; its File popup
// gains an item before its last one as it opens, as the recent-file item does.
class MenuFrame : public CFrameWnd {
  public:
    std::vector<UINT> commands;
    BOOL alphaEnabled = TRUE;
    CStatusBar status;

  protected:
    int OnCreate(LPCREATESTRUCT cs) {
        if (CFrameWnd::OnCreate(cs) == -1) return -1;
        static const UINT indicators[] = {ID_SEPARATOR};
        return status.Create(this) && status.SetIndicators(indicators, 1) ? 0 : -1;
    }
    void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu) {
        if (index == 0 && popup->GetMenuState(ID_TEST_EPSILON, MF_BYCOMMAND) == 0xFFFFFFFFu)
            popup->InsertMenu(static_cast<UINT>(popup->GetMenuItemCount() - 1), MF_BYPOSITION | MF_STRING,
                              ID_TEST_EPSILON, "&Epsilon");
        CFrameWnd::OnInitMenuPopup(popup, index, sysMenu);
    }
    void OnAlpha() { commands.push_back(ID_TEST_ALPHA); }
    void OnUpdateAlpha(CCmdUI* ui) {
        ui->Enable(alphaEnabled);
        ui->SetCheck(0);
    }
    void OnUpdateEpsilon(CCmdUI* ui) { ui->SetText("&Epsilon 1"); }
    void OnUpdateDelta(CCmdUI* ui) { ui->SetCheck(1); }
    void OnDelta() { commands.push_back(ID_TEST_DELTA); }
    void OnCommandKey(UINT id) { commands.push_back(id); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(MenuFrame, CFrameWnd)
ON_WM_CREATE()
ON_WM_INITMENUPOPUP()
ON_COMMAND(ID_TEST_ALPHA, OnAlpha)
ON_UPDATE_COMMAND_UI(ID_TEST_ALPHA, OnUpdateAlpha)
ON_UPDATE_COMMAND_UI(ID_TEST_EPSILON, OnUpdateEpsilon)
ON_UPDATE_COMMAND_UI(ID_TEST_DELTA, OnUpdateDelta)
ON_COMMAND(ID_TEST_DELTA, OnDelta)
ON_COMMAND_RANGE(ID_TEST_BETA, ID_TEST_GAMMA, OnCommandKey)
END_MESSAGE_MAP()

class FrameMenus : public Menus {
  protected:
    void SetUp() override {
        Menus::SetUp();
        frame = new MenuFrame;
        ASSERT_TRUE(frame->LoadFrame(IDR_TEST_FRAME));
    }
    void TearDown() override { delete frame; }
    QMenu* Popup(int index) {
        CMenu* popup = frame->GetMenu()->GetSubMenu(index);
        return popup ? qobject_cast<QMenu*>(tess_mfc::MenuWidget(popup->m_hMenu)) : nullptr;
    }
    MenuFrame* frame = nullptr;
};

TEST_F(FrameMenus, APopupAsksTheCommandRouteAsItOpens) {
    CMenu tools;
    ASSERT_TRUE(tools.LoadMenu(IDR_TEST_MENUS));
    ASSERT_TRUE(frame->SetMenu(&tools));
    tools.Detach();  // the frame's now
    frame->alphaEnabled = FALSE;
    QMenu* popup = Popup(0);
    ASSERT_NE(popup, nullptr);
    popup->popup(QPoint(0, 0));
    // Alpha's handler greys and clears it; the inserted item took its new text; More follows its
    // first item (Beta, handled); Exit is checked.
    EXPECT_EQ(Items(frame->GetMenu()->GetSubMenu(0)), "&Alpha\tCtrl+C~|-|&More>|&Epsilon 1|E&xit*");
    popup->hide();
    frame->alphaEnabled = TRUE;
    popup->popup(QPoint(0, 0));
    EXPECT_EQ(Items(frame->GetMenu()->GetSubMenu(0)), "&Alpha\tCtrl+C|-|&More>|&Epsilon 1|E&xit*");
    popup->hide();
    // Choosing an item sends its command to the frame.
    popup->actions().back()->trigger();
    EXPECT_EQ(frame->commands, std::vector<UINT>{ID_TEST_DELTA});
}

TEST_F(FrameMenus, TheStatusBarShowsTheItemsPromptAndTheIdleMessageOnceTheMenuCloses) {
    QMenu* file = Popup(0);
    ASSERT_NE(file, nullptr);
    file->popup(QPoint(0, 0));
    file->actions().back()->hover();  // Alpha, after the item the frame put before it
    EXPECT_EQ(frame->status.GetPaneText(0).str(), "Runs alpha");
    file->hide();
    EXPECT_EQ(frame->status.GetPaneText(0).str(), tess_mfc::FrameworkPrompt(AFX_IDS_IDLEMESSAGE));
}

TEST_F(FrameMenus, AcceleratorsTakeTheirKeysFromTheTableAndFollowTheirItemsState) {
    auto* window = qobject_cast<QMainWindow*>(frame->GetWidget());
    std::map<UINT, QAction*> keys;
    for (QAction* a : window->actions())
        if (QVariant id = a->property("tess_accelerator"); id.isValid()) keys[id.toUInt()] = a;
    struct Case {
        UINT id;
        QKeySequence shortcut;
    } cases[] = {{ID_TEST_BETA, QKeySequence(Qt::Key_F6)},
                 {ID_TEST_GAMMA, QKeySequence(Qt::SHIFT | Qt::Key_Delete)},
                 {ID_TEST_ALPHA, QKeySequence(Qt::CTRL | Qt::Key_C)},
                 {ID_TEST_DELTA, QKeySequence(Qt::Key_A)},
                 {ID_TEST_EPSILON, QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Z)}};
    ASSERT_EQ(keys.size(), std::size(cases));
    for (const Case& c : cases) EXPECT_EQ(keys[c.id]->shortcut(), c.shortcut) << c.id;

    // Alpha's item is in the File menu: its key works only while the item is enabled.
    frame->alphaEnabled = FALSE;
    keys[ID_TEST_ALPHA]->trigger();
    frame->alphaEnabled = TRUE;
    keys[ID_TEST_ALPHA]->trigger();
    keys[ID_TEST_GAMMA]->trigger();  // no item: sent as it is
    EXPECT_EQ(frame->commands, (std::vector<UINT>{ID_TEST_ALPHA, ID_TEST_GAMMA}));
}

TEST_F(FrameMenus, TheSystemMenusCloseItemIsTheCaptionsCloseButton) {
    CMenu* system = frame->GetSystemMenu(FALSE);
    ASSERT_NE(system, nullptr);
    EXPECT_NE(system->GetMenuState(SC_CLOSE, MF_BYCOMMAND), 0xFFFFFFFFu);
    EXPECT_TRUE(system->DeleteMenu(SC_CLOSE, MF_BYCOMMAND));
    Qt::WindowFlags flags = frame->GetWidget()->windowFlags();
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(frame->GetSystemMenu(TRUE), nullptr);  // the standard menu again
    EXPECT_TRUE(frame->GetWidget()->windowFlags() & Qt::WindowCloseButtonHint);
}

}  // namespace
