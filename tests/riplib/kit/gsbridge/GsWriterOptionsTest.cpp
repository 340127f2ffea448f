/*
 * Feeds semicolon-separated option strings to Ps2psArguments and looks for the Ghostscript
 * switches expected in return. Each expected switch is searched for anywhere in the list, so
 * neither the order of the switches nor extra ones make a test fail. Only the malformed values at
 * the end are checked by absence.
 */
#include "riplib/kit/gsbridge/GsWriterOptions.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using gsbridge::Ps2psArguments;

// Compares whole arguments, so "-r60" does not count as found when the list holds "-r600".
bool Has(const std::vector<std::string>& args, const std::string& arg) {
    return std::find(args.begin(), args.end(), arg) != args.end();
}

// The record's fill defaults give this string; each option reaches its control.
TEST(GsWriterOptions, MapsTheXlatOptionsOntoGhostscriptsWriter) {
    const auto args = Ps2psArguments(
        "xlat;level2;prefspace=DeviceCMYK;binary;noicc;nocie;lzw;preservebbox;multiple;dpi=600.00;temp=/t/x;"
        "filename=/o/out.ps");
    for (const char* expected :
         {"-sDEVICE=ps2write", "-dLanguageLevel=2", "-sColorConversionStrategy=CMYK", "-dASCII85EncodePages=false",
          "-dColorImageFilter=/LZWEncode", "-dAutoFilterGrayImages=false", "-dEmbedAllFonts=false", "-r600"}) {
        EXPECT_TRUE(Has(args, expected)) << expected;
    }
}

TEST(GsWriterOptions, EpsDctAndKeptSpaces) {
    // This string asks for DeviceCMYK like the first test but has neither noicc nor nocie, and
    // here the colours are expected to stay unchanged.
    const auto args = Ps2psArguments("xlat;level3;prefspace=DeviceCMYK;opi;nodevicen;allfonts;dct;jpegquality=75;eps");
    for (const char* expected :
         {"-sDEVICE=eps2write", "-dLanguageLevel=3", "-sColorConversionStrategy=LeaveColorUnchanged",
          "-dPreserveOPIComments=true", "-dPreserveDeviceN=false", "-dEmbedAllFonts=true",
          "-dColorImageFilter=/DCTEncode", "-dJPEGQ=75", "-dASCII85EncodePages=true"}) {
        EXPECT_TRUE(Has(args, expected)) << expected;
    }
    // A quality out of range or a resolution that is no number is left to Ghostscript.
    const auto odd = Ps2psArguments("xlat;dct;jpegquality=500;dpi=abc");
    // Matching on the prefix catches the switch whatever value follows it.
    EXPECT_FALSE(std::any_of(odd.begin(), odd.end(), [](const std::string& a) { return a.rfind("-dJPEGQ", 0) == 0; }));
    EXPECT_FALSE(std::any_of(odd.begin(), odd.end(), [](const std::string& a) { return a.rfind("-r", 0) == 0; }));
}

}  // namespace
