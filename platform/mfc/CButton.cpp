/*
 * Puts the MFC button interface on Qt widgets. MakeButton picks the widget from the style's type
 * bits and returns it with its CButton, whose methods later find out by casts which widget they
 * have. Push buttons paint through their owner: an owner-draw button hands over its whole face,
 * while the others send custom-draw notices and fall back to Qt's painting. Entering and leaving
 * with the mouse also notifies the owner.
 */
#include "platform/mfc/CButton.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include "platform/mfc/ControlMakers.h"
#include "platform/mfc/ControlWidgets.h"
#include "platform/mfc/OwnerDraw.h"
#include "platform/mfc/WindowStyles.h"

using tess_mfc::As;
using tess_mfc::C;
using tess_mfc::kDataRole;
using tess_mfc::Made;
using tess_mfc::Q;

namespace {

// A check box or radio button takes a click anywhere on its rectangle, as the system's do, not
// only on its box and its text.
template <typename Button>
class WholeButton : public Button {
  public:
    using Button::Button;

  protected:
    bool hitButton(const QPoint& at) const override { return this->rect().contains(at); }
};

// The item state of a control's drawing request.
UINT ItemState(const QAbstractButton* button) {
    UINT state = 0;
    if (button->isDown()) state |= ODS_SELECTED;
    if (!button->isEnabled()) state |= ODS_DISABLED;
    if (button->hasFocus()) state |= ODS_FOCUS;
    // Only push buttons can be the default, hence the cast; check boxes and radio buttons skip
    // this bit.
    if (auto* push = qobject_cast<const QPushButton*>(button); push && push->isDefault()) state |= ODS_DEFAULT;
    if (button->isChecked()) state |= ODS_CHECKED;
    return state;
}

// Custom drawing's item states have the owner-draw bits' meaning, plus the mouse over it.
UINT CustomDrawState(const QAbstractButton* button) {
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
        // A widget with no CWnd has no owner to ask, so Qt paints it.
        if (!wnd) return QPushButton::paintEvent(e);
        QPainter painter(this);
        RECT rc{0, 0, width(), height()};
        if ((wnd->GetStyle() & BS_TYPEMASK) == BS_OWNERDRAW)
            return tess_mfc::DrawByOwner(wnd, this, painter, ODT_BUTTON, 0, ItemState(this), rc);
        LRESULT answer = CDRF_DODEFAULT;
        // The owner is asked before erasing and again before painting. CDRF_SKIPDEFAULT at either
        // stage ends the painting, so after a skip at the first the second is not sent.
        for (DWORD stage : {CDDS_PREERASE, CDDS_PREPAINT}) {
            tess_mfc::DrawThroughDC(this, painter, [&](CDC* dc) {
                NMCUSTOMDRAW draw{{wnd->GetSafeHwnd(), static_cast<UINT_PTR>(wnd->GetDlgCtrlID()), NM_CUSTOMDRAW},
                                  stage,
                                  tess_mfc::DCHandle(dc),
                                  rc,
                                  0,
                                  CustomDrawState(this),
                                  0};
                // Only the header is passed, but it is the first member of draw, so the owner can
                // reach the whole structure through it.
                answer = tess_mfc::NotifyOwner(wnd, draw.hdr);
            });
            if (answer & CDRF_SKIPDEFAULT) return;  // the owner drew the whole face
        }
        // Qt allows one active painter on a widget, and the base class opens its own, so this one
        // must end first.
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
    void HotChange(DWORD flags) {
        if (CWnd* wnd = CWnd::FromWidget(this)) {
            NMBCHOTITEM hot{{wnd->GetSafeHwnd(), static_cast<UINT_PTR>(wnd->GetDlgCtrlID()), BCN_HOTITEMCHANGE}, flags};
            tess_mfc::NotifyOwner(wnd, hot.hdr);
        }
        // Repaints so that the custom-draw state picks up the change in CDIS_HOT.
        update();
    }
};

}  // namespace

namespace tess_mfc {

// The type bits are a number, not flags, so they are masked and compared as a whole. Types without
// a case, BS_OWNERDRAW among them, become a PushButtonWidget, which looks at the window's style
// when it paints.
Made MakeButton(const char* text, std::uint32_t style) {
    auto wnd = std::make_unique<CButton>();
    switch (style & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE: {
        auto* box = new WholeButton<QCheckBox>(Q(text));
        box->setTristate((style & BS_TYPEMASK) == BS_3STATE || (style & BS_TYPEMASK) == BS_AUTO3STATE);
        return {std::move(wnd), box};
    }
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
        auto* radio = new WholeButton<QRadioButton>(Q(text));
        radio->setAutoExclusive(false);  // groups follow WS_GROUP, set by the dialog
        return {std::move(wnd), radio};
    }
    case BS_GROUPBOX: return {std::move(wnd), new QGroupBox(Q(text))};
    default: {
        auto* button = new PushButtonWidget(Q(text));
        button->setDefault((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        // With auto-default on, Qt would make a button in a dialog the default as soon as it got
        // the focus.
        button->setAutoDefault(false);
        return {std::move(wnd), button};
    }
    }
}

}  // namespace tess_mfc

// A button answers its owner-draw requests itself.
BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // Other messages go to the base class. TRUE tells the caller that the drawing request has been
    // handled here.
    if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wParam, lParam, result);
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (result) *result = TRUE;
    return TRUE;
}

int CButton::GetCheck() const {
    // The check box is tried first: it is a QAbstractButton as well, but that interface cannot
    // tell the indeterminate state from the others.
    if (auto* box = As<QCheckBox>(this))
        return box->checkState() == Qt::PartiallyChecked ? BST_INDETERMINATE
               : box->isChecked()                        ? BST_CHECKED
                                                         : BST_UNCHECKED;
    if (auto* button = As<QAbstractButton>(this)) return button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    return BST_UNCHECKED;
}

void CButton::SetCheck(int check) {
    if (auto* box = As<QCheckBox>(this))
        box->setCheckState(check == BST_INDETERMINATE ? Qt::PartiallyChecked : check ? Qt::Checked : Qt::Unchecked);
    else if (auto* button = As<QAbstractButton>(this)) {
        // Qt ignores setChecked on a button that is not checkable, and push buttons start that
        // way. Here any nonzero check, BST_INDETERMINATE included, means checked.
        button->setCheckable(true);
        button->setChecked(check != 0);
    }
}

// Worked out from the widget, not from the style it was made with, so a BS_CHECKBOX or BS_3STATE
// button reports BS_AUTOCHECKBOX and an owner-drawn one reports a push button type.
UINT CButton::GetButtonStyle() const {
    if (As<QCheckBox>(this)) return BS_AUTOCHECKBOX;
    if (As<QRadioButton>(this)) return BS_AUTORADIOBUTTON;
    if (As<QGroupBox>(this)) return BS_GROUPBOX;
    auto* push = As<QPushButton>(this);
    return push && push->isDefault() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

void CButton::SetWidgetText(const char* text) {
    // A group box is no QAbstractButton in Qt and keeps its text as a title, so reading and
    // writing each need both cases.
    if (auto* button = As<QAbstractButton>(this)) button->setText(Q(text));
    else if (auto* group = As<QGroupBox>(this)) group->setTitle(Q(text));
}

CString CButton::GetWidgetText() const {
    if (auto* button = As<QAbstractButton>(this)) return C(button->text());
    if (auto* group = As<QGroupBox>(this)) return C(group->title());
    return {};
}
