// What becomes of a finished job's files, and the folder's post-processing program.
#include "app/queue/HFJob.h"
#include "app/queue/HotFolder.h"
#include "app/queue/NameGrouper.h"
#include "app/queue/QueueMessages.h"
#include "core/base/ErrStack.h"
#include "jobs/Plugin.h"

#include <spawn.h>
#include <sys/wait.h>
#include <cerrno>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// The longest command the program is started with, as the quoted command line would be.
constexpr size_t kCommandLimit = 10000;

int Step(ErrStack* errors, const char* tag, unsigned id, int result) {
    if (result != 0 && errors) errors->Push(result, (std::string(tag) + QueueText(id)).c_str());
    return result;
}

}  // namespace

int HotFolder::PostProcess_InputFiles(ErrStack* errors, HFJob& job) {
    const bool complete = (job.GetState() & kJobComplete) != 0;
    const bool remove = complete ? GetOutDeleteInput() : GetErrDeleteInput();
    const std::string save = complete ? GetOutSaveInputPath() : GetErrSaveInputPath();
    const char* tag = "[HotFolder::PostProcess_InputFiles] ";
    if (remove) {
        if (const int r = job.DeleteInputFiles(errors); r != 0) return Step(errors, tag, 683, r);
    } else {
        if (const int r = job.MoveInput(errors, save.c_str()); r != 0) {
            if (r == HFJob::kDiskFull) SetRunning(false);
            return Step(errors, tag, 684, r);
        }
    }
    if (NameGrouper* grouper = HasGrouper() ? GetGrouper() : nullptr; grouper && !job.GetSubfolder().empty())
        grouper->CleanUpSubfolder(GetInputPath().c_str(), job.GetSubfolder().c_str());
    return 0;
}

int HotFolder::PostProcess_OutputFiles(ErrStack* errors, HFJob& job) {
    if (job.GetState() & kJobComplete) {
        if (!GetWriteToTemp()) return 0;
        const int r = job.MoveOutput(errors, GetOutputPath().c_str());
        if (r == HFJob::kDiskFull) SetRunning(false);
        return r;
    }
    std::string folder;
    if (GetErrDeleteInput()) folder = GetOutputPath();
    else if (job.GetKind() == kQueueJob && job.GetPlugin())
        folder = job.GetPlugin()->GetJobOptions().GetString("outputDir", "");
    else folder = GetErrSaveInputPath();
    if (job.GetPreserveSubfolders() && !job.GetSubfolder().empty()) folder = JoinPath(folder, job.GetSubfolder());
    // Without a folder the log stays where it is.
    if (folder.empty()) return 0;
    // The pages the job did rip go with its log, so that nothing of it stays behind in the
    // temporary folder (pages it could not finish left no file).
    if (const int r = job.MoveOutput(errors, folder.c_str()); r != 0) {
        if (r == HFJob::kDiskFull) SetRunning(false);
        return r;
    }
    const std::string name = job.GetTitle(nullptr) + ".log";
    const std::string log = job.GetLog().GetFileName();
    const int r = job.MoveLog(errors, folder.c_str(), name.c_str());
    if (r != 0 && errors)
        errors->Push(r, ("[HotFolder::PostProcess_OutputFiles] " + QueueText(686, {log, folder})).c_str());
    return r;
}

int HotFolder::PostProcess_Execute(ErrStack* errors, HFJob& job, bool withOutputs) {
    const std::string program = GetPostProcess();
    if (program.empty()) return 0;
    // The program gets the outputs as its arguments, one each, never through a shell.
    std::vector<std::string> args{program};
    if (withOutputs && job.GetPlugin()) {
        for (Plugin::PIFile* f = job.GetPlugin()->GetOutputFiles(); f; f = static_cast<Plugin::PIFile*>(f->GetNext()))
            args.push_back(f->GetPath());
    } else {
        args.emplace_back();
    }
    size_t length = 0;
    for (const std::string& a : args) length += a.size() + 3;
    const char* tag = "[HotFolder::PostProcess_Execute] ";
    int error = length > kCommandLimit ? E2BIG : 0;
    if (!error) {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t child = 0;
        error = posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
        // The program is not waited for; its end is collected apart so that it leaves no zombie.
        if (!error) std::thread([child] { ::waitpid(child, nullptr, 0); }).detach();
    }
    if (error) {
        if (errors) errors->Push(error, (tag + QueueText(687, {error, program})).c_str());
        return error;
    }
    return 0;
}

int HotFolder::PostProcess_Complete(ErrStack* errors, HFJob& job) {
    const char* tag = "[HotFolder::PostProcess_Complete] ";
    if (const int r = PostProcess_InputFiles(errors, job); r != 0) return Step(errors, tag, 688, r);
    if (const int r = PostProcess_OutputFiles(errors, job); r != 0) return Step(errors, tag, 689, r);
    if (const int r = PostProcess_Execute(errors, job, true); r != 0) return Step(errors, tag, 690, r);
    return 0;
}

int HotFolder::PostProcess_Error(ErrStack* errors, HFJob& job) {
    const char* tag = "[HotFolder::PostProcess_Error] ";
    if (const int r = PostProcess_InputFiles(errors, job); r != 0) return Step(errors, tag, 688, r);
    if (const int r = PostProcess_OutputFiles(errors, job); r != 0) return Step(errors, tag, 689, r);
    if (const int r = PostProcess_Execute(errors, job, false); r != 0) return Step(errors, tag, 690, r);
    return 0;
}
