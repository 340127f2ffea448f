// QBXOptsDb: the application preferences written when "Main.prf" is missing.
#include <algorithm>
#include <string>

#include "core/base/PathSeparator.h"
#include "core/options/QBXOptsDb.h"
#include "platform/win32/win32.h"

namespace {

// The system's temporary folder without its trailing separator, unless that is its only one.
std::string TemporaryFolder() {
    char buffer[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathA(sizeof buffer, buffer);
    std::string folder = length > 0 && length < sizeof buffer ? std::string(buffer, length) : std::string();
    const auto separators = std::count_if(folder.begin(), folder.end(), IsPathSeparator);
    if (EndsInPathSeparator(folder) && separators > 1) folder.pop_back();
    return folder;
}

}  // namespace

bool UseMetricUnits() {
    TIME_ZONE_INFORMATION zone = {};
    const DWORD kind = GetTimeZoneInformation(&zone);
    if (kind == TIME_ZONE_ID_INVALID || kind == TIME_ZONE_ID_UNKNOWN) return false;
    // The American zones from UTC-5 to UTC-11 measure in inches.
    return zone.Bias < 300 || zone.Bias > 660;
}

bool QBXOptsDb::SetAppDefaults() {
    if (Create() != 0) return false;
    struct Flag {
        const char* key;
        bool value;
    };
    static const Flag kFlags[] = {
        {"writeHFLog", true},
        {"hfAutoStart", false},
        {"hfRecurseSubDirs", true},
        {"hfPreserveSubDirs", false},
    };
    SetString("temp", TemporaryFolder());
    SetString("units", UseMetricUnits() ? "millimeters" : "inches");
    SetLong("maxHFJobs", 1);
    SetLong("maxHFJobsInLog", 1);
    for (const Flag& flag : kFlags) SetBool(flag.key, flag.value);
    SetString("dropRIP", "print");
    SetInt("thumbMaxHeight", 64);
    SetInt("thumbMaxWidth", 64);
    return true;
}
