#include "riplib/kit/dlist/kit_dlist_image.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "riplib/kit/api/kit_errors.h"

namespace kitdlist {

namespace {

// Adds a device box of rows to the image's.
void include_strip(kit_box& box, const kit_box& strip) {
    box = box.x0 > box.x1 ? strip
                          : kit_box{std::min(box.x0, strip.x0), std::min(box.y0, strip.y0), std::max(box.x1, strip.x1),
                                    std::max(box.y1, strip.y1)};
}

// Whether rows on those device lines can reach the band's lines.
bool reaches(double y0, double y1, const kit_box& band) { return y1 >= band.y0 - 1 && y0 <= band.y1 + 1; }

// The most bytes of samples that records of one row each are held for, to go
// into the store as one block.
constexpr size_t kRunBytes = size_t(16) << 10;
// The rows a run has room for when it starts.
constexpr size_t kFirstRunRows = 16;

// Puts the samples held for the last entry into the store.
int store_pending(RecordedImage& image, kit_dlist_store* store) {
    if (image.pending.empty()) return 0;
    const int rc = kit_dlist_store_append(store, image.pending.data(), image.pending.size(), &image.rows.back().block);
    image.pending.clear();
    return rc;
}

// Whether the only device that takes rows is the last one, the painter: it needs
// only the rows of the band, where a filter above it (a rescaler) needs them all.
bool painter_alone(kit_chain* chain) {
    const kit_device* d = kit_find_slot(&device_procs::image, chain->top);
    return d != nullptr && d->next == nullptr;
}

// Whether two rows' records agree in all but their place and samples.
bool same_shape(const kit_image_row& a, const kit_image_row& b) {
    return a.kind == b.kind && a.space == b.space && a.cs == b.cs && a.delivery == b.delivery &&
           a.ncomponents == b.ncomponents && a.width == b.width && a.bits == b.bits &&
           std::memcmp(&a.matrix, &b.matrix, sizeof a.matrix) == 0;
}

// The fields of a set-up record that its form keeps (padding never is).
const auto kFormFields = [](const kit_image& i, auto&& f) {
    f(i.kind), f(i.width), f(i.height), f(i.bits), f(i.ncomponents), f(i.space), f(i.cs), f(i.interpolate);
    f(i.interpolate_kit), f(i.decode), f(i.polarity), f(i.mask_kind), f(i.mask_samples), f(i.key);
};

}  // namespace

uint32_t ImageForms::Intern(const kit_image& image) {
    kit_image form = image;
    form.matrix = {};
    form.device_box = {};
    form.outline = nullptr;
    form.mask = nullptr;
    form.device_data = nullptr;
    form.ordinal = 0;
    return m_last = InternValue(m_forms, m_index, m_last, form, kFormFields);
}

void ImageForms::Clear() {
    m_forms = {};
    m_index.Clear();
    m_last = HashIndex::kNone;
}

int BeginImage(const kit_image& image, ImageForms& forms, kit_dlist_store* store, RecordedImage* out) {
    RecordedImage& r = *out;
    r.form = forms.Intern(image);
    r.matrix = image.matrix;
    r.device_box = image.device_box;
    if (image.outline != nullptr) PackPath(image.outline, r.outline);
    if (image.mask != nullptr) {
        r.mask = std::make_unique<kit_image>(*image.mask);
        kit_image& mask = *r.mask;
        const size_t bytes = size_t(std::max(0, mask.width)) * size_t(std::max(0, mask.height));
        if (mask.mask_samples == nullptr && bytes > 0) return KIT_E_rangecheck;
        if (image.mask_kind == KIT_IMAGE_EXPLICIT_MASK || image.mask_kind == KIT_IMAGE_SOFT_MASK) {
            r.blends = std::any_of(mask.mask_samples, mask.mask_samples + bytes,
                                   [](uint8_t alpha) { return alpha != 0 && alpha != 255; });
        }
        if (const int rc = kit_dlist_store_append(store, mask.mask_samples, bytes, &r.mask_block); rc != 0) return rc;
        mask.mask_samples = nullptr;
    }
    const kit_box& b = image.device_box;
    if (b.x0 <= b.x1 && b.y0 <= b.y1) r.box = b;
    include_strip(r.box, kit_image_rows_box(image.matrix, image.width, 0, image.height));
    return 0;
}

int AddImageRow(RecordedImage& image, const kit_image_row& row, kit_dlist_store* store) {
    if (row.width < 0 || row.ncomponents < 0 || row.nrows < 0 || row.bits <= 0 ||
        int64_t(row.y) + row.nrows > INT_MAX)  // rows past the last index an int holds
        return KIT_E_rangecheck;
    const size_t bytes = kit_image_rows_size(row.width, std::max(row.ncomponents, 1), row.bits, row.nrows);
    if (bytes > 0 && (row.data == nullptr || uint64_t(std::max<int64_t>(row.length, 0)) < bytes))
        return KIT_E_rangecheck;
    if (image.shapes.empty() || !same_shape(image.shapes.back(), row)) {
        kit_image_row shape = row;
        shape.y = shape.nrows = 0;
        shape.length = 0;
        shape.data = nullptr;
        image.shapes.push_back(shape);
    }
    const kit_box box = kit_image_rows_box(row.matrix, row.width, row.y, row.y + row.nrows);
    const uint32_t shape = uint32_t(image.shapes.size() - 1);
    include_strip(image.box, box);
    if (!image.pending.empty()) {
        RecordedImage::Row& last = image.rows.back();
        if (row.nrows == 1 && last.shape == shape && last.length == int64_t(bytes) &&
            int64_t(last.y) + last.records == row.y && image.pending.size() + bytes <= kRunBytes) {
            image.pending.insert(image.pending.end(), row.data, row.data + bytes);
            ++last.records;
            last.y0 = std::min(last.y0, box.y0);
            last.y1 = std::max(last.y1, box.y1);
            return 0;
        }
        if (const int rc = store_pending(image, store); rc != 0) return rc;
    }
    RecordedImage::Row stored{int64_t(bytes), row.y, row.nrows, shape, 0, box.y0, box.y1};
    if (row.nrows == 1 && bytes > 0 && bytes <= kRunBytes / 2) {
        image.rows.push_back(stored);
        // Room for a few rows at once, not grown row by row, nor a run's worth
        // taken and let go of for each small image of a page of many.
        image.pending.reserve(std::min(kRunBytes, kFirstRunRows * bytes));
        image.pending.assign(row.data, row.data + bytes);
        return 0;
    }
    if (const int rc = kit_dlist_store_append(store, row.data, bytes, &stored.block); rc != 0) return rc;
    image.rows.push_back(stored);
    return 0;
}

int EndImage(RecordedImage& image, kit_dlist_store* store) {
    const int rc = store_pending(image, store);
    image.pending.shrink_to_fit();
    image.rows.shrink_to_fit();
    image.shapes.shrink_to_fit();
    return rc;
}

size_t ImageBytes(const RecordedImage& image) {
    return sizeof(RecordedImage) + (image.mask != nullptr ? sizeof(kit_image) : 0) + image.outline.capacity() +
           image.shapes.capacity() * sizeof(kit_image_row) + image.rows.capacity() * sizeof(RecordedImage::Row) +
           image.pending.capacity();
}

int PlayImage(const RecordedImage& image, const ImageForms& forms, kit_dlist_store* store, kit_dlist_reader* reader,
              PathScratch& outline, kit_chain* chain, const kit_box& band) {
    // Devices may change the records they are handed; every band gets them afresh.
    kit_image record = forms.Form(image.form);
    record.matrix = image.matrix;
    record.device_box = image.device_box;
    record.ordinal = image.ordinal;
    if (!image.outline.empty() && (record.outline = outline.Unpack(image.outline.data())) == nullptr)
        return KIT_E_VMerror;
    kit_image mask{};
    // The mask is read while every row is painted, longer than a spilled block's
    // pointer lives: a spilled one is copied out first.
    std::vector<uint8_t> spilled_mask;
    if (image.mask != nullptr) {
        mask = *image.mask;
        record.mask = &mask;
        if (const int rc = kit_dlist_store_read_with(store, reader, image.mask_block, &mask.mask_samples); rc != 0)
            return rc;
        if (!kit_dlist_store_in_memory(store, image.mask_block)) {
            const uint8_t* samples = mask.mask_samples;
            spilled_mask.assign(samples, samples + kit_dlist_store_length(store, image.mask_block));
            mask.mask_samples = spilled_mask.data();
        }
    }
    int rc = kit_call(&device_procs::preimage, chain, &record);
    if (rc == KIT_REPLY_HANDLED) {
        rc = 0;  // skipped: no rows, but the devices still see its end
    } else {
        const bool band_rows_only = painter_alone(chain);
        for (const RecordedImage::Row& stored : image.rows) {
            if (rc != 0) break;
            if (band_rows_only && !reaches(stored.y0, stored.y1, band)) continue;
            kit_image_row row = image.shapes[stored.shape];
            row.nrows = stored.nrows;
            row.length = stored.length;
            const uint8_t* samples = nullptr;
            rc = kit_dlist_store_read_with(store, reader, stored.block, &samples);
            for (int i = 0; i < stored.records && rc == 0; ++i) {
                row.y = stored.y + i;
                if (stored.records > 1 && band_rows_only) {
                    const kit_box box = kit_image_rows_box(row.matrix, row.width, row.y, row.y + 1);
                    if (!reaches(box.y0, box.y1, band)) continue;
                }
                row.data = samples + size_t(i) * size_t(stored.length);
                rc = kit_call(&device_procs::image, chain, &record, &row);
            }
        }
    }
    const int end = kit_call(&device_procs::postimage, chain, &record);
    return rc != 0 ? rc : end;
}

}  // namespace kitdlist
