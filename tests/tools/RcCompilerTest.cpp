#include <gtest/gtest.h>

#include "tools/rc/RcCompiler.h"

namespace {

using tess_rc::CompileResources;
using tess_rc::RcError;
using tess_rc::RcOptions;

std::string Compile(const std::string& script) {
    RcOptions options;
    options.scriptPath = "/res/test.rc";
    return CompileResources(script, options);
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(RcCompiler, StringsKeepTheirEscapesAndDoubledQuotes) {
    std::string out = Compile(
        "#include \"resource.h\"\nSTRINGTABLE\nBEGIN\n  518, \"Out of memory.\"\n"
        "  IDS_X \"Press \"\"OK\"\"\\tnow\\nC:\\\\temp\"\nEND\n");
    EXPECT_TRUE(Contains(out, "{static_cast<unsigned>(518), \"Out of memory.\"}"));
    EXPECT_TRUE(Contains(out, "{static_cast<unsigned>(IDS_X), \"Press \\\"OK\\\"\\tnow\\nC:\\\\temp\"}"));
    EXPECT_TRUE(Contains(out, "strings, 2,"));
}

TEST(RcCompiler, DialogControlsTakeTheirKeywordsStylesAndNot) {
    std::string out = Compile(
        "IDD_X DIALOGEX 0, 0, 200, 100\nSTYLE DS_MODALFRAME | WS_POPUP\nCAPTION \"Print\"\nFONT 8, \"MS Shell Dlg\"\n"
        "BEGIN\n  EDITTEXT IDC_E, 7, 7, 40, 14, ES_NUMBER | NOT WS_BORDER\n"
        "  CONTROL \"Mirror\", IDC_M, \"Button\", BS_AUTOCHECKBOX, 50, 44, 60, 10\nEND\n");
    EXPECT_TRUE(Contains(out, "\"Edit\", \"\", static_cast<unsigned>(IDC_E), 7, 7, 40, 14"));
    EXPECT_TRUE(
        Contains(out, "((WS_CHILD | WS_VISIBLE | ES_LEFT | WS_BORDER | WS_TABSTOP) | (ES_NUMBER)) & ~(WS_BORDER)"));
    EXPECT_TRUE(Contains(out, "\"Button\", \"Mirror\", static_cast<unsigned>(IDC_M), 50, 44, 60, 10"));
    EXPECT_TRUE(Contains(out, "\"Print\", 0, 0, 200, 100"));
}

TEST(RcCompiler, MenusNestAndAcceleratorsReadTheirKeys) {
    std::string out = Compile(
        "128 MENU\nBEGIN\n POPUP \"&File\"\n BEGIN\n  MENUITEM \"&Open\\tCtrl+O\", 57601\n  MENUITEM SEPARATOR\n"
        "  MENUITEM \"Recent\", 57616, GRAYED\n END\nEND\n"
        "128 ACCELERATORS\nBEGIN\n \"O\", 57601, VIRTKEY, CONTROL\nEND\n");
    EXPECT_TRUE(Contains(out, "{\"&Open\\tCtrl+O\", static_cast<unsigned>(57601), MF_STRING, nullptr, 0}"));
    EXPECT_TRUE(Contains(out, "MF_STRING | MF_GRAYED"));
    EXPECT_TRUE(Contains(out, "{\"&File\", static_cast<unsigned>(0), MF_POPUP, menu1, 3}"));
    EXPECT_TRUE(Contains(out, "{static_cast<unsigned>(79), static_cast<unsigned>(57601), 0 | FVIRTKEY | FCONTROL}"));
}

TEST(RcCompiler, ToolBarsListTheirButtonsWithZeroForASeparator) {
    std::string out = Compile("20640 TOOLBAR 16, 15\nBEGIN\n BUTTON 1176\n SEPARATOR\n BUTTON ID_PAN\nEND\n");
    EXPECT_TRUE(Contains(out,
                         "toolBarIds0[] = {static_cast<unsigned>(1176), static_cast<unsigned>(0), "
                         "static_cast<unsigned>(ID_PAN), 0}"));
    EXPECT_TRUE(Contains(out, "{static_cast<unsigned>(20640), 16, 15, toolBarIds0, 3}"));
    EXPECT_TRUE(Contains(out, "toolBars, 1};"));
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
    };
    for (const Case& c : cases) {
        try {
            Compile(c.script);
            ADD_FAILURE() << c.script;
        } catch (const RcError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

}  // namespace
