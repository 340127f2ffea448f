// Ids of the dialog templates that only the window-layer tests use.
#pragma once

#define IDD_TEST_EXCHANGE 9001
#define IDD_TEST_PAGE_A 9002
#define IDD_TEST_PAGE_B 9003
#define IDC_TEST_COPIES 9101
#define IDC_TEST_MEDIA 9102
#define IDC_TEST_MIRROR 9103
#define IDC_TEST_NAME 9104
#define IDC_TEST_SLIDER 9105
#define IDC_TEST_LIST 9106
#define IDS_TEST_PAGE_A 9201

// Frames, documents and bars.
#define IDR_TEST_FRAME 9301
#define IDR_TEST_NOTES 9302
#define IDR_TEST_TOOLS 9303
#define ID_TEST_ALPHA 9401
#define ID_TEST_BETA 9402
#define ID_TEST_GAMMA 9403
#define ID_TEST_DELTA 9404
#define ID_TEST_PANE 9405

// Keys, pictures, child dialogs and the controls of their own.
#define IDD_TEST_KEYS 9004
#define IDD_TEST_CHILD 9005
#define IDD_TEST_HOST 9006
#define IDC_TEST_NOTES 9107
#define IDC_TEST_CENTRED 9108
#define IDC_TEST_LEFT 9109
#define IDC_TEST_APPLY 9110
#define IDC_TEST_PICTURE 9111
#define IDC_TEST_SPIN 9112
#define IDC_TEST_ADDRESS 9113
#define IDC_TEST_FRAME 9114
#define IDB_TEST_PICTURE 9304

// Menus, accelerators and recent files.
#define IDR_TEST_MENUS 9310
#define ID_TEST_EPSILON 9406
#define ID_TEST_ZETA 9407
