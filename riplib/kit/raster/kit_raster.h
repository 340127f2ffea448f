#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "riplib/kit/api/kit_paint.h"
#include "riplib/kit/api/kit_records.h"
#include "riplib/kit/screen/kit_screen.h"

// The raster engine: paints what reaches the end of the playback chain into the
// planes of a band.
//
// Device space: pixels, x to the right from the left page edge, y down from the
// top edge, so that device line y is page line y of the band records. Paths,
// shapes, boxes and image matrices are in device space; stroke widths and dashes
// are in user space, which the graphics state's CTM maps to device space.
//
// Planes hold ink: 0 no ink, 255 full ink (8-bit), a set bit (1-bit). The one
// exception are the Red, Green and Blue planes of an 8-bit RGB page, which hold
// light (255 = no ink), as the writers announce them; their pixels of four
// samples carry alpha in the fourth (255 painted, 0 paper). On 1-bit pages pixel x
// is bit (x mod 64) of the little-endian 64-bit word x / 64 (LSB first); each
// pixel is screened into its plate as it is painted, as a pixel's bit depends
// on its last value only, except where the 8-bit values are read back
// (kit_raster_setup's contone_planes): there the page is painted into 8-bit
// planes of the engine's own, screened into the band's planes at the band's end.

struct kit_raster;

struct kit_raster_setup {
    int colour_model;  // kit_colour_model of ProcessColorModel: the process colorants
    // The page colorants in separation order (process colorants by their names
    // "Cyan", "Magenta", "Yellow", "Black", "Red", "Green", "Blue", "Gray"; spots
    // by theirs): the plane of order number n holds colorant n - 1.
    int ncolorants;
    const kit_nameobj* const* colorants;
    int bits;  // 1: screened plates; 8: ink values (both painted bilevel at edges)
    // 8-bit composite contone: one chunky plane (order 0) of `samples` bytes per
    // pixel in the process colorants' order (C, M, Y, K / R, G, B / gray); spots
    // go through their alternates (`colorants` is not read). 0: one plane per colorant.
    int composite;
    int samples;           // composite: bytes per pixel (RGB: 3, or 4 with alpha in the fourth)
    int columns;           // page width in pixels
    double xres, yres;     // dots per inch
    int ignore_overprint;  // CMYKOverprint false: every object knocks out
    int black_overprint;   // BlackOverprint: pure black process colours overprint
    // 1-bit: the page's screens (borrowed; must outlive the engine); NULL: the
    // program's default screens.
    kit_screen_set* screens;
    // The job's black generation and under-colour removal for RGB colours on a
    // CMYK page: 256 samples each over the black of c = 1 - r and so on
    // (min(c, m, y) from 0 to 1), the black to add (0..1) and what to take off
    // c, m and y (-1..1). Borrowed, like the screens; NULL: none, as
    // PostScript's defaults give.
    const float* black_generation;
    const float* undercolor_removal;
    // How the result of an isolated Gray or RGB group converts into the page's
    // process colours where its begin gives no conversion of its own
    // (kit_group's convert); NULL convert: by the page model's own conversion,
    // as above. Their data must outlive the engine's bands.
    kit_group_conversion gray_groups, rgb_groups;
    // The page paints with transparency (kit_dlist_transparency): every object
    // is composited with what lies below it, in the plates' own inks, and each
    // band paints every colorant, also those whose plates it does not hold.
    // 0: objects paint opaque, straight into the planes.
    int transparency;
    // Set from another thread when the band being painted is not wanted any
    // more: painting then ends within a line, and the band ends unscreened with
    // KIT_E_interrupt. Borrowed; NULL: bands are always painted whole.
    const std::atomic<bool>* stop;
    // 1-bit: the 8-bit values are read back, by a device through the contone
    // bands (kit_raster_contone_plane) or by images whose masks blend them with
    // what lies below; a page with transparency or chunky pixels of several
    // samples reads them back too. The page is then painted in 8-bit planes of
    // the engine's own. 0: screened as painted.
    int contone_planes;
    // The bytes the engine may keep for its page beside its bands: the band
    // memory's share for them. 0: the engine's own bound.
    size_t outline_bytes;
    // The page paints images: up to half of outline_bytes then goes to the
    // colours of their samples the engine remembers. 0: it paints none.
    int images;
};

// A new engine for a page (or a pass); NULL with *error set (KIT_E_VMerror,
// KIT_E_rangecheck for a setup it cannot paint).
kit_raster* kit_raster_new(const kit_raster_setup* setup, int* error);
void kit_raster_free(kit_raster* raster);
// Sets the engine up for another page or pass as kit_raster_new would, keeping
// the memory it paints with (its cells, caches and 8-bit planes), so that a job's
// pages do not take it afresh each. Not within a band. 0, or as kit_raster_new.
int kit_raster_reset(kit_raster* raster, const kit_raster_setup* setup);
// The bytes of the engine's own it paints a band line of `planes` plates of the
// page with (the 8-bit planes 1-bit pages are painted in before they are
// screened, the planes of the colorants a band lacks on pages with
// transparency), which a band memory holds beside the band's planes.
size_t kit_raster_line_bytes(const kit_raster_setup* setup, int planes);
// The bytes of the engine's own it paints a page of `planes` plates with,
// whatever the band height: the rasterizer's cells (an outline that would
// take more is painted a part of the band at a time) and a line of each plate
// for the runs of images and shadings. The band memory holds them
// beside its bands and what the engine keeps for the page (kit_raster_setup's
// outline_bytes).
size_t kit_raster_page_bytes(const kit_raster_setup* setup, int planes);
// Finds and readies the screens of a 1-bit page's colorants ahead of its bands,
// which then read the shared screens only: engines of one page may then paint
// bands on several threads at once (each engine on one thread). 0 or the
// screens' error.
int kit_raster_prepare(kit_raster* raster);

// Starts a band: erases its planes (the page's erase colour: no ink), empties the
// clip stack and drops the band clip. The band (and its planes) must stay valid
// until kit_raster_end_band. With band->separation >= 0 the band holds the one
// plane of that colorant. Its page line range (page_first, page_last) bounds
// what is painted and must be the same for every band of a page.
int kit_raster_begin_band(kit_raster* raster, const kit_band* band);
// Finishes the band: 1-bit pages painted in 8-bit planes are screened into the
// band's planes. A band whose stop was set gives KIT_E_interrupt and its planes
// hold nothing useful.
int kit_raster_end_band(kit_raster* raster);

// Painting. Each takes the colour and painting parameters of the graphics state;
// fills and shapes honour its fill overprint, strokes its stroke overprint.
int kit_raster_fill(kit_raster* raster, const kit_path* path, int rule, const kit_gstate* gs);
int kit_raster_stroke(kit_raster* raster, const kit_path* path, const kit_stroke_params* stroke, const kit_gstate* gs);
int kit_raster_rect(kit_raster* raster, const kit_box* box, const kit_gstate* gs);
int kit_raster_shape(kit_raster* raster, const kit_shape* shape, const kit_gstate* gs);
// A glyph: its outline (device space, relative to the origin) filled non-zero at
// `origin`, by the pixels whose centres it covers rather than every pixel it
// touches, and where a stroke thinner than a pixel covers none, the pixel
// nearest to it (a font rasterizer's dropout control).
int kit_raster_glyph(kit_raster* raster, const kit_path* outline, kit_point origin, const kit_gstate* gs);
// Images: the set-up, the rows as they arrive (copied), and the end, which
// paints the image into every plate by its samples (the one nearest each pixel
// centre, through the inverse of the row's matrix), under the clip, with the
// same plate rules as a flat colour of the samples' space: knockout and
// overprint (the fill's flag), colorants the page lacks through the space's
// own conversion. A stencil mask paints the colour of the graphics state where
// its samples equal its polarity; an explicit or soft mask blends each plate
// by the mask's alpha over what lies below; samples within a colour key's
// ranges are not painted. Rows of other bands are not kept.
int kit_raster_image_begin(kit_raster* raster, const kit_image* image, const kit_gstate* gs);
int kit_raster_image_row(kit_raster* raster, const kit_image_row* row);
int kit_raster_image_end(kit_raster* raster);

// Contone bands of a 1-bit page: the 8-bit plane painted for a plane of the
// band before it is screened (its column 0 on the band's first line, and its
// stride), for a device that screens part of it itself. KIT_E_rangecheck when
// the page is not 1-bit, is screened as painted (contone_planes) or the plane is
// not one of the band's plates.
int kit_raster_contone_plane(kit_raster* raster, const kit_plane* plane, uint8_t** data, size_t* stride);
// Keeps what such a device screened: the bits of the band's plates within the
// region (page lines and columns) become full or no ink in their 8-bit planes,
// which the band's screening turns back into exactly those bits, while objects
// painted later still paint over them.
int kit_raster_keep_screened(kit_raster* raster, const kit_shape* region);

// An axial or radial shading (PDF's rules, in device space): each pixel inside
// the clip and the shading's box takes the colour of its parameter, blended
// between the two nearest samples, and that colour goes through the plate rules
// of a flat colour of the shading's space (the graphics state's fill overprint).
// Smooth 8-bit values, screened on 1-bit pages like everything else.
int kit_raster_shading(kit_raster* raster, const kit_shading* shading, const kit_gstate* gs);

// Transparency groups and soft masks (kit_group), under the graphics state of the
// call; on a page set up without transparency they are ignored.
int kit_raster_group(kit_raster* raster, const kit_group* group, const kit_gstate* gs);

// Clipping. The clip stack holds span regions: a push intersects the current
// clip with the path (rule 0 non-zero, 1 even-odd) or shape; a pop restores the
// clip before the matching push. The band clip (the kit's clip kind 4) lies
// under the stack and is replaced by each call; NULL drops it.
int kit_raster_clip_push(kit_raster* raster, const kit_path* path, int rule);
int kit_raster_clip_push_shape(kit_raster* raster, const kit_shape* shape);
int kit_raster_clip_pop(kit_raster* raster);
int kit_raster_band_clip(kit_raster* raster, const kit_box* box);
// The clip in force within the band (the band clip, the band's lines and the
// innermost clip pushed) as a region in canonical form: a new shape, or NULL
// outside a band or out of memory.
kit_shape* kit_raster_clip_region(kit_raster* raster);
// The pixels a fill of the path (rule 0 non-zero, 1 even-odd; with
// KIT_REGION_PIXEL_CENTRES those an image inside it paints) would paint in the
// band, unclipped, as a region: a new shape, or NULL.
kit_shape* kit_raster_path_region(kit_raster* raster, const kit_path* path, int rule);
