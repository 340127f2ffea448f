/*
 * Appends one tab-separated line per call to a text file that changes with the calendar month.
 * WriteHFLog checks the preference, has UpdateHFLogName bring the cached path up to date, then
 * opens, writes and closes the file, so no handle stays open between jobs. An empty path means
 * there is nowhere to write, and a failure to write is not reported.
 */
#include "app/queue/HFJobLog.h"

#include "app/queue/HFJob.h"
#include "app/queue/HotFolder.h"
#include "core/base/LineText.h"
#include "core/base/PathSeparator.h"
#include "core/options/QBXOptsDb.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

namespace {

std::string LocalTime(std::time_t t) {
    std::tm local = {};
    char text[64] = "";
    if (localtime_r(&t, &local)) std::strftime(text, sizeof text, "%x %I:%M%p", &local);
    return text;
}

}  // namespace

void HFJobLog::UpdateHFLogName() {
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    int year = 0, month = 0;
    if (localtime_r(&now, &local)) year = local.tm_year + 1900, month = local.tm_mon + 1;
    // The year counts too: the same month of the next year has a file of its own.
    const int key = year * 12 + month;
    if (key == m_month && !m_path.empty()) return;
    m_month = key;
    const std::string folder = QBXOptsDb::GetResDir();
    // The text up to the last separator is kept: "/x/res/" in March 2024 gives
    // "/x/res/HFJobs202403.txt".
    const size_t at = FindLastPathSeparator(folder);
    if (at == std::string::npos) {
        m_path.clear();
        return;
    }
    char name[48];
    std::snprintf(name, sizeof name, "HFJobs%d%02d.txt", year, month);
    m_path = folder.substr(0, at + 1) + name;
}

void HFJobLog::WriteHFLog(HFJob& job, const QBXOptsDb& prefs, const std::string& failure) {
    if (!prefs.GetBool("writeHFLog")) return;
    UpdateHFLogName();
    if (m_path.empty()) return;
    std::FILE* file = nullptr;
    // Another program may hold the file briefly. Each failed try sleeps a second, so the caller
    // can be held for about three.
    for (int attempt = 0; attempt < 3 && !file; ++attempt) {
        file = std::fopen(m_path.c_str(), "ab");
        if (!file) std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    }
    if (!file) return;
    // One line a job, one field a value: names are written so that they cannot break either.
    const std::string line = LineText(job.GetTitle(job.GetPlugin())) + '\t' + LineText(job.GetHotFolder().GetName()) +
                             '\t' + LocalTime(job.GetQueuedTime()) + '\t' + LocalTime(job.GetEndTime()) + '\t' +
                             ((job.GetState() & kJobComplete) ? "Complete" : "Error") +
                             (failure.empty() ? "" : '\t' + LineText(failure)) + "\r\n";
    std::fwrite(line.data(), 1, line.size(), file);
    std::fclose(file);
}
