#pragma once
#include <string>

#include "platform/mfc/CWnd.h"

// Small helpers of the queue's windows for the controls of their templates.

// The child's rectangle in the parent's client coordinates; empty when there is no such child.
RECT ChildRect(CWnd* parent, int id);
// Sets the control's text unless its first 100 characters already read so: progress rows are
// rewritten many times a second and mostly unchanged.
void SetTextIfChanged(CWnd* control, const std::string& text);
