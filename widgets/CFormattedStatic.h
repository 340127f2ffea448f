#pragma once
#include "platform/mfc/Controls.h"
#include "widgets/FormattedControl.h"

// A static text filled from its template: "Default Page Size (%1)", "%1 x %2 pixels (%3 x %4 %5)".
class CFormattedStatic : public FormattedControl<CStatic> {};
