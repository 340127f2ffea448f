#pragma once
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_page.h"
#include "riplib/kit/api/kit_zeroed_block.h"
#include "riplib/kit/raster/kit_raster.h"
#include "riplib/kit/raster/kit_raster_composite.h"
#include "riplib/kit/raster/kit_raster_image.h"
#include "riplib/kit/raster/kit_raster_ink.h"
#include "riplib/kit/raster/kit_raster_kept_lists.h"
#include "riplib/kit/raster/kit_raster_outline.h"
#include "riplib/kit/raster/kit_raster_paint.h"
#include "riplib/kit/raster/kit_raster_region.h"
#include "riplib/kit/raster/kit_raster_scan.h"

// The engine's state, shared by the files that paint one kind of object each.

namespace kitraster {

struct ScreenSetDeleter {
    void operator()(kit_screen_set* set) const { kit_screen_set_free(set); }
};

// The first device pixel whose centre lies at or beyond `edge`.
inline int pixel_edge(double edge) { return int(std::clamp(std::ceil(edge - 0.5), -1e9, 1e9)); }

// Whether a 1-bit page is painted in 8-bit planes screened at the band's end
// (see kit_raster_setup's contone_planes): where they are read back.
inline bool contone_planes(const kit_raster_setup& s) {
    return s.bits == 1 && (s.contone_planes != 0 || s.transparency != 0 || (s.composite != 0 && s.samples > 1));
}

// What an engine keeps for its page beside its bands (kit_raster_setup's
// outline_bytes, or its own bound): on a page with images, up to half of it
// for the colours of their samples.
constexpr size_t kPageShare = size_t(4) << 20;
inline int colour_cache_bits(const kit_raster_setup& s, int plates) {
    return ImageColourBits((s.outline_bytes > 0 ? s.outline_bytes : kPageShare) / 2, plates);
}

// Curves are flattened to within 1/1440 inch at the page's finer resolution,
// no coarser than a device pixel and no finer than a quarter of one: finer
// than a press shows, and at high resolutions far fewer vertices to paint.
inline double curve_scale(const kit_raster_setup& s) {
    const double tolerance = std::clamp(std::min(s.xres, s.yres) / 1440.0, 0.25, 1.0);  // pixels
    return 0.5 / tolerance;
}

// Runs painting work, turning an allocation failure into the kit's error.
template <class F>
inline int guarded(F&& work) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return KIT_E_VMerror;
    }
}

}  // namespace kitraster

// One page (or pass) of the engine and the band it paints.
struct kit_raster {
    kit_raster(const kit_raster_setup& s, const std::vector<const kit_nameobj*>& names)
        : setup(s),
          colorants(names),
          inks({s.colour_model, s.ignore_overprint != 0, s.black_overprint != 0, s.black_generation,
                s.undercolor_removal},
               names),
          screens(colorants.size(), nullptr) {}

    kit_raster_setup setup;
    std::vector<const kit_nameobj*> colorants;
    kitraster::InkTable inks;
    std::unique_ptr<kit_screen_set, kitraster::ScreenSetDeleter> own_screens;  // without the job's screens
    std::vector<kit_screen*> screens;                                          // per colorant, found on first use

    // The band being painted.
    const kit_band* band = nullptr;
    int top = 0, lines = 0, columns = 0;
    std::vector<kitraster::Target> targets;  // per colorant
    // RGB pixels of four samples: the fourth is alpha, 255 where something is
    // painted (on pages with transparency, what the objects cover), 0 elsewhere.
    kitraster::Target alpha;
    std::vector<const kit_plane*> plates;  // 1-bit: the band plane each colorant is screened into
    KitZeroedBlock contone;                // 1-bit: the 8-bit planes painted before screening
    // 1-bit, screened as painted: per plate one line for the runs of images and
    // shadings, and what each band line is screened against.
    std::vector<uint8_t> run_lines;
    std::vector<kit_screen_line> screen_lines;
    // 1-bit: the colorant each 8-bit plane holds, and whether anything painted
    // it in this band. A plane nothing painted is screened as blank and is still
    // clear for the next band.
    std::vector<int> contone_colorants;
    std::vector<uint8_t> painted;
    std::vector<uint8_t> shadow;                       // with transparency: planes of colorants the band lacks
    std::unique_ptr<kitraster::Compositor> composite;  // with transparency: every object goes through it
    std::optional<kitraster::Scanner> scanner;
    std::optional<kitraster::ClipArea> band_clip;
    std::vector<kitraster::Region> clips;
    std::unique_ptr<kitraster::ImageSampler> image;  // the image between its set-up and its end
    // The rows' memory of the images painted before, kept for the next ones:
    // each band of a large image would otherwise grow and fault it in again.
    kitraster::KeptLists<uint8_t> spare_image_rows;
    // The segment lists of outlines trimmed to the band, kept the same way.
    kitraster::OutlineLists outline_lists;
    std::unique_ptr<kitraster::ImageColours, kitraster::ImageColoursDeleter> image_colours;
    // Counts the times the inks images resolve their colours in were set anew
    // (pages, passes, groups): remembered colours of another count are stale.
    unsigned inks_serial = 0;

    // The image between its set-up and its end is dropped; its rows' memory is kept.
    void DropImage() noexcept {
        if (!image) return;
        for (kitraster::ImageSampler::Strip& s : image->strips) spare_image_rows.Give(std::move(s.samples));
        image.reset();
    }

    bool Binary() const { return setup.bits == 1; }
    // The band is not wanted any more: painting ends early.
    bool Stopped() const { return setup.stop != nullptr && setup.stop->load(std::memory_order_relaxed); }
    bool ContonePlanes() const { return kitraster::contone_planes(setup); }
    void Paints(int colorant) {
        if (size_t(colorant) < painted.size()) painted[size_t(colorant)] = 1;
    }
    // The inks objects are painted in: the page's, or the gray of a soft mask's content.
    const kitraster::InkTable& Inks() const { return composite ? composite->Inks() : inks; }
    // The Red, Green and Blue planes of an 8-bit page hold light, not ink.
    bool Additive(int colorant) const {
        return !Binary() && setup.colour_model == KIT_MODEL_RGB && inks.Process(colorant) >= 0;
    }
    kitraster::ClipArea Clip() const {
        kitraster::ClipArea area{0, top, columns, top + lines, clips.empty() ? nullptr : &clips.back()};
        if (band_clip) {
            area.x0 = std::max(area.x0, band_clip->x0);
            area.y0 = std::max(area.y0, band_clip->y0);
            area.x1 = std::min(area.x1, band_clip->x1);
            area.y1 = std::min(area.y1, band_clip->y1);
        }
        return area;
    }
};
