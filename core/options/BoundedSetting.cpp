/*
 * Turns the text of a setting into a whole number within the caller's bounds and reports an odd
 * value a single time, remembering under a lock what has been said.
 */
#include "core/options/BoundedSetting.h"

#include "core/options/QBXOptsDb.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

namespace {

// Each value that was not taken is said once, not at every read (some are read each second).
bool FirstTimeSaid(const std::string& what) {
    static std::mutex mutex;
    static std::set<std::string> said;
    std::lock_guard<std::mutex> lock(mutex);
    return said.insert(what).second;
}

}  // namespace

long BoundedSetting(const QBXOptsDb& db, const char* key, long fallback, long low, long high,
                    const std::string& where) {
    const char* text = db.GetString(key, nullptr);
    if (!text) return fallback;
    char* end = nullptr;
    const double number = std::strtod(text, &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    // Blanks after the number are allowed but other text is not: "12 " gives 12, "12mm" the
    // default. An empty text leaves end at text and so counts as no number.
    const bool isNumber = end != text && end && *end == '\0' && !std::isnan(number);
    long value = fallback;
    std::string why = "not a number";
    // The bounds are tested before rounding: with high 10, a 10.4 is reported as outside, not as a
    // fraction.
    if (isNumber && (number < double(low) || number > double(high))) {
        value = number < double(low) ? low : high;
        why = "outside " + std::to_string(low) + " to " + std::to_string(high);
    } else if (isNumber) {
        value = std::lround(number);
        if (double(value) == number) return value;
        why = "not a whole number";
    }
    // The text is part of the key, so a changed value is reported again.
    if (FirstTimeSaid(where + '\n' + key + '\n' + text))
        std::fprintf(stderr, "The setting \"%s\" of %s is \"%s\", which is %s: %ld is used.\n", key, where.c_str(),
                     text, why.c_str(), value);
    return value;
}
