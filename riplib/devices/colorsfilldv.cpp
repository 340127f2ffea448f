#include "riplib/devices/colorsfilldv.h"

#include <climits>
#include <cstdint>

#include "riplib/devices/colorsfill_screen.h"
#include "riplib/devices/qbxband.h"
#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/api/kit_queries.h"
#include "riplib/kit/api/kit_region.h"

namespace {

struct colorsfill_record {
    kit_shape* area;  // the image's clip within the band and its outline
    int active;       // a sampled image is being drawn
    int contone;      // its rows went down in contone mode
    kit_image image;  // the record handed on, the width as contone mode takes it
    int separation;   // of the last band screened
    int counted;      // images screened that carry no place on the page
};

colorsfill_record* record_of(kit_device* self) { return static_cast<colorsfill_record*>(self->priv); }

void release_area(colorsfill_record* r) {
    if (r->area != nullptr) kit_destroy(&r->area->header);
    r->area = nullptr;
}

int set_mode(kit_device* self, uint16_t mode) {
    return kit_forward_message(KIT_MSG_CONTONE_MODE, &mode, int(sizeof mode), self);
}

int colorsfill_init(kit_device* self) {
    auto* r = static_cast<colorsfill_record*>(kit_zalloc(sizeof(colorsfill_record)));
    if (r == nullptr) return KIT_E_VMerror;
    r->separation = INT_MIN;
    self->priv = r;
    return 0;
}

int colorsfill_fini(kit_device* self) {
    if (colorsfill_record* r = record_of(self)) {
        release_area(r);
        kit_free(r);
    }
    self->priv = nullptr;
    return 0;
}

int colorsfill_preimage(kit_device* self, kit_image* image) {
    colorsfill_record* r = record_of(self);
    release_area(r);
    r->active = image != nullptr && image->kind == KIT_IMAGE_SAMPLED;
    r->contone = 0;
    if (!r->active) return kit_forward(&device_procs::preimage, self, image);
    // The kit takes the record of a colour image with its width multiplied by 4
    // while it renders in contone mode; the rows keep their own width.
    r->image = *image;
    if (image->ncomponents > 1) r->image.width *= 4;
    // The image's outline is known below only once its set-up has gone down;
    // asked before, the query answers with whatever the band painted last.
    if (const int rc = kit_forward(&device_procs::preimage, self, &r->image); rc != 0) {
        r->active = 0;
        return rc;
    }
    kit_clip_reply clip{};
    if (const int rc = kit_forward_message(KIT_MSG_CLIP, &clip, int(sizeof clip), self); rc != 0) {
        r->active = 0;
        return rc;
    }
    r->area = kit_region_intersect(clip.clip, clip.outline);
    for (kit_shape* shape : {clip.clip, clip.outline}) {
        if (shape != nullptr) kit_destroy(&shape->header);
    }
    if (r->area == nullptr) {
        r->active = 0;
        return KIT_E_VMerror;
    }
    return 0;
}

int colorsfill_image(kit_device* self, kit_image* image, kit_image_row* row) {
    colorsfill_record* r = record_of(self);
    if (!r->active) return kit_forward(&device_procs::image, self, image, row);
    if (row == nullptr || row->kind == KIT_IMAGE_STENCIL)
        return kit_forward(&device_procs::image, self, &r->image, row);
    // A kit without contone bands paints the rows as ever; then nothing is screened here.
    r->contone = set_mode(self, 2) == 0;
    const int rc = kit_forward(&device_procs::image, self, &r->image, row);
    set_mode(self, 1);
    return rc;
}

// One plane's pair of bands as the screening reads them, from column 0.
colorsfill_band band_of(const kit_band_raster& bits, const kit_band_raster& contone) {
    colorsfill_band band{};
    band.contone = contone.data - contone.x0;
    band.contone_stride = contone.stride;
    band.bits = bits.data - bits.x0 / 8;
    band.bits_stride = bits.stride;
    band.mask = uint64_t(bits.xor_mask[0]) | uint64_t(bits.xor_mask[1]) << 32;
    band.first_line = bits.y0;
    band.lines = bits.y1 - bits.y0;
    band.columns = bits.x1;
    return band;
}

// Screens the image's area of every plane of the band. Each image keeps one
// diffusion entry per plane, found by its place on the page: the kit leaves
// out of a band the images that miss it, so counting them would not do.
int screen_image(colorsfill_record* r, qbxband_record* record, const kit_band_rasters& bands) {
    if (bands.npairs <= 0 || bands.pairs == nullptr) return 0;
    // Plates rendered one after another: each plate diffuses afresh.
    const int separation = bands.planes != nullptr ? bands.planes->separation : -1;
    if (separation != r->separation) qbxband_free_colorsfill(record);
    r->separation = separation;
    const int place = r->image.ordinal > 0 ? r->image.ordinal - 1 : r->counted++;
    for (int p = 0; p < bands.npairs; ++p) {
        record->cf_index = place * bands.npairs + p;
        const int rc = colorsfill_screen(band_of(bands.pairs[2 * p], bands.pairs[2 * p + 1]), r->area, record);
        if (rc != 0) return rc;
    }
    return 0;
}

int colorsfill_postimage(kit_device* self, kit_image* image) {
    colorsfill_record* r = record_of(self);
    if (!r->active) return kit_forward(&device_procs::postimage, self, image);
    int rc = 0;
    if (r->contone) {
        kit_page_device_reply reply{};
        rc = kit_forward_message(KIT_MSG_PAGE_DEVICE, &reply, int(sizeof reply), self);
        auto* record = static_cast<qbxband_record*>(reply.priv);
        if (rc == 0 && record != nullptr && record->colorsfill == 1 && reply.bands != nullptr)
            rc = screen_image(r, record, *reply.bands);
    }
    release_area(r);
    r->active = r->contone = 0;
    const int end = kit_forward(&device_procs::postimage, self, &r->image);
    return rc != 0 ? rc : end;
}

int colorsfill_user(kit_device* self, uint32_t number, void* data, int length) {
    return kit_forward_message(number, data, length, self);
}

device_procs make_procs() {
    device_procs procs{};
    procs.preimage = colorsfill_preimage;
    procs.postimage = colorsfill_postimage;
    procs.image = colorsfill_image;
    procs.init = colorsfill_init;
    procs.fini = colorsfill_fini;
    procs.user = colorsfill_user;
    return procs;
}

}  // namespace

const device_procs colorsfilldv_procs = make_procs();
