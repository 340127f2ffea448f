#pragma once
#include <string>

class HFJob;
class QBXOptsDb;

// The monthly job log: one line per ended job in "HFJobs<year><month>.txt" in the resource
// folder, when the preference "writeHFLog" is on.
class HFJobLog {
  public:
    // Appends the job's line: title, hot folder, queued and end time, "Complete" or "Error",
    // and, when the job's post-processing failed, a last field that says what failed.
    void WriteHFLog(HFJob& job, const QBXOptsDb& prefs, const std::string& failure = "");
    // Rebuilds the file name when the month (of the year) changed.
    void UpdateHFLogName();
    const std::string& GetPath() const { return m_path; }

  private:
    std::string m_path;
    int m_month = 0;  // year * 12 + month of the name, 0 before the first
};
