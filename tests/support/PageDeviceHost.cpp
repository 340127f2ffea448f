/*
 * Supplies the procedures of a band device and routes them to the one live PageDeviceHost through
 * a file-wide pointer, since they are plain functions without a host argument. The constructor
 * sets that pointer before registering the services. For each page, the output procedure runs the
 * test's hooks, asks for the raster format and enters the band loop.
 */
#include "tests/support/PageDeviceHost.h"

#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/page/kit_band_device.h"

namespace tess_test {

namespace {

PageDeviceHost* g_host = nullptr;

kit_page_device* pageparams(kit_device*) {
    auto* page = static_cast<kit_page_device*>(kit_zalloc(sizeof(kit_page_device)));
    // Each call hands out a fresh copy, so a test may change host.page between pages.
    if (page != nullptr) *page = g_host->page;
    return page;
}

int take_band(kit_band_context* context) {
    if (g_host->take_band) return g_host->take_band(context);
    // Without a test procedure, bands are passed over until the last one, which ends the page.
    return context->band->last_band ? kit_band_page_done(context) : KIT_BAND_CONTINUE;
}

int output(kit_device* device, kit_page_device*) {
    PageDeviceHost& host = *g_host;
    if (host.on_output) {
        if (const int rc = host.on_output(); rc != 0) return rc;
    }
    // A format of 0 still runs on_output but skips the request, before_loop and the bands.
    if (host.format == 0) return 0;
    // The format goes in the first word; the other four are zero.
    uint32_t request[5] = {host.format};
    if (const int rc = kit_send_message(KIT_MSG_RASTER_FORMAT, request, int(sizeof request)); rc != 0) return rc;
    if (host.before_loop) {
        if (const int rc = host.before_loop(); rc != 0) return rc;
    }
    return kit_band_loop(device, take_band);
}

const kit_band_canvas_procs kProcs = {nullptr, pageparams, nullptr, output, nullptr, nullptr};

}  // namespace

PageDeviceHost::PageDeviceHost() {
    page.flags = KIT_PD_ROLL;
    page.xres = page.yres = 72;
    g_host = this;
    Start();
}

void PageDeviceHost::Start() {
    kit_band_device_register();
    kit_set_current_chain(&chain);
}

PageDeviceHost::~PageDeviceHost() {
    Close();
    g_host = nullptr;
}

void PageDeviceHost::Close() {
    kit_remove_all(&chain);
    kit_set_current_chain(nullptr);
    kit_set_band_services(nullptr);
}

kit_device* PageDeviceHost::Open(const kit_bandspec& spec, void* record, const device_procs* const* filters) {
    return createbandprintercanvas(&kProcs, record, &spec, filters);
}

}  // namespace tess_test
