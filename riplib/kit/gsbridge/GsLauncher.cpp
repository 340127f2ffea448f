#include "riplib/kit/gsbridge/GsLauncher.h"

#include <ghostscript/iapi.h>

#include <cstdio>

#include "riplib/kit/gsbridge/GsJobFolder.h"
#include "riplib/kit/gsbridge/GsJobSetup.h"
#include "riplib/kit/gsbridge/GsProcess.h"
#include "riplib/kit/gsbridge/GsPrologue.h"
#include "riplib/kit/gsbridge/GsSpawner.h"
#include "riplib/kit/gsbridge/GsToken.h"
#include "riplib/kit/gsbridge/GsWriterOptions.h"

namespace gsbridge {

namespace {

const char kPagePattern[] = "/qbxpage%d.pdf";

// Ghostscript reads '%' in an OutputFile as a page-number format.
std::string OutputFilePattern(const std::string& path) {
    std::string pattern;
    for (char c : path) {
        pattern += c;
        if (c == '%') pattern += '%';
    }
    return pattern;
}

// What the device writes: one file per page (render) or the whole document,
// all in the private folder.
std::string OutputFileArgument(const GsStartOptions& options) {
    return options.kind == GsKind::Render ? OutputFilePattern(options.tempFolder) + kPagePattern
                                          : OutputFilePattern(DocumentFile(options));
}

// The page writer keeps colours, overprint, halftones, transfer and UCR/BG as
// the job set them and re-encodes no image lossily, so that the kit renders what
// the job painted. text: a string argument (-s), a name in a dictionary.
struct WriterSetting {
    const char* key;
    const char* value;
    bool text;
};
const WriterSetting kPdfWriterSettings[] = {
    {"ColorConversionStrategy", "LeaveColorUnchanged", true},
    {"PreserveOverprintSettings", "true", false},
    {"PreserveHalftoneInfo", "true", false},
    {"TransferFunctionInfo", "Preserve", true},
    {"UCRandBGInfo", "Preserve", true},
    {"PreserveSeparation", "true", false},
    {"PreserveDeviceN", "true", false},
    {"DownsampleColorImages", "false", false},
    {"DownsampleGrayImages", "false", false},
    {"DownsampleMonoImages", "false", false},
    {"AutoFilterColorImages", "false", false},
    {"AutoFilterGrayImages", "false", false},
    {"ColorImageFilter", "/FlateEncode", false},
    {"GrayImageFilter", "/FlateEncode", false},
    {"EmbedAllFonts", "true", false},
    // The page keeps the orientation the job gave it, however its text runs.
    {"AutoRotatePages", "/None", false},
};

// Ghostscript's arguments. A writer's device is opened by them on the document;
// a render load starts on the null page device with nothing of its job, so that
// the start-up can be taken ahead (GsSpawner), and opens its page writer after.
std::string InitArguments(const GsStartOptions& options) {
    std::vector<std::string> args = {"kelv3nt", "-q", "-dSAFER", "-dNOPAUSE"};
    // Ghostscript's own memory ends at the configured size: past it the job gets VMerror.
    if (options.interpreterMemory > 0) args.push_back("-K" + std::to_string(options.interpreterMemory / 1024));
    if (options.kind == GsKind::Ps2ps) {
        for (std::string& arg : Ps2psArguments(options.writerOptions)) args.push_back(std::move(arg));
        args.push_back("-sOutputFile=" + OutputFileArgument(options));
    } else if (options.kind == GsKind::Distill) {
        args.push_back("-sDEVICE=pdfwrite");
        args.push_back("-sOutputFile=" + OutputFileArgument(options));
        for (const WriterSetting& setting : kPdfWriterSettings)
            args.push_back(std::string(setting.text ? "-s" : "-d") + setting.key + "=" + setting.value);
    } else {
        args.push_back("-sDEVICE=nullpage");
    }
    std::string payload;
    for (const std::string& arg : args) payload += arg + '\0';
    return payload;
}

// A render load's page writer, opened in its interpreter after the job's rights
// are in place: one PDF per page in the private folder, at the resolution the
// job is ripped at, which the job sees as its device's (HWResolution, the default
// matrix).
std::string PageWriterCommand(const GsStartOptions& options) {
    std::string command = "<< /OutputDevice /pdfwrite /OutputFile " + PostScriptString(OutputFileArgument(options));
    for (const WriterSetting& setting : kPdfWriterSettings)
        command += std::string(" /") + setting.key + (setting.text ? " /" : " ") + setting.value;
    if (options.resolution >= 1 && options.resolution <= 10000) {
        const std::string dpi = std::to_string(int(options.resolution + 0.5));
        command += " /HWResolution [" + dpi + " " + dpi + "]";
    }
    // The page writer leaves every colour as the job gave it and the kit converts
    // them itself, so Ghostscript's colour management would only build links for
    // nothing: the first CMYK or Separation colour of a load cost about 80 ms.
    // The page files live only until the kit has read them: compressing their
    // content streams was half of the writer's time on a dense page, and Poppler
    // then inflated them again.
    command += " /CompressPages false";
    // 1-bit images run-length coded rather than as the writer's CCITT fax: fax
    // data of varied rows is larger than the samples and slow to write and to
    // read; run-length data is at most 1/128 larger, and quick both ways. (The
    // kit's procedures store a large image of fewer rows as Flate where its rows
    // do not run, and as one-dimensional fax, which the kit reads as runs, where
    // its first row runs long.)
    command += " /MonoImageFilter /RunLengthEncode";
    // Ghostscript's own setpagedevice: the kit's procedures may have wrapped it.
    command += " /UseFastColor true >> systemdict /setpagedevice get exec";
    return command;
}

// What the load's interpreter runs in its folder before the load's start, which
// no job decides (GsJobSetup): the job's input is readable, and the interpreter
// writes in the private folder alone (its pages, its scratch files and a
// writer's document, which the bridge moves into place); a render load's page
// writer is opened there. A folder is permitted with everything below it.
std::vector<GsFrame> SetupCommands(GsStartOptions options, const std::string& folder) {
    options.tempFolder = folder;
    std::vector<GsFrame> commands;
    auto permit = [&commands](int type, const std::string& path, bool below) {
        if (!path.empty()) commands.push_back({GsFrameType::AddPath, EncodeInt(type) + path + (below ? "/*" : "")});
    };
    for (const std::string& input : options.inputFolders) permit(GS_PERMIT_FILE_READING, input, true);
    for (int type : {GS_PERMIT_FILE_READING, GS_PERMIT_FILE_WRITING, GS_PERMIT_FILE_CONTROL})
        permit(type, folder, true);
    // The device's OutputFile as Ghostscript itself permits it: a restore that
    // reinstalls the page device checks it again.
    permit(GS_PERMIT_FILE_WRITING, OutputFileArgument(options), false);
    if (options.kind == GsKind::Render) commands.push_back({GsFrameType::RunString, PageWriterCommand(options)});
    return commands;
}

// A private folder's name that no folder has, for the key of a set-up (GsJobSetup).
std::string StandInFolder(const std::string& base) { return base + "/kelv3nt-XXXXXX"; }

// The set-up a load like this one makes, for an interpreter that makes it ahead in
// a folder of its own.
GsJobSetup NextSetup(const GsStartOptions& options, const std::string& base) {
    GsJobSetup setup;
    setup.folder = GsJobFolder::NewName(base);
    if (setup.folder.empty()) return {};
    setup.key = EncodeCommands(SetupCommands(options, StandInFolder(base)));
    setup.commands = SetupCommands(options, setup.folder);
    return setup;
}

}  // namespace

std::string PageFile(const std::string& folder, int page) {
    char name[64];
    std::snprintf(name, sizeof name, kPagePattern, page);
    return folder + name;
}

// The writers' document while the interpreter writes it.
std::string DocumentFile(const GsStartOptions& options) { return options.tempFolder + "/qbxdocument"; }

bool GsLauncher::MakeFolder(GsStartOptions& options, std::unique_ptr<GsJobFolder>& folder) {
    std::string error;
    folder = GsJobFolder::Create(options.tempBase, error);
    if (!folder) {
        m_bridge.err(error + "\n");
        return false;
    }
    options.tempFolder = folder->path();
    return true;
}

bool GsLauncher::Launch(GsStartOptions& options, bool ownFolder, GsProcess& process,
                        std::unique_ptr<GsJobFolder>& folder) {
    GsProcess::Settings settings;
    settings.program = options.interpreter;
    settings.rights.memoryLimit = options.processMemory;
    settings.rights.fileLimit = options.diskBudget;
    const std::string init = InitArguments(options);
    const GsPreparation preparation = PreparationFor(options.roots);
    const bool render = options.kind == GsKind::Render;
    std::string error;
    GsSpawner* spawner = render ? GsSpawner::Running(settings.program, init, preparation) : nullptr;
    const bool startSpawner = render && spawner == nullptr;
    // A wait for a spawner still at its start-up ends with the host's cancel,
    // which then ends the load's start as it would in the load's own process.
    bool cancelled = false;
    const auto cancel = [this, &cancelled] { return cancelled = cancelled || m_bridge.poll() != 0; };
    bool setUp = false;  // the interpreter was made ahead with the load's set-up
    if (spawner != nullptr) {
        // The next load's interpreter makes its set-up ahead where this load's
        // folder is the bridge's to make, on the guess that it is ripped as this
        // one; not after the host's first load, which may be its only one.
        const std::string base = GsJobFolder::Base(options.tempBase);
        const GsJobSetup next = ownFolder && !spawner->startedHere() ? NextSetup(options, base) : GsJobSetup();
        if (options.tempFolder.empty()) {
            // The load's first interpreter: one made ahead brings its folder.
            settings.rights.folder = StandInFolder(base);
            std::string taken;
            const GsSpawner::Taken outcome =
                spawner->Take(EncodeCommands(SetupCommands(options, settings.rights.folder)), settings.rights, next,
                              process, taken, error, cancel);
            if (outcome == GsSpawner::Taken::Yes) {
                folder = GsJobFolder::Adopt(taken);
                options.tempFolder = taken;
                setUp = true;
            } else if (outcome == GsSpawner::Taken::Failed) {
                spawner = nullptr;
            }
        }
        if (spawner != nullptr && !setUp) {
            if (options.tempFolder.empty() && !MakeFolder(options, folder)) return false;
            settings.rights.folder = options.tempFolder;
            if (!spawner->Spawn(settings.rights, process, error, next, cancel)) spawner = nullptr;
        }
        if (cancelled) {
            m_bridge.out("The interpreter's start was cancelled.\n");
            return false;
        }
    }
    if (spawner == nullptr) {
        if (render && !startSpawner)
            m_bridge.out("The interpreter's start-up could not be taken ahead: " + error + "\n");
        error.clear();
        if (options.tempFolder.empty() && !MakeFolder(options, folder)) return false;
        settings.rights.folder = options.tempFolder;
        if (!process.Start(settings, error)) {
            m_bridge.out("The interpreter " + options.interpreter + " could not be started: " + error + "\n");
            return false;
        }
        // The spawner for the jobs to come is started once this job's interpreter
        // is on its way, so that its start runs beside this one's rather than
        // ahead of it.
        if (startSpawner) {
            m_newSpawner = GsSpawner::Start(settings.program, init, preparation, error);
            if (m_newSpawner == nullptr)
                m_bridge.out("The interpreter's start-up could not be taken ahead: " + error + "\n");
            // The spawner outlives a host that is killed: it then removes this job's folder.
            else if (folder) m_newSpawner->Guard(folder->path());
            error.clear();
        }
        const int code = m_bridge.command(GsFrameType::InitArgs, init, nullptr);
        m_bridge.flushText();
        if (code < 0) return Failed(options, process, code);
        // The init file makes the kit's procedures here, inside the kit's
        // start-up command, which reports what fails in them. The new spawner
        // makes the same preparation for the same resource folders.
        if (!Prepare(m_bridge.command, preparation, false, m_newSpawner != nullptr ? &m_spawnerResources : nullptr))
            return Failed(options, process, kCommandLost);
    }
    return setUp || RunSetup(options, process);
}

// The load's own folders on top of what the preparation permitted, and a render
// load's page writer.
bool GsLauncher::RunSetup(const GsStartOptions& options, GsProcess& process) {
    for (const GsFrame& command : SetupCommands(options, options.tempFolder)) {
        const int code = m_bridge.command(command.type, command.payload, nullptr);
        if (command.type == GsFrameType::RunString) m_bridge.flushText();
        if (code < 0) return Failed(options, process, command.type == GsFrameType::RunString ? code : kCommandLost);
    }
    return true;
}

void GsLauncher::StartUpSpawner(const GsStartOptions& options) {
    if (m_newSpawner == nullptr) return;
    std::string error;
    if (m_spawnerResources.empty()) m_newSpawner->Stop();
    else if (!m_newSpawner->StartUp(InitArguments(options), PreparationFor(options.roots), m_spawnerResources, error))
        m_bridge.out("The interpreter's start-up could not be taken ahead: " + error + "\n");
    m_newSpawner = nullptr;
    m_spawnerResources.clear();
}

bool GsLauncher::Failed(const GsStartOptions& options, GsProcess& process, int code) {
    if (code == kCommandLost || !process.running())
        m_bridge.out("The interpreter " + options.interpreter + " ended at its start: " + process.reason() + "\n");
    process.Kill();
    return false;
}

}  // namespace gsbridge
