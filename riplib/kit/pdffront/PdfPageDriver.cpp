#include "riplib/kit/pdffront/PdfPageDriver.h"

#include <map>
#include <memory>
#include <string>

#include <fontconfig/fontconfig.h>
#include <poppler/Function.h>
#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/Page.h>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_guard.h"
#include "riplib/kit/api/kit_interpreter.h"
#include "riplib/kit/api/kit_page.h"
#include "riplib/kit/pdffront/KitContentReader.h"
#include "riplib/kit/pdffront/KitInflateStream.h"
#include "riplib/kit/pdffront/KitOutputDev.h"
#include "riplib/kit/pdfread/DescriptorStream.h"

namespace {

int colour_model(const std::string& process) {
    if (process == "DeviceRGB") return KIT_MODEL_RGB;
    if (process == "DeviceGray") return KIT_MODEL_GRAY;
    return KIT_MODEL_CMYK;
}

const char* const kProcess[3][4] = {
    {"Red", "Green", "Blue", nullptr}, {"Gray", nullptr, nullptr, nullptr}, {"Cyan", "Magenta", "Yellow", "Black"}};

void add_screen(kit_screen_set* set, const std::string& colorant, const kitapi::PageScreen& screen) {
    kit_screen_spec spec{};
    spec.frequency = screen.frequency;
    spec.angle = screen.angle;
    spec.spot = screen.spotFunction.empty() ? nullptr : screen.spotFunction.c_str();
    spec.samples = screen.sampledSpot.empty() ? nullptr : screen.sampledSpot.data();
    spec.sample_size = screen.sampledSize;
    kit_screen_set_add(set, colorant.c_str(), &spec);
}

constexpr int kCurveSamples = 256;

// The first of `keys` the graphics-state dictionary has, sampled into `curve`
// when that is still empty. A name (/Default, /Identity) leaves the curve to
// the kit's default.
void sample_curve(Object& state, std::initializer_list<const char*> keys, std::vector<float>* curve) {
    if (!curve->empty()) return;
    for (const char* key : keys) {
        Object value = state.dictLookup(key);
        if (value.isNull()) continue;
        std::unique_ptr<Function> function(Function::parse(&value));
        if (function == nullptr || function->getInputSize() != 1 || function->getOutputSize() < 1 ||
            function->getOutputSize() > funcMaxOutputs)
            return;
        curve->resize(kCurveSamples);
        for (int i = 0; i < kCurveSamples; ++i) {
            const double in = double(i) / (kCurveSamples - 1);
            double out[funcMaxOutputs] = {};
            function->transform(&in, out);
            (*curve)[size_t(i)] = float(out[0]);
        }
        return;
    }
}

// The job's black generation and under-colour removal: the distilled page
// keeps them in its graphics-state resources, which Poppler does not apply.
// A job sets them once, ahead of what it paints, so the page takes the first
// of each that its resources hold.
void colour_curves(PDFDoc& document, kit_job_page* job) {
    Page* page = document.getPage(1);
    Dict* resources = page != nullptr ? page->getResourceDict() : nullptr;
    if (resources == nullptr) return;
    Object states = resources->lookup("ExtGState");
    for (int i = 0; states.isDict() && i < states.dictGetLength(); ++i) {
        Object state = states.dictGetVal(i);
        if (!state.isDict()) continue;
        sample_curve(state, {"BG2", "BG"}, &job->black_generation);
        sample_curve(state, {"UCR2", "UCR"}, &job->undercolor_removal);
    }
}

}  // namespace

kit_job_page pdffront_job_page(const kitapi::PageState& state, kit_screen_set* screens) {
    kit_job_page job;
    job.width_pt = state.pageWidth;
    job.height_pt = state.pageHeight;
    job.xres = state.xResolution;
    job.yres = state.yResolution;
    job.colour_model = colour_model(state.processColorModel);
    if (!state.separationOrder.empty()) {
        // SeparationOrder names the plates and gives their order numbers 1..n.
        job.colorants = state.separationOrder;
    } else {
        const int index = job.colour_model == KIT_MODEL_RGB ? 0 : job.colour_model == KIT_MODEL_GRAY ? 1 : 2;
        for (const char* name : kProcess[index]) {
            if (name != nullptr) job.colorants.emplace_back(name);
        }
        for (const std::string& spot : state.separationColorNames) {
            bool known = false;
            for (const std::string& c : job.colorants) known = known || c == spot;
            if (!known) job.colorants.push_back(spot);
        }
    }
    job.orientation = state.orientation & 3;
    job.mirror = state.mirrorPrint;
    job.negative = state.negativePrint;
    job.black_overprint = state.blackOverprint;
    job.ignore_overprint = !state.cmykOverprint;
    if (screens != nullptr) {
        for (const auto& [colorant, screen] : state.screens) add_screen(screens, colorant, screen);
        job.screens = screens;
    }
    return job;
}

namespace {

// The screens of the load's pages: a job sets its screens once, and making
// them anew (threshold arrays, their rows across the page and bits by ink
// value) took every page a few milliseconds and the first touch of their memory.
struct KeptScreens {
    std::map<std::string, kitapi::PageScreen> specs;
    double xres = 0, yres = 0;
    std::unique_ptr<kit_screen_set, void (*)(kit_screen_set*)> set{nullptr, kit_screen_set_free};
};
KeptScreens g_screens;
// The glyph outlines of the load's pages: a job's pages mostly show the same
// fonts, which each page loaded again.
std::unique_ptr<KitSharedGlyphs> g_glyphs;

// The page in flight (its bands are handed while the next page is recorded):
// its display list refers to the font and colour-space records of its output
// device and its engines to its screens, which stay until it is out.
struct FlyingPage {
    std::unique_ptr<PDFDoc> document;
    std::unique_ptr<KitOutputDev> out;
    std::unique_ptr<kit_screen_set, void (*)(kit_screen_set*)> screens{nullptr, kit_screen_set_free};
};
FlyingPage g_flying;

// The page's screens: those of the page before while the job left them as they
// were, else a set of its own; NULL without memory.
kit_screen_set* page_screens(const kitapi::PageState& state, double xres, double yres) {
    KeptScreens& kept = g_screens;
    if (kept.set && kept.specs == state.screens && kept.xres == xres && kept.yres == yres) return kept.set.get();
    if (kit_band_flight_pending()) g_flying.screens = std::move(kept.set);
    kept.set.reset(kit_screen_set_new(xres, yres));
    if (!kept.set) return nullptr;
    kept.specs = state.screens;
    kept.xres = xres;
    kept.yres = yres;
    for (const auto& [colorant, screen] : state.screens) add_screen(kept.set.get(), colorant, screen);
    return kept.set.get();
}

// The page's document: the file the bridge checked and holds open while the
// page is rendered (read through its descriptor in runs, not 256 bytes a
// system call), else the one at its path.
std::unique_ptr<PDFDoc> open_page(const kitapi::PageDone& page) {
    if (page.pdfFile < 0) return std::make_unique<PDFDoc>(std::make_unique<GooString>(page.pdfPath.c_str()));
    return kitpdfread::OpenHeldPdf(page.pdfFile);
}

void prepare() {
    if (!globalParams) globalParams = std::make_unique<GlobalParams>();
    // Poppler finds the fonts a page names but does not embed through
    // fontconfig, which would otherwise load its configuration and font cache
    // in the middle of the first page, while the host waits for nothing here.
    [[maybe_unused]] static const bool fonts_found = FcInit() == FcTrue;
}

int render_page(const kitapi::PageDone& page, bool (*next_page_follows)()) {
    prepare();
    std::unique_ptr<PDFDoc> opened = open_page(page);
    if (!opened || !opened->isOk() || opened->getNumPages() < 1) return KIT_E_ioerror;
    PDFDoc& document = *opened;

    const double xres = page.state.xResolution > 0 ? page.state.xResolution : 72.0;
    const double yres = page.state.yResolution > 0 ? page.state.yResolution : xres;
    kit_job_page job = pdffront_job_page(page.state, nullptr);
    job.screens = page_screens(page.state, xres, yres);
    if (job.screens == nullptr) return KIT_E_VMerror;
    // The distilled page carries the job's page size as its media box.
    job.width_pt = document.getPageMediaWidth(1);
    job.height_pt = document.getPageMediaHeight(1);
    colour_curves(document, &job);

    kit_page_geometry geometry;
    if (const int rc = kit_band_page_begin(job, &geometry); rc != 0) return rc;
    // The display list keeps the colour spaces of the device, so it lives until the page is out.
    // The job's UseCIEColor holds for every colour of the page.
    kit_current_gstate()->use_cie_colour = page.state.useCIEColor ? 1 : 0;
    if (!g_glyphs) g_glyphs = std::make_unique<KitSharedGlyphs>();
    auto painter = std::make_unique<KitOutputDev>(geometry.user_to_device, g_glyphs.get());
    KitOutputDev& out = *painter;
    out.startDoc(&document);
    out.SetPlacedPages(&page.state.pdfPages);
    out.SetSubstitutedFonts(&page.state.substitutedFonts);
    // The page ends whatever its interpretation threw.
    const int painted = kit_guarded([&] {
        out.BeginPageGroup(document.getPage(1));
        const kitpdf::InflaterKeep inflaters;
        kitpdf::display_page(document, out, KitOutputDev::AbortCheck);
        out.EndPageGroup();
        return 0;
    });
    const bool may_fly = painted == 0 && out.error() == 0 && next_page_follows != nullptr && next_page_follows();
    const int output = kit_band_page_end(may_fly);
    const int rc = painted != 0                   ? painted
                   : out.error() != 0             ? out.error()
                   : kit_interrupt_pending() != 0 ? int(KIT_E_interrupt)
                                                  : output;
    // A page that fails is out before the job ends.
    if (rc != 0) kit_band_flight_finish();
    // The page before is out now: what its list referred to goes.
    g_flying = FlyingPage();
    if (kit_band_flight_pending()) {
        out.LeaveGraphicsState();
        g_flying.document = std::move(opened);
        g_flying.out = std::move(painter);
    }
    return rc;
}

}  // namespace

// The page is rendered for the interpreter, which cannot unwind: nothing
// thrown while Poppler reads the page or the kit paints it goes further.
int pdffront_render_page(const kitapi::PageDone& page, bool (*next_page_follows)()) {
    return kit_guarded([&] { return render_page(page, next_page_follows); });
}

int pdffront_finish_pages() {
    return kit_guarded([] {
        const int rc = kit_band_flight_finish();
        if (!kit_band_flight_pending()) g_flying = FlyingPage();
        return rc;
    });
}

void pdffront_prepare() {
    kit_guarded([] {
        prepare();
        return 0;
    });
}

void pdffront_end_load() {
    pdffront_finish_pages();
    g_screens = KeptScreens();
    g_glyphs.reset();
}
