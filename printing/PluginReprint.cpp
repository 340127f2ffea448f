/*
 * Narrows the print plug-in to printing alone: the flags hold only kPrint and the file filter
 * offers ripped raster files. Initialize lets the base class set itself up and then loads its own
 * texts into the shared members. The variant without options reads its settings from the raster
 * file just before the base class processes it.
 */
#include "printing/PluginReprint.h"

#include <cstring>

#include "core/base/ErrStack.h"
#include "core/base/StringResource.h"
#include "jobs/JobWindows.h"
#include "jobs/PrefsPageKit.h"

PluginReprint::PluginReprint() { m_flags = kPrint; }

void PluginReprint::GetPrefsPath(char* out) {
    PluginPrint::GetPrefsPath(out);
    // The base class writes the path first; out needs room for the backslash and the name as well.
    std::strcat(out, "\\");
    std::strcat(out, GetName());
}

void PluginReprint::GetFileFilter(char* out, bool full) {
    std::strcpy(out, full ? "Velto EG1/EG2/EG3 RIP files (*.qpm)|*.qpm|All files (*.*)|*.*||" : "*.qpm");
}

int PluginReprint::Initialize(ErrStack* errors) {
    if (const int r = PluginPrint::Initialize(errors); r != 0) return r;
    struct Text {
        unsigned id;
        std::string* member;
    };
    const Text texts[] = {{251, &m_menuText}, {253, &m_prompt}, {257, &m_displayName}, {259, &m_chooseTitle}};
    for (const Text& text : texts) {
        if (!HasStringText(text.id)) {
            if (errors) errors->Push(-1, "[PluginPrint::Initialize] Error loading resource string.");
            return -1;
        }
        *text.member = LoadStringText(text.id);
    }
    return 0;
}

int PluginReprint::PrefsPageKind() const { return PrefsPageKit::kReprint; }

void PluginReprint::SetPrefsDefaults() { SetDefaults(m_prefs, JobUnitFromName(m_prefs.GetString("units", "inches"))); }

void PluginReprint::SetDefaults(QBXOptsDb& prefs, int unit) {
    PluginPrint::SetDefaults(prefs, unit);
    prefs.SetBool("reprintUsePrintOutDir", true);
    // Must follow the base defaults, which set the output folder copied here.
    prefs.SetString("reprintDir", prefs.GetString("outputDir", ""));
}

int PluginReprintNoOpts::Process(ErrStack* errors, PIProgress* progress) {
    m_flags = kPrint;
    LoadRasterFileOptions(errors, m_input.c_str(), m_jobOptions);
    return PluginPrint::Process(errors, progress);
}
