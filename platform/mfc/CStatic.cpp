/*
 * Builds the static control's widget, a QLabel whose painting follows the window's style, and
 * carries text, pictures and owner drawing between it and CStatic. MakeStatic turns the style bits
 * into alignment, wrapping and frame once, at creation; paintEvent reads the style again at each
 * paint, so a later change of SS_NOPREFIX or SS_OWNERDRAW counts from the next one. CStatic's
 * setters and getters do nothing, or give an empty string, when the window has no QLabel.
 */
#include "platform/mfc/CStatic.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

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

Qt::Alignment StaticAlignment(std::uint32_t style) {
    switch (style & SS_TYPEMASK) {
    case SS_CENTER: return Qt::AlignHCenter | Qt::AlignTop;
    case SS_RIGHT: return Qt::AlignRight | Qt::AlignTop;
    default: return Qt::AlignLeft | Qt::AlignTop;
    }
}

// SS_LEFT, SS_CENTER and SS_RIGHT are the types 0 to 2, so one comparison covers them; the two
// unwrapped text types lie further up and are named.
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
        // With no window there is no style to read; SS_NOPREFIX then leads to QLabel's own
        // painting below.
        const std::uint32_t ss = wnd ? wnd->GetStyle() : SS_NOPREFIX;
        if ((ss & SS_TYPEMASK) == SS_OWNERDRAW) {
            QPainter painter(this);
            tess_mfc::DrawByOwner(wnd, this, painter, ODT_STATIC, 0, isEnabled() ? 0u : ODS_DISABLED,
                                  RECT{0, 0, width(), height()});
            return;
        }
        if (!IsTextStatic(ss) || (ss & SS_NOPREFIX)) return QLabel::paintEvent(e);
        QPainter painter(this);
        drawFrame(&painter);
        // The label's alignment is resolved for the layout direction first, because drawItemText
        // takes it as plain flags.
        int flags = static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment())) | Qt::TextShowMnemonic;
        if (wordWrap()) flags |= Qt::TextWordWrap;
        // Where the style hides shortcut underlines, the '&' is still taken out of the text but no
        // line is drawn.
        if (!style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, this)) flags |= Qt::TextHideMnemonic;
        const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
        style()->drawItemText(&painter, area, flags, palette(), isEnabled(), text(), foregroundRole());
    }
};

}  // namespace

namespace tess_mfc {

Made MakeStatic(const char* text, std::uint32_t style) {
    auto wnd = std::make_unique<CStatic>();
    auto* label = new StaticWidget(Q(text));
    label->setAlignment(StaticAlignment(style));
    // Left, centred and right text wraps; SS_SIMPLE and SS_LEFTNOWORDWRAP have higher type numbers
    // and stay on one line.
    label->setWordWrap((style & SS_TYPEMASK) <= SS_RIGHT);
    if ((style & SS_TYPEMASK) == SS_ETCHEDHORZ || (style & SS_TYPEMASK) == SS_ETCHEDFRAME ||
        (style & SS_TYPEMASK) == SS_BLACKFRAME)
        label->setFrameStyle(QFrame::Box | QFrame::Sunken);
    if ((style & SS_TYPEMASK) == SS_BITMAP || (style & SS_TYPEMASK) == SS_ICON) {
        // A picture static starts blank, whatever text it was made with, until SetImage gives it a
        // pixmap.
        label->setText(QString());
        label->setAlignment(style & SS_CENTERIMAGE ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
    }
    return {std::move(wnd), label};
}

}  // namespace tess_mfc

// A static answers its owner-draw requests itself.
BOOL CStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // Drawing requests go to the virtual DrawItem, and the TRUE returned marks them as handled;
    // other messages keep the base class's treatment.
    if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wParam, lParam, result);
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (result) *result = TRUE;
    return TRUE;
}

void CStatic::SetImage(const QImage* image) {
    if (auto* label = As<QLabel>(this)) label->setPixmap(image ? QPixmap::fromImage(*image) : QPixmap());
}

void CStatic::SetWidgetText(const char* text) {
    if (auto* label = As<QLabel>(this)) label->setText(Q(text));
}

CString CStatic::GetWidgetText() const {
    auto* label = As<QLabel>(this);
    return label ? C(label->text()) : CString();
}
