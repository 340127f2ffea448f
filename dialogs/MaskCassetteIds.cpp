/*
 * Checks the three id texts from left to right and stops at the first one at fault; a text that
 * gives 0 counts as an empty box, and only the first box must be filled.
 */
#include "dialogs/MaskCassetteIds.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "printers/models/VeltoEG.h"

int MaskCassetteIdValue(const std::string& text) {
    // strtol sets errno on overflow but does not clear it, so an old ERANGE would be mistaken for
    // a new one.
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // Far outside the ids either way; kept in range so that the check still refuses it.
    if (value > INT_MAX || errno == ERANGE) return value < 0 ? INT_MIN : INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

MaskCassetteIdCheck CheckMaskCassetteIds(const std::string (&texts)[3], int maxId, int channelCount) {
    MaskCassetteIdCheck check;
    for (int box = 0; box < 3; ++box) {
        const int value = MaskCassetteIdValue(texts[box]);
        if (value == 0) {
            if (box == 0) return {827, 0, 0};
            continue;
        }
        // Filled boxes must have no gap: with 5, empty, 7 and a maxId of 15, the last has box 2
        // while count is still 1, so it is refused.
        if (box != check.count) return {828, box, check.count};
        ++check.count;
        if (value < 0 || value > maxId) return {862, box, check.count};
    }
    if (check.count >= 1 && check.count + channelCount > VeltoEG::kMaxChannels) return {830, 0, check.count};
    return check;
}
