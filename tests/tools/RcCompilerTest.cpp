/*
 * Feeds small resource scripts to CompileResources as text and looks for fragments of the C++
 * source that it returns, so the tests pin the spelling of the generated tables. Ids written as
 * names stay names in that source and need no definition here. Most scripts go through Compile,
 * which gives them a fixed path; the test with a cursor makes its own options, because it needs a
 * real file beside the script. Scripts that must fail are compared by the full text of the
 * RcError.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/mfc/ResourceTables.h"
#include "tools/rc/RcCompiler.h"

namespace {

using tess_rc::CompileResources;
using tess_rc::RcError;
using tess_rc::RcOptions;

// The script is passed as text, so its path serves for the prefix of error messages and for the
// folder in which named files are sought, as in "cannot read /res/missing.png".
std::string Compile(const std::string& script) {
    RcOptions options;
    options.scriptPath = "/res/test.rc";
    return CompileResources(script, options);
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(RcCompiler, StringsKeepTheirEscapesAndDoubledQuotes) {
    // One entry has a comma after its id and the other has none; both forms must be read.
    std::string out = Compile(
        "#include \"resource.h\"\nSTRINGTABLE\nBEGIN\n  518, \"Out of memory.\"\n"
        "  IDS_X \"Press \"\"OK\"\"\\tnow\\nC:\\\\temp\"\nEND\n");
    EXPECT_TRUE(Contains(out, "{static_cast<unsigned>(518), \"Out of memory.\"}"));
    // The script's doubled quote stands for one quote, which the output, being C++ source itself,
    // writes as a backslash and a quote. The escapes for tab, newline and backslash pass through
    // as they were written.
    EXPECT_TRUE(Contains(out, "{static_cast<unsigned>(IDS_X), \"Press \\\"OK\\\"\\tnow\\nC:\\\\temp\"}"));
    EXPECT_TRUE(Contains(out, "strings, 2,"));
}

TEST(RcCompiler, DialogControlsTakeTheirKeywordsStylesAndNot) {
    std::string out = Compile(
        "IDD_X DIALOGEX 0, 0, 200, 100\nSTYLE DS_MODALFRAME | WS_POPUP\nCAPTION \"Print\"\nFONT 8, \"MS Shell Dlg\"\n"
        "BEGIN\n  EDITTEXT IDC_E, 7, 7, 40, 14, ES_NUMBER | NOT WS_BORDER\n"
        "  CONTROL \"Mirror\", IDC_M, \"Button\", BS_AUTOCHECKBOX, 50, 44, 60, 10\nEND\n");
    EXPECT_TRUE(Contains(out, "\"Edit\", \"\", static_cast<unsigned>(IDC_E), 7, 7, 40, 14"));
    // NOT clears its style after the control's default styles and the script's own are joined.
    // Taken out of the script's part alone, the WS_BORDER that EDITTEXT brings by default would
    // survive.
    EXPECT_TRUE(
        Contains(out, "((WS_CHILD | WS_VISIBLE | ES_LEFT | WS_BORDER | WS_TABSTOP) | (ES_NUMBER)) & ~(WS_BORDER)"));
    // CONTROL gives text, id and then class; the table puts the class first, as it does for the
    // keyword controls.
    EXPECT_TRUE(Contains(out, "\"Button\", \"Mirror\", static_cast<unsigned>(IDC_M), 50, 44, 60, 10"));
    EXPECT_TRUE(Contains(out, "\"Print\", 0, 0, 200, 100"));
}

TEST(RcCompiler, DialogsKeepTheirExtendedStyleAndWholeFont) {
    std::string out = Compile(
        "IDD_X DIALOGEX 0, 0, 200, 100, 0\nSTYLE WS_POPUP\nEXSTYLE WS_EX_TOOLWINDOW | WS_EX_TOPMOST\n"
        "FONT 10, \"Tahoma\", 700, 1, 0x1\nBEGIN\nEND\n"
        "IDD_Y DIALOG 0, 0, 50, 40\nFONT 9, \"MS Sans Serif\"\nBEGIN\nEND\n");
    // The extended styles are or-ed onto a starting 0. Of the FONT line, 700 comes out as the
    // weight and the 1 after it as the italic flag, written as a comparison so that it becomes a
    // bool.
    EXPECT_TRUE(Contains(out,
                         "static_cast<std::uint32_t>(((0) | (WS_EX_TOOLWINDOW)) | (WS_EX_TOPMOST)), "
                         "\"Tahoma\", 10, (700), (1) != 0, controls0"));
    // Without EXSTYLE the value is the bare 0, and a FONT of two fields gets weight 0 and no
    // italic. The number in controls1 counts dialogs, so an empty one uses up a number too.
    EXPECT_TRUE(Contains(out, "static_cast<std::uint32_t>(0), \"MS Sans Serif\", 9, 0, false, controls1"));
}

// The forms the system's resource editor writes: pictures named by id, the three-state and
// scroll bar keywords, an ICON without a size.
TEST(RcCompiler, PictureControlsNameTheirPictureById) {
    std::string out = Compile(
        "1 DIALOGEX 0, 0, 100, 100\nBEGIN\n"
        "  ICON IDR_MAINFRAME, IDC_STATIC, 11, 17, 20, 20\n"
        "  ICON IDR_MAINFRAME, 7, 11, 40\n"
        "  CONTROL 131, IDC_PIC, \"Static\", SS_BITMAP | SS_CENTERIMAGE, 40, 7, 50, 50\n"
        "  AUTO3STATE \"&Both\", IDC_BOTH, 7, 70, 50, 10\n"
        "  SCROLLBAR IDC_BAR, 7, 85, 80, 10, SBS_HORZ\nEND\n");
    // The picture's id goes into the last field and the text stays empty, so that an id is not
    // taken for a caption.
    EXPECT_TRUE(Contains(out,
                         "{\"Static\", \"\", static_cast<unsigned>(IDC_STATIC), 11, 17, 20, 20, "
                         "static_cast<std::uint32_t>(WS_CHILD | WS_VISIBLE | SS_ICON), "
                         "static_cast<std::uint32_t>(0), static_cast<unsigned>(IDR_MAINFRAME)}"));
    // An ICON that stops after its position gets width and height 0.
    EXPECT_TRUE(Contains(out, "static_cast<unsigned>(7), 11, 40, 0, 0,"));
    EXPECT_TRUE(Contains(out, "static_cast<unsigned>(IDC_PIC), 40, 7, 50, 50"));
    // A number where CONTROL has its text is a picture id as well.
    EXPECT_TRUE(Contains(out, "static_cast<unsigned>(131)}"));
    EXPECT_TRUE(Contains(out,
                         "{\"Button\", \"&Both\", static_cast<unsigned>(IDC_BOTH), 7, 70, 50, 10, "
                         "static_cast<std::uint32_t>(WS_CHILD | WS_VISIBLE | BS_AUTO3STATE | WS_TABSTOP)"));
    EXPECT_TRUE(Contains(out, "{\"ScrollBar\", \"\", static_cast<unsigned>(IDC_BAR), 7, 85, 80, 10"));
}

TEST(RcCompiler, DialogInitialEntriesVersionsAndCursors) {
    std::string folder = testing::TempDir();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the compiler reads it.
    std::ofstream(folder + "pan.cur", std::ios::binary) << "CUR!";
    RcOptions options;
    options.scriptPath = folder + "test.rc";
    std::string out = CompileResources(
        "IDD_X DLGINIT\nBEGIN\n  IDC_MEDIA, 0x403, 5, 0\n0x6f52, 0x6c6c, \"\\000\"\n"
        "  IDC_MEDIA, 0x403, 6, 0\n0x6853, 0x6565, 0x0074,\n  0\nEND\n"
        "VS_VERSION_INFO VERSIONINFO\n FILEVERSION 5,36,0,1\n PRODUCTVERSION 5,36,0,0\n FILEFLAGSMASK 0x3fL\n"
        " FILEOS 0x4L\nBEGIN\n BLOCK \"StringFileInfo\"\n BEGIN\n  BLOCK \"040904b0\"\n  BEGIN\n"
        "   VALUE \"InternalName\", \"Tessaline\"\n   VALUE \"FileVersion\", \"5.36\"\n  END\n END\n"
        " BLOCK \"VarFileInfo\"\n BEGIN\n  VALUE \"Translation\", 0x409, 1200\n END\nEND\n"
        "IDC_PAN CURSOR \"pan.cur\"\n",
        options);
    // The words hold their text low byte first: 0x6f52 is "Ro" and 0x6c6c is "ll". With the NUL
    // from the string that makes the 5 bytes announced.
    EXPECT_TRUE(Contains(out,
                         "{static_cast<unsigned>(IDD_X), static_cast<unsigned>(IDC_MEDIA), "
                         "static_cast<unsigned>(0x403), \"Roll\"}"));
    // Here the NUL is the high byte of 0x0074: "Sh", "ee", "t" and NUL are 6 bytes.
    EXPECT_TRUE(Contains(out, "static_cast<unsigned>(0x403), \"Sheet\"}"));
    // The lone 0 before END closes the list and is not an entry.
    EXPECT_TRUE(Contains(out, "dlgInits, 2, "));
    EXPECT_TRUE(Contains(out, "{\"040904b0\", \"InternalName\", \"Tessaline\"}"));
    // The count 2 covers InternalName and FileVersion; the Translation numbers are not among these
    // values.
    EXPECT_TRUE(Contains(out,
                         "{static_cast<unsigned>(VS_VERSION_INFO), {5, 36, 0, 1}, {5, 36, 0, 0}, "
                         "versionValues0, 2}"));
    // The 4 is the size of the file written above, "CUR!".
    EXPECT_TRUE(Contains(out, "\"CURSOR\", bytes0, 4}"));
}

TEST(RcCompiler, MenusNestAndAcceleratorsReadTheirKeys) {
    // The menu and the accelerators share the id 128, which is no duplicate because they are
    // different kinds of resource.
    std::string out = Compile(
        "128 MENU\nBEGIN\n POPUP \"&File\"\n BEGIN\n  MENUITEM \"&Open\\tCtrl+O\", 57601\n  MENUITEM SEPARATOR\n"
        "  MENUITEM \"Recent\", 57616, GRAYED\n END\nEND\n"
        "128 ACCELERATORS\nBEGIN\n \"O\", 57601, VIRTKEY, CONTROL\nEND\n");
    EXPECT_TRUE(Contains(out, "{\"&Open\\tCtrl+O\", static_cast<unsigned>(57601), MF_STRING, nullptr, 0}"));
    EXPECT_TRUE(Contains(out, "MF_STRING | MF_GRAYED"));
    // A popup has no command id, so it gets 0 and points to its own item array; the separator
    // counts among the 3 items.
    EXPECT_TRUE(Contains(out, "{\"&File\", static_cast<unsigned>(0), MF_POPUP, menu1, 3}"));
    // With VIRTKEY the letter becomes its key code: "O" is 79.
    EXPECT_TRUE(Contains(out, "{static_cast<unsigned>(79), static_cast<unsigned>(57601), 0 | FVIRTKEY | FCONTROL}"));
}

TEST(RcCompiler, ExtendedMenusTakeTypesAndStates) {
    std::string out = Compile(
        "20 MENUEX\nBEGIN\n POPUP \"&Units\", 0, MFT_STRING, MFS_ENABLED, 0\n BEGIN\n"
        "  MENUITEM \"&Inches\", 1227, MFT_STRING, MFS_CHECKED\n  MENUITEM \"\", 0, MFT_SEPARATOR\n"
        "  MENUITEM \"&Pixels\", 1229, MFT_STRING, MFS_GRAYED\n  MENUITEM SEPARATOR\n END\nEND\n");
    // Types and states are kept by name and handed to MenuExFlags, which turns them into flags
    // when the generated source is compiled.
    EXPECT_TRUE(Contains(out,
                         "{\"&Inches\", static_cast<unsigned>(1227), MF_STRING | "
                         "tess_mfc::MenuExFlags(MFT_STRING, MFS_CHECKED), nullptr, 0}"));
    // A state left out becomes 0.
    EXPECT_TRUE(Contains(out, "{\"\", static_cast<unsigned>(0), MF_STRING | tess_mfc::MenuExFlags(MFT_SEPARATOR, 0)"));
    // Both spellings of a separator count, which makes 4 items.
    EXPECT_TRUE(Contains(out,
                         "{\"&Units\", static_cast<unsigned>(0), MF_POPUP | "
                         "tess_mfc::MenuExFlags(MFT_STRING, MFS_ENABLED), menu1, 4}"));
    // Checked at compile time, so a wrong mapping stops the build of this test.
    static_assert(tess_mfc::MenuExFlags(MFT_STRING, MFS_CHECKED | MFS_GRAYED) == (MF_CHECKED | MF_GRAYED));
    static_assert(tess_mfc::MenuExFlags(MFT_SEPARATOR, 0) == MF_SEPARATOR);
}

TEST(RcCompiler, ToolBarsListTheirButtonsWithZeroForASeparator) {
    std::string out = Compile("20640 TOOLBAR 16, 15\nBEGIN\n BUTTON 1176\n SEPARATOR\n BUTTON ID_PAN\nEND\n");
    // The 0 in the middle is the separator; the last 0 closes the array and is left out of the
    // count 3 below.
    EXPECT_TRUE(Contains(out,
                         "toolBarIds0[] = {static_cast<unsigned>(1176), static_cast<unsigned>(0), "
                         "static_cast<unsigned>(ID_PAN), 0}"));
    EXPECT_TRUE(Contains(out, "{static_cast<unsigned>(20640), 16, 15, toolBarIds0, 3}"));
    EXPECT_TRUE(Contains(out, "toolBars, 1, "));
}

TEST(RcCompiler, BadScriptsNameTheirLine) {
    struct Case {
        const char* script;
        const char* message;
    } cases[] = {
        {"STRINGTABLE\nBEGIN\n  1 \"open\nEND\n", "/res/test.rc:3: unterminated string"},
        {"\n\n7 WIDGET\n", "/res/test.rc:3: unknown resource kind WIDGET"},
        {"1 DIALOGEX 0,0,10,10\nBEGIN\n  SLIDER 5, 1,1,1,1\nEND\n", "/res/test.rc:3: unknown control SLIDER"},
        {"1 TOOLBAR 16, 15\nBEGIN\n  BUTTON 4\n  SLIDER 5\nEND\n",
         "/res/test.rc:4: expected BUTTON, SEPARATOR or END, not SLIDER"},
        {"5 PNG \"../secret.png\"\n",
         "/res/test.rc:1: resource files are named inside the resource folder: ../secret.png"},
        {"5 PNG \"missing.png\"\n", "/res/test.rc:1: cannot read /res/missing.png"},
        {"1 DIALOG 0,0,9,9\nBEGIN\n  CONTROL \"\", 3, \"RichEdit20A\", 0, 1,1,1,1\nEND\n",
         "/res/test.rc:3: unknown control class \"RichEdit20A\""},
        // An id given twice, as written and through a definition of the script's.
        {"#define IDD_A (0x10 + 2)\n18 DIALOG 0,0,9,9\nBEGIN\nEND\nIDD_A DIALOGEX 0,0,9,9\nBEGIN\nEND\n",
         "/res/test.rc:5: resource id IDD_A is given twice (first as 18)"},
        {"STRINGTABLE\nBEGIN\n  7 \"a\"\n  8 \"b\"\n  7 \"c\"\nEND\n",
         "/res/test.rc:5: resource id 7 is given twice (first as 7)"},
    };
    for (const Case& c : cases) {
        try {
            Compile(c.script);
            // Reached when the script compiles after all; without it such a case would pass
            // unnoticed.
            ADD_FAILURE() << c.script;
        } catch (const RcError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

}  // namespace
