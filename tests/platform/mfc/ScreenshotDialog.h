// The dialog the screenshot test photographs: every kind of control the templates use.
#pragma once

#define IDD_SHOT_CONTROLS 9501
#define IDC_SHOT_EDIT 9511
#define IDC_SHOT_NOTES 9512
#define IDC_SHOT_CHECK 9513
#define IDC_SHOT_THREE 9514
#define IDC_SHOT_RADIO1 9515
#define IDC_SHOT_RADIO2 9516
#define IDC_SHOT_COMBO 9517
#define IDC_SHOT_LIST 9518
#define IDC_SHOT_VIEW 9519
#define IDC_SHOT_TREE 9520
#define IDC_SHOT_TABS 9521
#define IDC_SHOT_COPIES 9522
#define IDC_SHOT_SPIN 9523
#define IDC_SHOT_SLIDER 9524
#define IDC_SHOT_PROGRESS 9525
#define IDC_SHOT_SCROLL 9526
#define IDC_SHOT_ADDRESS 9527
#define IDC_SHOT_PICTURE 9528
#define IDB_SHOT_PICTURE 9529

// The labels dialog: mnemonics, a literal '&', a disabled check box on the grey face, the
// address typed in.
#define IDD_SHOT_LABELS 9540
#define IDC_SHOT_MNEMONIC 9541
#define IDC_SHOT_FOLDER 9542
#define IDC_SHOT_AMPERSAND 9543
#define IDC_SHOT_LITERAL 9544
#define IDC_SHOT_DISABLED 9545
#define IDC_SHOT_TYPED 9546
