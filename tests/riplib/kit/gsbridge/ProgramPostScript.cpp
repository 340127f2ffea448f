/*
 * Assembles PostScript fragments as strings; nothing is executed here. The functions keep no state
 * between calls, so the caller decides the order in which the fragments reach the interpreter.
 * Inside a fragment the order matters, because later operators rely on the dictionaries, operand
 * stack and matrix left by earlier ones.
 */
#include "tests/riplib/kit/gsbridge/ProgramPostScript.h"

#include "jobs/rip/PSText.h"

#include <cstdio>

namespace gsbridge_test {

namespace {

// Surplus arguments are ignored, so callers with fewer than six values pass zeros. The result is
// cut at 511 characters, and the page size procedure in PdfPageText already takes most of that.
std::string Format(const char* format, double a, double b, double c, double d, double e, double f) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, a, b, c, d, e, f);
    return buffer;
}

// Goes through strings and cvn because a name such as "Shape mask" holds a space, which a plain
// /name cannot.
std::string NameArray(const std::vector<std::string>& names) {
    std::string text = "[\n";
    for (const std::string& name : names) text += "(" + name + ") cvn\n";
    return text + "]";
}

}  // namespace

// Names and olds grow together, so equal indexes pair a new name with the file's own. A printed
// RedSpot (old Red) and a Line channel (old Die) give the order [RedSpot], the names [RedSpot,
// Contour] and the olds [Red, Die].
std::string ChannelsText(const std::vector<Channel>& channels, bool cutout) {
    std::vector<std::string> order, names, olds;
    bool flatten = false;
    for (const Channel& channel : channels) {
        if (channel.cut == Cut::None) {
            order.push_back(channel.name);
            names.push_back(channel.name);
        } else {
            // A channel that is cut, not printed: a named colour the plates leave
            // out, drawn with flattened paths.
            names.push_back(channel.cut == Cut::Line ? "Contour" : "Trimweave");
            flatten = true;
        }
        olds.push_back(channel.old);
    }
    if (cutout) {
        order.push_back("Shape mask");
        names.push_back("Shape mask");
        olds.push_back("Shape mask");
    }
    std::string text = "<<\n/SeparationOrder " + NameArray(order) + "\n/SeparationColorNames  " + NameArray(names) +
                       "\n>>\nsetpagedevice\n";
    if (cutout) {
        // BeginPage gets the page count as an operand, hence the pop. initclip widens the clip to
        // the whole page before the fill, and gsave and grestore keep colour and clip from leaking
        // into the page.
        text +=
            "false setoverprint % turn overprinting off\n<<\n/BeginPage {\npop\ngsave\n"
            "% 100% fill of cutout plate\n[/Separation (Shape mask) cvn /DeviceGray {} ] setcolorspace\n"
            "1 setcolor\ninitclip clippath fill\ngrestore\n}\n>>\nsetpagedevice\n";
    }
    text += "userdict begin\n";
    if (flatten) {
        // Flatness is set before setflat is turned into a no-op. The old operators are saved
        // first, since the new definitions call them.
        text +=
            "0 setflat\n/setflat { pop } bind def\n/ostroke /stroke load bind def\n/stroke {\n\tflattenpath ostroke\n"
            "} bind def\n/ofill /fill load bind def\n/fill {\n\tflattenpath ofill\n} bind def\n"
            "/oclip /clip load bind def\n/clip {\n\tflattenpath oclip\n} bind def\n";
    }
    // bind must run before def: it ties the inner setoverprint to the operator, so that the
    // procedure does not call itself.
    if (cutout) text += "/setoverprint {\npop false setoverprint\n} bind def\n";
    text += "% Spot stuff\n/origcolorname " + NameArray(olds) + " def\n/newcolorname " + NameArray(names);
    return text + kSpotProcedures;
}

std::string ScreeningText(const std::vector<ScreenEntry>& entries) {
    std::string text =
        "userdict begin << /LockScreens false >> setuserparams << /HalftoneName /LumetraScreens /HalftoneType 5";
    bool sawDefault = false;
    for (const ScreenEntry& e : entries) {
        char buffer[512];
        std::snprintf(buffer, sizeof buffer,
                      "\n(%s) cvn <</HalftoneType 1 /Frequency %lf /Angle %lf /SpotFunction LumetraScreenDict /%s get",
                      e.name.c_str(), e.frequency, e.angle, e.spot.c_str());
        text += buffer;
        text += " >>\n";
        sawDefault = sawDefault || e.name == "Default";
    }
    if (!sawDefault) {
        // A type 5 halftone must have a Default entry, so the last screen is reused: Cyan at 15
        // and then Black at 45 give a Default at 45. The list must not be empty.
        const ScreenEntry& last = entries.back();
        char buffer[512];
        std::snprintf(
            buffer, sizeof buffer,
            "/Default <</HalftoneType 1 /Frequency %lf /Angle %lf /SpotFunction LumetraScreenDict /%s get >>\n",
            last.frequency, last.angle, last.spot.c_str());
        text += buffer;
    }
    return text + ">> sethalftone\n<< /LockScreens true >> setuserparams end\n";
}

std::string PageDeviceText(int orientation, bool mirror, bool negative) {
    return "<</Orientation " + std::to_string(orientation) + ">>setpagedevice\n" + "<</MirrorPrint " +
           (mirror ? "true" : "false") + ">>setpagedevice\n" + "<</NegativePrint " + (negative ? "true" : "false") +
           ">>setpagedevice\n";
}

std::string OverprintText(bool forceBlack, bool preserve, bool preseparated) {
    // Inverted on purpose of the flags: a preseparated job gets false for both.
    std::string word = preseparated ? "false" : "true";
    return std::string("<</BlackOverprint ") + (forceBlack ? "true" : "false") + " /CMYKOverprint " +
           (preserve ? "true" : "false") + ">>setuserparams\n" + "userdict begin /AGMCORE_in_rip_sep " + word +
           " def /AGM_preserve_spots " + word + " def end\n" + "userdict begin /EnableOstrelPDFilter true def end\n";
}

std::string PostScriptProlog(double width, double height, double sx, double sy, double llx, double lly) {
    // The translation applies to coordinates before the scale: with sx 2 and llx 10, x = 15 lands
    // at 10.
    return Format("<< /PageSize [%f %f] >> setpagedevice %f %f scale %f %f translate\n", width, height, sx, sy, -llx,
                  -lly);
}

std::string EpsText(const std::string& file, double width, double height, double llx, double lly, bool addShowpage) {
    // The mark lets cleartomark drop operands the file leaves behind, so restore finds the save
    // object beneath.
    std::string text = "save mark\n" + PostScriptProlog(width, height, 1, 1, llx, lly) + file;
    if (addShowpage) text += "\nsystemdict /showpage get exec\n";
    return text + "cleartomark restore\n";
}

std::string PdfFileText(const std::string& path) {
    char buffer[4200];
    // The doubled percent signs print as single ones: /a.pdf becomes (%os%/a.pdf).
    std::snprintf(buffer, sizeof buffer, "(%%os%%%s) () cvn PDFfile\n", path.c_str());
    return buffer;
}

std::string PdfPageText(int pageIndex, const PdfPagePlacement& p) {
    // Odd quarter turns swap width and height, and each turn is paired with a translation that
    // brings the page back into positive coordinates.
    std::string text = Format(
        "userdict begin /xPDFsetpagesize { 6 dict begin /Width %f def /Height %f def PDFpagerotation neg /Rotation "
        "exch def Rotation 90 div 3 and dup 0 eq { Width Height PDFdosetpagesize } if dup 1 eq { Height Width "
        "PDFdosetpagesize Height 0 translate 90 rotate } if dup 2 eq { Width Height PDFdosetpagesize Width Height "
        "translate 180 rotate } if 3 eq {Height Width PDFdosetpagesize 0 Width translate -90 rotate } if %f %f "
        "translate end } binddef end\n",
        p.width, p.height, -p.llx, -p.lly, 0, 0);
    char buffer[512];
    // Page numbers start at 1, so index 0 asks for page 1.
    std::snprintf(buffer, sizeof buffer,
                  "dup mark 1 index gsave dup %d xPDFsetpagesize %f %f scale dup mark exch %d PDFpage  cleartomark "
                  "showpage grestore\n",
                  pageIndex + 1, p.sx, p.sy, pageIndex + 1);
    return text + buffer;
}

}  // namespace gsbridge_test
