/*
 * Carries files and commands from outside to the viewer or to the job queue. Lists are checked and
 * sorted by analysed file kind; a page description gets its own plug-in instance, is set up in
 * ProcessFile and ends in StartProcess, which menu commands and recent-file entries reach as well.
 * StartProcess runs the steps in a fixed order and hands the job to the host only at the end, so a
 * step that fails leaves nothing queued. Results are 0 for success and non-zero for a job that was
 * given up.
 */
#include "app/road/DropRoad.h"

#include <sstream>

#include "app/queue/NameGrouper.h"
#include "core/base/ErrStack.h"
#include "core/base/SE_Exception.h"
#include "core/base/StringResource.h"
#include "core/options/QBXOptsDb.h"
#include "jobs/ColorUsageScanner.h"
#include "jobs/NGroup.h"
#include "jobs/Plugin.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/CWnd.h"
#include "platform/win32/win32_errors.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_messagebox.h"
#include "printing/PluginManager.h"

namespace {

std::string SystemText(DWORD code) {
    // Starts empty, so a code without a system text yields an empty string. The trailing line
    // breaks of system texts are cut below, since callers put the text inside longer messages and
    // captions.
    char text[512] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code, 0, text, sizeof text, nullptr);
    std::string s = text;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// Only one final newline is cut; the line breaks between the entries stay.
std::string StackText(const ErrStack& errors) {
    std::ostringstream text;
    errors.PrintText(text);
    std::string s = text.str();
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

// The analysis' file kind, 0 when it failed; a file it refused for a reason (a page description
// it cannot take, an empty file, a pipe) gives the reason in *why.
int FileKind(const std::string& path, std::string* why) {
    ColorUsageScanner scanner;
    if (scanner.AddFile(path) != 0) {
        *why = scanner.GetError();
        return ColorUsageFile::kKindUnknown;
    }
    scanner.TakeFirstFileInfo();
    ColorUsageFile info;
    // This failure leaves *why empty, so the caller treats the file as one for the viewer instead
    // of refusing it.
    if (!scanner.GetFileInfo(path, info)) return ColorUsageFile::kKindUnknown;
    return info.GetKind();
}

}  // namespace

int DropRoad::Box(const std::string& text, const char* caption, unsigned type) {
    CWnd* owner = m_host.GetRoadWindow();
    // Without a road window the box has no owner, but it is still shown.
    return MessageBoxA(owner ? owner->GetSafeHwnd() : nullptr, text.c_str(), caption, type);
}

bool DropRoad::ProcessFileList(const std::vector<std::string>& files) {
    if (files.empty()) return true;
    std::vector<std::string> postScript, pdf, others;
    for (const std::string& path : files) {
        if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
            // Read at once, before another call can replace the thread's last error.
            const std::string why = SystemText(GetLastError());
            Box(FormatStringText(613, "Couldn't open file \"%1\":\n\t%2", {path.c_str(), why.c_str()}), nullptr, MB_OK);
            continue;
        }
        std::string why;
        const int kind = FileKind(path, &why);
        // A refused file is no image either: the user is told why, as a queued job would be.
        if (!why.empty()) {
            Box(FormatStringText(264, "Error determining input file type\n  for file '%1'.", {path.c_str()}) + "\n" +
                    why,
                LoadStringText(534, "Error analyzing input file(s).").c_str(), MB_ICONERROR);
            continue;
        }
        switch (kind) {
        case ColorUsageFile::kKindPostScript: postScript.push_back(path); break;
        case ColorUsageFile::kKindPdf: pdf.push_back(path); break;
        default: others.push_back(path); break;
        }
    }
    // The two kinds count together: one PostScript and one PDF file make 2, and both are given up
    // after one message. The other files still open below.
    if (postScript.size() + pdf.size() > 1) {
        Box("Drag and drop of multiple input files is not supported", nullptr, MB_OK);
        postScript.clear();
        pdf.clear();
    }
    std::shared_ptr<Plugin> holder;
    // At most one path is left in the two lists. ProcessFile fills the holder, so the options are
    // shown only while no plug-in has been made yet.
    for (const auto* list : {&postScript, &pdf})
        for (const std::string& path : *list) ProcessFile(holder, path, holder == nullptr);
    for (const std::string& path : others) m_host.OpenImage(path.c_str());
    // True also when files were refused; the message boxes are the only report of that.
    return true;
}

int DropRoad::ProcessFile(std::shared_ptr<Plugin>& holder, const std::string& path, bool showOptions) {
    // An empty holder is filled once and stays with the caller, so a further call with it skips
    // the preferences and the plug-in lookup.
    if (!holder) {
        QBXOptsDb prefs;
        if (prefs.LoadRes("Main.prf") != 0) {
            Box(LoadStringText(524, "Preferences not found."), nullptr, MB_ICONERROR);
            return -1;
        }
        // "RIP" is the plug-in name used when the preferences have no "dropRIP" entry.
        const std::string name = prefs.GetString("dropRIP", "RIP");
        PluginManager* plugins = m_host.GetPluginManager();
        Plugin* kind = plugins ? plugins->Find(name.c_str()) : nullptr;
        if (!kind) {
            Box(FormatStringText(233, "Plugin for \"%1\" not found.", {name.c_str()}), nullptr, MB_ICONERROR);
            return -1;
        }
        holder.reset(kind->CreateInstance());
        if (!holder) return -1;
    }
    // Each file gets an instance of its own, because the queue keeps the job while the holder may
    // serve the next file.
    std::shared_ptr<Plugin> job(holder->CreateInstance());
    if (!job) return -1;
    job->Reset();
    ErrStack errors;
    if (job->LoadPrefs(&errors) != 0) {
        Box(StackText(errors) + "\nError loading Preferences from Registry.", nullptr, MB_ICONWARNING);
        return -1;
    }
    job->DefineOptions();
    // Checked again just before use, since the file may have gone since the list was sorted;
    // CheckFileExists has then shown the message.
    if (CheckFileExists(path.c_str()) != 0) return -1;
    job->SetInputFile(path.c_str());
    return StartProcess(job, showOptions);
}

int DropRoad::StartProcess(std::shared_ptr<Plugin> plugin, bool showOptions) {
    CWnd* frame = m_host.GetRoadWindow();
    try {
        // Applies only when this call would open the options dialog itself; with showOptions false
        // the job goes on.
        if (showOptions && plugin->IsOptionsDialogOpen()) {
            Box("Can't process another file while the options dialog is open", "Can't process file", MB_ICONERROR);
            return -1;
        }
        ErrStack errors;
        if (plugin->LoadPrefs(&errors) != 0) {
            Box(StackText(errors) + "\n" + LoadStringText(515, "Preferences couldn't be loaded."), nullptr,
                MB_ICONWARNING);
            return -1;
        }
        // Defaults are loaded only into an empty option set, so options that RerunRecentFile has
        // merged are not replaced here.
        if (plugin->GetJobOptions().GetCount() == 0) {
            ErrStack defaults;
            if (const int r = plugin->LoadJobDefaults(&defaults)) return r;
        }
        // A job from RunProcess arrives without an input set by this class and can ask for one
        // here; a non-zero result ends it without a box from this method.
        if (!plugin->HasInput()) {
            if (const int r = plugin->ChooseInput(frame)) return r;
        }
        ErrStack ready;
        // Runs after the input is known and before the options are shown, so a job that is not
        // ready never gets as far as the dialog.
        if (const int r = plugin->CheckReady(&ready, frame)) {
            ready.Show(frame ? frame->GetSafeHwnd() : nullptr,
                       LoadStringText(534, "Error analyzing input file(s).").c_str(), MB_ICONERROR);
            return r;
        }
        if (showOptions) {
            if (const int r = plugin->ShowOptions(frame, nullptr, nullptr, nullptr)) return r;
        }
        // Reached only when every step above returned 0. The recent-file list takes the job before
        // the queue does.
        m_host.AddJobToMRU(*plugin);
        m_host.QueueManualJob(plugin);
        return 0;
    } catch (const Ostrel::SE_Exception& fault) {
        // The fault ends only this job: a dump is written and -1 returned, without a message box.
        fault.WriteMiniDump(1);
        return -1;
    }
}

int DropRoad::RunProcess(int commandId) {
    PluginManager* plugins = m_host.GetPluginManager();
    Plugin* kind = plugins ? plugins->FindByCommand(commandId) : nullptr;
    // An unknown command, like a missing plug-in manager, gives -1 without a message.
    if (!kind) return -1;
    std::shared_ptr<Plugin> job(kind->CreateInstance());
    return job ? StartProcess(job, true) : -1;
}

int DropRoad::RerunRecentFile(QBXOptsDb& options) {
    // Stays null when the entry names no type; the lookup is then skipped and the message shows an
    // empty name.
    const char* type = options.GetString("processType", nullptr);
    PluginManager* plugins = m_host.GetPluginManager();
    Plugin* kind = type && plugins ? plugins->Find(type) : nullptr;
    if (!kind) {
        Box(FormatStringText(
                523, "An error occurred during creating the settings for the following configuration type:\n%1.",
                {type ? type : ""}),
            nullptr, MB_ICONERROR);
        return -1;
    }
    std::shared_ptr<Plugin> job(kind->CreateInstance());
    if (!job) return -1;
    ErrStack errors;
    if (const int r = job->LoadPrefs(&errors)) {
        Box(job->GetPrefs().GetError(), LoadStringText(515, "Preferences couldn't be loaded.").c_str(), MB_ICONWARNING);
        return r;
    }
    job->DefineOptions();
    // The entry's options go in after DefineOptions, so they are merged into a set that is already
    // defined.
    if (const int r = job->GetJobOptions().Merge(options.GetDb())) {
        Box(job->GetJobOptions().GetError(), LoadStringText(525, "File processing options couldn't be loaded.").c_str(),
            MB_ICONWARNING);
        return r;
    }
    // The group lives while the job is set up; queueing gives the job a copy of its own.
    std::unique_ptr<NGroup> group;
    // "mru0" alone is a plain input file; a second name or a grouper entry makes the input a
    // group.
    if (options.Exists("mru1") || options.Exists("nameGrouper")) {
        group = std::make_unique<NGroup>();
        for (int i = 0;; ++i) {
            const std::string key = "mru" + std::to_string(i);
            // The numbering must have no gaps: with mru0, mru1 and mru3 the loop adds two files
            // and stops at mru2.
            if (!options.Exists(key.c_str())) break;
            if (group->AddFile(options.GetString(key.c_str(), ""), "Default") != 0) {
                Box("Out of memory.", nullptr, MB_ICONERROR);
                return -1;
            }
        }
        DefaultGrouper::PrepareNames(*group);
        job->SetInputGroup(group.get());
    } else {
        job->SetInputFile(options.GetString("mru0", ""));
    }
    const int r = StartProcess(job, true);
    // The job is shared and may outlive this method, while the group is deleted on return, so the
    // raw pointer has to be taken out first. The comparison leaves a different group, set in the
    // meantime, in place.
    if (job->GetInputGroup() == group.get()) job->SetInputGroup(nullptr);
    return r;
}

int DropRoad::CheckFileExists(const char* path) {
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return 0;
    // The text is that of "file not found" whatever the attribute query failed with; it serves as
    // both message and caption.
    const std::string why = SystemText(ERROR_FILE_NOT_FOUND);
    Box(why + "\n   \"" + path + "\"", why.c_str(), MB_ICONERROR);
    return -1;
}

void DropRoad::OnCopyData(const COPYDATASTRUCT* data) {
    if (!data || !data->lpData) return;
    const char* text = static_cast<const char*>(data->lpData);
    // The sender's data need not end in NUL, so the count is tested before each byte is read: 5
    // bytes "ab", NUL, "cd" give "ab".
    size_t length = 0;
    while (length < data->cbData && text[length]) ++length;
    ProcessFileList({std::string(text, length)});
}

void DropRoad::OnAppProcessFile(CString* path) {
    // Takes ownership at once, so the string is freed on every way out, also when processing
    // throws.
    const std::unique_ptr<CString> owned(path);
    if (owned) ProcessFileList({owned->str()});
}
