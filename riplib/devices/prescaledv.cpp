/*
 * Reduces 8-bit images whose samples would cover less than a device pixel as they pass down a
 * device chain, and forwards the others. Its state is one record in the device's priv, made by
 * init and freed by fini. Preimage copies the caller's image, decides on the reduction and sets up
 * the scaler; the image calls feed rows through it and send finished rows on; postimage takes it
 * down. Meanwhile the devices below get the private copy, so its size and matrix agree with the
 * reduced rows. Shadings and the two messages act through the enabled flag that preimage tests.
 */
#include "riplib/devices/prescaledv.h"

#include <cmath>

#include "rescaler/scale.h"
#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/api/kit_records.h"

namespace {

struct PrescaleState {
    int enabled;
    scaler* rescaler;  // NULL when the current image is not reduced
    int in_height;
    int out_width, out_height;
    double sx, sy;
    uint8_t* rows;  // output rows of one call
    int row_bytes;
    // The image as the devices below get it, from its set-up to its end (the
    // caller's record stays as it was).
    kit_image image;
    // Set by preimage while the filter is on and cleared by postimage; at 0 the rows and the end
    // of the image go down with the caller's own record.
    int has_image;
};

PrescaleState* state_of(kit_device* self) { return static_cast<PrescaleState*>(self->priv); }

// Both pointers are cleared so that a later call does not free them again; a null rescaler also
// tells prescale_image to pass rows as they are.
void free_rescaler(PrescaleState* st) {
    if (st->rescaler != nullptr) scale_free(st->rescaler);
    kit_free(st->rows);
    st->rescaler = nullptr;
    st->rows = nullptr;
}

// The matrix of reduced samples: one sample a device pixel along each axis.
void reduce_matrix(kit_matrix& m, double sx, double sy) {
    // Dividing an axis by its own length makes it one device pixel long and keeps its direction: a
    // = 0.25, b = 0 with sx = 0.25 gives a = 1.
    m.a /= sx;
    m.b /= sx;
    m.c /= sy;
    m.d /= sy;
}

// Only 8-bit samples whose values may be averaged are reduced: indices of an
// Indexed space and images with a mask or colour key keep their samples.
bool reducible(const kit_image& image) {
    return image.bits == 8 && (image.space & KIT_CS_INDEXED) == 0 && image.mask_kind == KIT_IMAGE_NO_MASK;
}

int prescale_preimage(kit_device* self, kit_image* source) {
    PrescaleState* st = state_of(self);
    if (st->enabled == 0) return kit_forward(&device_procs::preimage, self, source);
    // A scaler left from an earlier image would otherwise be applied to the rows of this one.
    free_rescaler(st);
    st->image = *source;
    st->has_image = 1;
    kit_image* image = &st->image;
    if (image->kind != KIT_IMAGE_SAMPLED || image->ncomponents < 1 || image->height <= 4) {
        image->interpolate = image->interpolate_kit = 0;
        return kit_forward(&device_procs::preimage, self, image);
    }
    image->interpolate = 1;
    const kit_matrix& m = image->matrix;
    const double sxx = m.a * m.a + m.b * m.b, syy = m.c * m.c + m.d * m.d;
    // Squared lengths compare with 1 just as the lengths do, so no root is needed yet. One
    // shrunken axis is enough; an axis of length 0 does not count as shrunken.
    const bool shrunk = (sxx > 0 && sxx < 1) || (syy > 0 && syy < 1);
    if (shrunk && reducible(*image)) {
        const double sx = std::sqrt(sxx), sy = std::sqrt(syy);
        const int n = image->ncomponents;
        // Rounded to the nearest pixel: 400 x 300 samples with a = 0.25, d = 0.5 and b = c = 0
        // give 100 x 150.
        const int out_width = int(image->width * sx + 0.5), out_height = int(image->height * sy + 0.5);
        // 10 samples at sx = 0.04 round to 0 pixels; such an image keeps its samples and stays
        // marked for interpolation.
        if (out_width < 1 || out_height < 1) return kit_forward(&device_procs::preimage, self, image);
        st->rescaler =
            scale_create(0, 0, 8, 8 * n, 8 * n * image->width, 0, SCALE_INPUT_PACKED, image->height, image->width,
                         out_height, out_width, float(sx), float(sy), "box", 0, 0, 8, 8 * n, 8 * n * out_width, n);
        if (st->rescaler == nullptr) return KIT_E_VMerror;
        st->row_bytes = out_width * n;
        // The reported rate is rounded up and one spare row added: 0.5 output rows per input row
        // makes room for 1 + 1 = 2.
        const double rows = std::ceil(double(scale_output_rows_per_input_row(st->rescaler))) + 1;
        st->rows = static_cast<uint8_t*>(kit_alloc(size_t(rows) * size_t(st->row_bytes)));
        if (st->rows == nullptr) {
            free_rescaler(st);
            return KIT_E_VMerror;
        }
        st->in_height = image->height;
        st->out_width = out_width;
        st->out_height = out_height;
        st->sx = sx;
        st->sy = sy;
        // The copy takes on the reduced size and matrix after the scaler was created, because the
        // scaler needs the original width and height.
        image->interpolate = 0;
        reduce_matrix(image->matrix, sx, sy);
        image->width = out_width;
        image->height = out_height;
    }
    return kit_forward(&device_procs::preimage, self, image);
}

// Passes the output rows the rescaler produced, one row a call.
int pass_rows(kit_device* self, kit_image* image, const kit_image_row& row, int first, int count) {
    const PrescaleState* st = state_of(self);
    for (int i = 0; i < count; ++i) {
        // Fields not set below, such as the already reduced matrix, carry over from the caller's
        // row.
        kit_image_row out = row;
        out.width = st->out_width;
        out.bits = 8;
        out.y = first + i;
        out.nrows = 1;
        out.length = st->row_bytes;
        out.data = st->rows + size_t(i) * size_t(st->row_bytes);
        if (const int rc = kit_forward(&device_procs::image, self, image, &out); rc != 0) return rc;
    }
    return 0;
}

int prescale_image(kit_device* self, kit_image* source, kit_image_row* row) {
    PrescaleState* st = state_of(self);
    kit_image* image = st->has_image != 0 ? &st->image : source;
    if (st->rescaler == nullptr) return kit_forward(&device_procs::image, self, image, row);
    kit_image_row reduced = *row;
    // The row carries a matrix of its own, which needs the same division as the image's or the two
    // would disagree.
    reduce_matrix(reduced.matrix, st->sx, st->sy);
    const int step = row->ncomponents > 1 ? 8 : 0;
    const size_t in_bytes = kit_image_row_bytes(row->width, row->ncomponents, 8);
    for (int r = 0; r < row->nrows; ++r) {
        const int y = row->y + r;
        int first = 0, count = 0;
        // One input row can complete no output row or several. They have to go down before the
        // next call, which writes into the same buffer.
        if (!scale_rows(st->rescaler, row->data + size_t(r) * in_bytes, step, y, 1, &st->rows, step, &first, &count))
            return KIT_E_VMerror;
        if (const int rc = pass_rows(self, image, reduced, first, count); rc != 0) return rc;
        // The last input row is followed by a flush for output the scaler still holds. y counts
        // input rows, hence the test against the height before reduction.
        if (y + 1 == st->in_height) {
            if (!scale_flush(st->rescaler, &st->rows, step, &first, &count)) return KIT_E_VMerror;
            if (const int rc = pass_rows(self, image, reduced, first, count); rc != 0) return rc;
        }
    }
    return 0;
}

int prescale_postimage(kit_device* self, kit_image* source) {
    PrescaleState* st = state_of(self);
    free_rescaler(st);
    // The devices below may be given the private copy here, so has_image is cleared after the
    // call.
    const int rc = kit_forward(&device_procs::postimage, self, st->has_image != 0 ? &st->image : source);
    st->has_image = 0;
    return rc;
}

// A shading's own images are never reduced.
template <kit_shading_proc device_procs::*Slot>
int prescale_shading(kit_device* self, kit_shading* shading) {
    PrescaleState* st = state_of(self);
    // With enabled at 0 prescale_preimage forwards the caller's image untouched. The old value is
    // put back rather than 1, so a filter that was off stays off.
    const int enabled = st->enabled;
    st->enabled = 0;
    const int rc = kit_forward(Slot, self, shading);
    st->enabled = enabled;
    return rc;
}

int prescale_user(kit_device* self, uint32_t number, void* data, int length) {
    PrescaleState* st = state_of(self);
    if (number == KIT_MSG_PRESCALE_ON) st->enabled = 1;
    if (number == KIT_MSG_PRESCALE_OFF) {
        st->enabled = 0;
        free_rescaler(st);
    }
    return kit_forward_message(number, data, length, self);
}

int prescale_init(kit_device* self) {
    // Zeroed memory gives null pointers and has_image 0, the state that free_rescaler and
    // prescale_image expect before the first image.
    auto* st = static_cast<PrescaleState*>(kit_zalloc(sizeof(PrescaleState)));
    if (st == nullptr) return KIT_E_VMerror;
    st->enabled = 1;
    self->priv = st;
    return 0;
}

int prescale_fini(kit_device* self) {
    if (PrescaleState* st = state_of(self)) {
        free_rescaler(st);
        kit_free(st);
        self->priv = nullptr;
    }
    return 0;
}

device_procs make_procs() {
    device_procs p{};
    p.preimage = prescale_preimage;
    p.postimage = prescale_postimage;
    p.image = prescale_image;
    p.init = prescale_init;
    p.fini = prescale_fini;
    p.page = [](kit_device* self) { return kit_forward(&device_procs::page, self); };
    p.linear = prescale_shading<&device_procs::linear>;
    p.radial = prescale_shading<&device_procs::radial>;
    p.user = prescale_user;
    return p;
}

}  // namespace

// Filled at start-up by running make_procs, so a static initializer in another file must not count
// on it being ready.
const device_procs prescaledv_procs = make_procs();
