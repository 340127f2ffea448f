// The program's string table holds the texts whose absence ends a window's creation or that
// the window code shows by number.
#include <gtest/gtest.h>

#include "platform/mfc/ResourceTables.h"

namespace {

TEST(StringTable, TheMainFramesStartUpTextsAreAllThere) {
    // Loaded as one table when the main frame is created: the first missing one ends it.
    const unsigned ids[] = {513, 511, 229, 230, 223, 225, 226, 222, 77,  506, 507, 508, 572, 709, 515, 516, 517, 524,
                            525, 509, 510, 514, 519, 520, 521, 522, 523, 528, 530, 531, 532, 533, 534, 535, 536, 233};
    for (unsigned id : ids) EXPECT_NE(tess_mfc::FindString(id), nullptr) << id;
    EXPECT_STREQ(tess_mfc::FindString(513), "Missing resource string.");
    EXPECT_STREQ(tess_mfc::FindString(522), "|All Files (*.*)|*.*||");
}

TEST(StringTable, TheTextsTheDialogsShowByNumberAreTheirs) {
    struct Case {
        unsigned id;
        const char* text;
    } cases[] = {
        {197, "Save defaults"},
        {876, "Print"},
        {375, "Load configuration named: %1?\nThis will discard all current settings!"},
        {641, "Couldn't load \"%1\"."},
        {736, "RIP & Print"},
        {110, "Stop job processing and reject the currently processed file(s)?"},
        {464, "Couldn't find the log file\n%1"},
        {877,
         "There was an error importing the spot color file.\n\nEach line should be a color name followed by an '=' "
         "followed by the cartridge ID number.  Case does not matter.  For example:\nCyan=1\nGlintfoil = 10"},
    };
    for (const Case& c : cases) EXPECT_STREQ(tess_mfc::FindString(c.id), c.text) << c.id;
}

}  // namespace
