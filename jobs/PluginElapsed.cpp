// A job's duration as the log shows it.
#include <cstring>

#include "core/base/StringResource.h"
#include "jobs/Plugin.h"

namespace {

// One wording, chosen by the pair of units and by whether each number is exactly 1.
struct ElapsedForm {
    bool large;  // hours (or minutes)
    bool oneLarge;
    bool oneSmall;
    unsigned id;
    const char* fallback;
};

// Hours with minutes, or minutes with seconds, each in the singular or plural.
constexpr ElapsedForm kForms[] = {
    {true, true, true, 294, "%1!d! hour, %2!d! minute"},
    {true, true, false, 297, "%1!d! hour, %2!d! minutes"},
    {true, false, true, 295, "%1!d! hours, %2!d! minute"},
    {true, false, false, 298, "%1!d! hours, %2!d! minutes"},
    {false, true, true, 304, "%1!d! minute, %2!d! second"},
    {false, true, false, 313, "%1!d! minute, %2!d! seconds"},
    {false, false, true, 308, "%1!d! minutes, %2!d! second"},
    {false, false, false, 317, "%1!d! minutes, %2!d! seconds"},
};

// The table covers all eight mixes of the three tests, so one row always matches: hours with 1 and
// 5 picks id 297, singular hour and plural minutes. Zero counts as plural.
std::string Pair(bool hours, long large, long small) {
    for (const ElapsedForm& form : kForms)
        if (form.large == hours && form.oneLarge == (large == 1) && form.oneSmall == (small == 1))
            return FormatStringText(form.id, form.fallback, {large, small});
    return {};
}

}  // namespace

std::string Plugin::FormatElapsed() const {
    const long e = static_cast<long>(m_finishTime - m_rows[0].start);
    // Here m counts all the minutes, so the hour form subtracts 60 * h: 3725 seconds give h 1, m
    // 62 and s 5, and pass on 1 and 2; the seconds are dropped.
    const long h = e / 3600, m = e / 60, s = e % 60;
    if (h > 0) return Pair(true, h, m - 60 * h);
    if (m == 0)
        return s == 1 ? FormatStringText(306, "%1!d! second", {s}) : FormatStringText(311, "%1!d! seconds", {s});
    return Pair(false, m, s);
}

void Plugin::FormatElapsed(char* out, size_t size) const {
    if (size == 0) return;
    const std::string text = FormatElapsed();
    // Keeps one byte for the terminator: ten characters into a size of 8 copy 7.
    const size_t n = text.size() < size ? text.size() : size - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}
