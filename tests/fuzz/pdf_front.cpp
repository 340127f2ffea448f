// A page's PDF is outside input: the distilled page of a job, or an original PDF
// the job placed. Whatever its bytes, Poppler's reading of it through the kit's
// front end into the display list, and the band loop's rendering of that list at
// a low resolution into 1-bit plates, may not crash, hang or leak.
#include <cstddef>
#include <cstdint>

#include "riplib/kit/api/kit.h"
#include "riplib/kit/api/kit_band_canvas.h"
#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/page/kit_band_device.h"
#include "riplib/kit/pdffront/PdfPageDriver.h"
#include "tests/fuzz/FuzzInputFile.h"
#include "tests/support/PageDeviceHost.h"

namespace {

constexpr double kResolution = 18;

int TakeBand(kit_band_context* context) {
    kit_band_consume(context, context->band->last_line - context->band->first_line + 1);
    return context->band->last_band ? kit_band_page_done(context) : KIT_BAND_CONTINUE;
}

struct Page {
    fuzz_support::FuzzInputFile file{"page.pdf"};
    tess_test::PageDeviceHost device;

    Page() {
        device.page.flags = KIT_PD_ROLL | KIT_PD_ALL_SEPARATIONS;
        device.page.xres = device.page.yres = kResolution;
        device.page.media.width_pt = 100 * 72;
        device.page.media.height_pt = 100 * 72;
        // Separated 1-bit planes: the page goes through the screener as well.
        device.format = 1u << 23 | 0x78142Fu;
        device.take_band = TakeBand;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Page page;
    if (!page.file.Write(data, size)) return 0;

    page.device.Start();
    kit_bandspec spec{};
    spec.temp_folder = page.file.folder().path().c_str();
    spec.size_mode = 1;
    spec.size1 = 64 * 1024;
    spec.size2 = 1 << 20;
    if (page.device.Open(spec) != nullptr) {
        kitapi::PageDone done;
        done.pageNumber = 1;
        done.pdfPath = page.file.path();
        done.state.xResolution = done.state.yResolution = kResolution;
        done.state.processColorModel = "DeviceCMYK";
        done.state.separationColorNames = {"Orange"};
        pdffront_render_page(done);
    }
    page.device.Close();
    return 0;
}
