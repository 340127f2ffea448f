// Controls ask their parent for their colours as they paint (WM_CTLCOLORSTATIC, ...EDIT,
// ...LISTBOX, ...SCROLLBAR): a brush in the answer becomes the control's background and the
// context's text colour its text; no brush keeps the control's own look.
#pragma once

class QWidget;

namespace tess_mfc {
// Makes widget, a control of class windowClass, ask before each paint.
void AskForColours(QWidget* widget, const char* windowClass);
}  // namespace tess_mfc
