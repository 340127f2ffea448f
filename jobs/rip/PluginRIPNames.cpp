// The RIP job's input and output names: the input file, the file chooser with its remembered
// folder, and the output names made from the input and the output-name options.
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "core/base/PathParts.h"
#include "core/base/StringResource.h"
#include "jobs/NGroup.h"
#include "jobs/NameGrouperName.h"
#include "jobs/rip/InputFileChooser.h"
#include "jobs/rip/PluginRIP.h"
#include "platform/win32/win32_messagebox.h"

namespace {

// The folder part of a path, with its trailing separator.
std::string FolderOf(const std::string& path) {
    // The separator is kept, so the folder's length is also where the file name starts, which
    // MakeOutputName uses. /a/b.ps gives /a/, and b.ps gives an empty folder.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string Joined(const std::string& folder, const char* name) {
    // An empty folder yields the bare name, without a slash that would turn it into a path from
    // the root.
    if (folder.empty() || folder.back() == '/' || folder.back() == '\\') return folder + name;
    return folder + "/" + name;
}

}  // namespace

void PluginRIP::GetInputTitle(char* out) {
    // A group takes precedence over m_input here. No buffer size is passed, so the caller must
    // provide room for the whole name.
    if (m_group) {
        const NameGrouperName* first = m_group->GetFirst();
        std::strcpy(out, first ? first->GetBaseName().c_str() : "");
        return;
    }
    const size_t slash = m_input.find_last_of("/\\");
    std::strcpy(out, m_input.c_str() + (slash == std::string::npos ? 0 : slash + 1));
}

const char* PluginRIP::GetInputPath(int index) {
    // The returned pointer refers to text held by the group or by m_input, so it must not be kept
    // across a change of the input.
    if (m_group) {
        const NameGrouperName* name = m_group->GetAt(index);
        return name ? name->GetPath().c_str() : nullptr;
    }
    // Without a group there is one input at index 0; null tells the caller that there is none at
    // this index.
    return index == 0 && !m_input.empty() ? m_input.c_str() : nullptr;
}

int PluginRIP::RemoveInput(const char* path) {
    if (!path) return 1;
    const std::string removed = path;  // path may be a member's own text
    // Take removes the entry from the group, and the entry is then deleted here.
    if (m_group) delete m_group->Take(m_group->Find(removed.c_str()));
    // The result is 0 only when the path was the input itself. A path that was removed just from
    // the group still gives a nonzero value.
    const int other = strcasecmp(removed.c_str(), m_input.c_str());
    if (other == 0) m_input.clear();
    return other;
}

std::string PluginRIP::OutputBaseName() {
    std::string base = m_input;
    if (m_group) {
        char title[MAX_PATH + 1] = "";
        GetInputTitle(title);
        // A group of one is named after its own file, a larger one after the title, which comes
        // from its first entry.
        base = m_group->GetCount() == 1 ? m_group->GetFirst()->GetPath() : title;
    }
    // Only the last extension goes: /in/job.a.pdf ends up as job.a.
    if (const size_t dot = base.rfind('.'); dot != std::string::npos) base.erase(dot);
    if (const size_t slash = base.find_last_of("/\\"); slash != std::string::npos) base.erase(0, slash + 1);
    // The output device takes its options separated by ';'.
    std::replace(base.begin(), base.end(), ';', '_');
    return base;
}

// Null means that no folder was saved, and ChooseInput tells this apart from a saved one.
const char* PluginRIP::GetInitialDir() { return m_prefs.GetString("initialdir_rip_input", nullptr); }

void PluginRIP::SaveInitialDir(const char* folder) {
    m_prefs.SetString("initialdir_rip_input", folder ? folder : "");
    m_prefs.SaveRes("print.prf");  // a preference that cannot be saved only costs the folder next time
}

void PluginRIP::GetChooseTitle(char* out) {
    std::strcpy(out, LoadStringText(555, "Select a PostScript or PDF File").c_str());
}

void PluginRIP::GetFileFilter(char* out, bool full) {
    std::strcpy(out, full ? LoadStringText(553,
                                           "PostScript (*.ps,*.eps,*.epsf,*.pdf,*.prn)|*.ps;*.eps;*.epsf;*.pdf;"
                                           "*.prn|All files (*.*)|*.*||")
                                .c_str()
                          : LoadStringText(554, "*.ps, *.eps, *.epsf, *.prn, *.pdf").c_str());
}

int PluginRIP::ChooseInput(CWnd* parent) {
    char filter[1024] = "", title[512] = "";
    GetFileFilter(filter, true);
    GetChooseTitle(title);
    // Cleared before the dialog opens, so a cancelled choice leaves the job without an input.
    m_input.clear();
    const std::string inputDir = m_jobOptions.GetString("inputDir", "");
    // The job's own folder comes first, then the one remembered in the preferences.
    const char* initial = !inputDir.empty() ? inputDir.c_str() : GetInitialDir();
    // Copied because initial may point into the options or preferences that are changed further
    // down.
    const std::string initialFolder = initial ? initial : "";
    const InputFileChooser choose = GetInputFileChooser();
    std::string chosen;
    // Without an installed chooser the call acts like a cancelled dialog.
    const int result =
        choose ? choose(parent, filter, title, initial ? initialFolder.c_str() : nullptr, chosen) : IDCANCEL;
    if (result != IDOK) return result;

    m_input = chosen;
    const std::string folder = FolderOf(m_input);
    const char* saved = GetInitialDir();
    // The preference file is written only when the folder differs from the saved one.
    if (!saved || folder != saved) SaveInitialDir(folder.c_str());
    if (!initial || folder != initialFolder) m_jobOptions.SetString("inputDir", folder);
    // Success is 0, not IDOK; other values are the dialog's own result.
    return 0;
}

const char* PluginRIP::GetOutputFile() { return m_jobOptions.GetString("outputFile", ""); }

void PluginRIP::MakeOutputName(const char* folderOrPath) {
    std::string folder, base;
    if (folderOrPath) {
        // For a hot-folder job the argument is a folder as a whole. Otherwise it is a path that is
        // split: /out/a.tif gives the folder /out/ and, once the extension is cut below, the base
        // a.
        if (IsHotFolderJob()) {
            folder = folderOrPath;
        } else {
            folder = FolderOf(folderOrPath);
            const std::string path = folderOrPath;
            base = path.substr(folder.size());
        }
    } else {
        folder = FolderOf(m_input);
    }
    // For a group or a hot-folder job the base comes from the input, replacing any taken from the
    // argument.
    if (m_group || IsHotFolderJob()) {
        base = OutputBaseName();
    } else {
        if (const size_t dot = base.rfind('.'); dot != std::string::npos) base.erase(dot);
        if (const size_t slash = base.find_last_of("/\\"); slash != std::string::npos) base.erase(0, slash + 1);
    }

    char name[MAX_PATH + 1] = "", thumb[MAX_PATH + 1] = "";
    // The options turn the base into the final name and the thumbnail name; both are then placed
    // in the same folder.
    m_jobOptions.BuildOutputFileName(name, thumb, nullptr, base.c_str());
    m_jobOptions.SetString("outputDir", folder);
    m_output = Joined(folder, name);
    m_jobOptions.SetString("outputFile", m_output);
    m_jobOptions.SetString("outputFileThumb", Joined(folder, thumb));
}
