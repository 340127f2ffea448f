#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "dialogs/CPrintPropertyPage.h"
#include "printing/PrintOptionSheet.h"

class VeltoEG;

// The print plug-in's option sheet as the user sees it: a CPrintPropertySheet with a page for
// each name the plug-in asks for, made by the page makers known here.
class PrintOptionDialog : public PrintOptionSheet {
  public:
    using PageMaker = std::function<std::unique_ptr<CPrintPropertyPage>(const CPrintPropertyPage::Args&, VeltoEG*)>;

    // With the program's pages.
    PrintOptionDialog();

    // Makes the pages of that name with maker from now on (a null maker: none).
    void SetPageMaker(const std::string& name, PageMaker maker);
    bool HasPage(const std::string& name) const { return m_makers.count(name) != 0; }

    // 0 OK, 2 cancelled, -1 when the sheet could not be created or shown. Pages the plug-in
    // names that no maker makes are left out.
    int Run(const Setup& setup) override;

  protected:
    // The sheet's modal loop; a test plays it.
    virtual INT_PTR RunSheet(class CPrintPropertySheet& sheet);

  private:
    std::map<std::string, PageMaker> m_makers;
};

// The program's pages by the names the print plug-in gives them.
const std::map<std::string, PrintOptionDialog::PageMaker>& ProgramPrintPages();

// Makes the print plug-in show this sheet for its options.
void InstallPrintOptionDialog();
