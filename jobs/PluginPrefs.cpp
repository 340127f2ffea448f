// The layered preference files of a plug-in and its job defaults.
#include <cstring>
#include <string>

#include "core/base/ErrStack.h"
#include "core/base/StringResource.h"
#include "jobs/Plugin.h"
#include "platform/win32/win32_errors.h"

// Each part of the preference path names one file of the resource folder ("Main.prf",
// "plugins.prf", ... "print.prf"), loaded in that order so that later files override earlier
// ones. A missing file is no error; when the last one is missing, the defaults are applied again
// over what was loaded, so that they follow settings of the earlier layers (such as the units).
int Plugin::LoadPrefs(ErrStack* errors) {
    char path[MAX_PATH * 2] = "";
    GetPrefsPath(path);
    if (!m_prefs.IsValid()) m_prefs.Create();
    SetPrefsDefaults();
    bool lastMissing = false;
    const std::string parts = path;
    size_t from = 0;
    while (from <= parts.size()) {
        size_t end = parts.find('\\', from);
        if (end == std::string::npos) end = parts.size();
        const std::string file = parts.substr(from, end - from) + ".prf";
        from = end + 1;
        if (file == ".prf") continue;
        const int result = m_prefs.LoadRes(file.c_str());
        if (result == int(ERROR_NOT_FOUND)) {
            lastMissing = true;
        } else if (result == 0) {
            lastMissing = false;
        } else {
            if (errors) {
                const std::string text = FormatStringText(546, "%1 error loading preferences from %2.", {result, file});
                errors->PushF(result, "[Plugin::LoadPrefs] %s", text.c_str());
            }
            return result;
        }
    }
    if (lastMissing) SetPrefsDefaults();
    return 0;
}

int Plugin::LoadJobDefaults(ErrStack*) {
    DefineOptions();
    const int result = m_jobOptions.LoadRes(GetName());
    return result == int(ERROR_NOT_FOUND) ? 0 : result;
}
