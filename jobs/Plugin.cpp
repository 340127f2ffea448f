/*
 * Carries a job's state from set-up to finish: the list of initialised instances, the progress
 * rows, the output files and the status. Process attaches the channel and sets the status running;
 * on the worker, Prepare resets the rows, and OnRowProgress stores changes, posts them and polls
 * CheckContinue, whose answer tells the work to stop. The instance list is shared by all threads
 * and used only under its lock. Initialize enters the plug-in there and the destructor removes it.
 */
#include "jobs/Plugin.h"

#include <cstring>
#include <mutex>
#include <new>

#include <QImage>

#include "core/base/ErrStack.h"
#include "core/base/StringResource.h"
#include "core/base/VirtualLog.h"
#include "jobs/JobWindows.h"
#include "platform/win32/win32_sync.h"

namespace {

// A node of the process-wide list of initialised plug-ins.
class Callback : public NodeDoubleLink {
  public:
    explicit Callback(Plugin* plugin) : m_plugin(plugin) {}
    Plugin* GetPlugin() const { return m_plugin; }

  private:
    Plugin* m_plugin;
};

struct Instances {
    std::mutex lock;
    NodeDoubleLink* head = nullptr;
};

Instances& TheInstances() {
    static Instances* instances = new Instances;  // never destroyed: workers may still look up
    return *instances;
}

// The caller must hold the lock of instances.
Callback* FindCallback(Instances& instances, const Plugin* plugin) {
    for (NodeDoubleLink* node = instances.head; node; node = node->GetNext())
        if (static_cast<Callback*>(node)->GetPlugin() == plugin) return static_cast<Callback*>(node);
    return nullptr;
}

}  // namespace

Plugin::Plugin() {
    for (int i = 0; i < kMaxRows; ++i) m_rows[i].Clear();
}

Plugin::~Plugin() {
    // Leaves the list first, so that FromCurrentThread cannot find an object already partly torn
    // down.
    UnregisterInstance();
    DeleteOutputFiles();
    ReleaseAll();
}

int Plugin::CheckReady(ErrStack*, CWnd*) { return 0; }

void Plugin::Reset() {
    m_jobOptions.Close();
    m_prefs.Close();
    m_progress = nullptr;
    m_jobLog = nullptr;
    m_status = kOk;
    DeleteOutputFiles();
}

int Plugin::Initialize(ErrStack* errors) {
    m_jobOptions.Close();
    m_prefs.Close();
    if (RegisterInstance() != 0) {
        if (errors) errors->PushF(-1, "[Plugin::Initialize] %s", LoadStringText(518, "Out of memory.").c_str());
        return -1;
    }
    return 0;
}

bool Plugin::TryAcquireResources() {
    if (AcquireLock()) return true;
    ReleaseAll();
    return false;
}

int Plugin::CreatePrefsPage(CWnd*, const void*) { return -99; }

// No size is passed: out needs 21 bytes for this text, and more for each part a derived class
// appends.
void Plugin::GetPrefsPath(char* out) { std::strcpy(out, "Main\\plugins\\process"); }

int Plugin::Process(ErrStack*, PIProgress* progress) {
    m_progress = progress;
    if (progress) progress->Reset();
    // The job starts running here, before its worker exists, so that a cancel made between
    // this start and the worker's preparation is kept.
    m_status = kOk;
    return 0;
}

void Plugin::PostProgressRows() {
    if (!m_progress) return;
    m_progress->PostRowCount(m_rowCount);
    for (int i = 0; i < m_rowCount && i < kMaxRows; ++i) m_progress->PostRowUpdate(m_rows[i]);
}

bool Plugin::CheckContinue() {
    // The channel is asked only while the status is 0, so a job that has already failed keeps
    // status 3 and does not block on a paused window.
    if (m_status == kOk && m_progress && !m_progress->CheckContinue()) m_status = kCancelled;
    return m_status == kOk;
}

int Plugin::Prepare() {
    const std::time_t now = std::time(nullptr);
    for (int i = 0; i < kMaxRows; ++i) {
        m_rows[i].Clear();
        m_rows[i].plugin = this;
        m_rows[i].index = i;
        m_rows[i].start = now;
        m_rowContexts[i] = PIProgressContext{this, i};
    }
    // A cancel that came before the worker got here stays a cancel.
    int status = m_status;
    // A failed exchange reloads status, so a cancel that lands between the read and the write ends
    // the loop: 3 becomes 0, but 2 stays 2.
    while (status != kCancelled && !m_status.compare_exchange_weak(status, kOk)) {}
    return 0;
}

void Plugin::Finish() {
    // Taken before the release, so time spent giving resources back does not count in the
    // duration.
    m_finishTime = std::time(nullptr);
    ReleaseAll();
}

Plugin* Plugin::FromCurrentThread() {
    const DWORD self = GetCurrentThreadId();
    Instances& instances = TheInstances();
    std::lock_guard guard(instances.lock);
    for (NodeDoubleLink* node = instances.head; node; node = node->GetNext()) {
        Plugin* plugin = static_cast<Callback*>(node)->GetPlugin();
        if (plugin->m_workerThread == self) return plugin;
    }
    return nullptr;
}

int Plugin::RegisterInstance() {
    Instances& instances = TheInstances();
    std::lock_guard guard(instances.lock);
    // A repeated Initialize of one instance succeeds without a second entry.
    if (FindCallback(instances, this)) return 0;
    auto* node = new (std::nothrow) Callback(this);
    if (!node) return -1;
    node->PushBack(&instances.head);
    return 0;
}

void Plugin::UnregisterInstance() {
    Instances& instances = TheInstances();
    std::lock_guard guard(instances.lock);
    if (Callback* node = FindCallback(instances, this)) {
        node->Remove(&instances.head);
        delete node;
    }
}

int Plugin::AddOutputFile(const char* path) {
    auto* file = new (std::nothrow) PIFile(path ? path : "");
    if (!file) return -1;
    // PushBack needs a NodeDoubleLink pointer it can change, so the head goes through a local and
    // is cast back.
    NodeDoubleLink* head = m_outputFiles;
    file->PushBack(&head);
    m_outputFiles = static_cast<PIFile*>(head);
    return 0;
}

void Plugin::RemoveOutputFile(const char* path) {
    for (PIFile* file = m_outputFiles; file; file = static_cast<PIFile*>(file->GetNext())) {
        // Paths must match exactly, case included; only the first match is removed, and a null
        // path means the empty one.
        if (file->GetPath() != (path ? path : "")) continue;
        NodeDoubleLink* head = m_outputFiles;
        file->Remove(&head);
        m_outputFiles = static_cast<PIFile*>(head);
        delete file;
        return;
    }
}

void Plugin::DeleteOutputFiles() {
    if (m_outputFiles) m_outputFiles->DeleteAll();
    // Cleared so that a later call, as from the destructor after Reset, does not touch deleted
    // nodes.
    m_outputFiles = nullptr;
}

int Plugin::OnRowProgress(PIProgressContext* context, int row, int value, const char* text) {
    Plugin* plugin = context->plugin;
    if (!plugin->m_progress) return plugin->CheckContinue() ? 0 : 1;
    // A row bound in the context wins over the argument: context row 2 with row 5 updates row 2,
    // and context row -1 updates row 5.
    const int index = context->row >= 0 ? context->row : row;
    if (index >= 0 && index < kMaxRows) {
        PIProgressRow& r = plugin->m_rows[index];
        bool changed = false;
        if (value != r.done) {
            r.done = value;
            changed = true;
        }
        if (text && *text && r.text != text) {
            r.text = text;
            changed = true;
        }
        if (changed) {
            plugin->m_progress->PostRowUpdate(r);
            // A row beyond the count grows it: index 3 with a count of 2 makes it 4.
            if (index >= plugin->m_rowCount) {
                plugin->m_rowCount = index + 1;
                plugin->m_progress->PostRowCount(plugin->m_rowCount);
            }
        }
    }
    return plugin->CheckContinue() ? 0 : 1;
}

void Plugin::WriteLog(const char* text, bool lineEnd) {
    if (m_jobLog) m_jobLog->Write(text, lineEnd);
}

std::unique_ptr<QImage> Plugin::LoadButtonImage() {
    const int id = GetButtonImageId();
    return id ? LoadJobImage(static_cast<UINT>(id), "PNG") : nullptr;
}

std::unique_ptr<QImage> Plugin::LoadButtonImageHot() {
    const int id = GetButtonImageHotId();
    return id ? LoadJobImage(static_cast<UINT>(id), "PNG") : nullptr;
}

std::unique_ptr<QImage> Plugin::LoadButtonImagePressed() {
    const int id = GetButtonImagePressedId();
    return id ? LoadJobImage(static_cast<UINT>(id), "PNG") : nullptr;
}
