#include "platform/mfc/TabStops.h"

#include <QVariant>
#include <QWidget>

#include "platform/mfc/CWnd.h"
#include "platform/mfc/WindowStyles.h"

namespace tess_mfc {
namespace {

// The focus policy the widget had before it left the tab stops, kept for its return.
constexpr char kTabPolicy[] = "tess_tab_policy";

void Follow(QWidget* widget, bool stop) {
    const QVariant kept = widget->property(kTabPolicy);
    if (stop && kept.isValid()) {
        widget->setFocusPolicy(static_cast<Qt::FocusPolicy>(kept.toInt()));
        widget->setProperty(kTabPolicy, QVariant());
    } else if (!stop && (widget->focusPolicy() & Qt::TabFocus)) {
        widget->setProperty(kTabPolicy, static_cast<int>(widget->focusPolicy()));
        widget->setFocusPolicy(static_cast<Qt::FocusPolicy>(widget->focusPolicy() & ~Qt::TabFocus));
    }
}

}  // namespace

void FollowTabStop(CWnd& wnd) {
    QWidget* widget = wnd.GetWidget();
    if (!widget) return;
    const bool stop = wnd.GetStyle() & WS_TABSTOP;
    Follow(widget, stop);
    // The parts of a control (a combo's edit, an address's fields) go with it; windows of their
    // own inside it keep their own styles.
    for (QWidget* part : widget->findChildren<QWidget*>())
        if (!CWnd::FromWidget(part)) Follow(part, stop);
}

}  // namespace tess_mfc
