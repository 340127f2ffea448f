#pragma once
// One load of libkelv3nt.so as the program drives it: the exports bound by name,
// the host's text and status callbacks and a qvras sink that records each page.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "riplib/api/kelv3nt.h"

namespace kelv_test {

// The host's band worker count (KELV_BAND_WORKERS) for a test's length.
class HostWorkers {
  public:
    explicit HostWorkers(const char* count);
    ~HostWorkers();
    HostWorkers(const HostWorkers&) = delete;
    HostWorkers& operator=(const HostWorkers&) = delete;

  private:
    std::optional<std::string> m_saved;
};

struct StreamRecord {
    int lines = 0;      // lines of the page ("hpix")
    int received = 0;   // lines that came in bands
    int planes = 0;     // planes of the last band
    std::string names;  // "color_names"
    bool closed = false;
    // Where the bands lay: the first plane of each (a band memory each), and the
    // most bytes a band's planes took, from its first plane's start to its last one's
    // (the plane before the last's span once more).
    std::set<const uint8_t*> band_memories;
    size_t band_bytes = 0;
};

class KelvLoad {
  public:
    KelvLoad();
    // The library at `path` (a copy of the built one, say).
    explicit KelvLoad(const std::string& path);
    ~KelvLoad();
    KelvLoad(const KelvLoad&) = delete;
    KelvLoad& operator=(const KelvLoad&) = delete;

    bool ok() const;
    // Registers the callbacks and the qvras sink and starts with the record.
    int Start(const kelv_config& config);
    // Feeds the text as one input call.
    int Input(const std::string& text);
    // Ends the job (input with no data).
    int EndJob();
    int Finish();

    // A band record at the resolution: 1-bit separated CMYK plates, no compression.
    static kelv_config BandRecord(const char* tmpdir, float dpi);

    // What the host saw.
    std::string out, err;
    std::vector<int> statuses;
    std::vector<StreamRecord> streams;
    int begun_pages = 0;

    // The host's answers: BeginPage of the page with this number (from 1) fails;
    // the reply to a status code (none: 0).
    int refuse_page = 0;
    std::function<int(int code)> status_reply;
    // When the host last answered a status with non-zero (an abort).
    std::chrono::steady_clock::time_point abort_time{};
    bool aborted = false;

  private:
    static KelvLoad*& Current();
    static int Out(const char* text, int length);
    static int Err(const char* text, int length);
    static int Status(int code);
    static int BeginPage(int, void* context);
    static int NewStream(QBXopt_db* attributes, void* context);
    static int WriteBand(uint8_t** planes, int nplanes, int first, int lines, int, void* context);
    static int CloseStream(void* context);
    static int WritePage(void* context);

    void* m_handle;
    decltype(&kelv_callbacks) m_callbacks = nullptr;
    decltype(&kelv_startup) m_startup = nullptr;
    decltype(&kelv_input) m_input = nullptr;
    decltype(&kelv_finish) m_finish = nullptr;
    decltype(&kelv_set_qvras_callbacks) m_qvras = nullptr;
    bool m_finished = false;
};

}  // namespace kelv_test
