#include "app/queue/HotFolder.h"

#include "app/queue/NameGrouper.h"
#include "app/queue/QueueMessages.h"
#include "core/base/ErrStack.h"
#include "core/base/RegularFile.h"
#include "core/options/BoundedSetting.h"

#include <unistd.h>
#include <cerrno>
#include <cstring>

HotFolder::HotFolder() = default;

HotFolder::~HotFolder() { Clear(); }

void HotFolder::Clear() {
    m_settings.Close();
    m_settingsPath.clear();
    m_grouper.reset();
}

int HotFolder::Reset() {
    Clear();
    return m_settings.Create() == 0 ? 0 : -1;
}

int HotFolder::SetDefaults() {
    if (Reset() != 0) return -1;
    struct Flag {
        const char* key;
        bool value;
    };
    static const Flag kFlags[] = {{"Running", true},
                                  {"WriteToTemp", true},
                                  {"WaitForExclusive", true},
                                  {"OutDeleteInput", true},
                                  {"ErrDeleteInput", true}};
    for (const Flag& f : kFlags) m_settings.SetBool(f.key, f.value);
    for (const char* key : {"InputPath", "InputFilters", "OutputPath", "OutSaveInputPath", "ErrSaveInputPath"})
        m_settings.SetString(key, "");
    m_settings.SetInt("InactiveTimeout", 30);
    m_settings.SetInt("ScanFrequency", 5);
    return 0;
}

std::string HotFolder::ProcessOptionsPath() const { return m_settingsPath + "o"; }

int HotFolder::BoundedSeconds(const char* key, int fallback) const {
    // Beyond an hour a folder would look as if it were never scanned, or never took a file.
    constexpr long kMostSeconds = 3600;
    if (!m_settings.Exists(key)) return 0;
    return int(BoundedSetting(m_settings, key, fallback, 0, kMostSeconds, "the " + GetName() + " hot folder"));
}

int HotFolder::Load(ErrStack* errors, const char* path) {
    Clear();
    const std::string file = path ? path : "";
    // Only a file's own bytes are read: a pipe or a device would hold the load for good.
    if (!IsRegularFile(file) || !IsRegularFile(file + "o")) {
        if (errors)
            errors->Push(-1, ("[HotFolder::Load] " +
                              QueueText(IsRegularFile(file) ? 663 : 662, {IsRegularFile(file) ? file + "o" : file}))
                                 .c_str());
        return -1;
    }
    if (const int r = m_settings.Load(file.c_str()); r != 0) {
        if (errors) errors->Push(r, ("[HotFolder::Load] " + QueueText(662, {file})).c_str());
        return r;
    }
    // The process options lie beside the settings, ".hfo" for ".hf".
    const std::string options = file + "o";
    if (const int r = m_processOptions.Load(options.c_str()); r != 0) {
        if (errors) errors->Push(r, ("[HotFolder::Load] " + QueueText(663, {options})).c_str());
        m_settings.Close();
        return -1;
    }
    m_settingsPath = file;
    if (!m_settings.Exists("Running")) SetRunning(true);
    return 0;
}

int HotFolder::Save(ErrStack* errors) {
    if (const int r = m_settings.Save(m_settingsPath.c_str()); r != 0) {
        if (errors) errors->Push(r, ("[HotFolder::Save] " + QueueText(664, {m_settingsPath})).c_str());
        return -1;
    }
    if (const int r = m_processOptions.Save(ProcessOptionsPath().c_str()); r != 0) {
        if (errors) errors->Push(r, ("[HotFolder::Save] " + QueueText(665, {ProcessOptionsPath()})).c_str());
        return -1;
    }
    return 0;
}

int HotFolder::DeleteFiles(ErrStack* errors) {
    struct File {
        std::string path;
        unsigned text;
    };
    for (const File& f : {File{m_settingsPath, 666}, File{ProcessOptionsPath(), 667}}) {
        if (const int error = DeleteFileQuiet(f.path.c_str()); error != 0 && errors)
            errors->Push(0, ("[HotFolder::DeleteFiles] " + SystemErrorText(f.text, error, f.path)).c_str());
    }
    return 0;
}

int HotFolder::DeleteFileQuiet(const char* path) {
    // Deleting a file on Linux needs no change of its mode.
    return ::unlink(path ? path : "") == 0 ? 0 : errno;
}

bool HotFolder::HasGrouper() const {
    // The print options name "PSGrouper" unless told otherwise, which no grouper answers to:
    // such a folder does without grouping, so that its files still become jobs.
    const char* name = m_processOptions.GetString("nameGrouper", "");
    if (!name || !*name) return false;
    for (NameGrouper* p : NameGrouper::GetPrototypes())
        if (std::strcmp(p->GetName(), name) == 0) return true;
    return false;
}

NameGrouper* HotFolder::GetGrouper() {
    if (!m_grouper && HasGrouper())
        m_grouper.reset(NameGrouper::CloneByName(m_processOptions.GetString("nameGrouper", "")));
    return m_grouper.get();
}
