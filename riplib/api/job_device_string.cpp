#include "riplib/api/job_device_string.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

namespace {

// The strings of this load's qbxdevice calls; a job that calls it in a loop
// keeps only the last few.
constexpr size_t kIssuedKept = 16;
std::deque<std::string>& issued() {
    static std::deque<std::string> strings;
    return strings;
}

// Options whose value names a file, with the configuration's field that may be named.
struct PathKey {
    const char* key;
    const char* kelv_config::*field;  // nullptr: no configuration names one for the library
};
const PathKey kPathKeys[] = {
    {";filename=", &kelv_config::ofn},
    {";temp=", &kelv_config::tempfn},
    {";extract=", &kelv_config::corvella_extract_fn},
    {";sextract=", &kelv_config::velto_extract_fn},
    {";iccout=", &kelv_config::iccout},
    {";iccvecin=", &kelv_config::iccvecin},
    {";iccrasin=", &kelv_config::iccrasin},
    {";iccoi=", nullptr},
    {";iccsim=", nullptr},
};

// The option database's bounds: a value outside [low, high] is refused; one
// above cap (when cap is set) is brought down to it; zero may stand for "none".
struct NumberKey {
    const char* key;
    double low, high;
    bool zero;
    double cap;
};
const NumberKey kNumberKeys[] = {
    {";supersample=", -1e9, 10, true, 0},  // 0 and below: no supersampling
    {";dpi=", 10, 4000, false, 0},
    {";lwdpi=", 10, 4000, false, 0},
    {";ydpi=", 10, 2000, true, 0},
    {";ctdpi=", 10, 2000, false, 0},
    {";ncolors=", 0, 256, true, 0},
    {";bluenoise=", 0, 100, true, 0},
    {";vp=", 2, 1e9, false, 0},
    {";bandsize=", -1e18, 1e18, true, 128000000},
    {";totalsize=", -1e18, 1e18, true, 256000000},
};

std::string format_number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

std::string bound_text(const NumberKey& k) {
    std::string text = k.low <= -1e9   ? "at most " + format_number(k.high)
                       : k.high >= 1e9 ? "at least " + format_number(k.low)
                                       : format_number(k.low) + " to " + format_number(k.high);
    return k.zero ? text + " (or 0)" : text;
}

// One item (";key=value"): its problem, or empty; a capped value rewritten.
std::string check_item(std::string& item, const kelv_config& config) {
    const size_t equals = item.find('=');
    if (equals == std::string::npos) return {};
    const std::string key = item.substr(0, equals + 1);
    const std::string value = item.substr(equals + 1);
    for (const PathKey& p : kPathKeys) {
        if (key != p.key) continue;
        const char* allowed = p.field != nullptr ? config.*p.field : nullptr;
        if (allowed != nullptr && value == allowed) return {};
        return "it names a file the configuration does not (" + key + ")";
    }
    for (const NumberKey& n : kNumberKeys) {
        if (key != n.key) continue;
        char* end = nullptr;
        const double number = std::strtod(value.c_str(), &end);
        if (end == value.c_str()) return {};  // no number: the device reads it as it reads any
        if (n.zero && number == 0) return {};
        if (!(number >= n.low && number <= n.high)) return key + value + " is outside " + bound_text(n);
        if (n.cap > 0 && number > n.cap) item = key + format_number(n.cap) + std::string(end);
        return {};
    }
    return {};
}

}  // namespace

void kelv_device_string_issued(const char* text) {
    if (text == nullptr) return;
    std::deque<std::string>& strings = issued();
    strings.emplace_back(text);
    if (strings.size() > kIssuedKept) strings.pop_front();
}

bool kelv_device_string_is_issued(const char* text) {
    if (text == nullptr) return false;
    for (const std::string& s : issued()) {
        if (s == text) return true;
    }
    return false;
}

void kelv_device_strings_reset() { issued().clear(); }

std::string kelv_job_device_string_problem(const std::string& text, const kelv_config& config, std::string* bounded) {
    size_t start = text.find(';');
    std::string out = text.substr(0, start);
    while (start != std::string::npos) {
        const size_t next = text.find(';', start + 1);
        std::string item = text.substr(start, next == std::string::npos ? std::string::npos : next - start);
        if (std::string problem = check_item(item, config); !problem.empty()) return problem;
        out += item;
        start = next;
    }
    if (bounded != nullptr) *bounded = out;
    return {};
}
