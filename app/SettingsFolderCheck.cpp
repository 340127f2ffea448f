#include "app/SettingsFolderCheck.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

std::string UnwritableSettingsWarning(const std::string& resDir) {
    // Settings are saved through a new file beside the old one: that is what must be possible.
    std::string probe = resDir + ".write-check-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.c_str());
        return {};
    }
    return "The settings folder \"" + resDir + "\" cannot be written (" + std::strerror(errno) +
           ").\n\nJobs still run, but nothing will be saved there: the settings, the job log, the recent files and "
           "the counters are lost when the program ends.";
}
