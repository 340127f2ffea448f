// Every control class at once, for code that uses many of them; a file that uses one or two
// includes their own headers.
#pragma once

#include "platform/mfc/CButton.h"
#include "platform/mfc/CComboBox.h"
#include "platform/mfc/CEdit.h"
#include "platform/mfc/CIPAddressCtrl.h"
#include "platform/mfc/CListBox.h"
#include "platform/mfc/CListCtrl.h"
#include "platform/mfc/CProgressCtrl.h"
#include "platform/mfc/CScrollBar.h"
#include "platform/mfc/CSliderCtrl.h"
#include "platform/mfc/CSpinButtonCtrl.h"
#include "platform/mfc/CStatic.h"
#include "platform/mfc/CTabCtrl.h"
#include "platform/mfc/CTreeCtrl.h"
#include "platform/mfc/ControlWindows.h"
#include "platform/mfc/WindowStyles.h"
