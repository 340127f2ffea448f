// The file operations of a queue job's post-processing. A file is moved by renaming it, or
// copied and then deleted when it changes file system; deleting needs no change of its mode.
#include "app/queue/HFJob.h"
#include "app/queue/HotFolder.h"
#include "app/queue/NameGrouper.h"
#include "app/queue/QueueMessages.h"
#include "core/base/ErrStack.h"
#include "core/base/PathSeparator.h"
#include "jobs/Plugin.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

namespace {

// The tag, naming the method that reports, goes in front of the text. A null errors drops the
// message, so the return code is then the one sign of a failure.
void Push(ErrStack* errors, int code, const char* tag, const std::string& text) {
    if (errors) errors->Push(code, (std::string(tag) + text).c_str());
}

// Copies source to target (replacing it) with the source's permission bits; 0 or errno.
int CopyFile(const char* source, const char* target) {
    const int in = ::open(source, O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    struct stat info;
    if (::fstat(in, &info) != 0) {
        // errno is saved before close, which may overwrite it.
        const int e = errno;
        ::close(in);
        return e;
    }
    const int out = ::open(target, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, info.st_mode & 0777);
    if (out < 0) {
        const int e = errno;
        ::close(in);
        return e;
    }
    int error = 0;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0) {
            error = errno;
            break;
        }
        if (n == 0) break;
        // write may take fewer bytes than asked: with 65536 read and 40000 written, the next round
        // writes the remaining 25536 from buffer + 40000.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, size_t(n - done));
            if (w < 0) {
                error = errno;
                break;
            }
            done += w;
        }
        if (error) break;
    }
    // A delayed write error may first show up in close, so its result counts unless an earlier
    // error is already held; HFMoveFile deletes the source once this returns 0.
    if (::close(out) != 0 && !error) error = errno;
    ::close(in);
    // A half-written target is removed, so that it cannot pass for the moved file.
    if (error) ::unlink(target);
    return error;
}

// Where a file moved into a folder under its own name lands: a name no file has yet there, so
// that a second file of the same name (from another subfolder, or named with a backslash) gets
// a number after its stem instead of replacing the first; a file already there stays.
std::string MoveTarget(const std::string& source, const std::string& folder, const std::string& name) {
    std::string target = JoinPath(folder, name);
    // A file already in the folder keeps its name; without this test the loop would meet the file
    // itself and number it.
    if (target == source) return source;
    const size_t dot = name.rfind('.');
    // A leading dot starts no extension: ".setup" is all stem, while "a.b.tif" splits into "a.b"
    // and ".tif".
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string extension = name.substr(stem.size());
    struct stat info;
    // lstat looks at the name itself, so a symbolic link that leads nowhere also counts as taken.
    // With "page.tif" and "page1.tif" present the result is "page2.tif".
    for (int n = 1; ::lstat(target.c_str(), &info) == 0 && n < 100000; ++n)
        target = JoinPath(folder, stem + std::to_string(n) + extension);
    return target;
}

}  // namespace

int HFJob::HFDeleteFile(ErrStack* errors, const char* path) {
    if (::unlink(path) == 0) return 0;
    const int error = errno;
    Push(errors, error, "[HFJob::HFDeleteFile] ", SystemErrorText(657, error, path));
    return error;
}

// Only EXDEV, rename's answer for a target on another file system, leads to copying. Both ways
// replace an existing target, so a caller that must keep it picks a free name with MoveTarget
// first. System errors come back as kDiskFull or -1, not as errno.
int HFJob::HFMoveFile(ErrStack* errors, const char* source, const char* target) {
    if (strcasecmp(source, target) == 0) return 0;
    int error = ::rename(source, target) == 0 ? 0 : errno;
    if (error == EXDEV) {
        error = CopyFile(source, target);
        // The source goes only after a complete copy. If it cannot be deleted the result is -1
        // although the target is whole, so both files then exist.
        if (error == 0 && ::unlink(source) != 0) {
            const int e = errno;
            Push(errors, -1, "[HFJob::HFMoveFile] ", SystemErrorText(657, e, source));
            return -1;
        }
    }
    if (error == 0) return 0;
    const int result = error == ENOSPC ? kDiskFull : -1;
    Push(errors, result, "[HFJob::HFMoveFile] ", SystemErrorText(658, error, source, target));
    return result;
}

int HFJob::DeleteInputFiles(ErrStack* errors) {
    if (m_group) {
        // The job owns the earlier snapshot, so it is freed before the clone replaces it. The
        // clone must come before the loop below, which takes the inputs out of the job.
        delete m_previousGroup;
        m_previousGroup = m_group->Clone();
    } else {
        m_previousInputPath = m_inputPath;
    }
    int result = 0;
    while (const char* path = GetInputPath(0)) {
        const std::string file = path;
        result = HFDeleteFile(errors, file.c_str());
        // The entry is removed even after a failed delete; otherwise GetInputPath(0) would keep
        // giving the same path and the loop would not end.
        RemoveInputFile(file.c_str());
    }
    return result;
}

int HFJob::MoveInput(ErrStack* errors, const char* folder) {
    // Without a folder to save them in, the inputs stay where they are.
    if (!folder || !*folder) return 0;
    if (!m_group) {
        m_previousInputPath = m_inputPath;
        if (m_inputPath.empty()) return 0;
        const std::string target = MoveTarget(m_inputPath, folder, FileNamePart(m_inputPath));
        const int r = HFMoveFile(errors, m_inputPath.c_str(), target.c_str());
        if (r != 0) {
            Push(errors, -1, "[HFJob::MoveInput] ", QueueText(659, {m_inputPath, target}));
            return r == kDiskFull ? r : -1;
        }
        // The path follows the file only after a successful move, so on failure the job still
        // names the place where the file lies.
        m_inputPath = target;
        return 0;
    }
    delete m_previousGroup;
    // Cloned before the loop, since SetPath rewrites the members and the old paths would be lost.
    m_previousGroup = m_group->Clone();
    int result = 0;
    for (int i = 0; i < m_group->GetCount(); ++i) {
        NameGrouperName& member = *m_group->GetAt(i);
        const std::string target = MoveTarget(member.GetPath(), folder, FileNamePart(member.GetPath()));
        result = HFMoveFile(errors, member.GetPath().c_str(), target.c_str());
        if (result == 0) {
            member.SetPath(target);
        } else {
            Push(errors, -1, "[HFJob::MoveInput] ", QueueText(659, {member.GetPath(), target}));
            if (result != kDiskFull) result = -1;
        }
    }
    return result;
}

int HFJob::MoveOutput(ErrStack* errors, const char* folder) {
    if (!m_plugin) return 0;
    // A null folder means the folder of the "outputFile" option. With subfolders preserved, "/out"
    // and "a/b" give "/out/a/b", which must exist by now because moving a file creates no folder.
    std::string target = folder ? folder : FolderPart(m_plugin->GetJobOptions().GetString("outputFile", ""));
    if (m_preserveSubfolders && !m_subfolder.empty()) target = JoinPath(target, m_subfolder);
    int result = 0;
    for (Plugin::PIFile* f = m_plugin->GetOutputFiles(); f; f = static_cast<Plugin::PIFile*>(f->GetNext())) {
        const std::string moved = MoveTarget(f->GetPath(), target, FileNamePart(f->GetPath()));
        const int r = HFMoveFile(errors, f->GetPath().c_str(), moved.c_str());
        if (r == 0) {
            f->SetPath(moved);
        } else {
            Push(errors, -1, "[HFJob::MoveOutput] ", QueueText(659, {f->GetPath(), moved}));
            // A full disk outranks other failures and sticks: the results -1, kDiskFull, -1 end as
            // kDiskFull. The loop goes on, so one failed output does not hold back the rest.
            result = r == kDiskFull || result == kDiskFull ? kDiskFull : -1;
        }
    }
    return result;
}

int HFJob::MoveLog(ErrStack* errors, const char* folder, const char* name) {
    const std::string log = m_log.GetFileName();
    if (log.empty()) return 0;
    std::string target;
    // Without a name the log keeps its own; a name with a separator is taken as the whole path,
    // ignoring folder and replacing a file there; a bare name goes into folder, numbered if taken.
    if (!name) target = MoveTarget(log, folder ? folder : "", FileNamePart(log));
    else if (FindLastPathSeparator(name) != std::string::npos) target = name;
    else target = MoveTarget(log, folder ? folder : "", name);
    // Closing forgets the log's file name, which is why it was copied into log above.
    m_log.Close(VirtualLog::ReadBack::No, VirtualLog::Name::Forget);
    const int r = HFMoveFile(errors, log.c_str(), target.c_str());
    // A log that cannot be moved stays where it is, open again, so its text is kept.
    const std::string& now = r == 0 ? target : log;
    if (r != 0) Push(errors, -1, "[HFJob::MoveLog] ", QueueText(659, {log, target}));
    if (m_log.Open(errors, now.c_str()) != 0 && r == 0) {
        Push(errors, -1, "[HFJob::MoveLog] ", QueueText(659, {log, target}));
        return -1;
    }
    return r == 0 ? 0 : -1;
}

int HFJob::CreateOutputSubfolders(ErrStack* errors, const std::string& base, const std::string& subfolder) {
    std::string path = base;
    size_t from = 0;
    while (from <= subfolder.size()) {
        // Each level is made in turn, as mkdir makes only the last part of a path; base itself is
        // not created. Empty parts are skipped, so "a//b" makes "a" and then "a/b", and an empty
        // subfolder makes nothing.
        size_t end = FindPathSeparator(subfolder, from);
        if (end == std::string::npos) end = subfolder.size();
        if (end > from) {
            path = JoinPath(path, subfolder.substr(from, end - from));
            if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
                Push(errors, -1, "[HFJob::Init_HotFolders] ", SystemErrorText(654, errno, path));
                return -1;
            }
        }
        from = end + 1;
    }
    return 0;
}
