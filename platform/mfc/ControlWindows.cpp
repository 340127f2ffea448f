/*
 * Makes a control's Qt widget from a template's window class name, attaches it to a window object
 * and turns the widget's signals into Windows notifications for the parent. CreateControl does
 * this for a new control; CreateControlWindow runs it and then moves the widget into the caller's
 * own object, and SubclassDlgItem moves the widget of an item a dialog already has. Both moves
 * read the styles, release the widget, attach it, store the styles and wire the signals again, in
 * that order. The signal handlers hold a window handle, so the object must have its handle before
 * they are wired.
 */
#include "platform/mfc/ControlWindows.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSlider>
#include <QTreeWidget>
#include <functional>

#include "platform/mfc/CTreeCtrl.h"
#include "platform/mfc/ControlClasses.h"
#include "platform/mfc/ControlColours.h"
#include "platform/mfc/ControlMakers.h"
#include "platform/mfc/TabStops.h"
#include "platform/mfc/TreeNotifications.h"
#include "platform/mfc/WindowClassNames.h"
#include "platform/mfc/WindowStyles.h"

namespace {

using tess_mfc::Made;

struct ClassMaker {
    const char* windowClass;
    Made (*make)(const char* text, std::uint32_t style);
};

// CreateControl ignores case when it compares these names and hands on the spelling given here: a
// template's "BUTTON" reaches SetWindowClassName and AskForColours as "Button".
constexpr ClassMaker kMakers[] = {
    {"Button", tess_mfc::MakeButton},
    {"Edit", tess_mfc::MakeEdit},
    {"Static", tess_mfc::MakeStatic},
    {"ComboBox", tess_mfc::MakeComboBox},
    {"ListBox", tess_mfc::MakeListBox},
    {"ScrollBar", tess_mfc::MakeScrollBar},
    {"SysListView32", tess_mfc::MakeListView},
    {"SysTreeView32", tess_mfc::MakeTreeView},
    {"SysTabControl32", tess_mfc::MakeTabControl},
    {"msctls_updown32", tess_mfc::MakeUpDown},
    {"msctls_trackbar32", tess_mfc::MakeSlider},
    {"msctls_progress32", tess_mfc::MakeProgress},
    {"SysIPAddress32", tess_mfc::MakeIPAddress},
};
// Compares the two lengths and not the names: a class added to one table alone stops the build,
// while a renamed one does not.
static_assert(std::size(kMakers) == std::size(tess_mfc::kControlClasses), "every template class has its maker");

// A left click anywhere in a list view's rows area, on a row or not, once the view has chosen
// its selection by it.
class ListClicks : public QObject {
  public:
    ListClicks(QObject* parent, std::function<void()> clicked) : QObject(parent), m_clicked(std::move(clicked)) {}
    // Runs before the viewport handles the release, when the press has already been through the
    // view. Returning false passes the event on, so the view still gets it.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
            m_clicked();
        return false;
    }

  private:
    std::function<void()> m_clicked;
};

// Qt's signals become the notifications the parent's message map expects. The window is looked
// up by handle each time, so a signal after the window has gone does nothing.
void ConnectNotifications(CWnd* wnd) {
    QWidget* w = wnd->GetWidget();
    HWND hwnd = wnd->GetSafeHwnd();
    auto notify = [hwnd](UINT code) {
        if (CWnd* target = CWnd::FromHandle(hwnd)) target->NotifyParent(code);
    };
    auto notifyHeader = [hwnd](UINT code) {
        if (CWnd* target = CWnd::FromHandle(hwnd)) {
            NMHDR header{nullptr, 0, code};
            target->NotifyParent(header);
        }
    };
    // Scroll messages go to the parent with the bar's handle in lParam. MAKEWPARAM keeps the low
    // 16 bits of the position, so 70000 arrives as 4464.
    auto scroll = [hwnd](UINT code, int pos) {
        CWnd* target = CWnd::FromHandle(hwnd);
        if (!target || !target->GetParent()) return;
        bool vertical = false;
        if (auto* slider = qobject_cast<QAbstractSlider*>(target->GetWidget()))
            vertical = slider->orientation() == Qt::Vertical;
        target->GetParent()->SendMessage(vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos),
                                         reinterpret_cast<LPARAM>(hwnd));
    };
    // The first cast that fits picks the branch, and a cast fits derived classes too, so check
    // boxes and radio buttons count as buttons. A widget that fits no branch, such as a label or a
    // group box, sends nothing from here.
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        QObject::connect(button, &QAbstractButton::clicked, [notify] { notify(BN_CLICKED); });
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        QObject::connect(edit, &QLineEdit::textChanged, [notify] { notify(EN_CHANGE); });
        QObject::connect(edit, &QLineEdit::editingFinished, [notify] { notify(EN_KILLFOCUS); });
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
        QObject::connect(text, &QPlainTextEdit::textChanged, [notify] { notify(EN_CHANGE); });
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        // A choice the user made is a change and then a confirmed choice, as the system tells it.
        QObject::connect(combo, &QComboBox::activated, [notify] {
            // Qt emits activated for the user's choices and not for setCurrentIndex, so a
            // selection made by the program sends neither code.
            notify(CBN_SELCHANGE);
            notify(CBN_SELENDOK);
        });
        QObject::connect(combo, &QComboBox::editTextChanged, [notify] { notify(CBN_EDITCHANGE); });
    } else if (auto* list = qobject_cast<QListWidget*>(w)) {
        QObject::connect(list, &QListWidget::itemSelectionChanged, [notify] { notify(LBN_SELCHANGE); });
        QObject::connect(list, &QListWidget::itemDoubleClicked, [notify] { notify(LBN_DBLCLK); });
    } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
        // List views and tree views both wrap a QTreeWidget, so the type of the window object
        // decides what the parent hears.
        if (dynamic_cast<CTreeCtrl*>(wnd)) {
            // The toolkit tells of a new current item only once it is current, so the parent
            // hears TVN_SELCHANGING and then TVN_SELCHANGED, both with the old and the new item.
            QObject::connect(tree, &QTreeWidget::currentItemChanged,
                             [hwnd](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
                                 for (UINT code : {UINT(TVN_SELCHANGING), UINT(TVN_SELCHANGED)}) {
                                     // Looked up again for the second code, since the parent's
                                     // handler for the first may have destroyed the window.
                                     CWnd* target = CWnd::FromHandle(hwnd);
                                     if (!target) return;
                                     NMTREEVIEW info{};
                                     info.hdr.code = code;
                                     info.action = TVC_UNKNOWN;
                                     info.itemOld.hItem = reinterpret_cast<HTREEITEM>(previous);
                                     info.itemNew.hItem = reinterpret_cast<HTREEITEM>(current);
                                     target->NotifyParent(info.hdr);
                                 }
                             });
        } else {
            QObject::connect(tree, &QTreeWidget::itemSelectionChanged,
                             [notifyHeader] { notifyHeader(LVN_ITEMCHANGED); });
            // Mouse events over the rows go to the viewport, not to the tree itself. The filter is
            // a child of the tree and is deleted with it.
            tree->viewport()->installEventFilter(new ListClicks(tree, [notifyHeader] { notifyHeader(NM_CLICK); }));
        }
        QObject::connect(tree, &QTreeWidget::itemDoubleClicked, [notifyHeader] { notifyHeader(NM_DBLCLK); });
    } else if (auto* bar = qobject_cast<QScrollBar*>(w)) {
        // Qt emits this once sliderPosition has moved but before value follows, so value() would
        // still be the old one: a page step of 10 from 20 sends SB_PAGERIGHT with 30. Actions that
        // are not in the table, such as a jump to the minimum, send nothing.
        QObject::connect(bar, &QScrollBar::actionTriggered, [scroll, bar](int action) {
            static const std::pair<int, UINT> kCodes[] = {{QAbstractSlider::SliderSingleStepSub, SB_LINELEFT},
                                                          {QAbstractSlider::SliderSingleStepAdd, SB_LINERIGHT},
                                                          {QAbstractSlider::SliderPageStepSub, SB_PAGELEFT},
                                                          {QAbstractSlider::SliderPageStepAdd, SB_PAGERIGHT},
                                                          {QAbstractSlider::SliderMove, SB_THUMBTRACK}};
            for (auto [qt, code] : kCodes)
                if (qt == action) scroll(code, bar->sliderPosition());
        });
        QObject::connect(bar, &QScrollBar::sliderReleased, [scroll, bar] { scroll(SB_THUMBPOSITION, bar->value()); });
    } else if (auto* slider = qobject_cast<QSlider*>(w)) {
        QObject::connect(slider, &QSlider::sliderMoved, [scroll](int pos) { scroll(SB_THUMBTRACK, pos); });
        // With Qt's default tracking, a drag to 11 sends SB_THUMBTRACK 11 and then
        // SB_THUMBPOSITION 11; a key press sends the second alone.
        QObject::connect(slider, &QSlider::valueChanged, [scroll](int pos) { scroll(SB_THUMBPOSITION, pos); });
    }
}

}  // namespace

std::unique_ptr<CWnd> CreateControl(const char* windowClass, const char* text, std::uint32_t style, CWnd* parent,
                                    UINT id) {
    Made made{nullptr, nullptr};
    const char* className = nullptr;
    for (const ClassMaker& maker : kMakers)
        if (windowClass && strcasecmp(windowClass, maker.windowClass) == 0) {
            made = maker.make(text, style);
            className = maker.windowClass;
        }
    if (!made.wnd) return nullptr;  // never a blank area in place of a control
    tess_mfc::SetWindowClassName(made.widget, className);
    tess_mfc::AskForColours(made.widget, className);
    // The parent comes before setVisible: setParent hides a widget, and showing one that has no
    // parent would open it as a window of its own.
    if (parent && parent->ClientWidget()) made.widget->setParent(parent->ClientWidget());
    made.wnd->AttachWidget(made.widget, parent, id);
    made.wnd->SetCreateStyle(style & ~(WS_VISIBLE | WS_DISABLED), 0);
    tess_mfc::FollowTabStop(*made.wnd);
    made.widget->setVisible(style & WS_VISIBLE);
    made.widget->setEnabled(!(style & WS_DISABLED));
    // Wired last, so nothing that the set-up above changes in the widget reaches the parent as a
    // notification.
    ConnectNotifications(made.wnd.get());
    return std::move(made.wnd);
}

BOOL CreateControlWindow(CWnd& control, const char* windowClass, const char* text, std::uint32_t style,
                         const RECT& rect, CWnd* parent, UINT id) {
    if (control.GetWidget()) return FALSE;
    std::unique_ptr<CWnd> made = CreateControl(windowClass, text, style, parent, id);
    if (!made) return FALSE;
    DWORD madeStyle = made->GetStyle();
    QWidget* widget = made->ReleaseWidget();  // the widget is the control object's from now on
    control.AttachWidget(widget, parent, id);
    control.SetCreateStyle(madeStyle & ~(WS_VISIBLE | WS_DISABLED), 0);
    widget->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    if (parent && parent->GetWidget()) widget->setFont(parent->GetWidget()->font());
    // The connections made inside CreateControl hold the handle of the window it returned; these
    // hold the handle of the caller's object.
    ConnectNotifications(&control);
    return TRUE;
}

BOOL SubclassDlgItem(CWnd& control, UINT id, CWnd* parent) {
    // A repeated call for the same id succeeds and changes nothing; a call for another id fails,
    // since one object holds one widget.
    if (control.GetWidget()) return control.GetDlgCtrlID() == static_cast<int>(id);  // already taken over
    CWnd* item = parent ? parent->GetDlgItem(static_cast<int>(id)) : nullptr;
    if (!item || !item->GetWidget()) return FALSE;
    DWORD style = item->GetStyle(), exStyle = item->GetExStyle();
    QWidget* widget = item->ReleaseWidget();
    control.AttachWidget(widget, parent, id, false);
    control.SetCreateStyle(style & ~(WS_VISIBLE | WS_DISABLED), exStyle);
    // Called once the widget and the styles are in place, so an override can already work on the
    // window.
    control.PreSubclassWindow();
    ConnectNotifications(&control);
    widget->update();
    return TRUE;
}
