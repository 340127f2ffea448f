// The pages of the print-option sheet, by the names the print plug-in asks for: "General",
// "Spot colors", "Screening", "Layout" and "Everglaze". Each page class adds its maker here.
#include "dialogs/CPagePrintEverglaze.h"
#include "dialogs/CPagePrintGeneral.h"
#include "dialogs/CPagePrintLayout.h"
#include "dialogs/CPagePrintScreening.h"
#include "dialogs/CPagePrintSpotColors.h"
#include "dialogs/PrintOptionDialog.h"

namespace {

template <class Page>
std::unique_ptr<CPrintPropertyPage> Make(const CPrintPropertyPage::Args& args, VeltoEG*) {
    return std::make_unique<Page>(args);
}

template <class Page>
std::unique_ptr<CPrintPropertyPage> MakeWithModel(const CPrintPropertyPage::Args& args, VeltoEG* model) {
    return std::make_unique<Page>(args, model);
}

}  // namespace

const std::map<std::string, PrintOptionDialog::PageMaker>& ProgramPrintPages() {
    static const std::map<std::string, PrintOptionDialog::PageMaker> pages = {
        {"General", Make<CPagePrintGeneral>},        {"Everglaze", MakeWithModel<CPagePrintEverglaze>},
        {"Layout", MakeWithModel<CPagePrintLayout>}, {"Spot colors", MakeWithModel<CPagePrintSpotColors>},
        {"Screening", Make<CPagePrintScreening>},
    };
    return pages;
}
