#include "platform/mfc/CDialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QEventLoop>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/mfc/CDC.h"
#include "platform/mfc/DialogUnits.h"
#include "platform/mfc/WindowPlacement.h"

namespace tess_mfc {
namespace {

// The template's picture for a picture control.
bool LoadPicture(CWnd* item, const ResControl& c) {
    const ResData* data = FindPicture(c.pictureId);
    QImage image;
    if (!data || !image.loadFromData(data->bytes, static_cast<int>(data->size))) return false;
    if (auto* picture = dynamic_cast<CStatic*>(item)) picture->SetImage(&image);
    else if (auto* button = qobject_cast<QAbstractButton*>(item->GetWidget()))
        button->setIcon(QIcon(QPixmap::fromImage(image)));
    if (c.cx == 0 && c.cy == 0) item->GetWidget()->resize(image.size());  // a picture of its own size
    return true;
}

// Enter and Escape in a dialog that is a window of its own. A push button with the focus is
// pressed by Enter; from elsewhere Enter presses the default button, except in a multi-line
// edit, which takes the line break.
class DialogWidget : public QWidget {
  public:
    DialogWidget() : QWidget(nullptr, Qt::Dialog) {}

  protected:
    // As it first shows, a dialog the program has not placed is centred over its owner (or its
    // screen), and any dialog is fitted into the work area of the screen it opens on, its
    // title bar counted as its owner's, so that at a large scale it does not run off.
    void showEvent(QShowEvent* e) override {
        if (isWindow() && !e->spontaneous() && !m_shown) {
            m_shown = true;
            const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
            const QMargins frame = owner ? Decorations(owner) : QMargins();
            QRect outer = geometry().marginsAdded(frame);
            if (pos() == QPoint(0, 0)) {
                const QScreen* screen = owner ? owner->screen() : this->screen();
                const QRect around = owner ? owner->frameGeometry() : screen ? screen->availableGeometry() : outer;
                outer.moveCenter(around.center());
            }
            const QRect fitted = FitToScreen(outer);
            setGeometry(QRect(fitted.topLeft() + QPoint(frame.left(), frame.top()), size()));
        }
        QWidget::showEvent(e);
    }

  private:
    static QMargins Decorations(const QWidget* w) {
        const QRect outer = w->frameGeometry(), inner = w->geometry();
        return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                outer.bottom() - inner.bottom()};
    }
    bool m_shown = false;

    void keyPressEvent(QKeyEvent* e) override {
        CWnd* dialog = CWnd::FromWidget(this);
        bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
        if (!dialog || (!enter && e->key() != Qt::Key_Escape) || e->modifiers() & ~Qt::KeypadModifier)
            return QWidget::keyPressEvent(e);
        UINT id = IDCANCEL;
        if (enter) {
            QWidget* focus = focusWidget();  // this window's, active or not
            if (qobject_cast<QPlainTextEdit*>(focus)) return;
            CWnd* focused = CWnd::FromWidget(focus);
            if (qobject_cast<QPushButton*>(focus) && focused) id = static_cast<UINT>(focused->GetDlgCtrlID());
            else {
                DWORD def = static_cast<DWORD>(dialog->SendMessage(DM_GETDEFID));
                id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
            }
        }
        CWnd* button = dialog->GetDlgItem(static_cast<int>(id));
        if (button && !button->IsWindowEnabled()) return;  // a disabled default button does nothing
        e->accept();
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                            reinterpret_cast<LPARAM>(button ? button->GetSafeHwnd() : nullptr));
    }
};

// The height of a check box's or radio button's box; 0 for other controls.
int IndicatorHeight(QWidget* control) {
    if (qobject_cast<QCheckBox*>(control))
        return control->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, control);
    if (qobject_cast<QRadioButton*>(control))
        return control->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, control);
    return 0;
}

// A label's mnemonic takes the focus to the next control the tab key stops at.
void LinkLabelMnemonics(const std::vector<std::unique_ptr<CWnd>>& items) {
    for (size_t i = 0; i < items.size(); ++i) {
        auto* label = qobject_cast<QLabel*>(items[i]->GetWidget());
        if (!label || (items[i]->GetStyle() & SS_NOPREFIX) || QKeySequence::mnemonic(label->text()).isEmpty()) continue;
        for (size_t next = i + 1; next < items.size(); ++next)
            if (items[next]->GetStyle() & WS_TABSTOP) {
                label->setBuddy(items[next]->GetWidget());
                break;
            }
    }
}

// The room a window manager's frame takes around a dialog's client area.
constexpr int kFrameWidth = 12, kFrameHeight = 40;

// The template's font, made smaller where the dialog would not fit the screen: a window of its
// own larger than the work area it opens on (a small screen at a large scale) takes the largest
// font down to three fifths with which its controls, laid out in dialog units, stay on the
// screen; a child dialog takes its parent dialog's reduction, so that it fits the place its
// parent keeps for it.
QFont FittedFont(const ResDialog& tpl, const CWnd* parent, bool ownWindow) {
    QFont font = TemplateFont(tpl);
    const qreal points = font.pointSizeF();
    if (points <= 0) return font;
    if (!ownWindow) {
        const auto* dialog = dynamic_cast<const CDialog*>(parent);
        const ResDialog* parentTpl = dialog ? FindDialog(dialog->GetTemplateId()) : nullptr;
        const qreal parentPoints = parentTpl ? TemplateFont(*parentTpl).pointSizeF() : 0;
        const qreal shown = dialog && dialog->GetWidget() ? dialog->GetWidget()->font().pointSizeF() : 0;
        if (parentPoints > 0 && shown > 0 && shown < parentPoints) font.setPointSizeF(points * shown / parentPoints);
        return font;
    }
    const QWidget* near = parent && parent->GetWidget() ? parent->GetWidget() : nullptr;
    const QScreen* screen = near ? near->screen() : QGuiApplication::primaryScreen();
    if (!screen) return font;
    const QSize room = screen->availableGeometry().size() - QSize(kFrameWidth, kFrameHeight);
    for (qreal scale = 1.0; scale >= 0.6; scale -= 0.05) {
        font.setPointSizeF(points * scale);
        const DialogBaseUnits base = BaseUnitsOf(font);
        if (DialogUnitsToPixelsX(tpl.cx, base) <= room.width() && DialogUnitsToPixelsY(tpl.cy, base) <= room.height())
            return font;
    }
    return font;
}

}  // namespace

QWidget* NewDialogWindow() { return new DialogWidget; }

QFont TemplateFont(const ResDialog& tpl) {
    return DialogFont(tpl.fontName, tpl.fontSize, tpl.fontWeight, tpl.fontItalic);
}

bool BuildTemplateControls(const ResDialog& tpl, CWnd* owner, const QFont& font, const DialogBaseUnits& base,
                           std::vector<std::unique_ptr<CWnd>>& items) {
    items.clear();
    auto px = [&base](int units) { return DialogUnitsToPixelsX(units, base); };
    auto py = [&base](int units) { return DialogUnitsToPixelsY(units, base); };
    QWidget* lastRadio = nullptr;
    CWnd* previous = nullptr;
    for (int i = 0; i < tpl.controlCount; ++i) {
        const ResControl& c = tpl.controls[i];
        auto item = CreateControl(c.windowClass, c.text, c.style, owner, c.id);
        if (!item) {
            std::fprintf(stderr, "dialog %u: control %u has the unknown window class \"%s\"\n", tpl.id, c.id,
                         c.windowClass ? c.windowClass : "");
            items.clear();
            return false;
        }
        item->SetCreateStyle(c.style & ~(WS_VISIBLE | WS_DISABLED), c.exStyle);
        item->GetWidget()->setFont(font);
        // A drop-down combo's height in the template includes its list; the box is one line, no
        // taller than a one-line edit, so that where a small font leaves the style's box taller
        // than the font needs, the template's rows still keep apart.
        bool dropDown = dynamic_cast<CComboBox*>(item.get()) && (c.style & CBS_TYPEMASK) != CBS_SIMPLE;
        constexpr int kOneLineEdit = 14;
        int height =
            dropDown ? std::min({py(c.cy), py(kOneLineEdit), item->GetWidget()->sizeHint().height()}) : py(c.cy);
        int top = py(c.y);
        // A check box's or radio button's box keeps the style's size whatever the font; where a
        // small font leaves the control lower than its box, the control grows about its middle.
        if (const int box = IndicatorHeight(item->GetWidget()); height < box) {
            top -= (box - height) / 2;
            height = box;
        }
        item->GetWidget()->setGeometry(px(c.x), top, px(c.cx), height);
        if (c.pictureId && !LoadPicture(item.get(), c)) {
            std::fprintf(stderr, "dialog %u: control %u shows the picture %u, which the resources lack\n", tpl.id, c.id,
                         c.pictureId);
            items.clear();
            return false;
        }
        if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(item.get())) spin->AttachAutoBuddy(previous);
        // Radio buttons of one group (from a WS_GROUP item to the next) exclude each other.
        if (qobject_cast<QAbstractButton*>(item->GetWidget()) && ((c.style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)) {
            if (!(c.style & WS_GROUP) && lastRadio)
                item->GetWidget()->setProperty("tess_radio_group", lastRadio->property("tess_radio_group"));
            else item->GetWidget()->setProperty("tess_radio_group", static_cast<int>(c.id));
            lastRadio = item->GetWidget();
            HWND self = owner->GetSafeHwnd();
            QWidget* radio = item->GetWidget();
            QObject::connect(static_cast<QAbstractButton*>(radio), &QAbstractButton::clicked, [self, radio] {
                if (!CWnd::FromHandle(self)) return;
                for (QObject* sibling : radio->parent()->children())
                    if (auto* other = qobject_cast<QAbstractButton*>(sibling))
                        if (other != radio &&
                            other->property("tess_radio_group") == radio->property("tess_radio_group"))
                            other->setChecked(false);
                static_cast<QAbstractButton*>(radio)->setChecked(true);
            });
            static_cast<QAbstractButton*>(radio)->setCheckable(true);
        } else if (c.style & WS_GROUP) {
            lastRadio = nullptr;
        }
        previous = item.get();
        items.push_back(std::move(item));
    }
    LinkLabelMnemonics(items);
    // The combo and list entries the template gives; the resource editor writes them with the
    // old 16-bit message numbers.
    constexpr unsigned kOldListAdd = 0x0401, kOldComboAdd = 0x0403;
    for (const ResDlgInit* init : FindDlgInit(tpl.id)) {
        CWnd* item = owner->GetDlgItem(static_cast<int>(init->controlId));
        bool combo = init->message == CB_ADDSTRING || init->message == kOldComboAdd;
        bool list = init->message == LB_ADDSTRING || init->message == kOldListAdd;
        if (auto* box = dynamic_cast<CComboBox*>(item); box && combo) box->AddString(init->text);
        else if (auto* lines = dynamic_cast<CListBox*>(item); lines && list) lines->AddString(init->text);
    }
    return true;
}

}  // namespace tess_mfc

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::~CDialog() {
    if (m_loop) m_loop->exit(IDCANCEL);
    m_items.clear();
}

BOOL CDialog::CreateFromTemplate(UINT templateId, CWnd* parent, QWidget* container) {
    const tess_mfc::ResDialog* tpl = tess_mfc::FindDialog(templateId);
    if (!tpl || GetWidget()) return FALSE;
    m_idTemplate = templateId;
    // A child template inside its parent's client area; a page inside the container it is given.
    bool child = !container && (tpl->style & WS_CHILD) && parent && parent->ClientWidget();
    QFont font = tess_mfc::FittedFont(*tpl, parent, !child && !container);
    m_base = tess_mfc::BaseUnitsOf(font);
    auto px = [this](int units) { return tess_mfc::DialogUnitsToPixelsX(units, m_base); };
    auto py = [this](int units) { return tess_mfc::DialogUnitsToPixelsY(units, m_base); };
    QWidget* widget = container ? container : child ? new QWidget(parent->ClientWidget()) : tess_mfc::NewDialogWindow();
    if (!child && !container) {
        if (tpl->exStyle & WS_EX_TOPMOST) widget->setWindowFlag(Qt::WindowStaysOnTopHint);
        if (tpl->exStyle & WS_EX_TOOLWINDOW) widget->setWindowFlag(Qt::Tool);
    }
    widget->setFont(font);
    widget->setWindowTitle(QString::fromUtf8(tpl->caption ? tpl->caption : ""));
    // A window of its own keeps the template's size; a child is placed and sized by its host.
    if (child || container) widget->resize(px(tpl->cx), py(tpl->cy));
    else widget->setFixedSize(px(tpl->cx), py(tpl->cy));
    if (child) widget->move(px(tpl->x), py(tpl->y));
    AttachWidget(widget, container || child ? parent : nullptr, container ? GetDlgCtrlID() : 0, container == nullptr);
    SetCreateStyle(tpl->style & ~(WS_VISIBLE | WS_DISABLED), tpl->exStyle);
    m_parentWnd = parent;

    m_defId = IDOK;
    for (int i = 0; i < tpl->controlCount; ++i)
        if (std::strcmp(tpl->controls[i].windowClass, "Button") == 0 &&
            (tpl->controls[i].style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            m_defId = tpl->controls[i].id;
            break;
        }
    if (!tess_mfc::BuildTemplateControls(*tpl, this, font, m_base, m_items)) {
        DestroyWindow();
        return FALSE;
    }
    if (child) widget->setVisible(tpl->style & WS_VISIBLE);
    return TRUE;
}

DWORD CDialog::GetDefID() const { return MAKELONG(m_defId, DC_HASDEFID); }

void CDialog::SetDefID(UINT id) {
    // The default look moves with the default button.
    for (UINT old : {m_defId, id})
        if (auto* button = qobject_cast<QPushButton*>(
                GetDlgItem(static_cast<int>(old)) ? GetDlgItem(static_cast<int>(old))->GetWidget() : nullptr))
            button->setDefault(old == id);
    m_defId = id;
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == DM_GETDEFID) return static_cast<LRESULT>(GetDefID());
    if (message == DM_SETDEFID) {
        SetDefID(static_cast<UINT>(wParam));
        return TRUE;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

INT_PTR CDialog::DoModal() {
    if (!CreateFromTemplate(m_idTemplate, m_parentWnd, nullptr)) return -1;
    m_modalResult = -1;
    if (m_parentWnd && m_parentWnd->GetWidget()) GetWidget()->setParent(m_parentWnd->GetWidget(), Qt::Dialog);
    GetWidget()->setWindowModality(Qt::ApplicationModal);
    OnInitDialog();
    if (m_modalResult == -1) {  // not ended during its set-up
        GetWidget()->show();
        QEventLoop loop;
        m_loop = &loop;
        loop.exec();
        m_loop = nullptr;
    }
    int result = m_modalResult;
    DestroyWindow();
    return result;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    if (!CreateFromTemplate(templateId, parent, nullptr)) return FALSE;
    if (parent && parent->GetWidget() && GetWidget()->isWindow())
        GetWidget()->setParent(parent->GetWidget(), Qt::Dialog);
    // A dialog paints its own background, so a child dialog covers what lies under it.
    if (!GetWidget()->isWindow()) GetWidget()->setAutoFillBackground(true);
    OnInitDialog();
    return TRUE;
}

BOOL CDialog::DestroyWindow() {
    m_items.clear();  // the controls go with the window; a later Create builds them again
    return CWnd::DestroyWindow();
}

// The dialog goes from the screen at once; a modal one's loop returns the result.
void CDialog::EndDialog(int result) {
    m_modalResult = result;
    if (GetWidget()) GetWidget()->hide();
    if (m_loop) m_loop->exit(result);
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

BOOL CDialog::UpdateData(BOOL save) {
    return RunDataExchange(this, save, [this](CDataExchange* dx) { DoDataExchange(dx); });
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;  // the failed check told the user; the dialog stays
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::CheckDlgButton(int id, UINT check) {
    if (auto* button = dynamic_cast<CButton*>(GetDlgItem(id))) button->SetCheck(static_cast<int>(check));
}

UINT CDialog::IsDlgButtonChecked(int id) const {
    auto* button = dynamic_cast<CButton*>(GetDlgItem(id));
    return button ? static_cast<UINT>(button->GetCheck()) : 0;
}

void CDialog::CheckRadioButton(int first, int last, int check) {
    for (int id = first; id <= last; ++id) CheckDlgButton(id, id == check ? BST_CHECKED : BST_UNCHECKED);
}

int CDialog::GetCheckedRadioButton(int first, int last) const {
    for (int id = first; id <= last; ++id)
        if (IsDlgButtonChecked(id) == BST_CHECKED) return id;
    return 0;
}

void CDialogEx::SetBackgroundColor(COLORREF colour, BOOL repaint) {
    m_background = colour;
    if (GetWidget()) ApplyBackground();
    if (repaint) Invalidate();
}

BOOL CDialogEx::OnInitDialog() {
    if (m_background != 0xFFFFFFFFu) ApplyBackground();
    return CDialog::OnInitDialog();
}

// The dialog's surface and its labels' (which show the dialog through) take the colour.
void CDialogEx::ApplyBackground() {
    QPalette palette = GetWidget()->palette();
    palette.setColor(QPalette::Window,
                     QColor(GetRValue(m_background), GetGValue(m_background), GetBValue(m_background)));
    GetWidget()->setPalette(palette);
    GetWidget()->setAutoFillBackground(true);
}
