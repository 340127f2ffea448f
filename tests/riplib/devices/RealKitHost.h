#pragma once
// A host that loads libkelv3nt.so as the program does and records what its
// devices send through qbxras, qvras, progress and status.
#include <map>
#include <string>
#include <vector>

#include "riplib/api/kelv3nt.h"

namespace realkit_test {

// One qbxras output file as the host received it.
struct QbxFile {
    std::string name;
    int fmtoptions = 0;
    std::string geometry;                           // "w:h:bits:samples:kind:unit"
    size_t line_size = 0;                           // bytes of a line by the geometry
    std::vector<std::string> names;                 // names callback, in order
    std::map<int, std::vector<std::string>> lines;  // plane -> lines in order
    int end_plates = 0;
    bool closed = false;
};

// One qvras stream.
struct QvStream {
    std::map<std::string, std::string> attributes;
    int planes = 0;
    int lines = 0;
    bool closed = false;
};

struct Recorder {
    std::vector<QbxFile> files;
    std::vector<QvStream> streams;
    std::vector<std::string> progress;  // "name:page:percent"
    std::vector<int> statuses;
    std::string out, err;
    std::vector<std::string> events;  // "open:<name>", "close:<name>", "stream", "closestream"
    size_t line_bytes = 0;            // bytes of each qbxras line to keep
};
Recorder& recorder();

// One load of the library.
class Library {
  public:
    Library();
    ~Library();
    bool ok() const { return m_ok; }
    // Registers the callbacks (qvras when qv is set, else qbxras) and starts.
    int Start(const kelv_config& config, bool qv);
    // One job: its result; the job is ended afterwards.
    int Job(const std::string& text);
    int Finish();

  private:
    void* m_handle = nullptr;
    bool m_ok = false;
    bool m_finished = false;
};

// A band-device record for small test pages: 1-bit CMYK at 72 dpi, no compression.
kelv_config BandConfig(const char* tmpdir);
// A dual-resolution record at these resolutions, the handshake format and files
// named "page<n>.LW", "page<n>.CT".
kelv_config DualresConfig(const char* tmpdir, float lwdpi, float ctdpi);

// The program's set-up for the plates (process plates, then the spots) and a
// page of `width` x `height` points around the PostScript body.
std::string PageJob(const std::vector<std::string>& spots, double width, double height, const std::string& body);

// A one-page PDF of 100 x 100 points with the content stream and the page's
// resources; `objects` become objects 5, 6, ... (for the resources to point to).
std::string OnePagePdf(const std::string& content, const std::string& resources,
                       const std::vector<std::string>& objects = {});

// The program's feed of a PDF file (written into `path` first): its document,
// then its first page at its media box.
std::string PdfJob(const std::string& path, const std::string& pdf);

}  // namespace realkit_test
