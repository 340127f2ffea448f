#pragma once
#include <cstddef>
#include <memory>
#include <vector>

#include "riplib/kit/api/kit_device.h"
#include "riplib/kit/api/kit_records.h"
#include "riplib/kit/dlist/kit_dlist_hash_index.h"
#include "riplib/kit/dlist/kit_dlist_paths.h"
#include "riplib/kit/dlist/kit_dlist_store.h"

// Images kept by the display list: the set-up record as it reached the list,
// its mask, and every row with its own record, the samples in the list's store.
// A page of many small images sets them all up alike but for their place: the
// set-up record (mostly its decode and key arrays) is kept once for them all,
// each image keeping its place and its outline, packed.

namespace kitdlist {

// The set-up records of a page's images without their places (matrix, box,
// outline, mask, device data and ordinal), each distinct one kept once.
class ImageForms {
  public:
    // The form of `image`, added when new. Throws std::bad_alloc.
    uint32_t Intern(const kit_image& image);
    const kit_image& Form(uint32_t id) const { return m_forms[id]; }
    size_t Bytes() const { return m_forms.capacity() * sizeof(kit_image) + m_index.Bytes(); }
    void Clear();

  private:
    std::vector<kit_image> m_forms;
    HashIndex m_index;
    uint32_t m_last = HashIndex::kNone;
};

struct RecordedImage {
    // A row's record is what it shares with the rows around it (its layout,
    // colour space and geometry: a shape) and its own place and samples; a
    // small image has many rows and one shape. Records of one row each that
    // follow one another in a shape are kept as one entry, their samples in
    // one block: a page of many small images spent as long on each row's
    // entry and block as on the rest of the image.
    struct Row {
        int64_t length;  // bytes of the samples of each of its records
        int y, nrows;    // of its first record
        uint32_t shape;  // index in shapes
        kit_dlist_block block;
        double y0, y1;    // device lines of its samples' box, which tell the bands it reaches
        int records = 1;  // more than one: records of one row each, rows y, y + 1, ...
    };
    // The set-up record is its form with these.
    uint32_t form = 0;
    int ordinal = 0;
    kit_matrix matrix{};
    kit_box device_box{};
    std::vector<uint8_t> outline;  // packed; empty: none
    // Held only when the set-up has a mask: most images have none, and a small
    // image's record would otherwise be mostly this.
    std::unique_ptr<kit_image> mask;
    kit_dlist_block mask_block = 0;
    // The mask has alpha between none and full: the image blends with what lies below it.
    bool blends = false;
    std::vector<kit_image_row> shapes;  // y, nrows, length and data unused
    std::vector<Row> rows;
    // The samples of the last entry of `rows` while more records may join it,
    // before they go into the store.
    std::vector<uint8_t> pending;
    kit_box box{1, 1, 0, 0};  // device box of the outline and of every row
};

// Starts recording an image: its form in `forms`, its outline packed, the
// mask's samples in the store. 0, KIT_E_rangecheck or the store's error.
// Throws std::bad_alloc.
int BeginImage(const kit_image& image, ImageForms& forms, kit_dlist_store* store, RecordedImage* out);
// Adds a row, its samples in the store (or held to go in with the rows after
// it). 0, KIT_E_rangecheck or the store's error. Throws std::bad_alloc.
int AddImageRow(RecordedImage& image, const kit_image_row& row, kit_dlist_store* store);
// Once its rows are in: the samples still held go into the store, and the
// room its vectors hold beyond them is let go of. 0 or the store's error.
int EndImage(RecordedImage& image, kit_dlist_store* store);
size_t ImageBytes(const RecordedImage& image);
// Plays it into the chain for one band: the set-up, every row (only those that
// reach the band when the chain's painter alone takes rows), the end; spilled
// rows are read through `reader` (NULL: the store's own), the outline made in
// `outline`. Throws std::bad_alloc.
int PlayImage(const RecordedImage& image, const ImageForms& forms, kit_dlist_store* store, kit_dlist_reader* reader,
              PathScratch& outline, kit_chain* chain, const kit_box& band);

}  // namespace kitdlist
