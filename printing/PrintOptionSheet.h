#pragma once
#include <string>
#include <vector>

class CWnd;
class ColorUsageScanner;
class QBXOptsDb;
class VeltoEG;

// The print-option sheet that the print plug-in shows before a job: its caption, name and pages,
// each working on the job options. The dialogs provide the real one.
class PrintOptionSheet {
  public:
    struct Setup {
        CWnd* parent = nullptr;
        std::string caption;  // "Print"
        std::string name;     // "Ostrel print"
        // "General", "Spot colors", "Screening" (not for a ripped raster file), "Layout", "Everglaze".
        std::vector<std::string> pages;
        QBXOptsDb* jobOptions = nullptr;
        QBXOptsDb* prefs = nullptr;
        ColorUsageScanner* analysis = nullptr;
        std::string input;
        std::string* outputName = nullptr;
        VeltoEG* model = nullptr;  // for every page but General and Screening
    };

    virtual ~PrintOptionSheet() = default;
    // 0 OK, 2 cancelled, -1 when the sheet could not be created.
    virtual int Run(const Setup& setup) = 0;
};
