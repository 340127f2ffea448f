// The settings of a program run in a test's own folder: "Main.prf" dropping files on the print
// plug-in, one job at a time, "print.prf" with one configured printer of the eg0 model, and
// "reprint.prf" reprinting to the same printer.
#pragma once

#include <sys/stat.h>

#include <string>

#include "core/options/QBXOptsDb.h"

namespace app_test {

// Writes the files into folder + "/Resources" (made when missing), the temporary folder temp,
// the ripped files into outputDir, the RIP library's start-up files from libdir; 0 when all
// were saved.
inline int WriteProgramSettings(const std::string& folder, const std::string& temp, const std::string& outputDir,
                                const std::string& libdir, const char* printerType, const std::string& printer) {
    const std::string resources = folder + "/Resources/";
    ::mkdir(resources.c_str(), 0700);
    QBXOptsDb prefs;
    prefs.Create();
    prefs.SetString("temp", temp);
    prefs.SetString("dropRIP", "print");
    prefs.SetLong("maxHFJobs", 1L);
    prefs.SetLong("hfMinimumDiskSpace", 0L);
    QBXOptsDb print;
    print.Create();
    print.SetString("temp", temp);
    print.SetString("outputDir", outputDir);
    print.SetString("libdir", libdir);
    print.SetString("printing_printer_model", "eg0");
    print.SetString("printing_printer_type", printerType);
    print.SetString("printing_printer", printer);
    print.AddItem("printing_printer_list", printer.c_str());
    // The reprint plug-in's own layer: without it the reprint takes the print defaults.
    QBXOptsDb reprint;
    reprint.Create();
    reprint.SetString("printing_printer_type", printerType);
    reprint.SetString("printing_printer", printer);
    if (const int r = prefs.Save((resources + "Main.prf").c_str())) return r;
    if (const int r = print.Save((resources + "print.prf").c_str())) return r;
    return reprint.Save((resources + "reprint.prf").c_str());
}

}  // namespace app_test
