/*
 * Builds tool bars and status bars as Qt widgets attached to a frame window. AttachBar ties a bar
 * to its frame and enters it in the frame's list, which the destructor leaves again. A tool bar
 * keeps its own record of buttons beside the QActions that display them: changes go into the
 * record first, and Show copies them to the action. Clicks travel to the frame as WM_COMMAND,
 * while OnUpdateCmdUI asks the frame in the other direction how buttons and panes should look. The
 * frame's main window must exist before a bar is created.
 */
#include "platform/mfc/CControlBar.h"

#include <QAction>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPixmap>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "platform/mfc/CCmdUI.h"
#include "platform/mfc/CDC.h"
#include "platform/mfc/CFrameWnd.h"
#include "platform/mfc/ResourceTables.h"
#include "platform/mfc/ToolTips.h"

namespace {

QString Q(const std::string& text) { return QString::fromUtf8(text.c_str()); }

// "Prompt\nTip": the tip, or the whole text when it has no second part.
QString TipOf(UINT id) {
    // "Open a file\nOpen" gives "Open", and "Open" alone gives "Open". An id without a string
    // gives an empty tip.
    const char* text = tess_mfc::FindString(id);
    if (!text) return QString();
    QString all = QString::fromUtf8(text);
    int cut = all.indexOf('\n');
    return cut < 0 ? all : all.mid(cut + 1);
}

Qt::ToolBarAreas AreasOf(DWORD style) {
    Qt::ToolBarAreas areas;
    if (style & CBRS_ALIGN_TOP) areas |= Qt::TopToolBarArea;
    if (style & CBRS_ALIGN_BOTTOM) areas |= Qt::BottomToolBarArea;
    if (style & CBRS_ALIGN_LEFT) areas |= Qt::LeftToolBarArea;
    if (style & CBRS_ALIGN_RIGHT) areas |= Qt::RightToolBarArea;
    return areas;
}

// Once the mouse leaves a tool bar, its last button's fly-by prompt gives way to the idle
// message, as when a menu closes.
class IdlePromptOnLeave : public QObject {
  public:
    // The bar is the filter's parent, so Qt deletes the filter with it. The frame is kept as a
    // handle and looked up again when the mouse leaves, not held as a pointer.
    IdlePromptOnLeave(HWND frame, QObject* bar) : QObject(bar), m_frame(frame) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Leave)
            if (auto* frame = dynamic_cast<CFrameWnd*>(CWnd::FromHandle(m_frame))) frame->SetMessageText(nullptr);
        // False lets the bar handle the event as usual.
        return false;
    }

  private:
    HWND m_frame;
};

}  // namespace

CControlBar::~CControlBar() {
    // m_frame is set once AttachBar has succeeded, so a bar that was not attached has no entry to
    // remove.
    if (m_frame) {
        auto& bars = m_frame->m_bars;
        bars.erase(std::remove(bars.begin(), bars.end(), this), bars.end());
    }
}

// Takes over the widget: on failure it is deleted here, so callers just return and must not touch
// it again. An object that already has a widget is refused.
BOOL CControlBar::AttachBar(QWidget* widget, CFrameWnd* frame, DWORD style, UINT id) {
    if (!frame || GetWidget()) {
        delete widget;
        return FALSE;
    }
    // Qt keeps the bars of a saved layout by name.
    widget->setObjectName(QString("bar%1").arg(id));
    if (!AttachWidget(widget, frame, id, false)) {
        delete widget;
        return FALSE;
    }
    // The frame's list is changed after the attach has succeeded, so a failed bar leaves no entry
    // behind.
    m_frame = frame;
    m_barStyle = style;
    frame->m_bars.push_back(this);
    widget->setVisible(style & WS_VISIBLE);
    return TRUE;
}

void CControlBar::EnableDocking(DWORD dockStyle) {
    m_dockStyle = dockStyle & CBRS_ALIGN_ANY;
    if (auto* bar = qobject_cast<QToolBar*>(GetWidget())) {
        // A side must be allowed by both the bar and its frame: top and left here with top and
        // bottom there leaves top. A bar without a frame yet is limited by its own style alone.
        DWORD allowed = m_dockStyle & (m_frame ? m_frame->m_dockStyle : CBRS_ALIGN_ANY);
        bar->setMovable(allowed != 0);
        bar->setFloatable(allowed != 0);
        // With no side in common the bar is fixed in place, and the top area is named so that Qt
        // has a valid one.
        bar->setAllowedAreas(allowed ? AreasOf(allowed) : Qt::ToolBarAreas(Qt::TopToolBarArea));
    }
}

BOOL CControlBar::IsFloating() const {
    auto* bar = qobject_cast<QToolBar*>(GetWidget());
    return bar && bar->isFloating();
}

int CControlBar::GetCount() const { return ItemCount(); }

// Tool bars.
namespace {

// A button's paint goes to its tool bar first, which may ask its owner to draw it.
class ButtonPaint : public QObject {
  public:
    // Installed on a button's widget, which is also its parent and so ends its life.
    ButtonPaint(HWND bar, QWidget* button) : QObject(button), m_bar(bar) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::Paint) return false;
        auto* bar = dynamic_cast<CToolBar*>(CWnd::FromHandle(m_bar));
        auto* button = qobject_cast<QToolButton*>(watched);
        // True stops Qt's own painting of the button. When the bar or the button isn't found, the
        // event goes on and Qt paints.
        return bar && button && bar->PaintButton(button);
    }

  private:
    HWND m_bar;
};

// A button's update request passed on to its action.
class ToolCmdUI : public CCmdUI {
  public:
    // Works on the bar's control by button id, so m_nID must be set before DoUpdate is called.
    explicit ToolCmdUI(CToolBarCtrl& ctrl) : m_ctrl(ctrl) {}
    void Enable(BOOL on) override {
        CCmdUI::Enable(on);
        // The control stores the state in the button's record and then updates the action, so
        // TB_ISBUTTONENABLED agrees with what is displayed.
        m_ctrl.EnableButton(static_cast<int>(m_nID), on);
    }
    void SetCheck(int check) override {
        CCmdUI::SetCheck(check);
        // A tool button has two looks, so an indeterminate check (2) is displayed as checked.
        m_ctrl.CheckButton(static_cast<int>(m_nID), check != 0);
    }

  private:
    CToolBarCtrl& m_ctrl;
};

}  // namespace

BEGIN_MESSAGE_MAP(CToolBar, CControlBar)
ON_MESSAGE(TB_ENABLEBUTTON, OnEnableButton)
ON_MESSAGE(TB_CHECKBUTTON, OnCheckButton)
ON_MESSAGE(TB_PRESSBUTTON, OnPressButton)
ON_MESSAGE(TB_HIDEBUTTON, OnHideButton)
ON_MESSAGE(TB_ISBUTTONENABLED, OnIsButtonEnabled)
ON_MESSAGE(TB_ISBUTTONCHECKED, OnIsButtonChecked)
ON_MESSAGE(TB_ISBUTTONPRESSED, OnIsButtonPressed)
ON_MESSAGE(TB_SETIMAGELIST, OnSetImageList)
ON_MESSAGE(TB_GETIMAGELIST, OnGetImageList)
ON_MESSAGE(TB_SETHOTIMAGELIST, OnSetHotImageList)
ON_MESSAGE(TB_GETHOTIMAGELIST, OnGetHotImageList)
END_MESSAGE_MAP()

CToolBar::CToolBar() : m_ctrl(this) {}

CToolBar::~CToolBar() {
    // The widget takes its child actions and event filters with it. This runs before the base
    // destructor, which then removes the bar from the frame's list.
    if (QWidget* widget = GetWidget()) {
        ReleaseWidget();
        delete widget;
    }
}

BOOL CToolBar::Create(CWnd* parent, DWORD style, UINT id) {
    return CreateEx(parent, TBSTYLE_FLAT, style, {0, 0, 0, 0}, id);
}

// The control style and the rectangle are unnamed and have no effect; the bar style decides
// visibility, tips and the starting side. Fails when the parent is not a frame with a main window.
BOOL CToolBar::CreateEx(CWnd* parent, DWORD, DWORD style, RECT, UINT id) {
    auto* frame = dynamic_cast<CFrameWnd*>(parent);
    auto* window = frame ? qobject_cast<QMainWindow*>(frame->GetWidget()) : nullptr;
    if (!window) return FALSE;
    auto* bar = new QToolBar;
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(m_imageWidth, m_imageHeight));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // AttachBar has already deleted the bar when it fails.
    if (!AttachBar(bar, frame, style, id)) return FALSE;
    bar->installEventFilter(new IdlePromptOnLeave(frame->GetSafeHwnd(), bar));
    // With CBRS_TOOLTIPS a button's tip is asked of the frame as the pointer rests on it.
    HWND self = GetSafeHwnd();
    // The first function turns a point into a button id, 0 meaning no tip, and the second turns
    // that id into text. Both hold the bar's handle and look the object up when called, so they
    // don't depend on a kept pointer.
    tess_mfc::ShowToolTips(
        bar,
        [self](const QPoint& at) -> UINT_PTR {
            auto* tb = dynamic_cast<CToolBar*>(CWnd::FromHandle(self));
            // The style is tested as the pointer rests, not when the bar is created.
            if (!tb || !(tb->GetBarStyle() & CBRS_TOOLTIPS)) return 0;
            QAction* action = tb->GetQToolBar()->actionAt(at);
            for (const Button& b : tb->m_buttons)
                if (action && b.action == action && !(b.style & BTNS_SEP)) return b.id;
            return 0;
        },
        [self](UINT_PTR id) {
            auto* tb = dynamic_cast<CToolBar*>(CWnd::FromHandle(self));
            return tb ? tess_mfc::AskToolTipText(tb->m_frame, id, 0, self) : QString();
        });
    // The bar starts at the bottom when its style names the bottom but not the top. Other styles,
    // left and right included, start at the top.
    window->addToolBar(
        (style & CBRS_ALIGN_BOTTOM) && !(style & CBRS_ALIGN_TOP) ? Qt::BottomToolBarArea : Qt::TopToolBarArea, bar);
    bar->setVisible(style & WS_VISIBLE);
    return TRUE;
}

QToolBar* CToolBar::GetQToolBar() const { return qobject_cast<QToolBar*>(GetWidget()); }

// Loads sizes, images and buttons from one resource. For ids A, B, separator, C the strip is cut
// into 3 images, and the buttons get images 0, 1 and 2.
BOOL CToolBar::LoadToolBar(UINT resourceId) {
    const tess_mfc::ResToolBar* resource = tess_mfc::FindToolBar(resourceId);
    if (!resource || !GetQToolBar()) return FALSE;
    m_imageWidth = resource->cx;
    m_imageHeight = resource->cy;
    GetQToolBar()->setIconSize(QSize(m_imageWidth, m_imageHeight));
    // Old buttons and images go first: AddBitmap appends, and SetButtons numbers images from 0, so
    // leftovers would shift the pictures.
    Clear();
    m_images.clear();
    int buttons = 0;
    // The comparison adds 1 for a button and 0 for a separator, which has no picture in the strip.
    for (int i = 0; i < resource->count; ++i) buttons += resource->ids[i] != ID_SEPARATOR;
    m_ctrl.AddBitmap(buttons, resourceId);
    return SetButtons(resource->ids, resource->count);
}

// Replaces the present buttons. With null ids it makes count plain buttons of id 0, to be given
// their meaning later.
BOOL CToolBar::SetButtons(const UINT* ids, int count) {
    Clear();
    int image = 0;
    for (int i = 0; i < count; ++i) {
        TBBUTTON b{};
        b.idCommand = ids ? static_cast<int>(ids[i]) : 0;
        bool separator = ids && ids[i] == ID_SEPARATOR;
        b.fsStyle = separator ? BTNS_SEP : BTNS_BUTTON;
        b.fsState = TBSTATE_ENABLED;
        // A separator takes no image number, so the button after it uses the next picture.
        b.iBitmap = separator ? -1 : image++;
        b.iString = -1;
        m_ctrl.InsertButton(static_cast<int>(m_buttons.size()), &b);
    }
    return TRUE;
}

void CToolBar::Clear() {
    // Deleting an action also takes it off the tool bar, so the widget and the record empty
    // together.
    for (Button& b : m_buttons) delete b.action;
    m_buttons.clear();
}

// Makes the action for a button and puts it in the bar at position before. The caller enters the
// button at the same position in m_buttons; the two orders must agree, as indexes are used for
// both.
QAction* CToolBar::MakeAction(const Button& button, int before) {
    QToolBar* bar = GetQToolBar();
    auto* action = new QAction(bar);
    if (button.style & BTNS_SEP) {
        action->setSeparator(true);
    } else {
        action->setIcon(IconOf(button));
        action->setToolTip(TipOf(button.id));
        // The handlers below copy the handles and the id, because button may refer to a caller's
        // local that is gone by the time of a click.
        HWND frame = m_frame ? m_frame->GetSafeHwnd() : nullptr;
        HWND self = GetSafeHwnd();
        UINT id = button.id;
        // Sends what a Windows tool bar sends its parent: the id in the low word, CN_COMMAND in
        // the high word and the bar as the sending control.
        QObject::connect(action, &QAction::triggered, [frame, self, id] {
            ::SendMessage(frame, WM_COMMAND, MAKEWPARAM(id, CN_COMMAND), reinterpret_cast<LPARAM>(self));
        });
        // The fly-by prompt of the button under the mouse.
        QObject::connect(action, &QAction::hovered, [frame, id] {
            if (auto* f = dynamic_cast<CFrameWnd*>(CWnd::FromHandle(frame))) f->SetMessageText(id);
        });
    }
    QList<QAction*> actions = bar->actions();
    // A null action appends, which is what a position at or past the end comes to.
    bar->insertAction(before >= 0 && before < actions.size() ? actions[before] : nullptr, action);
    // The bar makes a button's widget when the action is inserted, so the paint filter can't be
    // installed earlier.
    if (QWidget* widget = bar->widgetForAction(action))
        widget->installEventFilter(new ButtonPaint(GetSafeHwnd(), widget));
    return action;
}

// An image list takes precedence over the pictures cut from a bitmap. For those pictures an image
// number of -1 or past the end leaves the icon empty. The hot list supplies the picture for Qt's
// Active mode, used under the mouse.
QIcon CToolBar::IconOf(const Button& button) const {
    QIcon icon;
    if (m_imageList) {
        icon.addPixmap(QPixmap::fromImage(tess_mfc::ImageListImage(m_imageList, button.image)));
    } else if (button.image >= 0 && button.image < static_cast<int>(m_images.size())) {
        icon.addPixmap(QPixmap::fromImage(m_images[static_cast<size_t>(button.image)]));
    }
    if (m_hotImageList)
        icon.addPixmap(QPixmap::fromImage(tess_mfc::ImageListImage(m_hotImageList, button.image)), QIcon::Active);
    return icon;
}

void CToolBar::ShowImages() {
    for (const Button& b : m_buttons)
        if (b.action && !b.action->isSeparator()) b.action->setIcon(IconOf(b));
}

// Answers with the earlier list, as the Windows message does, so a caller can put it back. The
// handle is stored without copying the list, and existing icons are rebuilt from it.
LRESULT CToolBar::OnSetImageList(WPARAM, LPARAM list) {
    HIMAGELIST before = m_imageList;
    m_imageList = reinterpret_cast<HIMAGELIST>(list);
    ShowImages();
    return reinterpret_cast<LRESULT>(before);
}

LRESULT CToolBar::OnSetHotImageList(WPARAM, LPARAM list) {
    HIMAGELIST before = m_hotImageList;
    m_hotImageList = reinterpret_cast<HIMAGELIST>(list);
    ShowImages();
    return reinterpret_cast<LRESULT>(before);
}

// Offers one button's painting to the owner by custom draw and returns true when the owner has
// done it. The widget is matched to its record through the default action; without a match Qt
// paints.
bool CToolBar::PaintButton(QToolButton* widget) {
    const Button* button = nullptr;
    for (const Button& b : m_buttons)
        if (b.action && b.action == widget->defaultAction()) button = &b;
    if (!button) return false;
    // Built from the widget, not from the record, because pressing with the mouse and hovering are
    // known to Qt alone.
    UINT state = 0;
    if (widget->isDown()) state |= CDIS_SELECTED;
    if (widget->isChecked()) state |= CDIS_CHECKED;
    if (!widget->isEnabled()) state |= CDIS_DISABLED;
    if (widget->underMouse()) state |= CDIS_HOT;
    QPainter painter(widget);
    // Declared outside the callback, which fills it in, as the result is needed after drawing has
    // ended.
    LRESULT answer = CDRF_DODEFAULT;
    tess_mfc::DrawThroughDC(widget, painter, [&](CDC* dc) {
        NMTBCUSTOMDRAW draw{{{GetSafeHwnd(), static_cast<UINT_PTR>(GetDlgCtrlID()), NM_CUSTOMDRAW},
                             CDDS_PREPAINT,
                             tess_mfc::DCHandle(dc),
                             RECT{0, 0, widget->width(), widget->height()},
                             0,
                             0,
                             0}};
        answer = tess_mfc::NotifyOwner(this, draw.nmcd.hdr);
        // The owner is first told that painting begins, and gets the item stage when it asks for
        // it. If it doesn't ask, its first answer decides the result.
        if (!(answer & CDRF_NOTIFYITEMDRAW)) return;
        draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        draw.nmcd.dwItemSpec = button->id;
        draw.nmcd.uItemState = state;
        draw.nmcd.lItemlParam = static_cast<LPARAM>(button->data);
        // Replaces the first answer, so an owner that asked for item drawing must return
        // CDRF_SKIPDEFAULT here to keep Qt from painting over its work.
        answer = tess_mfc::NotifyOwner(this, draw.nmcd.hdr);
    });
    return (answer & CDRF_SKIPDEFAULT) != 0;
}

// Copies a button's record to its action. Code that changes state or text must call this
// afterwards, or the screen keeps the old look.
void CToolBar::Show(const Button& button) {
    QAction* action = button.action;
    if (!action || action->isSeparator()) return;
    if (!button.text.empty()) action->setText(Q(button.text));
    action->setEnabled(button.state & TBSTATE_ENABLED);
    action->setVisible(!(button.state & TBSTATE_HIDDEN));
    // A pressed button and a checked one look alike: down.
    bool down = button.state & (TBSTATE_CHECKED | TBSTATE_PRESSED);
    // Checkable must come first, since Qt doesn't check an action that isn't checkable. A plain
    // button is therefore checkable while it is down and stops being so when released.
    action->setCheckable(down || (button.style & BTNS_CHECK));
    action->setChecked(down);
}

// Separators are skipped, so one that shares an id with a button isn't taken for it. The pointer
// goes into m_buttons and is valid until buttons are inserted or deleted.
CToolBar::Button* CToolBar::Find(UINT id) {
    for (Button& b : m_buttons)
        if (b.id == id && !(b.style & BTNS_SEP)) return &b;
    return nullptr;
}

// The result counts separators: for A, separator, B the index of B is 2.
int CToolBar::CommandToIndex(UINT id) const {
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i].id == id && !(m_buttons[i].style & BTNS_SEP)) return static_cast<int>(i);
    return -1;
}

UINT CToolBar::GetItemID(int index) const {
    if (index < 0 || index >= ItemCount()) return 0;
    const Button& b = m_buttons[static_cast<size_t>(index)];
    // A separator reports ID_SEPARATOR whatever id it was inserted with.
    return (b.style & BTNS_SEP) ? ID_SEPARATOR : b.id;
}

UINT CToolBar::GetButtonStyle(int index) const {
    if (index < 0 || index >= ItemCount()) return 0;
    const Button& b = m_buttons[static_cast<size_t>(index)];
    // Translates the TBSTATE and BTNS flags to TBBS ones. A check button that is down and disabled
    // gives TBBS_CHECKBOX, TBBS_CHECKED and TBBS_DISABLED together.
    UINT style = (b.style & BTNS_SEP) ? TBBS_SEPARATOR : (b.style & BTNS_CHECK) ? TBBS_CHECKBOX : TBBS_BUTTON;
    if (b.state & TBSTATE_CHECKED) style |= TBBS_CHECKED;
    if (b.state & TBSTATE_PRESSED) style |= TBBS_PRESSED;
    if (!(b.state & TBSTATE_ENABLED)) style |= TBBS_DISABLED;
    return style;
}

void CToolBar::SetButtonStyle(int index, UINT style) {
    if (index < 0 || index >= ItemCount()) return;
    Button& b = m_buttons[static_cast<size_t>(index)];
    if (b.style & BTNS_SEP) return;
    // Style and state are replaced as a whole, so a flag missing from style is cleared. The hidden
    // flag is carried over, as it isn't taken from style.
    b.style = (style & TBBS_CHECKBOX) ? BTNS_CHECK : BTNS_BUTTON;
    b.state = static_cast<BYTE>(((style & TBBS_CHECKED) ? TBSTATE_CHECKED : 0) |
                                ((style & TBBS_PRESSED) ? TBSTATE_PRESSED : 0) |
                                ((style & TBBS_DISABLED) ? 0 : TBSTATE_ENABLED) | (b.state & TBSTATE_HIDDEN));
    Show(b);
}

CString CToolBar::GetButtonText(int index) const {
    if (index < 0 || index >= ItemCount()) return {};
    return CString(m_buttons[static_cast<size_t>(index)].text);
}

BOOL CToolBar::SetButtonText(int index, const char* text) {
    if (index < 0 || index >= ItemCount()) return FALSE;
    Button& b = m_buttons[static_cast<size_t>(index)];
    b.text = text ? text : "";
    // This setting belongs to the whole bar, so one button with text changes the layout for the
    // others too.
    if (GetQToolBar()) GetQToolBar()->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    Show(b);
    return TRUE;
}

// The common path for the button messages and most of the CToolBarCtrl calls. FALSE means an
// unknown id or message, but for a query it is also the answer "no".
LRESULT CToolBar::OnButtonMessage(UINT message, WPARAM id, LPARAM value) {
    Button* b = Find(static_cast<UINT>(id));
    if (!b) return FALSE;
    // Changes one flag and leaves the others: setting TBSTATE_CHECKED on an enabled button keeps
    // it enabled.
    auto set = [&](BYTE flag, bool on) {
        b->state = static_cast<BYTE>(on ? (b->state | flag) : (b->state & ~flag));
        Show(*b);
        return TRUE;
    };
    switch (message) {
    // The flag is read from the low word of lParam, so the high word has no influence.
    case TB_ENABLEBUTTON: return set(TBSTATE_ENABLED, LOWORD(value) != 0);
    case TB_CHECKBUTTON: return set(TBSTATE_CHECKED, LOWORD(value) != 0);
    case TB_PRESSBUTTON: return set(TBSTATE_PRESSED, LOWORD(value) != 0);
    case TB_HIDEBUTTON: return set(TBSTATE_HIDDEN, LOWORD(value) != 0);
    case TB_ISBUTTONENABLED: return (b->state & TBSTATE_ENABLED) != 0;
    case TB_ISBUTTONCHECKED: return (b->state & TBSTATE_CHECKED) != 0;
    case TB_ISBUTTONPRESSED: return (b->state & TBSTATE_PRESSED) != 0;
    default: return FALSE;
    }
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) {
    // One request object serves the buttons in turn; DoUpdate resets its enable mark for the next
    // one.
    ToolCmdUI ui(m_ctrl);
    // Buttons are reached by index, with the size read again at each turn, so the loop holds no
    // iterator while handlers run.
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons[i].style & BTNS_SEP) continue;
        ui.m_nID = m_buttons[i].id;
        ui.DoUpdate(target, disableIfNoHandler);
    }
}

BOOL CToolBarCtrl::InsertButton(int index, LPCTBBUTTON button) {
    if (!button || !m_bar->GetQToolBar()) return FALSE;
    auto& buttons = m_bar->m_buttons;
    // A negative index, or one past the end, appends: with 5 buttons both -1 and 9 become 5.
    size_t at = index < 0 || static_cast<size_t>(index) > buttons.size() ? buttons.size() : static_cast<size_t>(index);
    // The text is copied from the strings added by AddStrings. An iString outside that list, such
    // as -1, gives a button without text.
    CToolBar::Button b{static_cast<UINT>(button->idCommand),
                       button->fsStyle,
                       button->fsState,
                       button->iBitmap,
                       button->dwData,
                       button->iString >= 0 && static_cast<size_t>(button->iString) < m_bar->m_strings.size()
                           ? m_bar->m_strings[static_cast<size_t>(button->iString)]
                           : std::string(),
                       nullptr};
    // The action is made before the record is inserted, while the bar and m_buttons still have the
    // same positions.
    b.action = m_bar->MakeAction(b, static_cast<int>(at));
    buttons.insert(buttons.begin() + static_cast<std::ptrdiff_t>(at), b);
    if (!b.text.empty()) m_bar->GetQToolBar()->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // MakeAction sets neither the enabled, hidden and checked state nor the text, so the record is
    // applied to the action here.
    m_bar->Show(buttons[at]);
    return TRUE;
}

BOOL CToolBarCtrl::DeleteButton(int index) {
    auto& buttons = m_bar->m_buttons;
    if (index < 0 || static_cast<size_t>(index) >= buttons.size()) return FALSE;
    // The action must be deleted while its record still holds the pointer; Qt then takes it off
    // the bar.
    delete buttons[static_cast<size_t>(index)].action;
    buttons.erase(buttons.begin() + index);
    return TRUE;
}

int CToolBarCtrl::GetButtonCount() const { return static_cast<int>(m_bar->m_buttons.size()); }

BOOL CToolBarCtrl::GetButton(int index, LPTBBUTTON button) const {
    const auto& buttons = m_bar->m_buttons;
    if (!button || index < 0 || static_cast<size_t>(index) >= buttons.size()) return FALSE;
    const CToolBar::Button& b = buttons[static_cast<size_t>(index)];
    *button = TBBUTTON{};
    button->iBitmap = b.image;
    button->idCommand = static_cast<int>(b.id);
    button->fsState = b.state;
    button->fsStyle = b.style;
    button->dwData = b.data;
    // The text isn't given back as a string index, so -1 stands for none.
    button->iString = -1;
    return TRUE;
}

// Cuts a strip into count images of equal width and returns the index of the first, or -1 when
// nothing could be loaded. A strip 64 wide with count 4 gives pieces at 0, 16, 32 and 48. A second
// strip is appended, so its first index is the number of images before it.
int CToolBarCtrl::AddBitmap(int count, UINT bitmapId) {
    const tess_mfc::ResData* data = tess_mfc::FindData(bitmapId, "PNG");
    if (!data) data = tess_mfc::FindData(bitmapId, "BITMAP");
    QImage strip;
    if (!data || count <= 0 || !strip.loadFromData(data->bytes, static_cast<int>(data->size))) return -1;
    int first = static_cast<int>(m_bar->m_images.size());
    int width = strip.width() / count;
    for (int i = 0; i < count; ++i) m_bar->m_images.push_back(strip.copy(i * width, 0, width, strip.height()));
    return first;
}

// Takes strings laid end to end and closed by an empty one: "Open\0Save\0\0" adds two. Returns the
// index of the first, to be used as iString; null adds nothing.
int CToolBarCtrl::AddStrings(const char* strings) {
    int first = static_cast<int>(m_bar->m_strings.size());
    for (const char* s = strings; s && *s; s += std::strlen(s) + 1) m_bar->m_strings.emplace_back(s);
    return first;
}

// Takes a command id, not a position, as do the calls below it. An unknown id returns FALSE.
BOOL CToolBarCtrl::EnableButton(int id, BOOL enable) {
    return static_cast<BOOL>(m_bar->OnButtonMessage(TB_ENABLEBUTTON, static_cast<WPARAM>(id), enable));
}
BOOL CToolBarCtrl::CheckButton(int id, BOOL check) {
    return static_cast<BOOL>(m_bar->OnButtonMessage(TB_CHECKBUTTON, static_cast<WPARAM>(id), check));
}
BOOL CToolBarCtrl::PressButton(int id, BOOL press) {
    return static_cast<BOOL>(m_bar->OnButtonMessage(TB_PRESSBUTTON, static_cast<WPARAM>(id), press));
}
BOOL CToolBarCtrl::HideButton(int id, BOOL hide) {
    return static_cast<BOOL>(m_bar->OnButtonMessage(TB_HIDEBUTTON, static_cast<WPARAM>(id), hide));
}
BOOL CToolBarCtrl::IsButtonEnabled(int id) const {
    return static_cast<BOOL>(m_bar->OnButtonMessage(TB_ISBUTTONENABLED, static_cast<WPARAM>(id), 0));
}
BOOL CToolBarCtrl::IsButtonChecked(int id) const {
    return static_cast<BOOL>(m_bar->OnButtonMessage(TB_ISBUTTONCHECKED, static_cast<WPARAM>(id), 0));
}
BOOL CToolBarCtrl::IsButtonPressed(int id) const {
    return static_cast<BOOL>(m_bar->OnButtonMessage(TB_ISBUTTONPRESSED, static_cast<WPARAM>(id), 0));
}
BOOL CToolBarCtrl::IsButtonHidden(int id) const {
    // Read from the record directly, because OnButtonMessage has no query for the hidden flag.
    CToolBar::Button* b = m_bar->Find(static_cast<UINT>(id));
    return b && (b->state & TBSTATE_HIDDEN);
}
// Returns the list used before. Passing null drops the list, and the icons go back to the pictures
// added by AddBitmap.
CImageList* CToolBarCtrl::SetImageList(CImageList* list) {
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
        m_bar->OnSetImageList(0, reinterpret_cast<LPARAM>(list ? list->GetSafeHandle() : nullptr))));
}
CImageList* CToolBarCtrl::GetImageList() const { return CImageList::FromHandle(m_bar->m_imageList); }
CImageList* CToolBarCtrl::SetHotImageList(CImageList* list) {
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
        m_bar->OnSetHotImageList(0, reinterpret_cast<LPARAM>(list ? list->GetSafeHandle() : nullptr))));
}
CImageList* CToolBarCtrl::GetHotImageList() const { return CImageList::FromHandle(m_bar->m_hotImageList); }

// The status bar.
namespace {

// An indicator's update request: enabled shows its text, disabled leaves the pane empty.
class PaneCmdUI : public CCmdUI {
  public:
    // The text is a copy of the indicator's string, kept so that enabling can restore it after the
    // label was emptied.
    PaneCmdUI(QLabel* label, const std::string& text) : m_label(label), m_text(text) {}
    void Enable(BOOL on) override {
        CCmdUI::Enable(on);
        m_label->setText(on ? Q(m_text) : QString());
    }
    void SetText(const char* text) override {
        CCmdUI::SetText(text);
        // Changes the label but not the kept string, so a handler that calls Enable(TRUE) after
        // this gets the indicator's own text back.
        m_label->setText(QString::fromUtf8(text ? text : ""));
    }

  private:
    QLabel* m_label;
    std::string m_text;
};

}  // namespace

CStatusBar::~CStatusBar() {
    // The labels are children of the status bar widget and are deleted with it.
    if (QWidget* widget = GetWidget()) {
        ReleaseWidget();
        delete widget;
    }
}

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id) {
    auto* frame = dynamic_cast<CFrameWnd*>(parent);
    auto* window = frame ? qobject_cast<QMainWindow*>(frame->GetWidget()) : nullptr;
    if (!window) return FALSE;
    auto* bar = new QStatusBar;
    bar->setSizeGripEnabled(false);
    // On failure AttachBar has deleted the bar, so it must not be handed to the window.
    if (!AttachBar(bar, frame, style, id)) return FALSE;
    window->setStatusBar(bar);
    bar->setVisible(style & WS_VISIBLE);
    return TRUE;
}

// Replaces the panes with one per id. A separator in first place becomes the stretching message
// pane; one further on is an ordinary pane without text.
BOOL CStatusBar::SetIndicators(const UINT* ids, int count) {
    auto* bar = qobject_cast<QStatusBar*>(GetWidget());
    if (!bar) return FALSE;
    // Deleting a label also takes it out of the status bar, so the new panes don't join the old
    // ones.
    for (Pane& p : m_panes) delete p.label;
    m_panes.clear();
    for (int i = 0; i < count; ++i) {
        Pane pane{ids[i], i == 0 && ids[i] == ID_SEPARATOR ? SBPS_STRETCH | SBPS_NOBORDERS : SBPS_NORMAL, "",
                  new QLabel};
        if (ids[i] != ID_SEPARATOR) {
            const char* text = tess_mfc::FindString(ids[i]);
            pane.text = text ? text : "";
            // The pane keeps the width of its text, shown or not.
            pane.label->setMinimumWidth(pane.label->fontMetrics().horizontalAdvance(Q(pane.text)) + 8);
            pane.label->setAlignment(Qt::AlignCenter);
        }
        // A stretching pane goes to the left and takes the spare width. The others are permanent
        // widgets, which Qt keeps at the right and doesn't cover with temporary messages.
        if (pane.style & SBPS_STRETCH) bar->addWidget(pane.label, 1);
        else bar->addPermanentWidget(pane.label);
        m_panes.push_back(pane);
    }
    // Puts the idle message in the new message pane, which would otherwise be blank until the next
    // prompt.
    if (!m_panes.empty() && m_panes[0].id == ID_SEPARATOR && m_frame) m_frame->SetMessageText(nullptr);
    return TRUE;
}

// Separators are searched too, unlike in a tool bar, so ID_SEPARATOR finds the message pane at 0.
// With duplicate ids the first pane wins.
int CStatusBar::CommandToIndex(UINT id) const {
    for (size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i].id == id) return static_cast<int>(i);
    return -1;
}

UINT CStatusBar::GetItemID(int index) const {
    return index >= 0 && index < ItemCount() ? m_panes[static_cast<size_t>(index)].id : 0;
}

BOOL CStatusBar::SetPaneText(int index, const char* text, BOOL) {
    if (index < 0 || index >= ItemCount()) return FALSE;
    // Goes to the label alone; pane.text keeps the indicator's string, which an update handler's
    // Enable can bring back over this text.
    m_panes[static_cast<size_t>(index)].label->setText(QString::fromUtf8(text ? text : ""));
    return TRUE;
}

CString CStatusBar::GetPaneText(int index) const {
    if (index < 0 || index >= ItemCount()) return {};
    return CString(m_panes[static_cast<size_t>(index)].label->text().toStdString());
}

void CStatusBar::SetPaneInfo(int index, UINT id, UINT style, int width) {
    if (index < 0 || index >= ItemCount()) return;
    Pane& pane = m_panes[static_cast<size_t>(index)];
    pane.id = id;
    pane.style = style;
    // The width is a minimum, so a longer text may still widen the pane. It is ignored for a
    // stretching pane and when it isn't positive.
    if (!(style & SBPS_STRETCH) && width > 0) pane.label->setMinimumWidth(width);
    pane.label->setEnabled(!(style & SBPS_DISABLED));
}

void CStatusBar::GetPaneInfo(int index, UINT& id, UINT& style, int& width) const {
    // A bad index leaves the three outputs as they were, so callers should set them beforehand.
    if (index < 0 || index >= ItemCount()) return;
    const Pane& pane = m_panes[static_cast<size_t>(index)];
    id = pane.id;
    style = pane.style;
    // This is the label's present width, which may be more than the minimum given to SetPaneInfo.
    width = pane.label->width();
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* target, BOOL) {
    for (Pane& pane : m_panes) {
        // The message pane is filled through SetMessageText, so it isn't asked about here.
        if (pane.id == ID_SEPARATOR) continue;
        // Made anew for each pane because it is bound to that pane's label and text.
        PaneCmdUI ui(pane.label, pane.text);
        ui.m_nID = pane.id;
        // An indicator nobody answers for stays empty.
        ui.DoUpdate(target, TRUE);
    }
}
