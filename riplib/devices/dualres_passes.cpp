// A page of the dual-resolution device: the output procedure, the switch from
// the linework to the contone pass and back, and the reset after each page.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "riplib/api/kelv_raster_trampolines.h"
#include "riplib/devices/dualres.h"
#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/dlist/kit_dlist.h"

namespace {

// Raster formats by writer: the linework and CMYK contone pass, and the gray contone pass.
constexpr uint32_t kQvCmyk = 0x4789024, kQbxCmyk = 0x10001084;
constexpr uint32_t kQvGray = 0x4189022, kQbxGray = 0x4181022;

// Formats whose transparent palette index is 2; for the others it is 0, in step with the parser's
// format table.
bool transparent_two(int format) { return format == 3 || format == 4 || format == 16; }

// The page rectangle of the pass: 0,0 to its clip's far corner.
int set_page_rect(dualres_state* s, const kit_page_device& page) {
    // The clip is ordered x0, x1, y0, y1, so entries 1 and 3 are the far corner.
    const kit_box box = {0, 0, double(page.clip[1]), double(page.clip[3])};
    kit_path* rect = kit_path_rect(&box);
    if (rect == nullptr) return KIT_E_VMerror;
    // The old path is released only once the new one exists, so a failed allocation leaves the
    // state with a valid rectangle.
    if (s->page_rect != nullptr) kit_destroy(&s->page_rect->header);
    s->page_rect = rect;
    return 0;
}

// The kit's page record back to the linework pass.
int restore_linework(dualres_state* s, kit_page_device* page) {
    // Set before the page test, so the pass goes back to linework even when there is no page
    // record to restore.
    s->pass = DUALRES_PASS_LW;
    if (page == nullptr) return 0;
    std::memcpy(page->clip, s->lw_page_clip, sizeof page->clip);
    page->granularity = s->lw_granularity;
    page->xres = page->yres = s->lwdpi;
    page->colour_model[0] = KIT_MODEL_CMYK;
    return set_page_rect(s, *page);
}

int scaled(double v, double scale) { return int(std::lround(v * scale)); }

}  // namespace

// The message carries a block of five words with the format first and the rest zero. Any non-zero
// status is reported as a memory error.
int dualres_request_format(bool qv, bool gray) {
    uint32_t request[5] = {gray ? (qv ? kQvGray : kQbxGray) : (qv ? kQvCmyk : kQbxCmyk)};
    return kit_send_message(KIT_MSG_RASTER_FORMAT, request, int(sizeof request)) == 0 ? 0 : int(KIT_E_VMerror);
}

// Runs one page: counts it, settles whether linework goes out as HC, requests the raster format
// and hands the band loop the writer for the output in use. The later contone pass is started from
// inside that loop by the writer.
int dualres_band(kit_device* device, kit_page_device* page) {
    auto* s = static_cast<dualres_state*>(device->priv);
    ++s->page_number;
    const bool overflowing = s->palette_overflow != 0 || s->palette_count > DUALRES_PALETTE_LIMIT;
    // dualres_lw_index stops adding entries once the count is above the limit, so such a count
    // means the palette is full. The overflow mark is cleared with the switch to HC, otherwise
    // dualres_raster_of would still describe a single plate.
    if ((s->autolw && overflowing) || (s->fmtoptions & KELV_FMT_WRITEHC) != 0) {
        s->palette_overflow = 0;
        s->hc = 1;
        s->transparent_index = transparent_two(s->format) ? 2 : 0;
    }
    const bool qv = kelv_qv_enabled();
    if (int rc = dualres_request_format(qv, false)) return rc;
    // Must be saved before the loop: the contone pass overwrites the page's clip, and both its own
    // clip and the later restore are computed from this copy.
    if (page != nullptr) std::memcpy(s->lw_page_clip, page->clip, sizeof s->lw_page_clip);
    const int rc = kit_band_loop(device, qv ? dualres_write_qvras : dualres_write_qbxras);
    // A failed page leaves nothing open for the next one.
    if (rc != 0) {
        // The results of both clean-up calls are dropped so that the caller gets the loop's own
        // error.
        restore_linework(s, page);
        dualres_reset(s);
    }
    return rc;
}

// Rewrites the kit's page record for the contone raster and returns the status that makes the kit
// run the bands again. restore_linework undoes the changes to the record.
int dualres_start_ct_pass(dualres_state* s, kit_band_context* context) {
    kit_page_device& page = *context->page;
    s->pass = DUALRES_PASS_CT;
    if (s->ict) kit_send_message(KIT_MSG_PRESCALE_ON, nullptr, 0);
    const double scale = s->ct_scale;
    const int* lw = s->lw_page_clip;  // x0, x1, y0, y1
    int clip[4] = {lw[0], lw[1], lw[2], lw[3]};
    const dualres_ct_box& box = s->ct_box;
    // An empty or inverted box falls through to the whole page clip.
    if (s->minct && box.x1 > box.x0 && box.y1 > box.y0) {
        // Only the contone objects' box, within the page.
        clip[0] = std::max(box.x0, 0);
        clip[1] = std::min(box.x1, lw[1]);
        clip[2] = std::max(box.y0, 0);
        clip[3] = std::min(box.y1, lw[3]);
    }
    if (scale != 1.0 || s->minct) {
        // Edges are rounded one by one, so a narrow box can collapse: 100 to 101 at a scale of
        // 0.25 gives 25 and 25, which the next step widens to 25 and 26.
        for (int& v : clip) v = scaled(v, scale);
        // At least one contone pixel each way.
        clip[1] = std::max(clip[1], clip[0] + 1);
        clip[3] = std::max(clip[3], clip[2] + 1);
    }
    std::memcpy(page.clip, clip, sizeof page.clip);
    if (s->ctdpi != s->lwdpi) page.granularity = s->ct_granularity;
    page.xres = page.yres = s->ctdpi;
    page.colour_model[0] = s->mct ? KIT_MODEL_GRAY : KIT_MODEL_CMYK;
    // Reads the clip just copied into the page, so it has to follow that copy.
    if (int rc = set_page_rect(s, page)) return rc;
    if (int rc = dualres_request_format(kelv_qv_enabled(), s->mct != 0)) return rc;
    return KIT_BAND_NEW_PASS;
}

// The page record is emptied here, so anything that reports the page's names must run before this
// call.
int dualres_end_page(dualres_state* s, kit_band_context* context) {
    s->page.page_name[0] = s->page.lw_name[0] = s->page.ct_name[0] = '\0';
    s->page.has_ct = 0;
    // HC chosen because of a full palette holds for one page; dualres_band decides afresh for the
    // next.
    if (s->autolw) {
        s->hc = 0;
        s->transparent_index = transparent_two(s->format) ? 2 : 0;
    }
    if (int rc = restore_linework(s, context->page)) return rc;
    if (int rc = dualres_reset(s)) return rc;
    return kit_band_page_done(context);
}

// Serves both the normal end of a page and a failed one. The palette is left with no entries, not
// even the reserved ones, so these must be set again before linework is mapped.
int dualres_reset(dualres_state* s) {
    s->palette_overflow = s->object_contone = s->page_contone = 0;
    std::memset(s->lw_palette, 0, sizeof s->lw_palette);
    s->palette_count = 0;
    kit_free(s->line_buffer);
    s->line_buffer = nullptr;
    // The writer clears this handle after closing a finished raster, so one still open here
    // belongs to an unfinished file, which is deleted.
    if (s->qbxras != nullptr) {
        kelv_qbxras_close(s->qbxras);
        s->qbxras = nullptr;
        std::remove(s->filename);
    }
    if (s->pass == DUALRES_PASS_CT) s->pass = DUALRES_PASS_LW;
    kit_send_message(KIT_MSG_LOWRES_THRESHOLD, &s->ct_scale, int(sizeof s->ct_scale));
    kit_send_message(KIT_MSG_PRESCALE_OFF, nullptr, 0);
    return kit_erase_page();
}
