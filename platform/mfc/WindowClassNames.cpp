/*
 * Keeps a window's class name as a property of its widget, so that the name goes when the widget
 * does.
 */
#include "platform/mfc/WindowClassNames.h"

#include <QVariant>
#include <QWidget>
#include <cstring>

#include "platform/mfc/CWnd.h"

namespace {
const char kClassProperty[] = "tess_mfc_class";
}

int GetClassNameA(HWND hwnd, LPSTR name, int size) {
    CWnd* wnd = CWnd::FromHandle(hwnd);
    QWidget* widget = wnd ? wnd->GetWidget() : nullptr;
    if (!widget || !name || size <= 0) return 0;
    const QByteArray text = widget->property(kClassProperty).toByteArray();
    // One byte is kept for the terminator: with size 4, "AfxWnd" becomes "Afx" and 3 is returned.
    const int length = std::min(static_cast<int>(text.size()), size - 1);
    std::memcpy(name, text.constData(), static_cast<size_t>(length));
    name[length] = '\0';
    return length;
}

namespace tess_mfc {
void SetWindowClassName(QWidget* widget, const char* name) {
    if (widget) widget->setProperty(kClassProperty, QByteArray(name ? name : ""));
}
}  // namespace tess_mfc
