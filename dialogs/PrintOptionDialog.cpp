/*
 * Shows print options as a modal property sheet. Run packs the setup into page arguments, has the
 * maker registered under each requested name build a page, adds the pages in the order asked, and
 * turns the sheet's result into 0, 2 or -1. The makers are this object's own copy of the program's
 * table, so SetPageMaker changes no other dialog.
 */
#include "dialogs/PrintOptionDialog.h"

#include <cstring>
#include <vector>

#include "dialogs/CPrintPropertySheet.h"
#include "printing/PluginPrint.h"

PrintOptionDialog::PrintOptionDialog() : m_makers(ProgramPrintPages()) {}

void PrintOptionDialog::SetPageMaker(const std::string& name, PageMaker maker) {
    if (maker) m_makers[name] = std::move(maker);
    else m_makers.erase(name);
}

INT_PTR PrintOptionDialog::RunSheet(CPrintPropertySheet& sheet) { return sheet.DoModal(); }

int PrintOptionDialog::Run(const Setup& setup) {
    if (!setup.jobOptions) return -1;
    // The General page names the ripped file in a buffer of a path's size.
    char output[261] = "";
    // At most 260 characters are copied, so the zeroed last byte still ends the text; a longer
    // name is cut.
    if (setup.outputName) std::strncpy(output, setup.outputName->c_str(), sizeof output - 1);
    // The arguments hold bare pointers into setup and output, which must outlive the pages.
    const CPrintPropertyPage::Args args{setup.jobOptions, setup.prefs, setup.analysis, setup.input.c_str(), output};

    CPrintPropertySheet sheet(setup.jobOptions, 799, setup.parent);
    if (!setup.caption.empty()) sheet.SetTitle(setup.caption.c_str());
    // Declared after the sheet: the pages go first, once the sheet has closed.
    std::vector<std::unique_ptr<CPrintPropertyPage>> pages;
    for (const std::string& name : setup.pages) {
        auto maker = m_makers.find(name);
        if (maker == m_makers.end()) continue;
        if (auto page = maker->second(args, setup.model)) {
            sheet.AddPage(page.get());
            pages.push_back(std::move(page));
        }
    }
    const INT_PTR result = RunSheet(sheet);
    if (result == IDOK) {
        if (setup.outputName) *setup.outputName = output;
        return 0;
    }
    // A result of 0 is a failure only when the sheet never got initialized; otherwise it counts as
    // cancelled.
    if (result < 0 || (result == 0 && !sheet.IsInitialized())) return -1;
    return 2;
}

void InstallPrintOptionDialog() { PluginPrint::SetOptionSheet(std::make_shared<PrintOptionDialog>()); }
