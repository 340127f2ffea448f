/*
 * Implements the common controls as thin classes over Qt widgets, from creation to painting and
 * item access. CreateControl picks a maker by window class name, attaches the new widget to its
 * window object and wires the widget's signals to the parent; after that the class methods cast
 * the widget to its Qt type and work on it directly, with a failure value or no effect when the
 * cast fails. Item data, drop marks and extended styles are kept in the widget too, so they
 * survive when another object takes it over. List view geometry is read after SettleRows has
 * finished pending layout.
 */
#include "platform/mfc/Controls.h"

#include "platform/mfc/ControlClasses.h"
#include "platform/mfc/ControlColours.h"
#include "platform/mfc/ControlMakers.h"
#include "platform/mfc/TreeNotifications.h"
#include "platform/mfc/WindowClassNames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextCursor>
#include <QTreeWidget>
#include <algorithm>
#include <cstring>
#include <functional>

namespace {

using tess_mfc::Made;

// Null both when the window has no widget and when the widget is of another type, so one test in
// the callers covers the two cases. It also fits derived classes: a QCheckBox passes as a
// QAbstractButton, which is why the more special type is tried first below.
template <class W>
W* As(const CWnd* wnd) {
    return qobject_cast<W*>(wnd->GetWidget());
}

// A null string becomes an empty one, so callers may pass null for no text.
QString Q(const char* text) { return QString::fromUtf8(text ? text : ""); }
CString C(const QString& text) { return CString(text.toStdString()); }

// Roles from Qt::UserRole up are left to the program, so an entry's data is stored with the entry
// and has no effect on how Qt shows it.
constexpr int kDataRole = Qt::UserRole + 1;
constexpr int kDropRole = Qt::UserRole + 2;             // LVIS_DROPHILITED
// The name of a dynamic property on the view. Kept there, the styles can be read by the row
// delegate, which knows the widget and not the window object.
constexpr const char* kExtendedStyles = "tess_lvs_ex";  // a list view's LVS_EX_ styles

// The type is a number in the low bits of the style and not a set of flags, so it is masked out
// and compared whole. Types other than centre and right get the left alignment; MakeStatic sets
// another one for picture statics.
Qt::Alignment StaticAlignment(std::uint32_t style) {
    switch (style & SS_TYPEMASK) {
    case SS_CENTER: return Qt::AlignHCenter | Qt::AlignTop;
    case SS_RIGHT: return Qt::AlignRight | Qt::AlignTop;
    default: return Qt::AlignLeft | Qt::AlignTop;
    }
}

// A multi-line edit's text as the system's edit control shows it: a line ends with CR LF (or
// LF), and a CR before them, or on its own, ends no line ("a\r\r\nb" is two lines).
QString EditLines(const char* text) {
    QString lines = QString::fromUtf8(text ? text : "");
    lines.remove(QLatin1Char('\r'));
    return lines;
}

// The item state of a control's drawing request.
UINT ItemState(const QAbstractButton* button) {
    // Built anew for each drawing from the widget's present state. The default mark needs a cast
    // because among Qt's buttons only QPushButton has one.
    UINT state = 0;
    if (button->isDown()) state |= ODS_SELECTED;
    if (!button->isEnabled()) state |= ODS_DISABLED;
    if (button->hasFocus()) state |= ODS_FOCUS;
    if (auto* push = qobject_cast<const QPushButton*>(button); push && push->isDefault()) state |= ODS_DEFAULT;
    if (button->isChecked()) state |= ODS_CHECKED;
    return state;
}

// Custom drawing's item states have the owner-draw bits' meaning, plus the mouse over it.
UINT CustomDrawState(const QAbstractButton* button) {
    // The mask works because the CDIS_ and ODS_ bits of these states have equal values. A pressed
    // button with the focus gives 0x01 and 0x10, so 0x11; with the mouse over it CDIS_HOT adds
    // 0x40 and the result is 0x51.
    UINT state = ItemState(button) & (CDIS_SELECTED | CDIS_DISABLED | CDIS_FOCUS | CDIS_DEFAULT | CDIS_CHECKED);
    if (button->underMouse()) state |= CDIS_HOT;
    return state;
}

// A push button: BS_OWNERDRAW buttons are drawn by their owner's WM_DRAWITEM (reflected to the
// button class's DrawItem), the others ask their owner at each custom-draw stage first.
class PushButtonWidget : public QPushButton {
  public:
    using QPushButton::QPushButton;

  protected:
    void paintEvent(QPaintEvent* e) override {
        CWnd* wnd = CWnd::FromWidget(this);
        // A widget that has no window object has no owner to ask and paints itself as a plain Qt
        // button.
        if (!wnd) return QPushButton::paintEvent(e);
        QPainter painter(this);
        RECT rc{0, 0, width(), height()};
        // The style is read at each paint, and an owner-drawn button gets nothing of Qt's own
        // face.
        if ((wnd->GetStyle() & BS_TYPEMASK) == BS_OWNERDRAW)
            return tess_mfc::DrawByOwner(wnd, this, painter, ODT_BUTTON, 0, ItemState(this), rc);
        LRESULT answer = CDRF_DODEFAULT;
        // The owner is asked before the erasing and again before the painting. The answer is
        // tested after each stage, so a skip at the first one means that the second is not sent.
        for (DWORD stage : {CDDS_PREERASE, CDDS_PREPAINT}) {
            tess_mfc::DrawThroughDC(this, painter, [&](CDC* dc) {
                NMCUSTOMDRAW draw{{wnd->GetSafeHwnd(), static_cast<UINT_PTR>(wnd->GetDlgCtrlID()), NM_CUSTOMDRAW},
                                  stage,
                                  tess_mfc::DCHandle(dc),
                                  rc,
                                  0,
                                  CustomDrawState(this),
                                  0};
                answer = tess_mfc::NotifyOwner(wnd, draw.hdr);
            });
            if (answer & CDRF_SKIPDEFAULT) return;  // the owner drew the whole face
        }
        // Qt allows one active painter on a widget, and the base class opens its own. What the
        // owner drew during the stages stays beneath the face that Qt now paints.
        painter.end();
        QPushButton::paintEvent(e);
    }
    void enterEvent(QEnterEvent* e) override {
        HotChange(HICF_ENTERING);
        QPushButton::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        HotChange(HICF_LEAVING);
        QPushButton::leaveEvent(e);
    }

  private:
    // Tells the owner that the mouse has entered or left. The repaint is asked for even when there
    // is no window object, because the face can depend on the mouse too.
    void HotChange(DWORD flags) {
        if (CWnd* wnd = CWnd::FromWidget(this)) {
            NMBCHOTITEM hot{{wnd->GetSafeHwnd(), static_cast<UINT_PTR>(wnd->GetDlgCtrlID()), BCN_HOTITEMCHANGE}, flags};
            tess_mfc::NotifyOwner(wnd, hot.hdr);
        }
        update();
    }
};

// Relies on the numbering of the types: SS_LEFT, SS_CENTER and SS_RIGHT are 0 to 2 and SS_ICON is
// 3, so one comparison covers the three wrapping text types. The two types that do not wrap lie
// further up and are named.
bool IsTextStatic(std::uint32_t style) {
    const std::uint32_t type = style & SS_TYPEMASK;
    return type <= SS_RIGHT || type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP;
}

// A static: SS_OWNERDRAW statics are drawn by their owner; picture statics show their image,
// centred with SS_CENTERIMAGE. A text static's '&' underlines the next letter, its mnemonic, as
// on a button ("&&" shows one '&'), unless the static has SS_NOPREFIX.
class StaticWidget : public QLabel {
  public:
    using QLabel::QLabel;

  protected:
    void paintEvent(QPaintEvent* e) override {
        CWnd* wnd = CWnd::FromWidget(this);
        // SS_NOPREFIX stands in when there is no window object. Its type bits are 0, so the
        // owner-draw branch, which needs the window, is not entered and the label paints itself.
        const std::uint32_t ss = wnd ? wnd->GetStyle() : SS_NOPREFIX;
        if ((ss & SS_TYPEMASK) == SS_OWNERDRAW) {
            QPainter painter(this);
            tess_mfc::DrawByOwner(wnd, this, painter, ODT_STATIC, 0, isEnabled() ? 0u : ODS_DISABLED,
                                  RECT{0, 0, width(), height()});
            return;
        }
        if (!IsTextStatic(ss) || (ss & SS_NOPREFIX)) return QLabel::paintEvent(e);
        QPainter painter(this);
        // QLabel's own painting is bypassed from here on, so the frame has to be drawn by hand
        // before the text.
        drawFrame(&painter);
        // visualAlignment swaps left and right for a right-to-left layout, which QLabel would
        // otherwise have done.
        int flags = static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment())) | Qt::TextShowMnemonic;
        if (wordWrap()) flags |= Qt::TextWordWrap;
        // When the style does not underline shortcuts, the '&' is still taken out of the text but
        // no line is drawn under the letter.
        if (!style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, this)) flags |= Qt::TextHideMnemonic;
        const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
        style()->drawItemText(&painter, area, flags, palette(), isEnabled(), text(), foregroundRole());
    }
};

Made MakeButton(const char* text, std::uint32_t style) {
    auto wnd = std::make_unique<CButton>();
    // The button types are numbers within the mask, not flags, so they are compared whole. The
    // result is one of four Qt widgets, and CButton's methods find out which by casting.
    switch (style & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE: {
        auto* box = new QCheckBox(Q(text));
        // The two types with a third state differ from the plain ones in this flag alone; without
        // it a click would not reach the partly checked state.
        box->setTristate((style & BS_TYPEMASK) == BS_3STATE || (style & BS_TYPEMASK) == BS_AUTO3STATE);
        return {std::move(wnd), box};
    }
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
        auto* radio = new QRadioButton(Q(text));
        radio->setAutoExclusive(false);  // groups follow WS_GROUP, set by the dialog
        return {std::move(wnd), radio};
    }
    // QGroupBox is no QAbstractButton, so it gets no click connection and needs its own branch in
    // the methods that read or set the text.
    case BS_GROUPBOX: return {std::move(wnd), new QGroupBox(Q(text))};
    // Plain, default and owner-drawn buttons all end here; PushButtonWidget tells the owner-drawn
    // ones apart when it paints.
    default: {
        auto* button = new PushButtonWidget(Q(text));
        button->setDefault((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        // An auto-default button in a dialog becomes the default when it gets the focus, which
        // would change the ODS_DEFAULT state; with this off, the default is what the style says.
        button->setAutoDefault(false);
        return {std::move(wnd), button};
    }
    }
}

Made MakeEdit(const char* text, std::uint32_t style) {
    auto wnd = std::make_unique<CEdit>();
    // One class wraps two kinds of widget, and the choice is made here for good, which is why
    // CEdit's methods have a branch for each. Password and right alignment are applied to the
    // single line alone.
    if (style & ES_MULTILINE) {
        auto* edit = new QPlainTextEdit(EditLines(text));
        edit->setReadOnly(style & ES_READONLY);
        return {std::move(wnd), edit};
    }
    auto* edit = new QLineEdit(Q(text));
    edit->setReadOnly(style & ES_READONLY);
    if (style & ES_PASSWORD) edit->setEchoMode(QLineEdit::Password);
    if (style & ES_RIGHT) edit->setAlignment(Qt::AlignRight);
    return {std::move(wnd), edit};
}

Made MakeStatic(const char* text, std::uint32_t style) {
    auto wnd = std::make_unique<CStatic>();
    auto* label = new StaticWidget(Q(text));
    label->setAlignment(StaticAlignment(style));
    // Left, centred and right statics, types 0 to 2, wrap their text; the others stay on one line.
    label->setWordWrap((style & SS_TYPEMASK) <= SS_RIGHT);
    if ((style & SS_TYPEMASK) == SS_ETCHEDHORZ || (style & SS_TYPEMASK) == SS_ETCHEDFRAME ||
        (style & SS_TYPEMASK) == SS_BLACKFRAME)
        label->setFrameStyle(QFrame::Box | QFrame::Sunken);
    // The template text of a picture static names its image and is no caption, so it is cleared.
    // The image arrives later through SetImage, and the alignment set here replaces the one from
    // StaticAlignment.
    if ((style & SS_TYPEMASK) == SS_BITMAP || (style & SS_TYPEMASK) == SS_ICON) {
        label->setText(QString());
        label->setAlignment(style & SS_CENTERIMAGE ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
    }
    return {std::move(wnd), label};
}

Made MakeScrollBar(const char*, std::uint32_t style) {
    // The range stays at Qt's default until SetScrollRange is called. The class has no text, so
    // that argument is ignored.
    auto* bar = new QScrollBar((style & SBS_VERT) ? Qt::Vertical : Qt::Horizontal);
    return {std::make_unique<CScrollBar>(), bar};
}

Made MakeCombo(const char*, std::uint32_t style) {
    auto* combo = new QComboBox;
    // Only the drop-down list type has no edit field. The types are numbers in the mask, so the
    // whole value is compared.
    combo->setEditable((style & CBS_TYPEMASK) != CBS_DROPDOWNLIST);
    // By default Qt adds the typed text to the list when Return is pressed; entries are to come
    // from the program alone.
    if (combo->isEditable()) combo->setInsertPolicy(QComboBox::NoInsert);
    return {std::make_unique<CComboBox>(), combo};
}

Made MakeList(const char*, std::uint32_t style) {
    auto* list = new QListWidget;
    // Both multiple-selection styles map to Qt's extended mode, where Ctrl and Shift add to the
    // selection. With neither style, Qt's default of a single selected row stays.
    if (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // In a sorted list Qt decides the row of a new entry, so AddString asks for the row afterwards
    // and does not assume the last one.
    list->setSortingEnabled(style & LBS_SORT);
    return {std::make_unique<CListBox>(), list};
}

// A list view's rows: one that a drop target marks is drawn as a selected row, and grid lines
// close each cell at its right and bottom when the view asks for them.
class ListRowDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        // The widget in the option may be null. A view whose extended styles were not set has no
        // such property, which reads as 0, so no lines are drawn.
        if (!option.widget || !(option.widget->property(kExtendedStyles).toUInt() & LVS_EX_GRIDLINES)) return;
        // The painter is shared with the cells drawn after this one, so its pen is put back.
        painter->save();
        painter->setPen(option.palette.color(QPalette::Midlight));
        // QRect's bottom and right edges lie inside the rectangle, so both lines fall on the
        // cell's own last pixels and neighbouring cells do not paint over them.
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // The drop mark is kept on column 0 alone, so each cell of the row looks there. Only the
        // drawing state changes: the real selection, and what GetSelectedCount answers, stay as
        // they are.
        if (index.siblingAtColumn(0).data(kDropRole).toBool()) option->state |= QStyle::State_Selected;
    }
};

Made MakeListView(const char*, std::uint32_t style) {
    auto* view = new QTreeWidget;
    view->setItemDelegate(new ListRowDelegate(view));
    // GetTopIndex and Scroll depend on this mode: the vertical bar's value is then a row number
    // and not a distance in pixels.
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);  // whole rows, as a report view scrolls
    view->setRootIsDecorated(false);
    // A new QTreeWidget has one column. InsertColumn counts up from the present number, so it has
    // to start at 0 or a blank column would remain.
    view->setColumnCount(0);
    view->setHeaderHidden(style & LVS_NOCOLUMNHEADER);
    view->setSelectionMode((style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                   : QAbstractItemView::ExtendedSelection);
    return {std::make_unique<CListCtrl>(), view};
}

Made MakeTreeView(const char*, std::uint32_t style) {
    auto* view = new QTreeWidget;
    view->setHeaderHidden(true);
    // A tree has one unnamed column, so item texts and data are kept in column 0 throughout
    // CTreeCtrl.
    view->setColumnCount(1);
    view->setRootIsDecorated(style & TVS_LINESATROOT);
    return {std::make_unique<CTreeCtrl>(), view};
}

Made MakeSlider(const char*, std::uint32_t style) {
    auto* slider = new QSlider((style & TBS_VERT) ? Qt::Vertical : Qt::Horizontal);
    // Sets the Windows track bar's default range of 0 to 100, where Qt's own would end at 99.
    slider->setRange(0, 100);
    if (!(style & TBS_NOTICKS)) slider->setTickPosition(QSlider::TicksBelow);
    return {std::make_unique<CSliderCtrl>(), slider};
}

Made MakeProgress(const char*, std::uint32_t style) {
    auto* bar = new QProgressBar;
    bar->setRange(0, 100);
    // A new QProgressBar holds -1 to show that it has not started; GetPos would return that and
    // StepIt would count from it.
    bar->setValue(0);
    bar->setTextVisible(false);
    if (style & PBS_VERTICAL) bar->setOrientation(Qt::Vertical);
    return {std::make_unique<CProgressCtrl>(), bar};
}

// Pairs a window class name with the function that makes its widget. A function pointer is enough,
// since the makers keep no state between calls.
struct ClassMaker {
    const char* windowClass;
    Made (*make)(const char* text, std::uint32_t style);
};

// The names must differ even when case is ignored: CreateControl goes through the whole table, so
// a second match would replace what the first one made. The spelling here is also the class name
// that the widget is given.
constexpr ClassMaker kMakers[] = {
    {"Button", MakeButton},
    {"Edit", MakeEdit},
    {"Static", MakeStatic},
    {"ComboBox", MakeCombo},
    {"ListBox", MakeList},
    {"ScrollBar", MakeScrollBar},
    {"SysListView32", MakeListView},
    {"SysTreeView32", MakeTreeView},
    {"SysTabControl32", tess_mfc::MakeTabControl},
    {"msctls_updown32", tess_mfc::MakeUpDown},
    {"msctls_trackbar32", MakeSlider},
    {"msctls_progress32", MakeProgress},
    {"SysIPAddress32", tess_mfc::MakeIPAddress},
};
// Catches a class that was added to one of the tables only. It compares lengths, so matching names
// remain the maintainer's task.
static_assert(std::size(kMakers) == std::size(tess_mfc::kControlClasses), "every template class has its maker");

// A left click anywhere in a list view's rows area, on a row or not, once the view has chosen
// its selection by it.
class ListClicks : public QObject {
  public:
    // The parent passed to QObject owns the filter, so it goes when the tree goes and needs no
    // deletion elsewhere.
    ListClicks(QObject* parent, std::function<void()> clicked) : QObject(parent), m_clicked(std::move(clicked)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
            m_clicked();
        // False means not consumed: the release continues to the view, which needs it to finish
        // its own handling of the click.
        return false;
    }

  private:
    std::function<void()> m_clicked;
};

// Qt's signals become the notifications the parent's message map expects. The window is looked
// up by handle each time, so a signal after the window has gone does nothing.
void ConnectNotifications(CWnd* wnd) {
    QWidget* w = wnd->GetWidget();
    // The handle is taken once and copied into the handlers, so the window must already be
    // attached when this function runs.
    HWND hwnd = wnd->GetSafeHwnd();
    auto notify = [hwnd](UINT code) {
        if (CWnd* target = CWnd::FromHandle(hwnd)) target->NotifyParent(code);
    };
    // For codes that the parent expects inside an NMHDR. The header is built here with its code
    // alone; its window and id fields are left at zero for NotifyParent.
    auto notifyHeader = [hwnd](UINT code) {
        if (CWnd* target = CWnd::FromHandle(hwnd)) {
            NMHDR header{nullptr, 0, code};
            target->NotifyParent(header);
        }
    };
    auto scroll = [hwnd](UINT code, int pos) {
        CWnd* target = CWnd::FromHandle(hwnd);
        if (!target || !target->GetParent()) return;
        // The orientation picks the message, and it is read from the widget at the time of the
        // signal. The lParam carries the bar's handle, by which a parent with several bars can
        // tell them apart.
        bool vertical = false;
        if (auto* slider = qobject_cast<QAbstractSlider*>(target->GetWidget()))
            vertical = slider->orientation() == Qt::Vertical;
        // The position shares a 32-bit value with the code and keeps 16 bits: 65546 would arrive
        // as 10. GetScrollPos returns the full value.
        target->GetParent()->SendMessage(vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos),
                                         reinterpret_cast<LPARAM>(hwnd));
    };
    // The order of the casts is free, as none of these Qt types derives from another one in the
    // chain. Progress bars, labels and group boxes match nothing and stay silent.
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        // Qt emits clicked for the mouse and the keyboard but not for setChecked, so SetCheck
        // sends no BN_CLICKED.
        QObject::connect(button, &QAbstractButton::clicked, [notify] { notify(BN_CLICKED); });
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        // textChanged is also emitted when the program sets the text, so SetWidgetText and
        // ReplaceSel lead to EN_CHANGE as typing does.
        QObject::connect(edit, &QLineEdit::textChanged, [notify] { notify(EN_CHANGE); });
        QObject::connect(edit, &QLineEdit::editingFinished, [notify] { notify(EN_KILLFOCUS); });
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
        QObject::connect(text, &QPlainTextEdit::textChanged, [notify] { notify(EN_CHANGE); });
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        // A choice the user made is a change and then a confirmed choice, as the system tells it.
        QObject::connect(combo, &QComboBox::activated, [notify] {
            // The order matters to a parent that reads the new selection at the first code and
            // acts on it at the second. SetCurSel sends neither, because Qt keeps activated for
            // the user.
            notify(CBN_SELCHANGE);
            notify(CBN_SELENDOK);
        });
        QObject::connect(combo, &QComboBox::editTextChanged, [notify] { notify(CBN_EDITCHANGE); });
    } else if (auto* list = qobject_cast<QListWidget*>(w)) {
        QObject::connect(list, &QListWidget::itemSelectionChanged, [notify] { notify(LBN_SELCHANGE); });
        QObject::connect(list, &QListWidget::itemDoubleClicked, [notify] { notify(LBN_DBLCLK); });
    } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
        // The widget cannot tell a list view from a tree view, as both are QTreeWidgets, so the
        // C++ type of the window object is asked. An object that takes over a tree must therefore
        // derive from CTreeCtrl to get these notifications.
        if (dynamic_cast<CTreeCtrl*>(wnd)) {
            // The toolkit tells of a new current item only once it is current, so the parent
            // hears TVN_SELCHANGING and then TVN_SELCHANGED, both with the old and the new item.
            QObject::connect(tree, &QTreeWidget::currentItemChanged,
                             [hwnd](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
                                 for (UINT code : {UINT(TVN_SELCHANGING), UINT(TVN_SELCHANGED)}) {
                                     // The handler of the first code may close the window. The new
                                     // lookup then gives null and the second code is dropped.
                                     CWnd* target = CWnd::FromHandle(hwnd);
                                     if (!target) return;
                                     NMTREEVIEW info{};
                                     info.hdr.code = code;
                                     info.action = TVC_UNKNOWN;
                                     // Either pointer may be null, for instance the old one on the
                                     // first choice in a tree. The new item is already current
                                     // when TVN_SELCHANGING goes out, and the parent's answer is
                                     // not used.
                                     info.itemOld.hItem = reinterpret_cast<HTREEITEM>(previous);
                                     info.itemNew.hItem = reinterpret_cast<HTREEITEM>(current);
                                     // The header comes first in NMTREEVIEW, so a handler can cast
                                     // the header's address back to reach the two items.
                                     target->NotifyParent(info.hdr);
                                 }
                             });
        } else {
            QObject::connect(tree, &QTreeWidget::itemSelectionChanged,
                             [notifyHeader] { notifyHeader(LVN_ITEMCHANGED); });
            // The filter sits on the viewport because that is the widget which receives the mouse
            // over the rows; clicks on the header do not pass through it.
            tree->viewport()->installEventFilter(new ListClicks(tree, [notifyHeader] { notifyHeader(NM_CLICK); }));
        }
        QObject::connect(tree, &QTreeWidget::itemDoubleClicked, [notifyHeader] { notifyHeader(NM_DBLCLK); });
    } else if (auto* bar = qobject_cast<QScrollBar*>(w)) {
        QObject::connect(bar, &QScrollBar::actionTriggered, [scroll, bar](int action) {
            // The left and right codes have the same values as the up and down ones, so one table
            // serves both orientations. An action without an entry here sends nothing.
            static const std::pair<int, UINT> kCodes[] = {{QAbstractSlider::SliderSingleStepSub, SB_LINELEFT},
                                                          {QAbstractSlider::SliderSingleStepAdd, SB_LINERIGHT},
                                                          {QAbstractSlider::SliderPageStepSub, SB_PAGELEFT},
                                                          {QAbstractSlider::SliderPageStepAdd, SB_PAGERIGHT},
                                                          {QAbstractSlider::SliderMove, SB_THUMBTRACK}};
            for (auto [qt, code] : kCodes)
                if (qt == action) scroll(code, bar->sliderPosition());
        });
        // Ends a drag: SB_THUMBTRACK was sent while the thumb moved, and this gives the place
        // where it was let go.
        QObject::connect(bar, &QScrollBar::sliderReleased, [scroll, bar] { scroll(SB_THUMBPOSITION, bar->value()); });
    } else if (auto* slider = qobject_cast<QSlider*>(w)) {
        QObject::connect(slider, &QSlider::sliderMoved, [scroll](int pos) { scroll(SB_THUMBTRACK, pos); });
        // valueChanged follows the mouse, the keys and the page steps alike. SetPos blocks it, so
        // a position set by the program sends no message.
        QObject::connect(slider, &QSlider::valueChanged, [scroll](int pos) { scroll(SB_THUMBPOSITION, pos); });
    }
}

}  // namespace

std::unique_ptr<CWnd> CreateControl(const char* windowClass, const char* text, std::uint32_t style, CWnd* parent,
                                    UINT id) {
    Made made{nullptr, nullptr};
    const char* className = nullptr;
    // A null class matches nothing. The comparison ignores case, as window class names do on
    // Windows.
    for (const ClassMaker& maker : kMakers)
        if (windowClass && strcasecmp(windowClass, maker.windowClass) == 0) {
            made = maker.make(text, style);
            className = maker.windowClass;
        }
    if (!made.wnd) return nullptr;  // never a blank area in place of a control
    tess_mfc::SetWindowClassName(made.widget, className);
    tess_mfc::AskForColours(made.widget, className);
    // The widget must be inside its parent before it is shown: a parentless widget would come up
    // as a separate window, and setParent hides a widget that was visible.
    if (parent && parent->ClientWidget()) made.widget->setParent(parent->ClientWidget());
    made.wnd->AttachWidget(made.widget, parent, id);
    // The two bits are removed from the stored style because the widget carries that state; the
    // two calls below set it.
    made.wnd->SetCreateStyle(style & ~(WS_VISIBLE | WS_DISABLED), 0);
    made.widget->setVisible(style & WS_VISIBLE);
    made.widget->setEnabled(!(style & WS_DISABLED));
    // Connecting after the set-up keeps the initial changes to the widget from reaching the
    // parent.
    ConnectNotifications(made.wnd.get());
    // made.wnd is a member of a local and not a local itself, so the compiler would not move it
    // without being told.
    return std::move(made.wnd);
}

BOOL CreateControlWindow(CWnd& control, const char* windowClass, const char* text, std::uint32_t style,
                         const RECT& rect, CWnd* parent, UINT id) {
    // An object that already has a window is refused and its widget is left alone.
    if (control.GetWidget()) return FALSE;
    std::unique_ptr<CWnd> made = CreateControl(windowClass, text, style, parent, id);
    if (!made) return FALSE;
    // The style is read before the widget leaves the temporary window, which is destroyed when
    // this function returns while the widget lives on.
    DWORD madeStyle = made->GetStyle();
    QWidget* widget = made->ReleaseWidget();  // the widget is the control object's from now on
    control.AttachWidget(widget, parent, id);
    control.SetCreateStyle(madeStyle & ~(WS_VISIBLE | WS_DISABLED), 0);
    // RECT holds edges and Qt wants a size: {10, 20, 110, 45} becomes 100 by 25 at 10, 20.
    widget->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    if (parent && parent->GetWidget()) widget->setFont(parent->GetWidget()->font());
    // The handlers that CreateControl connected look for the temporary window's handle, so the
    // control needs its own.
    ConnectNotifications(&control);
    return TRUE;
}

BOOL SubclassDlgItem(CWnd& control, UINT id, CWnd* parent) {
    // Repeated calls occur when a dialog exchanges its data more than once, so a second call for
    // the same id counts as a success. An object that holds another item is refused.
    if (control.GetWidget()) return control.GetDlgCtrlID() == static_cast<int>(id);  // already taken over
    CWnd* item = parent ? parent->GetDlgItem(static_cast<int>(id)) : nullptr;
    // A null parent, an unknown id and an item whose widget has already been taken all end here,
    // before anything has changed.
    if (!item || !item->GetWidget()) return FALSE;
    DWORD style = item->GetStyle(), exStyle = item->GetExStyle();
    QWidget* widget = item->ReleaseWidget();
    control.AttachWidget(widget, parent, id, false);
    control.SetCreateStyle(style & ~(WS_VISIBLE | WS_DISABLED), exStyle);
    // Comes after the attaching and the style, so that an override which looks at the window finds
    // it complete.
    control.PreSubclassWindow();
    ConnectNotifications(&control);
    // The new object may draw the item in another way, so what is on the screen is painted again.
    widget->update();
    return TRUE;
}

// Buttons and statics answer their owner-draw requests themselves.
BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // The owner's reflected drawing request ends in the virtual DrawItem, which a derived button
    // overrides; lParam points to the request. TRUE tells the caller that the message was handled,
    // and result may be null.
    if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wParam, lParam, result);
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (result) *result = TRUE;
    return TRUE;
}

BOOL CStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // Follows the same path as the button's: the drawing goes to DrawItem and other messages go to
    // the base class.
    if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wParam, lParam, result);
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (result) *result = TRUE;
    return TRUE;
}

// Scroll bars.
void CScrollBar::SetScrollRange(int minimum, int maximum, BOOL) {
    if (auto* bar = As<QScrollBar>(this)) {
        // A new range can push the value to one of its ends, for example 80 to 50 in a range of 0
        // to 50. With signals blocked, listeners do not take that for a scroll.
        QSignalBlocker quiet(bar);
        bar->setRange(minimum, maximum);
    }
}
void CScrollBar::GetScrollRange(int* minimum, int* maximum) const {
    auto* bar = As<QScrollBar>(this);
    // Either pointer may be null when the caller wants one end only. Without a bar both ends read
    // as 0.
    if (minimum) *minimum = bar ? bar->minimum() : 0;
    if (maximum) *maximum = bar ? bar->maximum() : 0;
}
int CScrollBar::SetScrollPos(int pos, BOOL) {
    auto* bar = As<QScrollBar>(this);
    if (!bar) return 0;
    // Taken before the move, since the caller gets the old position. Qt limits the new one to the
    // range.
    int previous = bar->value();
    QSignalBlocker quiet(bar);  // moved by the program: no scroll message
    bar->setValue(pos);
    return previous;
}
int CScrollBar::GetScrollPos() const { return As<QScrollBar>(this) ? As<QScrollBar>(this)->value() : 0; }

// Buttons.
int CButton::GetCheck() const {
    // Check boxes come first because only they have the third state. Qt also reports a partly
    // checked box as checked, so that state has to be tested before isChecked.
    if (auto* box = As<QCheckBox>(this))
        return box->checkState() == Qt::PartiallyChecked ? BST_INDETERMINATE
               : box->isChecked()                        ? BST_CHECKED
                                                         : BST_UNCHECKED;
    if (auto* button = As<QAbstractButton>(this)) return button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    return BST_UNCHECKED;
}

void CButton::SetCheck(int check) {
    // Values other than 0 and BST_INDETERMINATE count as checked. A button that is no check box
    // has two states, so there BST_INDETERMINATE means checked as well.
    if (auto* box = As<QCheckBox>(this))
        box->setCheckState(check == BST_INDETERMINATE ? Qt::PartiallyChecked : check ? Qt::Checked : Qt::Unchecked);
    else if (auto* button = As<QAbstractButton>(this)) {
        // Qt ignores setChecked on a button that is not checkable, which a push button is not at
        // first.
        button->setCheckable(true);
        button->setChecked(check != 0);
    }
}

UINT CButton::GetButtonStyle() const {
    // The answer comes from the kind of widget and not from the creation style, so a box made with
    // BS_CHECKBOX answers BS_AUTOCHECKBOX.
    if (As<QCheckBox>(this)) return BS_AUTOCHECKBOX;
    if (As<QRadioButton>(this)) return BS_AUTORADIOBUTTON;
    if (As<QGroupBox>(this)) return BS_GROUPBOX;
    auto* push = As<QPushButton>(this);
    return push && push->isDefault() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

void CButton::SetWidgetText(const char* text) {
    // The '&' is passed on as it is, since Qt marks a mnemonic in the same way as Windows.
    if (auto* button = As<QAbstractButton>(this)) button->setText(Q(text));
    else if (auto* group = As<QGroupBox>(this)) group->setTitle(Q(text));
}

CString CButton::GetWidgetText() const {
    if (auto* button = As<QAbstractButton>(this)) return C(button->text());
    if (auto* group = As<QGroupBox>(this)) return C(group->title());
    return {};
}

// Edits.
void CEdit::SetWidgetText(const char* text) {
    // The multi-line text goes through EditLines just as at creation, so carriage returns do not
    // reach the widget.
    if (auto* edit = As<QLineEdit>(this)) edit->setText(Q(text));
    else if (auto* plain = As<QPlainTextEdit>(this)) plain->setPlainText(EditLines(text));
}

CString CEdit::GetWidgetText() const {
    if (auto* edit = As<QLineEdit>(this)) return C(edit->text());
    // Lines come back separated by a single LF, because EditLines took out the carriage returns on
    // the way in.
    if (auto* plain = As<QPlainTextEdit>(this)) return C(plain->toPlainText());
    return {};
}

void CEdit::SetSel(int start, int end, BOOL noScroll) {
    if (auto* edit = As<QLineEdit>(this)) {
        // A negative start removes the selection, whatever end says.
        if (start < 0) {
            edit->deselect();
            return;
        }
        int length = edit->text().size();
        // A negative end, or one past the text, means up to the end. Qt takes a length and not an
        // end: with "hello", (1, -1) gives last 5 and selects 4 characters from 1.
        int last = end < 0 || end > length ? length : end;
        edit->setSelection(start, last - start);
    } else if (auto* plain = As<QPlainTextEdit>(this)) {
        QTextCursor cursor = plain->textCursor();
        // The count includes the mark that closes the last paragraph, so "abc" counts 4 and has
        // length 3. Qt refuses a cursor position beyond that length, which is why both ends are
        // limited to it.
        const int length = plain->document()->characterCount() - 1;
        if (start < 0) {
            cursor.clearSelection();
        } else {
            cursor.setPosition(std::min(start, length));
            // KeepAnchor leaves the anchor at start while the cursor moves to the end, and the
            // text between them becomes the selection.
            cursor.setPosition(end < 0 || end > length ? length : end, QTextCursor::KeepAnchor);
        }
        // textCursor returned a copy, so the edit shows nothing of the change until the cursor is
        // given back.
        plain->setTextCursor(cursor);
        if (!noScroll) plain->ensureCursorVisible();
    }
}

void CEdit::GetSel(int& start, int& end) const {
    start = end = 0;
    if (auto* edit = As<QLineEdit>(this)) {
        // Without a selection both ends are the cursor's position, so a caller still learns where
        // the next text would go.
        start = end = edit->cursorPosition();
        if (edit->hasSelectedText()) {
            start = edit->selectionStart();
            end = start + static_cast<int>(edit->selectedText().size());
        }
    } else if (auto* plain = As<QPlainTextEdit>(this)) {
        start = plain->textCursor().selectionStart();
        end = plain->textCursor().selectionEnd();
    }
}

DWORD CEdit::GetSel() const {
    int start, end;
    GetSel(start, end);
    // Start goes into the low 16 bits and end into the high ones: a selection from 2 to 5 gives
    // 0x00050002. Positions above 65535 do not fit, and the overload with two references returns
    // them whole.
    return static_cast<DWORD>(MAKELONG(start, end));
}

void CEdit::SetReadOnly(BOOL readOnly) {
    if (auto* edit = As<QLineEdit>(this)) edit->setReadOnly(readOnly);
    if (auto* plain = As<QPlainTextEdit>(this)) plain->setReadOnly(readOnly);
}

void CEdit::LimitText(int chars) {
    // Zero or less brings back 32767, which is also Qt's own default. Qt cuts a text that is
    // already longer than the new limit. The limit applies to single-line edits only.
    if (auto* edit = As<QLineEdit>(this)) edit->setMaxLength(chars > 0 ? chars : 32767);
}

void CEdit::ReplaceSel(const char* text) {
    // Both inserts first remove the selected text and then put the new one at the cursor; with
    // nothing selected they just insert.
    if (auto* edit = As<QLineEdit>(this)) edit->insert(Q(text));
    if (auto* plain = As<QPlainTextEdit>(this)) plain->insertPlainText(EditLines(text));
}

// Statics.
void CStatic::SetImage(const QImage* image) {
    // A null image clears the static. The pixmap is made from the image here, so the label does
    // not refer to the caller's image afterwards.
    if (auto* label = As<QLabel>(this)) label->setPixmap(image ? QPixmap::fromImage(*image) : QPixmap());
}

void CStatic::SetWidgetText(const char* text) {
    if (auto* label = As<QLabel>(this)) label->setText(Q(text));
}

CString CStatic::GetWidgetText() const {
    auto* label = As<QLabel>(this);
    return label ? C(label->text()) : CString();
}

// Combo boxes.
namespace {

// A combo box's first item leaves it without a selection, as on Windows (Qt selects it) and
// with the text of its edit as it was.
void InsertComboItem(QComboBox* combo, int at, const QString& text) {
    // Both values are read before the insertion, which changes them when the list was empty.
    const bool first = combo->count() == 0;
    const QString typed = combo->currentText();
    combo->insertItem(at, text);
    if (!first) return;
    // Clearing the index also empties the edit field, so the typed text is put back after it. With
    // "ab" typed in an empty box, adding "x" makes Qt show "x"; these steps bring back "ab" with
    // nothing selected.
    combo->setCurrentIndex(-1);
    if (combo->isEditable()) combo->setEditText(typed);
}

}  // namespace

int CComboBox::AddString(const char* text) {
    auto* combo = As<QComboBox>(this);
    if (!combo) return CB_ERR;
    InsertComboItem(combo, combo->count(), Q(text));
    return combo->count() - 1;
}

int CComboBox::InsertString(int index, const char* text) {
    auto* combo = As<QComboBox>(this);
    // An index equal to the count is allowed and appends; a greater one is an error. A negative
    // index appends too.
    if (!combo || index > combo->count()) return CB_ERR;
    int at = index < 0 ? combo->count() : index;
    InsertComboItem(combo, at, Q(text));
    return at;
}

int CComboBox::DeleteString(UINT index) {
    auto* combo = As<QComboBox>(this);
    if (!combo || static_cast<int>(index) >= combo->count()) return CB_ERR;
    // The entry's data is removed together with it. The answer is the number of entries left and
    // not an index.
    combo->removeItem(static_cast<int>(index));
    return combo->count();
}

void CComboBox::ResetContent() {
    if (auto* combo = As<QComboBox>(this)) combo->clear();
}

int CComboBox::GetCount() const {
    auto* combo = As<QComboBox>(this);
    return combo ? combo->count() : CB_ERR;
}

int CComboBox::GetCurSel() const {
    auto* combo = As<QComboBox>(this);
    // Qt's index for no selection and CB_ERR are both -1, but the test also covers a missing
    // widget.
    return combo && combo->currentIndex() >= 0 ? combo->currentIndex() : CB_ERR;
}

int CComboBox::SetCurSel(int index) {
    auto* combo = As<QComboBox>(this);
    if (!combo) return CB_ERR;
    // An index outside the list clears the selection and answers CB_ERR, so -1 is the way to
    // select nothing, although its answer looks like a failure.
    if (index < 0 || index >= combo->count()) {
        combo->setCurrentIndex(-1);
        return CB_ERR;
    }
    combo->setCurrentIndex(index);
    return index;
}

int CComboBox::GetLBText(int index, CString& text) const {
    auto* combo = As<QComboBox>(this);
    if (!combo || index < 0 || index >= combo->count()) return CB_ERR;
    text = C(combo->itemText(index));
    return text.GetLength();
}

int CComboBox::GetLBTextLen(int index) const {
    CString text;
    // Measures by fetching the text, so the two methods agree on the length and on CB_ERR for a
    // bad index.
    return GetLBText(index, text);
}

int CComboBox::SetItemData(int index, DWORD_PTR data) {
    auto* combo = As<QComboBox>(this);
    if (!combo || index < 0 || index >= combo->count()) return CB_ERR;
    // quintptr is wide enough for a pointer, so callers can keep an address here. The value
    // belongs to the entry and moves with it when others are inserted before it.
    combo->setItemData(index, QVariant::fromValue<quintptr>(data), kDataRole);
    return 0;
}

DWORD_PTR CComboBox::GetItemData(int index) const {
    auto* combo = As<QComboBox>(this);
    // CB_ERR widened to DWORD_PTR has all its bits set, so it looks the same as a stored -1. An
    // entry that was given no data answers 0.
    if (!combo || index < 0 || index >= combo->count()) return static_cast<DWORD_PTR>(CB_ERR);
    return combo->itemData(index, kDataRole).value<quintptr>();
}

int CComboBox::FindStringExact(int startAfter, const char* text) const {
    auto* combo = As<QComboBox>(this);
    if (!combo) return CB_ERR;
    int n = combo->count();
    for (int k = 1; k <= n; ++k) {
        // With 4 entries and startAfter 2 the order is 3, 0, 1, 2, so the starting entry comes
        // last. Adding n keeps the sum from going negative: startAfter -1 begins at (-1 + 1 + 4) %
        // 4 = 0. An empty list does not enter the loop, so there is no division by zero.
        int i = (startAfter + k + n) % n;  // searches the whole list, wrapping, as the system does
        if (combo->itemText(i).compare(Q(text), Qt::CaseInsensitive) == 0) return i;
    }
    return CB_ERR;
}

int CComboBox::SelectString(int startAfter, const char* text) {
    auto* combo = As<QComboBox>(this);
    if (!combo) return CB_ERR;
    int n = combo->count();
    for (int k = 1; k <= n; ++k) {
        int i = (startAfter + k + n) % n;
        // Matches the beginning of an entry where FindStringExact wants the whole, in the same
        // circular order and also ignoring case. The first match is selected and its index
        // returned; when nothing matches, the selection stays as it was.
        if (combo->itemText(i).startsWith(Q(text), Qt::CaseInsensitive)) return SetCurSel(i);
    }
    return CB_ERR;
}

void CComboBox::SetWidgetText(const char* text) {
    auto* combo = As<QComboBox>(this);
    if (!combo) return;
    // A box without an edit field can show its entries only, so the text picks the entry that
    // equals it, case included; when there is none, findText gives -1 and the selection is
    // cleared.
    if (combo->isEditable()) combo->setEditText(Q(text));
    else combo->setCurrentIndex(combo->findText(Q(text)));
}

CString CComboBox::GetWidgetText() const {
    auto* combo = As<QComboBox>(this);
    return combo ? C(combo->currentText()) : CString();
}

// List boxes.
int CListBox::AddString(const char* text) {
    auto* list = As<QListWidget>(this);
    if (!list) return LB_ERR;
    auto* item = new QListWidgetItem(Q(text));
    list->addItem(item);
    // In a sorted list the new entry may land anywhere: "a" added to "b" and "c" answers 0. The
    // row is therefore asked for after the insertion.
    return list->row(item);
}

int CListBox::InsertString(int index, const char* text) {
    auto* list = As<QListWidget>(this);
    // The index rules are those of the combo box: negative appends, the count appends, and a
    // greater value is an error.
    if (!list || index > list->count()) return LB_ERR;
    int at = index < 0 ? list->count() : index;
    list->insertItem(at, Q(text));
    return at;
}

int CListBox::DeleteString(UINT index) {
    auto* list = As<QListWidget>(this);
    if (!list || static_cast<int>(index) >= list->count()) return LB_ERR;
    // As with the system's list boxes, the selection goes with its entry and moves to no other.
    const bool wasSelected = list->item(static_cast<int>(index))->isSelected();
    // takeItem hands the item to the caller, so it has to be deleted here; the data stored in it
    // goes as well.
    delete list->takeItem(static_cast<int>(index));
    if (wasSelected) list->clearSelection();
    return list->count();
}

void CListBox::ResetContent() {
    if (auto* list = As<QListWidget>(this)) list->clear();
}

int CListBox::GetCount() const {
    auto* list = As<QListWidget>(this);
    return list ? list->count() : LB_ERR;
}

int CListBox::GetCurSel() const {
    auto* list = As<QListWidget>(this);
    // Qt keeps a current row even after the selection has been cleared, so the row counts only
    // while it is selected too.
    return list && list->currentRow() >= 0 && list->currentItem()->isSelected() ? list->currentRow() : LB_ERR;
}

int CListBox::SetCurSel(int index) {
    auto* list = As<QListWidget>(this);
    if (!list) return LB_ERR;
    // The selection is cleared before the index is checked, so -1 or a bad index leaves nothing
    // selected and answers LB_ERR.
    list->clearSelection();
    if (index < 0 || index >= list->count()) return LB_ERR;
    list->setCurrentRow(index);
    return index;
}

int CListBox::GetText(int index, CString& text) const {
    auto* list = As<QListWidget>(this);
    if (!list || index < 0 || index >= list->count()) return LB_ERR;
    text = C(list->item(index)->text());
    return text.GetLength();
}

int CListBox::SetItemData(int index, DWORD_PTR data) {
    auto* list = As<QListWidget>(this);
    if (!list || index < 0 || index >= list->count()) return LB_ERR;
    // Stored on the item itself, so the data follows it when sorting or an insertion changes its
    // row.
    list->item(index)->setData(kDataRole, QVariant::fromValue<quintptr>(data));
    return 0;
}

DWORD_PTR CListBox::GetItemData(int index) const {
    auto* list = As<QListWidget>(this);
    // As in the combo box, a failure reads as all bits set and an entry without data as 0.
    if (!list || index < 0 || index >= list->count()) return static_cast<DWORD_PTR>(LB_ERR);
    return list->item(index)->data(kDataRole).value<quintptr>();
}

int CListBox::GetSel(int index) const {
    auto* list = As<QListWidget>(this);
    if (!list || index < 0 || index >= list->count()) return LB_ERR;
    return list->item(index)->isSelected() ? 1 : 0;
}

int CListBox::SetSel(int index, BOOL select) {
    auto* list = As<QListWidget>(this);
    if (!list) return LB_ERR;
    // -1 addresses the whole list; other negative values are errors. Clearing a selection this way
    // also leaves the current row where it was.
    if (index == -1) {
        for (int i = 0; i < list->count(); ++i) list->item(i)->setSelected(select);
        return 0;
    }
    if (index < 0 || index >= list->count()) return LB_ERR;
    list->item(index)->setSelected(select);
    return 0;
}

int CListBox::GetSelCount() const {
    auto* list = As<QListWidget>(this);
    return list ? static_cast<int>(list->selectedItems().size()) : LB_ERR;
}

// List views (report mode).
int CListCtrl::InsertColumn(int column, const char* heading, int format, int width) {
    auto* view = As<QTreeWidget>(this);
    if (!view) return -1;
    int count = view->columnCount();
    // A position outside 0 to the present count appends the column, and the position really used
    // is returned.
    int at = column < 0 || column > count ? count : column;
    QStringList headings;
    // setColumnCount adds its column at the end, so the headings are collected, the new one is put
    // among them and the full list is set again: "A", "B" with "N" at 1 becomes "A", "N", "B".
    for (int i = 0; i < count; ++i) headings << view->headerItem()->text(i);
    headings.insert(at, Q(heading));
    view->setColumnCount(count + 1);
    view->setHeaderLabels(headings);
    view->headerItem()->setTextAlignment(at, format == LVCFMT_RIGHT    ? Qt::AlignRight
                                             : format == LVCFMT_CENTER ? Qt::AlignHCenter
                                                                       : Qt::AlignLeft);
    // A negative width stands for no wish, and the column keeps Qt's default width.
    if (width >= 0) view->setColumnWidth(at, width);
    return at;
}

int CListCtrl::SetColumnWidth(int column, int width) {
    auto* view = As<QTreeWidget>(this);
    if (!view || column < 0 || column >= view->columnCount()) return FALSE;
    view->setColumnWidth(column, width);
    return TRUE;
}

int CListCtrl::GetColumnCount() const {
    auto* view = As<QTreeWidget>(this);
    return view ? view->columnCount() : 0;
}

BOOL CListCtrl::GetColumn(int column, LVCOLUMN* col) const {
    auto* view = As<QTreeWidget>(this);
    if (!view || !col || column < 0 || column >= view->columnCount()) return FALSE;
    // The mask says which fields the caller wants; the others in the structure stay untouched.
    if (col->mask & LVCF_WIDTH) col->cx = view->columnWidth(column);
    if ((col->mask & LVCF_TEXT) && col->pszText && col->cchTextMax > 0) {
        const QByteArray text = view->headerItem()->text(column).toUtf8();
        // cchTextMax includes the closing zero, so one byte less is copied, counted in UTF-8: a
        // buffer of 8 gets "Filenam" from "Filename".
        const int n = std::min<int>(text.size(), col->cchTextMax - 1);
        std::memcpy(col->pszText, text.constData(), n);
        col->pszText[n] = '\0';
    }
    return TRUE;
}

BOOL CListCtrl::SetColumn(int column, const LVCOLUMN* col) {
    auto* view = As<QTreeWidget>(this);
    if (!view || !col || column < 0 || column >= view->columnCount()) return FALSE;
    // Text and width are changed independently, as the mask asks; a null text leaves the heading
    // as it is.
    if ((col->mask & LVCF_TEXT) && col->pszText) view->headerItem()->setText(column, Q(col->pszText));
    if (col->mask & LVCF_WIDTH) view->setColumnWidth(column, col->cx);
    return TRUE;
}

int CListCtrl::InsertItem(int index, const char* text) {
    auto* view = As<QTreeWidget>(this);
    if (!view) return -1;
    int count = view->topLevelItemCount();
    int at = index < 0 || index > count ? count : index;
    // The text becomes column 0, and SetItemText fills the others. The view owns the item from the
    // insertion on.
    auto* item = new QTreeWidgetItem(QStringList{Q(text)});
    view->insertTopLevelItem(at, item);
    return at;
}

BOOL CListCtrl::SetItemText(int index, int subItem, const char* text) {
    auto* view = As<QTreeWidget>(this);
    if (!view || index < 0 || index >= view->topLevelItemCount() || subItem < 0) return FALSE;
    // Qt extends the row's texts as needed, so a sub-item may be set before its column exists and
    // shows once the column is there.
    view->topLevelItem(index)->setText(subItem, Q(text));
    return TRUE;
}

CString CListCtrl::GetItemText(int index, int subItem) const {
    auto* view = As<QTreeWidget>(this);
    if (!view || index < 0 || index >= view->topLevelItemCount()) return {};
    return C(view->topLevelItem(index)->text(subItem));
}

BOOL CListCtrl::DeleteItem(int index) {
    auto* view = As<QTreeWidget>(this);
    if (!view || index < 0 || index >= view->topLevelItemCount()) return FALSE;
    // Taking the item out of the view passes its ownership to this function, which then frees it.
    // Later rows move up by one, so a loop that deletes several should run from the last.
    delete view->takeTopLevelItem(index);
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
    auto* view = As<QTreeWidget>(this);
    if (!view) return FALSE;
    // Removes the rows and their data but keeps the columns and headings.
    view->clear();
    return TRUE;
}

int CListCtrl::GetItemCount() const {
    auto* view = As<QTreeWidget>(this);
    return view ? view->topLevelItemCount() : 0;
}

BOOL CListCtrl::SetItemData(int index, DWORD_PTR data) {
    auto* view = As<QTreeWidget>(this);
    if (!view || index < 0 || index >= view->topLevelItemCount()) return FALSE;
    // Kept on column 0, so a row has one value whatever its number of columns.
    view->topLevelItem(index)->setData(0, kDataRole, QVariant::fromValue<quintptr>(data));
    return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int index) const {
    auto* view = As<QTreeWidget>(this);
    if (!view || index < 0 || index >= view->topLevelItemCount()) return 0;
    return view->topLevelItem(index)->data(0, kDataRole).value<quintptr>();
}

int CListCtrl::GetNextItem(int start, UINT flags) const {
    auto* view = As<QTreeWidget>(this);
    if (!view) return -1;
    // The search starts after start, so -1 begins at the first row and the last answer continues
    // it: with rows 1 and 3 selected, LVNI_SELECTED gives 1, then 3, then -1. Without that flag
    // the next row is returned as it is.
    for (int i = start + 1; i < view->topLevelItemCount(); ++i)
        if (!(flags & LVNI_SELECTED) || view->topLevelItem(i)->isSelected()) return i;
    return -1;
}

BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask) {
    auto* view = As<QTreeWidget>(this);
    // A mask that holds neither of the two states kept here changes nothing and is refused.
    if (!view || !(mask & (LVIS_SELECTED | LVIS_DROPHILITED))) return FALSE;
    if (index < -1 || index >= view->topLevelItemCount()) return FALSE;
    // -1 stands for the whole list. Otherwise the loop covers one row: index 2 gives first 2 and
    // end 3.
    const int first = index == -1 ? 0 : index;
    const int end = index == -1 ? view->topLevelItemCount() : index + 1;
    for (int i = first; i < end; ++i) {
        QTreeWidgetItem* item = view->topLevelItem(i);
        if (mask & LVIS_SELECTED) item->setSelected(state & LVIS_SELECTED);
        // The mark is written only when it changes, which spares a repaint of the row each time a
        // drag passes over it again. Clearing it stores an empty value, which reads back as false.
        if ((mask & LVIS_DROPHILITED) && item->data(0, kDropRole).toBool() != bool(state & LVIS_DROPHILITED))
            item->setData(0, kDropRole, (state & LVIS_DROPHILITED) ? QVariant(true) : QVariant());
    }
    return TRUE;
}

UINT CListCtrl::GetItemState(int index, UINT mask) const {
    auto* view = As<QTreeWidget>(this);
    if (!view || index < 0 || index >= view->topLevelItemCount()) return 0;
    const QTreeWidgetItem* item = view->topLevelItem(index);
    // Builds both known states and then drops those that the caller did not ask for.
    return ((item->isSelected() ? LVIS_SELECTED : 0u) | (item->data(0, kDropRole).toBool() ? LVIS_DROPHILITED : 0u)) &
           mask;
}

UINT CListCtrl::GetSelectedCount() const {
    auto* view = As<QTreeWidget>(this);
    return view ? static_cast<UINT>(view->selectedItems().size()) : 0;
}

BOOL CListCtrl::EnsureVisible(int index, BOOL) {
    auto* view = As<QTreeWidget>(this);
    if (!view || index < 0 || index >= view->topLevelItemCount()) return FALSE;
    view->scrollToItem(view->topLevelItem(index));
    return TRUE;
}

namespace {

// The height of the view's rows, once what the view put off is laid out, as the system's list
// answers at once: the size it was given while hidden (a dialog's controls are asked before it
// shows), the rows added since the last look, and the scroll bars that these show or hide (they
// take room from the rows). An empty view's rows would be a line of text high.
int SettleRows(QTreeWidget* view) {
    // The limit also ends the case in which two bars keep switching each other on and off.
    for (int round = 0; round < 4; ++round) {  // a bar that shows can make the other one show
        const QSize before = view->viewport()->size();
        for (QWidget* widget : {static_cast<QWidget*>(view), view->viewport()}) {
            // Qt sets this mark when a hidden widget changes size and holds the resize event back
            // until the widget is shown. The event is sent here instead, and the mark is cleared
            // first so that Qt does not send it a second time.
            if (!widget->testAttribute(Qt::WA_PendingResizeEvent)) continue;
            widget->setAttribute(Qt::WA_PendingResizeEvent, false);
            QResizeEvent resize(widget->size(), QSize());
            QCoreApplication::sendEvent(widget, &resize);
        }
        // Rows lay out what is pending; an empty view places its header at least.
        if (view->topLevelItemCount() > 0) view->visualItemRect(view->topLevelItem(0));
        else view->doItemsLayout();
        // The showing or hiding of the bars waits in the event queue; without this call the
        // viewport would still have its old size when it is compared below.
        QCoreApplication::sendPostedEvents(view, QEvent::MetaCall);  // the bars' show or hide
        // A round that changed neither the size nor the pending mark means that the layout has
        // come to rest.
        if (view->viewport()->size() == before && !view->viewport()->testAttribute(Qt::WA_PendingResizeEvent)) break;
    }
    // The first row's height stands for the others. For an empty view the style is asked for the
    // height of an item with a one-letter text in the view's font.
    if (view->topLevelItemCount() > 0) return view->visualItemRect(view->topLevelItem(0)).height();
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.font = view->font();
    option.fontMetrics = QFontMetrics(option.font);
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("X");
    return view->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), view).height();
}

}  // namespace

int CListCtrl::HitTest(CPoint point) const {
    auto* view = As<QTreeWidget>(this);
    if (!view) return -1;
    SettleRows(view);
    // The caller's point counts from the view's corner, while rows are placed in the viewport,
    // which begins below the header. A point outside the rows gives -1.
    QTreeWidgetItem* item = view->itemAt(view->viewport()->mapFrom(view, QPoint(point.x, point.y)));
    return item ? view->indexOfTopLevelItem(item) : -1;
}

DWORD CListCtrl::SetExtendedStyle(DWORD styles) {
    auto* view = As<QTreeWidget>(this);
    if (!view) return 0;
    const DWORD before = GetExtendedStyle();
    // The whole set is replaced and not merged, so a caller who wants to add a style combines it
    // with GetExtendedStyle first.
    view->setProperty(kExtendedStyles, static_cast<uint>(styles));
    // The delegate reads the property when it paints, so grid lines appear or vanish with this
    // repaint.
    view->viewport()->update();
    return before;
}

DWORD CListCtrl::GetExtendedStyle() const {
    auto* view = As<QTreeWidget>(this);
    return view ? view->property(kExtendedStyles).toUInt() : 0;
}

BOOL CListCtrl::GetItemRect(int index, LPRECT rect, UINT code) const {
    auto* view = As<QTreeWidget>(this);
    if (!view || !rect || index < 0 || index >= view->topLevelItemCount()) return FALSE;
    SettleRows(view);
    QTreeWidgetItem* item = view->topLevelItem(index);
    // The label is the cell in column 0; other codes get the rectangle of the whole row.
    QRect r = code == LVIR_LABEL ? view->visualRect(view->indexFromItem(item, 0)) : view->visualItemRect(item);
    // Moves the rectangle from viewport to view coordinates, the reverse of what HitTest does.
    // RECT's right and bottom lie just outside, while QRect's right() is the last pixel inside, so
    // the edges are computed from the size: left 4 and width 100 give 104 and not 103.
    r.translate(view->viewport()->pos());
    *rect = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return TRUE;
}

int CListCtrl::GetTopIndex() const {
    auto* view = As<QTreeWidget>(this);
    if (!view || view->topLevelItemCount() == 0) return 0;
    SettleRows(view);
    // The bar counts rows, as MakeListView set it, so its value is the index. An empty view has
    // returned above, since clamp needs an upper limit that is not below the lower one.
    return std::clamp(view->verticalScrollBar()->value(), 0, view->topLevelItemCount() - 1);
}

int CListCtrl::GetCountPerPage() const {
    auto* view = As<QTreeWidget>(this);
    if (!view) return 0;
    const int height = SettleRows(view);
    // The division drops a row that is partly visible: 205 pixels with rows of 20 give 10.
    return height > 0 ? view->viewport()->height() / height : 0;
}

BOOL CListCtrl::Scroll(CSize size) {
    auto* view = As<QTreeWidget>(this);
    if (!view) return FALSE;
    const int height = SettleRows(view);
    if (height > 0 && size.cy != 0) {
        // Turns pixels into the nearest number of whole rows by adding half a row away from zero
        // before the division. With rows of 20, 30 gives 40 / 20 = 2, 29 gives 39 / 20 = 1, and
        // -30 gives -2. Qt keeps the resulting position within the bar's range.
        const int rows = (size.cy + (size.cy > 0 ? height / 2 : -height / 2)) / height;
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + rows);
    }
    if (size.cx != 0) view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->value() + size.cx);
    return TRUE;
}

// Tree views: an item handle is the item itself.
namespace {
// A plain cast, so a handle is good for as long as its item exists. TVI_ROOT and TVI_LAST are
// special values and not addresses, so callers compare against them before they use the result as
// an item.
QTreeWidgetItem* Item(HTREEITEM h) { return reinterpret_cast<QTreeWidgetItem*>(h); }
HTREEITEM Handle(QTreeWidgetItem* item) { return reinterpret_cast<HTREEITEM>(item); }
}  // namespace

HTREEITEM CTreeCtrl::InsertItem(const char* text, HTREEITEM parent, HTREEITEM after) {
    auto* view = As<QTreeWidget>(this);
    if (!view) return nullptr;
    auto* item = new QTreeWidgetItem(QStringList{Q(text)});
    QTreeWidgetItem* under = parent == TVI_ROOT || !parent ? nullptr : Item(parent);
    if (under) {
        // The new item goes right behind after. A value that is not among the siblings is found at
        // -1, which becomes place 0, the first; it is only compared as an address and not
        // followed.
        int at = after == TVI_LAST || !after ? under->childCount() : under->indexOfChild(Item(after)) + 1;
        under->insertChild(at, item);
    } else {
        int at = after == TVI_LAST || !after ? view->topLevelItemCount() : view->indexOfTopLevelItem(Item(after)) + 1;
        view->insertTopLevelItem(at, item);
    }
    return Handle(item);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM item) {
    // Null and TVI_ROOT mean the whole tree.
    if (!item || item == TVI_ROOT) return DeleteAllItems();
    // A QTreeWidgetItem removes itself from its view when it is deleted and takes its children
    // along, so their handles become invalid too.
    delete Item(item);
    return TRUE;
}

BOOL CTreeCtrl::DeleteAllItems() {
    auto* view = As<QTreeWidget>(this);
    if (!view) return FALSE;
    view->clear();
    return TRUE;
}

// No item gives an empty text, so the answer of another lookup can be passed in directly.
CString CTreeCtrl::GetItemText(HTREEITEM item) const { return item ? C(Item(item)->text(0)) : CString(); }

BOOL CTreeCtrl::SetItemText(HTREEITEM item, const char* text) {
    if (!item) return FALSE;
    Item(item)->setText(0, Q(text));
    return TRUE;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
    if (!item) return FALSE;
    Item(item)->setData(0, kDataRole, QVariant::fromValue<quintptr>(data));
    return TRUE;
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
    // 0 means either no item or an item without data.
    return item ? Item(item)->data(0, kDataRole).value<quintptr>() : 0;
}

HTREEITEM CTreeCtrl::GetSelectedItem() const {
    auto* view = As<QTreeWidget>(this);
    if (!view) return nullptr;
    auto selected = view->selectedItems();
    // The view keeps Qt's single selection, so the first entry is the selected item.
    return selected.isEmpty() ? nullptr : Handle(selected.front());
}

BOOL CTreeCtrl::SelectItem(HTREEITEM item) {
    auto* view = As<QTreeWidget>(this);
    if (!view) return FALSE;
    view->clearSelection();
    // Null only clears the selection.
    if (item) {
        // A change of the current item emits the signal that ConnectNotifications listens to, so
        // the parent hears of this selection as it would of the user's.
        view->setCurrentItem(Item(item));
        Item(item)->setSelected(true);
    }
    return TRUE;
}

HTREEITEM CTreeCtrl::GetRootItem() const {
    auto* view = As<QTreeWidget>(this);
    return view && view->topLevelItemCount() ? Handle(view->topLevelItem(0)) : nullptr;
}

// Qt returns null as the parent of a top-level item, and that becomes the null handle.
HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const { return item ? Handle(Item(item)->parent()) : nullptr; }

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const {
    // Null asks for the first top-level item, so a walk through the tree can begin here and go on
    // with GetNextSiblingItem.
    if (!item) return GetRootItem();
    return Item(item)->childCount() ? Handle(Item(item)->child(0)) : nullptr;
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const {
    auto* view = As<QTreeWidget>(this);
    if (!view || !item) return nullptr;
    QTreeWidgetItem* it = Item(item);
    // A top-level item has no parent to ask, so its siblings are found through the view. In both
    // cases the last sibling answers null, which ends a caller's loop.
    if (QTreeWidgetItem* parent = it->parent()) {
        int next = parent->indexOfChild(it) + 1;
        return next < parent->childCount() ? Handle(parent->child(next)) : nullptr;
    }
    int next = view->indexOfTopLevelItem(it) + 1;
    return next < view->topLevelItemCount() ? Handle(view->topLevelItem(next)) : nullptr;
}

BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code) {
    if (!item) return FALSE;
    // The TVE_EXPAND bit opens the item; a code without it, such as TVE_COLLAPSE, closes it.
    Item(item)->setExpanded(code & TVE_EXPAND);
    return TRUE;
}

UINT CTreeCtrl::GetCount() const {
    auto* view = As<QTreeWidget>(this);
    if (!view) return 0;
    UINT count = 0;
    // The iterator goes through the items at every depth, closed branches included, so the cost
    // grows with the size of the tree.
    for (QTreeWidgetItemIterator it(view); *it; ++it) ++count;
    return count;
}

// Sliders.
void CSliderCtrl::SetRange(int minimum, int maximum, BOOL) {
    if (auto* slider = As<QSlider>(this)) slider->setRange(minimum, maximum);
}
int CSliderCtrl::GetRangeMin() const { return As<QSlider>(this) ? As<QSlider>(this)->minimum() : 0; }
int CSliderCtrl::GetRangeMax() const { return As<QSlider>(this) ? As<QSlider>(this)->maximum() : 0; }
void CSliderCtrl::SetPos(int pos) {
    if (auto* slider = As<QSlider>(this)) {
        QSignalBlocker quiet(slider);  // set by the program: no scroll message
        // Blocked signals do not hold up the repaint, which Qt does by a direct call. The position
        // is limited to the range.
        slider->setValue(pos);
    }
}
int CSliderCtrl::GetPos() const { return As<QSlider>(this) ? As<QSlider>(this)->value() : 0; }
void CSliderCtrl::SetTicFreq(int frequency) {
    if (auto* slider = As<QSlider>(this)) slider->setTickInterval(frequency);
}
void CSliderCtrl::SetPageSize(int size) {
    // The distance moved by the Page keys or by a click beside the handle.
    if (auto* slider = As<QSlider>(this)) slider->setPageStep(size);
}

// Progress bars.
void CProgressCtrl::SetRange32(int lower, int upper) {
    if (auto* bar = As<QProgressBar>(this)) bar->setRange(lower, upper);
}
int CProgressCtrl::SetPos(int pos) {
    auto* bar = As<QProgressBar>(this);
    if (!bar) return 0;
    int previous = bar->value();
    // Qt ignores a value outside the range, so without the clamp 120 in a range of 0 to 100 would
    // leave the bar where it was; with it the bar is full.
    bar->setValue(std::clamp(pos, bar->minimum(), bar->maximum()));
    return previous;
}
int CProgressCtrl::GetPos() const { return As<QProgressBar>(this) ? As<QProgressBar>(this)->value() : 0; }
int CProgressCtrl::SetStep(int step) {
    // Qt's progress bar has no step of its own, so this is kept in the object and not in the
    // widget. It takes effect at the next StepIt.
    int previous = m_step;
    m_step = step;
    return previous;
}
int CProgressCtrl::StepIt() {
    auto* bar = As<QProgressBar>(this);
    if (!bar) return 0;
    int previous = bar->value();
    // With a range of 0 to 100, 95 and a step of 10 give 105, which wraps to 0 + (105 - 100) = 5.
    // Reaching 100 exactly does not wrap, so a full bar is shown before the next round.
    int next = previous + m_step;
    // The system's bar wraps to its start once it passes the end.
    bar->setValue(next > bar->maximum() ? bar->minimum() + (next - bar->maximum()) : next);
    return previous;
}
// SetPos limits the sum to the range and returns the position before the move.
int CProgressCtrl::OffsetPos(int delta) { return SetPos(GetPos() + delta); }
