#pragma once
#include <array>
#include <map>
#include <string>
#include <vector>

namespace kitapi {

// A screen as the job set it for one colorant.
struct PageScreen {
    double frequency = 0;      // lines per inch
    double angle = 0;          // degrees
    std::string spotFunction;  // a name of the screen dictionary ("Ellipse"), or empty
    // A spot function that is no entry of the screen dictionary, sampled row by row
    // on a sampledSize x sampledSize grid over [-1, 1] x [-1, 1] (cell centres).
    std::vector<double> sampledSpot;
    int sampledSize = 0;

    bool operator==(const PageScreen&) const = default;
};

// An original PDF page that PDFpage placed on the distilled page: pdffront draws it
// where the page's marked-content tag "QBXPDFPage.<index>" stands.
struct PlacedPdfPage {
    int index = 0;  // order on the distilled page, from 0
    // The original as the bridge holds it open for the load (the bridge's to
    // close): the job may have put another file under its name since.
    int pdfFile = -1;
    int pageNumber = 0;                              // from 1
    std::array<double, 6> matrix{1, 0, 0, 1, 0, 0};  // PDF user space -> the page's default user space
};

// The kit's page device as the job left it for one page. Values the job never set
// keep these defaults.
struct PageState {
    double pageWidth = 612;  // points
    double pageHeight = 792;
    double xResolution = 0;  // HWResolution in dots per inch; 0 = not set
    double yResolution = 0;
    std::string processColorModel;  // "DeviceCMYK", ...; empty = not set
    bool separations = false;
    std::vector<std::string> separationColorNames;
    std::vector<std::string> separationOrder;   // order numbers 1..n follow this order
    std::map<std::string, PageScreen> screens;  // colorant -> screen; "Default" for the others
    int orientation = 0;                        // 0 to 3
    bool mirrorPrint = false;
    bool negativePrint = false;
    bool useCIEColor = false;
    bool lockScreens = false;
    bool blackOverprint = false;
    bool cmykOverprint = false;
    std::vector<PlacedPdfPage> pdfPages;
    // Fonts the job asked for that were missing: font name -> SubstFontName of
    // the font put in their place. They stay defined, so this lasts for the load.
    std::map<std::string, std::string> substitutedFonts;
};

// A page that pdfwrite finished: its single-page PDF and the state it was painted with.
struct PageDone {
    int pageNumber = 0;   // from 1, in the order of the job's showpages
    std::string pdfPath;  // in the job's temporary folder; removed at Shutdown
    // The file as the bridge checked it, open for reading while the page is
    // handed over (the bridge closes it); -1: read it by its path. The job's
    // interpreter goes on while its page is rendered, so its folder may hold
    // something else under that name by then.
    int pdfFile = -1;
    PageState state;
};

}  // namespace kitapi
