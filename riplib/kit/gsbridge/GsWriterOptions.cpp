/*
 * Turns a semicolon-separated device string into the argument list for a Ghostscript run that
 * writes PostScript. The string is first parsed into a key-to-value map, and the arguments are
 * then appended in a fixed order, so the order of options in the string has no effect on the order
 * of the output. Two tables drive the on/off settings and the image filters. Numeric values that
 * are malformed or out of range add no argument.
 */
#include "riplib/kit/gsbridge/GsWriterOptions.h"

#include <cstdlib>
#include <map>
#include <string_view>

namespace gsbridge {

namespace {

// The options of the device string: key -> value ("" for a bare key).
std::map<std::string, std::string> ParseOptions(const std::string& deviceString) {
    std::map<std::string, std::string> options;
    // The text before the first ';' is the device name and is skipped; without a ';' the map stays
    // empty.
    size_t start = deviceString.find(';');
    while (start != std::string::npos) {
        size_t end = deviceString.find(';', start + 1);
        // For "xlat;dpi=600;eps" the first pass has start 4 and end 12, so 7 characters from 5
        // give "dpi=600".
        std::string item =
            deviceString.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
        size_t equals = item.find('=');
        // Only the first '=' splits, a repeated key keeps its last value, and empty items from
        // ";;" are dropped.
        if (!item.empty()) options[item.substr(0, equals)] = equals == std::string::npos ? "" : item.substr(equals + 1);
        start = end;
    }
    return options;
}

// A positive integer value, or 0.
int Number(const std::string& text) {
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    // The whole text must be the number: "85%" gives 0. The upper bound also rejects strtol's
    // overflow result before the cast to int.
    return end != text.c_str() && *end == '\0' && value > 0 && value <= 100000 ? int(value) : 0;
}

struct Switch {
    const char* key;
    const char* present;  // the argument when the option is there
    const char* absent;   // and when it is not (nullptr: Ghostscript's default)
};

const Switch kSwitches[] = {
    {"binary", "-dASCII85EncodePages=false", "-dASCII85EncodePages=true"},
    {"opi", "-dPreserveOPIComments=true", "-dPreserveOPIComments=false"},
    {"nodevicen", "-dPreserveDeviceN=false", nullptr},
    {"allfonts", "-dEmbedAllFonts=true", "-dEmbedAllFonts=false"},
    {"processdsc", "-dProcessDSCComments=true", "-dProcessDSCComments=false"},
};

// Image compression: one filter for every kind of image, chosen by the device string.
struct Compression {
    const char* key;
    const char* filter;
};

const Compression kCompressions[] = {
    {"lzw", "/LZWEncode"},
    {"flate", "/FlateEncode"},
    {"dct", "/DCTEncode"},
};

}  // namespace

std::vector<std::string> Ps2psArguments(const std::string& deviceString) {
    const std::map<std::string, std::string> options = ParseOptions(deviceString);
    auto has = [&](const char* key) { return options.count(key) != 0; };
    std::vector<std::string> args;
    args.push_back(has("eps") ? "-sDEVICE=eps2write" : "-sDEVICE=ps2write");
    for (const char* level : {"level1", "level2", "level3"}) {
        if (has(level)) args.push_back(std::string("-dLanguageLevel=") + level[5]);
    }
    // The preferred space is taken only where CIE and ICC spaces may not stay:
    // Ghostscript converts either everything or nothing.
    auto space = options.find("prefspace");
    if (space != options.end() && space->second == "DeviceCMYK" && has("nocie") && has("noicc"))
        args.push_back("-sColorConversionStrategy=CMYK");
    else args.push_back("-sColorConversionStrategy=LeaveColorUnchanged");
    for (const Switch& s : kSwitches) {
        const char* argument = has(s.key) ? s.present : s.absent;
        if (argument != nullptr) args.push_back(argument);
    }
    for (const Compression& c : kCompressions) {
        if (!has(c.key)) continue;
        for (const char* kind : {"Color", "Gray"}) {
            // With automatic choice left on, Ghostscript would pick the filter itself and pass
            // over the one named next.
            args.push_back(std::string("-dAutoFilter") + kind + "Images=false");
            args.push_back(std::string("-d") + kind + "ImageFilter=" + c.filter);
        }
    }
    if (has("ccitt")) args.push_back("-dMonoImageFilter=/CCITTFaxEncode");
    auto quality = options.find("jpegquality");
    if (quality != options.end() && Number(quality->second) > 0 && Number(quality->second) <= 100)
        args.push_back("-dJPEGQ=" + std::to_string(Number(quality->second)));
    auto dpi = options.find("dpi");
    if (dpi != options.end()) {
        double resolution = std::strtod(dpi->second.c_str(), nullptr);
        // Unlike Number, strtod accepts fractions and ignores trailing text: "299.5dpi" becomes
        // -r300. Text without a leading number reads as 0 and is dropped.
        if (resolution >= 1 && resolution <= 10000) args.push_back("-r" + std::to_string(int(resolution + 0.5)));
    }
    return args;
}

}  // namespace gsbridge
