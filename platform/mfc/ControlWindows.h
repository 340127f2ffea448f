// The common controls' windows: thin windows over Qt widgets. They keep no state of their own
// (the widget holds it), so a member control that takes over a dialog's item sees what it shows.
// Each reports its events to its parent as the notifications the dialog code handles.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/mfc/CWnd.h"

// Makes the window of a template control; the dialog owns it. Null for a window class the layer
// does not know (kControlClasses names those it knows).
std::unique_ptr<CWnd> CreateControl(const char* windowClass, const char* text, std::uint32_t style, CWnd* parent,
                                    UINT id);

// Makes the window of a control object the program made itself (MFC's Create of a control), at
// rect in the parent's client coordinates.
BOOL CreateControlWindow(CWnd& control, const char* windowClass, const char* text, std::uint32_t style,
                         const RECT& rect, CWnd* parent, UINT id);

// Takes over a dialog item's widget: a member control of a dialog class becomes the item.
BOOL SubclassDlgItem(CWnd& control, UINT id, CWnd* parent);
