#include "app/queue/QueueMessages.h"

#include "core/base/StringResource.h"

#include <cstring>

namespace {

struct Text {
    unsigned id;
    const char* text;
};

const Text kTexts[] = {
    {498, "(none)"},
    {644,
     "There was an internal error while trying to find components.\nYou should contact support if this problem "
     "should persist."},
    {646,
     "There was an internal error while trying to initialize components.\nYou should contact support if this "
     "problem should persist."},
    {647, "File processing options couldn't be copied."},
    {648, "Preferences couldn't be copied."},
    {649, "Preferences couldn't be loaded."},
    {650, "Couldn't create the subfolder \"%1\"."},
    {651, "An error occurred while creating the virtual log."},
    {652,
     "There was an internal error while trying to initialize the \"HFJob\" component.\nYou should contact "
     "support if this problem should persist"},
    {653,
     "There was an internal error while trying to initialize the \"QJob\" component.\nYou should contact support "
     "if this problem should persist"},
    {654, "The following error occurred while trying to create the \"%4\" subfolder:\n%1!d!%2%3"},
    {655, "The following error occurred while trying to get the \"%4\" file attributes:\n%1!d!%2%3"},
    {656, "The following error occurred while trying to turn off the read-only bit for \"%4\":\n%1!d!%2%3"},
    {657, "The following error occurred while trying to delete \"%4\":\n%1!d!%2%3"},
    {658, "The following error occurred while trying to copy \"%4\" to \"%5\":\n%1!d!%2%3"},
    {659, "An error occurred while moving the file \"%1\" to \"%2\"."},
    {661, "The following error occurred while trying to get the file time of \"%2\":\n%1!d!"},
    {662, "The %1 hot folder configuration couldn't be loaded."},
    {663, "The file processing options of the %1 hot folder configuration couldn't be loaded."},
    {664, "The %1 hot folder configuration couldn't be saved."},
    {665, "The file processing options of the %1 hot folder configuration couldn't be saved."},
    {668, "Error creating new NameGrouper."},
    {670, "An invalid path has been encountered:\n%1"},
    {671,
     "There was an internal error while trying to create a new \"HFJob\" component.\nYou should contact support "
     "if this problem should persist"},
    {672, "NameGroup not found for hot folder."},
    {673,
     "There was an internal error while trying to create the \"HFJob\" component.\nYou should contact support "
     "if this problem should persist"},
    {674, "Couldn't retrieve file types that should be processed by the %1 hot folder."},
    {675, "Error duplicating Names from hot folder %1."},
    {676, "Error replacing NameGroup in hot folder %1."},
    {677, "Error checking NameGroup in hot folder %1."},
    {678, "The following error occurred while trying to find the next file:\n%1!d!"},
    {679, "An error occurred while monitoring the following file:\n%1"},
    {680, "The following error occurred while trying to find the next file in the %2 subfolder:\n%1!d!"},
    {681, "Error getting FindFile filters for hot folder \"%1\"."},
    {682, "An error occurred while scanning the %1 hot folder."},
    {683, "Couldn't delete processed input file."},
    {684, "Couldn't move processed input file."},
    {686, "%1 log couldn't be moved to %2."},
    {687, "The following error occurred while executing the\n%2 post-processing application:\n%1!d!"},
    {688, "Couldn't move or delete processed input files."},
    {689, "Couldn't delete generated output files."},
    {690, "An error occurred while executing the post-processing application."},
    {691, "An error occurred while loading the %1 hot folder configuration."},
    {692, "The following error occurred while trying to find the first hot folder configuration:\n%1!d!%2%3"},
    {693, "The %1 hot folder configuration couldn't be found."},
    {694, "Could not create a %1 hot folder."},
    {695, "An error occurred while starting the %1 process."},
    {696,
     "There was an internal error while trying to start the \"HFJob\" component.\nYou should contact support if "
     "this problem should persist"},
    {697,
     "There was an internal error while trying to start the \"QJob\" component.\nYou should contact support if "
     "this problem should persist"},
    {698, "An error occurred while monitoring the %1 hot folder."},
    {722, "Insufficent disk space in directory %1. Only %2MB free."},
};

}  // namespace

std::string QueueText(unsigned id, std::initializer_list<MessageInsert> inserts) {
    const char* fallback = "";
    for (const Text& t : kTexts)
        if (t.id == id) fallback = t.text;
    return FormatStringText(id, fallback, inserts);
}

std::string SystemErrorText(unsigned id, int error, const std::string& path, const std::string& target) {
    const char* system = error ? std::strerror(error) : "";
    return QueueText(id, {error, *system ? "," : "", system, path, target});
}
