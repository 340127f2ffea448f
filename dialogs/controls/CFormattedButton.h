#pragma once
#include "dialogs/controls/FormattedControl.h"
#include "platform/mfc/Controls.h"

// A push button filled from its template, as CFormattedStatic.
class CFormattedButton : public FormattedControl<CButton> {};
