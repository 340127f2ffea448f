// What the control classes' files share: the widget a control wraps, text between the layer's
// UTF-8 strings and the toolkit's, and the item role that holds an entry's data.
#pragma once

#include <QString>
#include <QWidget>

#include "platform/mfc/CString.h"
#include "platform/mfc/CWnd.h"

namespace tess_mfc {

template <class W>
W* As(const CWnd* wnd) {
    return qobject_cast<W*>(wnd->GetWidget());
}

inline QString Q(const char* text) { return QString::fromUtf8(text ? text : ""); }
inline CString C(const QString& text) { return CString(text.toStdString()); }

inline constexpr int kDataRole = Qt::UserRole + 1;

}  // namespace tess_mfc
