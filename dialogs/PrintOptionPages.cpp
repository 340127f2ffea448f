// The pages of the print-option sheet, by the names the print plug-in asks for: "General",
// "Spot colors", "Screening", "Layout" and "Everglaze". Each page class adds its maker here.
#include "dialogs/PrintOptionDialog.h"

const std::map<std::string, PrintOptionDialog::PageMaker>& ProgramPrintPages() {
    static const std::map<std::string, PrintOptionDialog::PageMaker> pages;
    return pages;
}
