#pragma once
#include <string>

// The mask cassette ids of a job as the user types them in three boxes, top to bottom: a box
// whose text is not a number (or "None") is empty. At least the first is needed, no id may
// follow an empty box, each id lies in 1..maxId, and the mask cassettes with the job's
// channels fit the printer's 15.
struct MaskCassetteIdCheck {
    unsigned message = 0;  // string id of the refusal, 0 when the ids are sound
    int box = -1;          // 0..2: the box at fault
    int count = 0;         // the ids given (valid only when message is 0)
};
MaskCassetteIdCheck CheckMaskCassetteIds(const std::string (&texts)[3], int maxId, int channelCount);

// A box's text as a number: its leading integer, 0 when it has none.
int MaskCassetteIdValue(const std::string& text);
