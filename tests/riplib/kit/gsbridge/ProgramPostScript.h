#pragma once
#include <string>
#include <vector>

// The PostScript that the program sends into the library before and around the
// input, as its job-processing code writes it, for the values a test chooses.
namespace gsbridge_test {

// A channel that is not printed but cut: its handling "Cut line" or "Trimweave".
enum class Cut { None, Line, Trimweave };

struct Channel {
    std::string name;  // output name ("RedSpot" for a spot "Red" after the renaming)
    std::string old;   // the name the file uses
    Cut cut = Cut::None;
};

// The print plug-in's separation set-up, with the cut-out plate when cutout is
// set; cut channels switch on the flattening of paths.
std::string ChannelsText(const std::vector<Channel>& channels, bool cutout);

struct ScreenEntry {
    std::string name;  // "Default" for "(*)"
    double frequency;
    double angle;
    std::string spot;
};
// The whole job's screens (halftone type 5); appends a Default entry like the
// program when none is listed.
std::string ScreeningText(const std::vector<ScreenEntry>& entries);

std::string PageDeviceText(int orientation, bool mirror, bool negative);
std::string OverprintText(bool forceBlack, bool preserve, bool preseparated);

// The prolog before a PostScript file and the EPS wrapper around one.
std::string PostScriptProlog(double width, double height, double sx, double sy, double llx, double lly);
std::string EpsText(const std::string& file, double width, double height, double llx, double lly, bool addShowpage);

// The PDF feed: PDFfile, then per page the size procedure and the page text, then "pop".
struct PdfPagePlacement {
    double width, height, llx, lly, sx, sy;
};
std::string PdfFileText(const std::string& path);
std::string PdfPageText(int pageIndex, const PdfPagePlacement& placement);

}  // namespace gsbridge_test
