#pragma once
#include "platform/mfc/Controls.h"
#include "widgets/FormattedControl.h"

// A push button filled from its template, as CFormattedStatic.
class CFormattedButton : public FormattedControl<CButton> {};
