// riptool: rips a PostScript, EPS or PDF file through libkelv3nt.so the way the
// program does (dlopen, a configuration record, the program's set-up PostScript
// around the file, which goes in pieces of 1 MiB) and writes the plates it
// receives through qvras into a TIFF as they come (PlateTiff): one plane per
// plate, with the ink names.
//
//   riptool --lib libkelv3nt.so --libdir riplib [--dpi 300] [--bits 1|8]
//           [--bandsize BYTES] [--workers N] [--spot NAME]... [--device band|page|dualres] [--ctdpi N] --out plates.tif
//           input
//   riptool ... --discard input
//   riptool ... --abort-after MS input
//   riptool ... [--extract text.xml] [--cut cut.txt] [--ucr] --out plates.tif input
//   riptool ... --iccout cmyk.icc --iccin rgb.icc,cmyk.icc --out plates.tif input
//   riptool ... --bits 1 --colorsfill [--bluenoise PERCENT] --out plates.tif input
//
// A PostScript file is printed on US Letter, an EPS file on its bounding box,
// a PDF file page by page, each page at its own media box.
// --bits 8 asks for unscreened 8-bit separated planes (ink coverage).
// --workers renders bands on N threads (the host's KELV_BAND_WORKERS; by default
// one per core).
// --device page rips through the whole-page device instead of the banded one:
// one composite CMYK page (chunky samples), written as a CMYK TIFF.
// --device dualres rips through the dual-resolution device: its linework raster
// at --dpi and, for a page with contone objects, its contone raster at --ctdpi
// (300 unless given), each raster into a TIFF of its own as a page is.
// --discard takes the bands and keeps nothing, so that the peak memory of a run
// is the library's own (for benchmarks of pages larger than memory).
// --abort-after answers the first poll MS milliseconds or more into the input
// call with an abort, as a host's cancel does, and prints the time from that
// answer to the return of the input call and how long after the MS the poll
// came ("abort latency: 0.012 s (asked 0.020 s after the cancel; ...)"); a job
// that ends first prints nothing of it.
// --extract writes the text the job shows into an XML file, --cut the paths
// painted in the cut separations ("Contour", "Trimweave") into a cut-path file
// (they are then not painted); --ucr converts RGB to CMYK with under-colour removal.
// --iccout and --iccin colour-manage the job: the output profile and the
// comma-separated input profiles (RGB and CMYK, Gray optional), as the
// configuration's iccout and iccvecin name them.
// --colorsfill screens images by colors-fill error diffusion (1-bit plates),
// with Poisson noise of the percentage given by --bluenoise around a mean of 5000.
// --peak writes the peak resident memory of the tool and of its interpreter
// processes ("host_kib interpreter_kib") into FILE.
//
// At its end the tool ends the interpreter's spawner, which the library leaves
// for a next load, and collects it, so that the interpreter's processor time
// counts in the tool's (as GNU time reports it).
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/goo/GooString.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/options/qbxopt.h"
#include "riplib/api/kelv3nt.h"
#include "riplib/kit/gsbridge/GsHeldFile.h"
#include "riplib/kit/gsbridge/GsPdfRepair.h"
#include "tests/riplib/kit/gsbridge/ProgramPostScript.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"
#include "tests/tools/riptool/PlateTiff.h"

namespace {

struct Options {
    std::string lib, libdir, out, input;
    double dpi = 300;
    double ctdpi = 300;
    int bits = 1;
    int bandsize = 0;
    int workers = 0;  // 0: the library's default
    bool discard = false;
    bool page_device = false;
    bool dualres = false;
    int abort_after_ms = -1;  // < 0: never
    std::string extract, cut;
    std::string iccout, iccin;
    std::string peak;
    bool ucr = false;
    bool colorsfill = false;
    int bluenoise = 0;
    std::string password;
    std::vector<std::string> spots;
};

// The page as the bands arrive: its plates go into the file strip by strip.
struct Page {
    int width = 0, height = 0, stride = 0;
    int samples = 1;     // per pixel of a plane: more than one for a composite page
    bool light = false;  // 255 is no ink: the samples are turned into ink
    double xres = 0, yres = 0;
    std::vector<std::string> inks;
    std::unique_ptr<PlateTiff> file;
    int lines_received = 0;
    int pages = 0;
};
Page g_page;
Options g_options;
bool g_failed = false;

int print_text(const char* text, int length) {
    std::fwrite(text, 1, size_t(length), stderr);
    return 0;
}

// The host's cancel: the first poll from abort_after_ms into the input call on.
using Clock = std::chrono::steady_clock;
Clock::time_point g_input_start;
Clock::time_point g_abort_time;
bool g_aborted = false;

int status(int code) {
    if (g_aborted) return 1;
    if (code != 3 || g_options.abort_after_ms < 0 || g_input_start == Clock::time_point{}) return 0;
    if (Clock::now() - g_input_start < std::chrono::milliseconds(g_options.abort_after_ms)) return 0;
    g_aborted = true;
    g_abort_time = Clock::now();
    return 1;
}

int begin_page(int, void*) { return 0; }

int new_stream(QBXopt_db* a, void*) {
    const int pages = g_page.pages;
    g_page = Page{};
    g_page.pages = pages;
    g_page.width = qbxopt_getint(a, "wpix");
    g_page.height = qbxopt_getint(a, "hpix");
    g_page.xres = qbxopt_getdouble(a, "wres");
    g_page.yres = qbxopt_getdouble(a, "hres");
    g_page.stride = qbxopt_getint(a, "input_line_stride") / 8;
    const int bits = qbxopt_getint(a, "bitspersample");
    if (const char* interleave = qbxopt_get(a, "input_interleave");
        interleave != nullptr && std::strcmp(interleave, "pixel") == 0 && bits > 0)
        g_page.samples = qbxopt_getint(a, "input_sample_stride") / bits;
    g_page.light = qbxopt_getint(a, "input_percent0") > qbxopt_getint(a, "input_percent100");
    if (const char* names = qbxopt_get(a, "color_names")) {
        std::stringstream list(names);
        for (std::string name; std::getline(list, name, '|');) {
            if (!name.empty()) g_page.inks.push_back(name);
        }
    }
    return 0;
}

// The file of the page in progress: each page goes into its own TIFF, the
// name, then "-<page>" before the suffix from page 2 on.
std::string page_file_name(int page) {
    std::string name = g_options.out;
    if (page > 1)
        name.insert(name.rfind('.') == std::string::npos ? name.size() : name.rfind('.'), "-" + std::to_string(page));
    return name;
}

int write_band(uint8_t** planes, int nplanes, int first_line, int lines, int, void*) {
    Page& p = g_page;
    p.lines_received += lines;
    if (g_options.discard) return 0;
    if (p.stride <= 0) p.stride = g_options.bits == 1 ? (p.width + 7) / 8 : p.width;
    if (!p.file) {
        PlateTiff::Layout layout;
        layout.width = p.width;
        layout.height = p.height;
        layout.bits = g_options.bits;
        layout.samples = p.samples;
        layout.planes = nplanes;
        layout.light = p.light;
        layout.xres = p.xres;
        layout.yres = p.yres;
        layout.inks = p.inks;
        p.file = std::make_unique<PlateTiff>();
        if (!p.file->Open(page_file_name(p.pages + 1), layout)) {
            g_failed = true;
            return 1;
        }
    }
    if (!p.file->WriteBand(planes, nplanes, first_line, lines, p.stride)) {
        g_failed = true;
        return 1;
    }
    return 0;
}

int write_page(void*) { return 0; }

// A stream closed with every line of the page in it is a finished page; an
// unfinished one leaves no file.
int close_stream(void*) {
    Page& p = g_page;
    const bool complete = p.lines_received >= p.height && (g_options.discard || (p.file && p.file->Close()));
    p.file.reset();
    if (!complete) {
        g_failed = true;
        return 0;
    }
    ++p.pages;
    return 0;
}

// The input file goes to the library as the program feeds one: in pieces of
// 1 MiB and 4 bytes, each through an input call of its own, read into one
// buffer (a page touched first is dear; the file is not copied whole).
constexpr size_t kPiece = 1048580;
// What of a file follows its %%BoundingBox: comment is enough for the box's numbers.
constexpr size_t kBoxText = 256;

// The EPS bounding box (US Letter when it has none).
void bounding_box(std::string_view text, double box[4]) {
    box[0] = box[1] = 0;
    box[2] = 612;
    box[3] = 792;
    const size_t at = text.find("%%BoundingBox:");
    // The numbers after the comment fit in far less.
    const std::string numbers(at != std::string_view::npos ? text.substr(at + 14, kBoxText) : std::string_view());
    std::sscanf(numbers.c_str(), "%lf %lf %lf %lf", &box[0], &box[1], &box[2], &box[3]);
}

// An EPS file may leave the showpage to its host; a PostScript file makes its own pages.
bool is_eps(std::string_view text) { return text.substr(0, text.find('\n')).find("EPSF") != std::string::npos; }

// The input file, read a piece at a time into one buffer (no larger than the file).
struct InputFile {
    FILE* file = nullptr;
    std::unique_ptr<char[]> piece;
    size_t capacity = 0;
    size_t length = 0;   // of the piece in the buffer
    bool whole = false;  // that piece is the whole file

    ~InputFile() {
        if (file != nullptr) std::fclose(file);
    }
};

// Opens the file and reads its first piece; false when it cannot be read.
bool open_input(const std::string& path, InputFile& in) {
    in.file = std::fopen(path.c_str(), "rb");
    struct stat info;
    if (in.file == nullptr || ::fstat(::fileno(in.file), &info) != 0) return false;
    in.capacity = S_ISREG(info.st_mode) ? std::clamp(size_t(info.st_size), size_t(1), kPiece) : kPiece;
    in.piece.reset(new char[in.capacity]);
    in.length = std::fread(in.piece.get(), 1, in.capacity, in.file);
    if (std::ferror(in.file)) return false;
    const int next = in.length < in.capacity ? EOF : std::fgetc(in.file);
    in.whole = next == EOF;
    if (next != EOF) std::ungetc(next, in.file);
    return true;
}

// Whether the file is EPS (its first line says so) and its bounding box (the
// first %%BoundingBox: comment), from its first piece; from the whole file
// where that piece does not settle them (a first line or a box comment that
// goes on past it).
void eps_start(const std::string& path, const InputFile& in, bool& eps, double box[4]) {
    std::string_view start(in.piece.get(), in.length);
    std::string file;
    if (!in.whole && start.find('\n') == std::string_view::npos) start = file = tess_test::ReadFileBytes(path);
    eps = is_eps(start);
    if (!eps) return;
    const size_t comment = start.find("%%BoundingBox:");
    if (!in.whole && file.empty() && (comment == std::string_view::npos || comment + 14 + kBoxText > start.size()))
        start = file = tess_test::ReadFileBytes(path);
    bounding_box(start, box);
}

// Feeds the file piece by piece; the first input call's code that is not 0
// (the job failed, or the host cancelled it), or -1 when the file cannot be read.
int feed_input(InputFile& in, decltype(&kelv_input) input, bool (*stop)()) {
    int rc = 0;
    while (rc == 0 && in.length > 0 && !stop()) {
        rc = input(in.piece.get(), int(in.length));
        in.length = in.whole ? 0 : std::fread(in.piece.get(), 1, in.capacity, in.file);
    }
    return rc == 0 && std::ferror(in.file) ? -1 : rc;
}

// The program's PDF feed: the document, then each page at its media box,
// unscaled (the page's rotation is applied inside the interpreter). A damaged
// document's pages are read from the copy the library's repair makes (at
// `repaired`); the document itself goes to the library, which repairs it
// again. One that cannot be opened even so is fed alone, so that the library
// says what is wrong with it.
enum class PdfFeed { Pages, UnreadablePage, UnopenedDocument };
PdfFeed pdf_job(const std::string& path, const std::string& password, const std::string& repaired, std::string& job) {
    if (!globalParams) globalParams = std::make_unique<GlobalParams>();
    auto document = std::make_unique<PDFDoc>(std::make_unique<GooString>(path.c_str()), std::optional<GooString>(),
                                             std::optional<GooString>(password));
    std::string damage;
    if (!document->isOk()) {
        const gsbridge::GsHeldFile in = gsbridge::GsHeldFile::OpenPlain(path);
        const gsbridge::GsHeldFile out(::open(repaired.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (in.ok() && out.ok() && gsbridge::RepairPdf(in.fd(), out.fd(), &damage) == 0)
            document = std::make_unique<PDFDoc>(std::make_unique<GooString>(repaired.c_str()));
    }
    job += gsbridge_test::PdfFileText(path);
    if (!document->isOk()) {
        job += "pop\n";
        return PdfFeed::UnopenedDocument;
    }
    for (int page = 1; page <= document->getNumPages(); ++page) {
        const auto* p = document->getCatalog()->getPage(page);
        if (p == nullptr) return PdfFeed::UnreadablePage;
        const PDFRectangle* box = p->getMediaBox();
        job += gsbridge_test::PdfPageText(page - 1, {box->x2 - box->x1, box->y2 - box->y1, box->x1, box->y1, 1, 1});
    }
    job += "pop\n";
    return PdfFeed::Pages;
}

bool ends_with(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        if (a == "--lib" && has_value) o.lib = argv[++i];
        else if (a == "--libdir" && has_value) o.libdir = argv[++i];
        else if (a == "--out" && has_value) o.out = argv[++i];
        else if (a == "--dpi" && has_value) o.dpi = std::atof(argv[++i]);
        else if (a == "--ctdpi" && has_value) o.ctdpi = std::atof(argv[++i]);
        else if (a == "--bits" && has_value) o.bits = std::atoi(argv[++i]);
        else if (a == "--bandsize" && has_value) o.bandsize = std::atoi(argv[++i]);
        else if (a == "--workers" && has_value) o.workers = std::atoi(argv[++i]);
        else if (a == "--spot" && has_value) o.spots.push_back(argv[++i]);
        else if (a == "--device" && has_value) {
            const std::string device = argv[++i];
            if (device != "band" && device != "page" && device != "dualres") return false;
            o.page_device = device == "page";
            o.dualres = device == "dualres";
        } else if (a == "--discard") o.discard = true;
        else if (a == "--abort-after" && has_value) o.abort_after_ms = std::atoi(argv[++i]);
        else if (a == "--extract" && has_value) o.extract = argv[++i];
        else if (a == "--cut" && has_value) o.cut = argv[++i];
        else if (a == "--ucr") o.ucr = true;
        else if (a == "--colorsfill") o.colorsfill = true;
        else if (a == "--bluenoise" && has_value) o.bluenoise = std::atoi(argv[++i]);
        else if (a == "--password" && has_value) o.password = argv[++i];
        else if (a == "--iccout" && has_value) o.iccout = argv[++i];
        else if (a == "--iccin" && has_value) o.iccin = argv[++i];
        else if (a == "--peak" && has_value) o.peak = argv[++i];
        else if (a[0] != '-') o.input = a;
        else return false;
    }
    return !o.lib.empty() && !o.libdir.empty() && (!o.out.empty() || o.discard) && !o.input.empty() && o.dpi > 0 &&
           (o.bits == 1 || o.bits == 8) && (!o.colorsfill || o.bits == 1);
}

template <typename T>
T symbol(void* library, const char* name) {
    return reinterpret_cast<T>(dlsym(library, name));
}

int rip(int argc, char** argv);

// The spawner ends when the host's end of its channel closes, as at a host's end.
void end_interpreters() {
    ::closefrom(3);
    while (::wait(nullptr) > 0) {}
    if (g_options.peak.empty()) return;
    struct rusage host, interpreters;
    ::getrusage(RUSAGE_SELF, &host);
    ::getrusage(RUSAGE_CHILDREN, &interpreters);
    if (FILE* file = std::fopen(g_options.peak.c_str(), "w")) {
        std::fprintf(file, "%ld %ld\n", host.ru_maxrss, interpreters.ru_maxrss);
        std::fclose(file);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int rc = rip(argc, argv);
    end_interpreters();
    return rc;
}

namespace {

int rip(int argc, char** argv) {
    if (!parse(argc, argv, g_options)) {
        std::fputs(
            "usage: riptool --lib libkelv3nt.so --libdir DIR [--dpi N] [--bits 1|8] [--bandsize BYTES] [--workers N] "
            "[--spot NAME]... [--device band|page|dualres] [--ctdpi N] [--abort-after MS] [--extract FILE.xml] [--cut "
            "FILE] [--ucr] "
            "[--password TEXT] [--iccout FILE --iccin FILE,FILE] [--colorsfill [--bluenoise PERCENT]] [--peak FILE] "
            "(--out FILE.tif | --discard) INPUT\n",
            stderr);
        return 2;
    }
    if (g_options.workers > 0) setenv("KELV_BAND_WORKERS", std::to_string(g_options.workers).c_str(), 1);
    void* library = dlopen(g_options.lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "riptool: %s\n", dlerror());
        return 1;
    }
    auto callbacks = symbol<decltype(&kelv_callbacks)>(library, "kelv_callbacks");
    auto startup = symbol<decltype(&kelv_startup)>(library, "kelv_startup");
    auto qvras = symbol<decltype(&kelv_set_qvras_callbacks)>(library, "kelv_set_qvras_callbacks");
    auto input = symbol<decltype(&kelv_input)>(library, "kelv_input");
    auto finish = symbol<decltype(&kelv_finish)>(library, "kelv_finish");
    if (!callbacks || !startup || !qvras || !input || !finish) {
        std::fputs("riptool: the library lacks an export\n", stderr);
        return 1;
    }
    // The dual-resolution rasters are 8-bit.
    if (g_options.dualres) g_options.bits = 8;
    // A PDF is fed by name: its bytes stay out of the tool's memory.
    const bool pdf = ends_with(g_options.input, ".pdf");
    InputFile file;
    bool eps = false;
    double box[4] = {0, 0, 612, 792};
    if (!pdf && !open_input(g_options.input, file)) {
        std::fprintf(stderr, "riptool: %s cannot be read\n", g_options.input.c_str());
        dlclose(library);
        return 1;
    }
    if (!pdf) eps_start(g_options.input, file, eps, box);
    tess_test::TempDir temp;

    kelv_config config{};
    config.libdir = g_options.libdir.c_str();
    config.tmpdir = temp.path().c_str();
    config.device = g_options.dualres       ? KELV_DEVICE_DUALRES
                    : g_options.page_device ? KELV_DEVICE_FRAME
                                            : KELV_DEVICE_BAND;
    if (g_options.dualres) {
        config.ctdpi = float(g_options.ctdpi);
        // The library's option defaults for the split: vignette detection and anti-aliased contone edges.
        config.vignetteDetection = 1;
        config.vignettePolygons = 3;
        config.vignetteColorDiff = 80;
        config.aliasct = 0x80;
        config.alias_width = 3;
    }
    config.bits = uint8_t(g_options.bits);
    config.color = KELV_COLOR_CMYK;
    config.lwdpi = float(g_options.dpi);
    config.separations = 1;
    config.compression = KELV_COMP_NONE;
    config.bandsize = g_options.bandsize;
    if (!g_options.extract.empty()) config.corvella_extract_fn = g_options.extract.c_str();
    if (!g_options.cut.empty()) config.velto_extract_fn = g_options.cut.c_str();
    // As the program does, the host names the job's input: a PDF job may open that file alone.
    if (ends_with(g_options.input, ".pdf")) config.psfile = g_options.input.c_str();
    if (g_options.ucr) config.fmtoptions |= KELV_FMT_VELTOUCR;
    if (g_options.colorsfill) {
        config.dither = 1;
        config.bluenoise = g_options.bluenoise;
        config.largenoise = 5000;
    }
    struct OptionsFree {
        void operator()(QBXopt_db* db) const { qbxopt_free(db); }
    };
    std::unique_ptr<QBXopt_db, OptionsFree> options(qbxopt_initialize(nullptr, 0));
    if (!g_options.password.empty()) {
        qbxopt_put(options.get(), "openpassword", g_options.password.c_str());
        config.optdb = options.get();
    }
    if (!g_options.iccout.empty()) config.iccout = g_options.iccout.c_str();
    if (!g_options.iccin.empty()) config.iccvecin = g_options.iccin.c_str();
    callbacks(print_text, print_text, status, nullptr, nullptr);
    qvras(begin_page, new_stream, write_band, close_stream, write_page, nullptr, nullptr);
    if (const int rc = startup(&config); rc != 0) {
        std::fprintf(stderr, "riptool: start-up failed (%d)\n", rc);
        finish();
        dlclose(library);
        return 1;
    }
    // The program's set-up: the plates in their order, the overprint rules of
    // its default job options (overprint preserved, black not forced), then the
    // file in its wrapper.
    std::vector<gsbridge_test::Channel> channels;
    for (const char* process : {"Cyan", "Magenta", "Yellow", "Black"}) channels.push_back({process, process});
    for (const std::string& spot : g_options.spots) channels.push_back({spot, spot});
    std::string job =
        gsbridge_test::ChannelsText(channels, false) + "\n" + gsbridge_test::OverprintText(false, true, false);
    std::string after;  // what follows the file
    if (pdf) {
        const PdfFeed feed = pdf_job(g_options.input, g_options.password, temp.file("repaired.pdf"), job);
        if (feed != PdfFeed::Pages) {
            if (feed == PdfFeed::UnopenedDocument && input(job.data(), int(job.size())) == 0) input(nullptr, 0);
            finish();
            dlclose(library);
            std::fprintf(stderr, "riptool: %s is not a readable PDF file\n", g_options.input.c_str());
            return 1;
        }
    } else if (!eps) {
        job += gsbridge_test::PostScriptProlog(612, 792, 1, 1, 0, 0);
        after = "\n";
    } else {
        // The program's wrapper, split where the file goes into it.
        const std::string place = "\1riptool's file\1";
        const std::string wrapped =
            gsbridge_test::EpsText(place, box[2] - box[0], box[3] - box[1], box[0], box[1], false);
        // The interpreter tells whether the file made its page: a "showpage"
        // in a comment or a string makes none, and one behind a procedure does.
        job +=
            "userdict /riptool_pages currentpagedevice /PageCount get put\n" + wrapped.substr(0, wrapped.find(place));
        after =
            "\ncurrentpagedevice /PageCount get userdict /riptool_pages get eq "
            "{ systemdict /showpage get exec } if\n" +
            wrapped.substr(wrapped.find(place) + place.size());
    }
    (pdf ? job : after) += "\n";
    g_input_start = Clock::now();
    int rc = input(job.data(), int(job.size()));
    if (!pdf) {
        if (rc == 0) rc = feed_input(file, input, [] { return g_aborted; });
        if (rc == 0 && !g_aborted) rc = input(after.data(), int(after.size()));
    }
    if (g_aborted) {
        const double latency = std::chrono::duration<double>(Clock::now() - g_abort_time).count();
        // How long the host waited for a poll after it wanted to cancel.
        const double wait =
            std::chrono::duration<double>(g_abort_time - g_input_start).count() - g_options.abort_after_ms / 1000.0;
        std::printf("abort latency: %.3f s (asked %.3f s after the cancel; input returned %d)\n", latency, wait, rc);
        input(nullptr, 0);
        finish();
        dlclose(library);
        return rc == 5 ? 0 : 1;
    }
    if (rc == 0) rc = input(nullptr, 0);
    finish();
    dlclose(library);
    // The program loads the library for each job: a library that its unload leaves loaded (a
    // thread-local object with a destructor pins it to the thread that touched it) hands the
    // next job this job's state.
    if (dlopen(g_options.lib.c_str(), RTLD_NOW | RTLD_NOLOAD) != nullptr) {
        std::fputs("riptool: the library stayed loaded after its unload\n", stderr);
        return 1;
    }
    if (rc != 0 || g_failed || g_page.pages == 0) {
        std::fprintf(stderr, "riptool: %s\n", g_page.pages == 0 ? "no page came out" : "the job failed");
        return 1;
    }
    return 0;
}

}  // namespace
