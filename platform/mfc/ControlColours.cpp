#include "platform/mfc/ControlColours.h"

#include <strings.h>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVariant>
#include <QWidget>

#include "platform/mfc/CDC.h"
#include "platform/mfc/CWnd.h"
#include "platform/mfc/OwnerDraw.h"

namespace {

const char kOwnPalette[] = "tess_mfc_own_palette";
const char kOwnFill[] = "tess_mfc_own_fill";

enum class Kind { None, Static, Edit, List, ScrollBar };

bool IsReadOnly(const QWidget* widget) {
    if (auto* line = qobject_cast<const QLineEdit*>(widget)) return line->isReadOnly();
    if (auto* text = qobject_cast<const QPlainTextEdit*>(widget)) return text->isReadOnly();
    return false;
}

// The request a control of the class sends, as the system's controls send them: labels, check
// boxes, radio buttons, group boxes and read-only or disabled edits ask as statics.
UINT RequestOf(const QWidget* widget, const char* windowClass, Kind* kind) {
    *kind = Kind::None;
    if (strcasecmp(windowClass, "Static") == 0 ||
        (strcasecmp(windowClass, "Button") == 0 && !qobject_cast<const QPushButton*>(widget))) {
        *kind = Kind::Static;
        return WM_CTLCOLORSTATIC;
    }
    if (strcasecmp(windowClass, "Edit") == 0) {
        *kind = Kind::Edit;
        return widget->isEnabled() && !IsReadOnly(widget) ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC;
    }
    if (strcasecmp(windowClass, "ListBox") == 0) {
        *kind = Kind::List;
        return WM_CTLCOLORLISTBOX;
    }
    if (strcasecmp(windowClass, "ComboBox") == 0) {
        *kind = Kind::List;
        auto* combo = qobject_cast<const QComboBox*>(widget);
        return combo && combo->isEditable() ? WM_CTLCOLOREDIT : WM_CTLCOLORLISTBOX;
    }
    if (strcasecmp(windowClass, "ScrollBar") == 0) {
        *kind = Kind::ScrollBar;
        return WM_CTLCOLORSCROLLBAR;
    }
    return 0;
}

QColor Colour(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

class ColourRequests : public QObject {
  public:
    ColourRequests(QWidget* widget, const char* windowClass) : QObject(widget), m_class(windowClass) {}

    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::Paint) return false;
        auto* widget = static_cast<QWidget*>(watched);
        // The toolkit fills a widget's background before this paint reaches us, so an answered
        // background is filled here, on every paint.
        QColor back;
        if (Ask(widget, &back)) QPainter(widget).fillRect(static_cast<QPaintEvent*>(e)->rect(), back);
        return false;
    }

  private:
    // Asks the parent; true with back when the control's background is to be filled with it.
    bool Ask(QWidget* widget, QColor* fill) {
        CWnd* wnd = CWnd::FromWidget(widget);
        CWnd* parent = wnd ? wnd->GetParent() : nullptr;
        Kind kind;
        const UINT request = RequestOf(widget, m_class.constData(), &kind);
        if (!parent || !request) return false;
        CDC dc;
        if (!dc.CreateCompatibleDC(nullptr)) return false;
        dc.SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
        auto brush = reinterpret_cast<HBRUSH>(parent->SendMessage(request, reinterpret_cast<WPARAM>(dc.GetSafeHdc()),
                                                                  reinterpret_cast<LPARAM>(wnd->GetSafeHwnd())));
        LOGBRUSH logBrush{};
        QPalette palette = OwnPalette(widget);
        if (brush && GetObjectA(brush, sizeof logBrush, &logBrush) && logBrush.lbStyle == BS_SOLID) {
            const QColor back = Colour(logBrush.lbColor), text = Colour(dc.GetTextColor());
            const bool field = kind == Kind::Edit || kind == Kind::List;
            const QPalette::ColorRole backRole = field ? QPalette::Base : QPalette::Window;
            const QPalette::ColorRole textRole = field ? QPalette::Text : QPalette::WindowText;
            palette.setColor(backRole, back);
            if (!field) palette.setColor(QPalette::Button, back);
            // A disabled control keeps the system's grey text.
            for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
                palette.setColor(group, textRole, text);
            widget->setAutoFillBackground(false);
            if (!field) *fill = back;
        } else {
            widget->setAutoFillBackground(widget->property(kOwnFill).toBool());
        }
        // Setting an unchanged palette sends no change event, so painting does not repeat.
        if (widget->palette() != palette) widget->setPalette(palette);
        return fill->isValid();
    }

    // The palette the control had before any answer changed it.
    static QPalette OwnPalette(QWidget* widget) {
        QVariant own = widget->property(kOwnPalette);
        if (!own.isValid()) {
            widget->setProperty(kOwnPalette, QVariant::fromValue(widget->palette()));
            widget->setProperty(kOwnFill, widget->autoFillBackground());
            return widget->palette();
        }
        return own.value<QPalette>();
    }

    QByteArray m_class;
};

// The toolkit's disabled text (190 grey) vanishes on the classic 192-grey face that dialogs
// and pages use; the system greys a disabled control's text well apart from any face, as this
// blend of the window's face and text does (109 grey on the light face, as COLOR_GRAYTEXT).
void UseLegibleDisabledText() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return;
    QPalette palette = QApplication::palette();
    const QColor face = palette.color(QPalette::Active, QPalette::Window);
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    auto blend = [](int f, int t) { return (f * 45 + t * 55) / 100; };
    const QColor grey(blend(face.red(), text.red()), blend(face.green(), text.green()),
                      blend(face.blue(), text.blue()));
    if (palette.color(QPalette::Disabled, QPalette::WindowText) == grey) return;
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, grey);
    QApplication::setPalette(palette);
}

}  // namespace

namespace tess_mfc {
void AskForColours(QWidget* widget, const char* windowClass) {
    UseLegibleDisabledText();
    if (widget && windowClass) widget->installEventFilter(new ColourRequests(widget, windowClass));
}
}  // namespace tess_mfc
