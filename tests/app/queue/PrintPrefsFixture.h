// The print plug-in's preferences as the queue's end-to-end tests set them: the plug-in's defaults,
// the test's temporary and output folders, and one configured printer of the eg0 model.
#pragma once

#include <string>

#include "printing/PluginPrint.h"

namespace queue_test {

// Sets print's preferences and saves them as "print.prf" in the resource folder; SaveRes's result.
inline int SavePrintPrefs(PluginPrint& print, const std::string& temp, const std::string& outputDir,
                          const char* printerType, const std::string& printer) {
    QBXOptsDb& prefs = print.GetPrefs();
    prefs.Create();
    print.SetPrefsDefaults();
    prefs.SetString("temp", temp);
    prefs.SetString("outputDir", outputDir);
    prefs.SetString("printing_printer_model", "eg0");
    prefs.SetString("printing_printer_type", printerType);
    prefs.SetString("printing_printer", printer);
    prefs.AddItem("printing_printer_list", printer.c_str());
    return prefs.SaveRes("print.prf");
}

}  // namespace queue_test
