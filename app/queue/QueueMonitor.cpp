/*
 * Turns job states, times and counts into the monitor's texts, and carries out hold, move and
 * delete on pending jobs. The text functions keep no state. For the commands it matters whether
 * QueueDriver finds a live worker: hold and move refuse such a job, while delete cancels it and
 * leaves the rest to its finish message.
 */
#include "app/queue/QueueMonitor.h"

#include "app/queue/HFJob.h"
#include "app/queue/HotFolderMgr.h"
#include "app/queue/QueueDriver.h"
#include "app/queue/QueueMessages.h"
#include "core/base/ErrStack.h"

#include <cstdio>

namespace QueueMonitor {

namespace {

constexpr int kWaitingBits = kJobArrivingExclusive | kJobArriving | kJobQueued;
constexpr int kMovableBits = kWaitingBits | kJobHeld | kJobFolderHeld;

}  // namespace

std::string GetStateText(int state) {
    static const struct {
        int bits;
        unsigned text;
    } kOrder[] = {
        {kJobHeld, 84},
        {kJobFolderHeld, 87},
        {kJobCanceling, 744},
        {kJobProcessing, 85},
        {kJobArrivingExclusive | kJobArriving, 86},
    };
    // The order decides when several bits are set: held and arriving gives text 84, not 86. A job
    // that is merely queued matches no entry and gets an empty text.
    for (const auto& entry : kOrder)
        if (state & entry.bits) return QueueText(entry.text);
    return {};
}

std::string FormatElapsed(long long seconds) {
    if (seconds < 0) seconds = 0;
    char text[32];
    // 90061 seconds are 25:01:01, shown as 1:01:01.
    std::snprintf(text, sizeof text, "%d:%02d:%02d", int(seconds / 3600 % 24), int(seconds / 60 % 60),
                  int(seconds % 60));
    return text;
}

std::string FormatJobTime(long long seconds) {
    if (seconds < 0) seconds = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", int(seconds / 3600 % 24), int(seconds / 60 % 60),
                  int(seconds % 60));
    return text;
}

int ProgressPercent(long long done, long long total) {
    if (total <= 0) return 0;
    // The factor above 100 makes up for rounding before the cut to int: 29 of 100 could come out
    // just below 29 and show 28, but gives 29.0029 and so 29. A complete row reaches 100.01 and is
    // capped.
    const double percent = double(done) / double(total) * 100.01;
    if (!(percent > 0)) return 0;
    return percent >= 100 ? 100 : int(percent);
}

bool IsProgressRow(int index) { return index >= 0 && index < kProgressRows; }

std::string TabTitle(int tab, int count) {
    static const unsigned kOne[] = {88, 89, 90}, kMany[] = {152, 153, 154};
    if (tab < kPendingTab || tab > kRejectedTab) return {};
    return QueueText(count == 1 ? kOne[tab] : kMany[tab], {count});
}

bool ToggleHold(HFJob* job) {
    if (!job || !(job->GetState() & kWaitingBits) || QueueDriver::HasLiveWorker(job)) return false;
    // Only the hold bit flips; the waiting bits stay, so a held job still passes the test above
    // and can be released.
    job->SetState(job->GetState() ^ kJobHeld);
    return true;
}

bool MoveJob(HotFolderMgr& manager, HFJob* job, bool up) {
    if (!job || !(job->GetState() & kMovableBits) || QueueDriver::HasLiveWorker(job)) return false;
    bool inPending = false;
    for (HFJob* j = manager.GetPending(); j && !inPending; j = j->Next()) inPending = j == job;
    if (!inPending) return false;
    if (up) {
        auto* previous = static_cast<HFJob*>(job->GetPrev());
        // A previous job with none of the movable bits, such as one that is only processing, is
        // not overtaken.
        if (!previous || !(previous->GetState() & kMovableBits)) return false;
        manager.RemovePending(job);
        if (previous == manager.GetPending()) manager.AddPending(job, true);
        else job->InsertBefore(previous);
    } else {
        HFJob* following = job->Next();
        if (!following) return false;
        manager.RemovePending(job);
        job->InsertAfter(following);
    }
    return true;
}

bool DeleteJob(HotFolderMgr& manager, HFJob* job) {
    if (!job) return false;
    if (QueueDriver::CancelLive(job)) {
        manager.m_pendingChanged = true;
        return true;
    }
    bool inPending = false;
    for (HFJob* j = manager.GetPending(); j && !inPending; j = j->Next()) inPending = j == job;
    if (!inPending) return false;
    manager.RemovePending(job);
    if (job->GetKind() == kHotFolderJob) {
        ErrStack errors;
        job->DeleteInputFiles(&errors);
    }
    delete job;
    return true;
}

}  // namespace QueueMonitor
