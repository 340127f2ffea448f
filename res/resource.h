// Resource ids of the program. The numbers are the ones the code and the stored settings use.
#pragma once

// Menus, accelerators, frames and document templates.
#define IDR_MAINFRAME 128
#define IDR_RIPLOG 10

// Configuration drop list: its dialog and controls.
#define IDD_CONFIG_DROPLIST 281
#define IDC_CDL_LIST 1914
#define IDC_CDL_NEW 1915
#define IDC_CDL_EDIT 1916
#define IDC_CDL_DELETE 1918
#define IDC_CDL_CLOSE 1920
#define IDC_CDL_DUPLICATE 1921
#define IDC_CDL_SPARE 1922
#define IDR_ZOOMER 16
#define IDR_QUEUE 41

// Dialogs.
#define IDD_ABOUTBOX 6
#define IDC_ABOUT_IMAGE 1551
#define IDC_ABOUT_PLUGINS 1556
#define IDC_ABOUT_VERSION 1519

// Images.
#define IDB_ABOUT_LOGO 1550

// Application shell: the window-list dialog, the client area's pictures, the about and splash
// picture, the plug-in buttons and the viewer's reprint button.
#define IDD_PRINT_ABOUT 784
#define IDD_WINLIST 772
#define IDC_WINLIST_LIST 1521
#define IDB_SHELL_LOGO 857
#define IDB_SHELL_ABOUT 867
#define IDB_SHELL_CORNER 907
#define IDB_SHELL_BAND 908
#define IDB_PLUGIN_REPRINT_PRESSED 898
#define IDB_PLUGIN_REPRINT_HOT 899
#define IDB_PLUGIN_REPRINT 900
#define IDB_PLUGIN_PRINT_PRESSED 901
#define IDB_PLUGIN_PRINT_HOT 902
#define IDB_PLUGIN_PRINT 903
#define IDB_VIEW_FILE_PRESSED 904
#define IDB_VIEW_FILE_HOT 905
#define IDB_VIEW_FILE 906
#define IDB_REPRINT_TOOL 912

// Settings dialogs: the saved-configuration dialog, the print-option sheet's button pictures
// (normal, pressed, hot) and the orientation strip.
#define IDD_CONFIG 827
#define IDC_CONFIG_DELETE 1852
#define IDC_CONFIG_NAME 1853
#define IDC_CONFIG_LIST 1854
#define IDB_CANCEL_PRESSED 874
#define IDB_CANCEL_HOT 875
#define IDB_CANCEL 876
#define IDB_LOAD_CONFIG_PRESSED 877
#define IDB_LOAD_CONFIG_HOT 878
#define IDB_LOAD_CONFIG 879
#define IDB_ABOUT_OK_PRESSED 880
#define IDB_ABOUT_OK_HOT 881
#define IDB_ABOUT_OK 882
#define IDB_PRINT_PRESSED 886
#define IDB_PRINT_HOT 887
#define IDB_PRINT 888
#define IDB_SAVE_CONFIG_PRESSED 889
#define IDB_SAVE_CONFIG_HOT 890
#define IDB_SAVE_CONFIG 891
#define IDB_SAVE_DEFAULTS_PRESSED 892
#define IDB_SAVE_DEFAULTS_HOT 893
#define IDB_SAVE_DEFAULTS 894
#define IDB_ORIENTATION 27

// Strings the code names by symbol; the rest are loaded by number where they are used.
#define IDS_STRING_LOAD_ERROR 517
#define IDS_OUT_OF_MEMORY 518
#define IDS_IMAGE_WINDOW_FAILED 519

// Commands of the main menu.
#define ID_VIEW_LAST_RIPPED 32779
#define ID_LOG_WINDOW 32802
#define ID_PREFERENCES 32805
#define ID_CLEAR_LOG 32806
#define ID_SHOW_IMAGE_INFO 32812
#define ID_SHOW_CHANNEL_VALUES 32813
#define ID_SHOW_CURSOR_POSITION 32814
#define ID_HELP_SHOW 32817
#define ID_WINDOW_CASCADE_CMD 32824
#define ID_WINDOW_TILE_CMD 32825
#define ID_WINDOW_ARRANGE_CMD 32826
#define ID_QUEUE_WINDOW 32833
#define ID_PRINTER_INFO 32834
#define ID_WINDOW_MORE 32784

// Image viewer: the picture of the test bitmap source.
#define IDB_ZOOMER_TEST 20700

// Image viewer window: its tool and view commands, the channel commands (one per channel of
// the 32 a window can address), the rulers' units, the tool bar, the cursors of the tools and
// of the measuring rectangles' grips, and the render-progress dialog.
#define ID_ZOOMER_CHANNEL_FIRST 1124
#define ID_ZOOMER_CHANNEL_LAST 1155
#define ID_ZOOMER_PAN 1174
#define ID_ZOOMER_ZOOM 1175
#define ID_ZOOMER_MEASURE 1176
#define ID_ZOOMER_DROPPER 1177
#define ID_ZOOMER_REPRINT 1178
#define ID_ZOOMER_ACTUAL_SIZE 1179
#define ID_ZOOMER_FIT 1180
#define ID_RULER_CENTIMETERS 1225
#define ID_RULER_MILLIMETERS 1226
#define ID_RULER_INCHES 1227
#define ID_RULER_PICAS 1228
#define ID_RULER_PIXELS 1229
#define ID_RULER_POINTS 1230
#define IDR_ZOOMER_TOOLBAR 20640
#define IDC_ZOOMER_OPEN_HAND 20630
#define IDC_ZOOMER_CLOSED_HAND 20631
#define IDC_ZOOMER_ZOOM_IN 20637
#define IDC_ZOOMER_ZOOM_OUT 20638
#define IDC_ZOOMER_MEASURE 20642
#define IDC_ZOOMER_ORIGIN 20643
#define IDC_ZOOMER_DROPPER 20644
#define IDC_CROP_CORNER_NWSE 30983
#define IDC_CROP_CORNER_NESW 30984
#define IDC_CROP_SIDE_NS 30985
#define IDC_CROP_SIDE_WE 30986
#define IDC_CROP_INSIDE 30987
#define IDC_CROP_SPARE 30988
#define IDD_ZOOMER_PROGRESS 394
#define IDC_ZOOMER_PROGRESS 1052

// Settings dialogs: the Advanced print page (its masking and printer options) and the
// Lucentra masks dialog.
#define IDD_PRINT_EVERGLAZE 788
#define IDC_EG_HOFFSET_LABEL 1621
#define IDC_EG_HOFFSET 1622
#define IDC_EG_JOBNAME 1631
#define IDC_EG_CARTRIDGES 1632
#define IDC_EG_UCR 1656
#define IDC_EG_CMYK_CMY 1658
#define IDC_EG_DOUBLE_HRES 1962
#define IDC_EG_MASKING 1704
#define IDC_EG_CUTOUT 1713
#define IDC_EG_SEETHROUGH 1715
#define IDC_EG_HALFTONE 1717
#define IDC_EG_MASK_NAME 1364
#define IDC_EG_MASK_SIZE 1370
#define IDC_EG_SHAPE_SIZE 1373
#define IDC_EG_MASK_ID1 1192
#define IDC_EG_MASK_ID2 1206
#define IDC_EG_MASK_ID3 1215
#define IDC_EG_INVERT 1703
#define IDC_EG_PREVIEW 1690
#define IDC_EG_CHECK_CARTRIDGES 1942
#define IDD_PRINTING_MASKS 245
#define IDC_PM_MASK 1312
#define IDC_PM_MASK_SIZE 1194
#define IDC_PM_SHAPE_SIZE 1207
#define IDC_PM_PREVIEW 1733
#define IDC_PM_INVERT_PREVIEW 1748
#define IDC_PM_ADD_SIZE 1759
#define IDC_PM_IMPORT 1761
#define IDC_PM_MODIFY 1767
#define IDC_PM_DELETE 1769
#define IDC_PM_NAME 1368
#define IDC_PM_MASK_WIDTH 1217
#define IDC_PM_MASK_HEIGHT 1224
#define IDC_PM_MASK_LABEL 1750
#define IDC_PM_SHAPE_WIDTH 1229
#define IDC_PM_SHAPE_HEIGHT 1232
#define IDC_PM_SHAPE_LABEL 1752
#define IDC_PM_AREA 1763
#define IDC_PM_INVERT_SOURCE 1765
#define IDC_PM_SAVE 1755
#define IDC_PM_CANCEL 1757

// Processing monitor (dialog 41): the tabs, the job list, the four buttons, the ten progress
// rows (label, type text, bar) and the start and elapsed times.
#define IDD_HF_MONITOR 41
#define IDC_HFM_TAB 1259
#define IDC_HFM_LIST 1261
#define IDC_HFM_BUTTON1 1276
#define IDC_HFM_BUTTON2 1274
#define IDC_HFM_BUTTON3 1271
#define IDC_HFM_BUTTON4 1269
#define IDC_HFM_ROW_LABEL0 1345
#define IDC_HFM_ROW_TEXT0 1941
#define IDC_HFM_ROW_BAR0 1951
#define IDC_HFM_STARTED_LABEL 1280
#define IDC_HFM_STARTED 1278
#define IDC_HFM_ELAPSED_LABEL 1286
#define IDC_HFM_ELAPSED 1284

// The queue's small dialogs: Progress (dialog 17; row i has label, type text and bar at the
// base id plus i), the preflight conditions (dialog 39) and the hot-folder type (dialog 43).
#define IDD_PROGRESS 17
#define IDC_PROGRESS_PAUSE 1016
#define IDC_PROGRESS_STARTED 1019
#define IDC_PROGRESS_STARTED_LABEL 1024
#define IDC_PROGRESS_ELAPSED 1028
#define IDC_PROGRESS_ELAPSED_LABEL 1032
#define IDC_PROGRESS_ROW_LABEL0 1047
#define IDC_PROGRESS_ROW_TEXT0 1089
#define IDC_PROGRESS_ROW_BAR0 1121
#define IDD_RIP_ERRORS 39
#define IDC_PFE_MISSING_FONTS 1283
#define IDC_PFE_TRUETYPE_FONTS 1390
#define IDC_PFE_RGB_IMAGES 1394
#define IDC_PFE_PRESEP_PS_FILE 1398
#define IDC_PFE_LOW_RES_IMAGES 1402
#define IDC_PFE_JPEG_IMAGES 1406
#define IDC_PFE_SPOT_COLORS 1410
#define IDC_PFE_RGB_COLORS 1415
#define IDD_NEW_PROC_OPTS 43
#define IDC_NPO_LIST 1474

// Settings dialogs: the Screening print page.
#define IDD_PRINT_SCREENING 785
#define IDC_SCR_PRINTER_DEFAULT 1604
#define IDC_SCR_INK 1606
#define IDC_SCR_FREQUENCY 1610
#define IDC_SCR_FREQUENCY_UNIT 1613
#define IDC_SCR_ANGLE 1615
#define IDC_SCR_SHAPE 1617
#define IDC_SCR_SAME_SHAPE 1619

// Settings dialogs: the General print page.
#define IDD_PRINT_GENERAL 7
#define IDC_GEN_FILENAME 1173
#define IDC_GEN_COPIES 1163
#define IDC_GEN_INPUT_HANDLING 1190
#define IDC_GEN_RIPPED_HANDLING 1204
#define IDC_GEN_DESTINATION 1304
#define IDC_GEN_ROTATE 1335
#define IDC_GEN_PRINTER 1564
#define IDC_GEN_OVERPRINT 1566
#define IDC_GEN_MIRROR 1569
#define IDC_GEN_NEGATIVE 1572
#define IDC_GEN_PICTURE 1576
#define IDC_GEN_USB_PORT 1964

// The framework's standard commands.
#define ID_FILE_OPEN 57601
#define ID_FILE_SAVE 57603
#define ID_FILE_PRINT_SETUP 57606
#define ID_FILE_PRINT 57607
#define ID_FILE_PRINT_DIRECT 57608
#define ID_FILE_PRINT_PREVIEW 57609
#define ID_FILE_MRU_FILE1 57616
#define ID_APP_ABOUT 57664
#define ID_APP_EXIT 57665
#define ID_VIEW_STATUS_BAR 59393

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// Settings dialogs: the Colour and Layout print pages.
#define IDD_PRINT_COLOR 787
#define IDC_COLOR_SPACE 1580
#define IDC_COLOR_GRID 1634
#define IDC_COLOR_REVERSE 1716
#define IDC_COLOR_CHECK_CARTRIDGES 1952
#define IDD_PRINT_LAYOUT 790
#define IDC_LAYOUT_TILE_WIDTH 1162
#define IDC_LAYOUT_TILE_HEIGHT 1176
#define IDC_LAYOUT_OVERLAP 1241
#define IDC_LAYOUT_TILE_UNIT 1642
#define IDC_LAYOUT_OUTPUT_GROUP 1643
#define IDC_LAYOUT_INPUT_SIZE 1644
#define IDC_LAYOUT_SCALE_TO 1645
#define IDC_LAYOUT_PERCENT 1646
#define IDC_LAYOUT_TO_SIZE 1647
#define IDC_LAYOUT_PAGE_SIZE 1648
#define IDC_LAYOUT_WIDTH_CAPTION 1649
#define IDC_LAYOUT_WIDTH 1650
#define IDC_LAYOUT_HEIGHT_CAPTION 1651
#define IDC_LAYOUT_HEIGHT 1652
#define IDC_LAYOUT_CONSTRAIN 1653
#define IDC_LAYOUT_TILING_GROUP 1654
#define IDC_LAYOUT_OVERLAP_UNIT 1655
#define IDC_LAYOUT_TILE_MEDIA 1656
#define IDC_LAYOUT_OUTPUT_SIZE 1657
#define IDC_LAYOUT_TILE_COUNT 1659
#define IDC_LAYOUT_AUTOTILE 1660
#define IDC_LAYOUT_ALL_TILES 1666
#define IDC_LAYOUT_ONE_TILE 1667
#define IDC_LAYOUT_TILE_NUMBER 1668
#define IDC_LAYOUT_TILING_ICON 1951
#define IDC_LAYOUT_WEED_BOX 1963
