/*
 * Marks the job options that hold resolutions or lengths, and fills a preferences store with the
 * RIP's defaults. The marking runs once, as the initialiser of a file-level constant. The defaults
 * are written on request and combine fixed values, a directory derived from the program's path and
 * a page size chosen by unit.
 */
#include "jobs/rip/RIPOptions.h"

#include "core/options/QBXOptsDb.h"
#include "core/units/PUnitCode.h"
#include "platform/win32/win32_files.h"

namespace {

struct DefaultPage {
    int unit;
    double width, height;
};
// Sizes are in the row's own unit: 51 by 66 picas is 8.5 by 11 inches at 6 picas to the inch.
constexpr DefaultPage kDefaultPages[] = {{PUnit_Inches, 8.5, 11}, {PUnit_Millimeters, 210, 297}, {PUnit_Picas, 51, 66}};

// Resolution- and length-valued job options, for the update of old option files.
const bool kQuantityKeysRegistered = [] {
    for (const char* key : {"rasterResolution", "rasterResolutionX", "rasterResolutionY", "ctlwLWResolution",
                            "ctlwCTResolution", "raspsPreviewResolution", "raspsProofResolution", "outputTNResolution"})
        QBXOptsDb::RegisterResolutionOption(key);
    for (const char* key : {"layPgSzHeight", "layPgSzWidth", "layScaleHeight", "layScaleWidth"})
        QBXOptsDb::RegisterLengthOption(key);
    return true;
}();

}  // namespace

void SetRIPPrefsDefaults(QBXOptsDb& prefs, int unit) {
    (void)kQuantityKeysRegistered;
    char program[4096] = "";
    const DWORD n = GetModuleFileNameA(nullptr, program, sizeof program);
    // A result that fills the buffer means a truncated path, which is treated as empty.
    std::string libdir(program, n < sizeof program ? n : 0);
    const size_t slash = libdir.rfind('/');
    // "/opt/app/rip" gives "/opt/app/lib/kelv3".
    libdir = slash == std::string::npos ? libdir : libdir.substr(0, slash + 1) + "lib/kelv3";
    prefs.SetString("libdir", libdir.c_str());
    prefs.SetInt("totalsize", 67108864);
    for (const DefaultPage& page : kDefaultPages) {
        if (page.unit == unit) {
            prefs.SetDouble("defPageHeight", page.height);
            prefs.SetDouble("defPageWidth", page.width);
        }
    }
    prefs.SetString("psLevel", "3");
}
