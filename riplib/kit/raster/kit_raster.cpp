#include "riplib/kit/raster/kit_raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_objects.h"
#include "riplib/kit/api/kit_page.h"
#include "riplib/kit/raster/kit_raster_ink.h"
#include "riplib/kit/raster/kit_raster_outline.h"
#include "riplib/kit/raster/kit_raster_paint.h"
#include "riplib/kit/raster/kit_raster_region.h"
#include "riplib/kit/raster/kit_raster_scan.h"
#include "riplib/kit/raster/kit_raster_state.h"

using namespace kitraster;

namespace {

std::vector<const kit_nameobj*> page_colorants(const kit_raster_setup& setup) {
    if (setup.composite) return ProcessColorants(setup.colour_model);
    return std::vector<const kit_nameobj*>(setup.colorants, setup.colorants + setup.ncolorants);
}

}  // namespace

namespace {

// A 1-bit plate's band lines, clear.
void clear_plate(const kit_plane& plate, int lines, int columns) {
    for (int y = 0; y < lines; ++y)
        std::memset(plate.data + size_t(y) * size_t(plate.stride), 0, (size_t(columns) + 7) / 8);
}

int check_setup(const kit_raster_setup& s) {
    if (s.bits != 1 && s.bits != 8) return KIT_E_rangecheck;
    if (s.columns <= 0 || !(s.xres > 0) || !(s.yres > 0)) return KIT_E_rangecheck;
    if (s.composite) {
        const int needed = s.colour_model == KIT_MODEL_CMYK ? 4 : s.colour_model == KIT_MODEL_RGB ? 3 : 1;
        if (s.samples < needed) return KIT_E_rangecheck;
    } else if (s.ncolorants < 0 || s.ncolorants > kMaxPlanes || (s.ncolorants > 0 && s.colorants == nullptr)) {
        return KIT_E_rangecheck;
    }
    return 0;
}

// The planes a colour paints in this band and the bytes it puts there; empty
// when it paints nothing here.
std::vector<PlateWriter::Stroke> strokes_for(kit_raster& r, const kit_colour& colour, bool overprint, bool opm) {
    int16_t ink[kMaxPlanes];
    r.inks.Resolve(colour, overprint, opm, ink);
    std::vector<PlateWriter::Stroke> strokes;
    for (int c = 0; c < r.inks.Count(); ++c) {
        if (ink[c] == kLeave || r.targets[size_t(c)].origin == nullptr) continue;
        const uint8_t value = uint8_t(r.Additive(c) ? 255 - ink[c] : ink[c]);
        r.Paints(c);
        strokes.push_back({&r.targets[size_t(c)], value});
    }
    if (!strokes.empty() && r.alpha.origin != nullptr) strokes.push_back({&r.alpha, 255});
    return strokes;
}

int result_of(Scanner::Swept swept) {
    return swept == Scanner::Swept::Done ? 0 : swept == Scanner::Swept::Refused ? KIT_E_rangecheck : KIT_E_interrupt;
}

// Paints an outline that `add` puts into the scanner, its pixels chosen by
// `threshold` (kAnyPart, kCentre).
int paint_outline(kit_raster* r, const kit_gstate* gs, const kit_colour& colour, bool stroke, int rule, int threshold,
                  const std::function<bool(Scanner&)>& add) {
    if (r == nullptr || r->band == nullptr || gs == nullptr) return KIT_E_rangecheck;
    const uint32_t overprint = stroke ? KIT_PAINT_OVERPRINT_STROKE : KIT_PAINT_OVERPRINT_FILL;
    const bool op = (gs->paint.flags & overprint) != 0, opm = (gs->paint.flags & KIT_PAINT_OPM) != 0;
    // Painted by their centres, outlines are sampled at the centres exactly.
    const bool centres = threshold == kCentre;
    if (r->composite) {
        int16_t ink[kMaxPlanes];
        r->Inks().Resolve(colour, op, opm, ink);
        r->composite->Prepare(*gs, stroke);
        CompositePainter painter(CompositeWriter(r->composite.get(), ink), r->Clip(), threshold);
        return result_of(r->scanner->Paint(rule, centres, add, painter));
    }
    auto strokes = strokes_for(*r, colour, op, opm);
    if (strokes.empty()) return 0;
    Painter painter(PlateWriter(std::move(strokes), r->top), r->Clip(), threshold);
    return result_of(r->scanner->Paint(rule, centres, add, painter));
}

int fill_path(kit_raster* r, const kit_path* path, int rule, const kit_gstate* gs, const kit_colour& colour,
              const agg::trans_affine& transform, int threshold = kAnyPart) {
    if (path == nullptr) return KIT_E_rangecheck;
    FillOutline outline(*path, transform, r != nullptr ? &r->outline_lists : nullptr);
    return paint_outline(r, gs, colour, false, rule, threshold, std::ref(outline));
}

// A closed polygon of four corners as a path on the caller's stack.
struct Quad {
    kit_segment segments[5];
    kit_path path{};

    explicit Quad(const kit_point (&corners)[4]) {
        for (int i = 0; i < 4; ++i) segments[i] = {i == 0 ? KIT_SEG_MOVE : KIT_SEG_LINE, {corners[i]}};
        segments[4] = {KIT_SEG_CLOSE, {}};
        path.nsegments = 5;
        path.segments = segments;
    }
};

// The screen of a colorant, found on first use.
kit_screen* screen_of(kit_raster& r, size_t colorant, int* error) {
    if (r.screens[colorant] == nullptr) {
        const kit_nameobj* name = r.colorants[colorant];
        r.screens[colorant] = kit_screen_set_find(r.setup.screens, name != nullptr ? name->text : nullptr, error);
    }
    return r.screens[colorant];
}

// A 1-bit band screened as painted: the plates of the colorants `held` are
// cleared and screened into by each paint, through a line of 8-bit values per
// plate for the runs of images and shadings.
int begin_screened(kit_raster& r, const std::vector<int>& held, const std::vector<const kit_plane*>& planes) {
    const size_t width = size_t(r.columns), lines = size_t(r.lines);
    r.run_lines.resize(held.size() * width);
    r.screen_lines.resize(held.size() * lines);
    for (size_t slot = 0; slot < held.size(); ++slot) {
        const size_t c = size_t(held[slot]);
        int error = 0;
        kit_screen* screen = screen_of(r, c, &error);
        if (screen == nullptr) return error != 0 ? error : int(KIT_E_VMerror);
        if (const int rc = kit_screen_prepare(screen); rc != 0) return rc;
        const kit_plane& plate = *planes[c];
        kit_screen_line* rows = r.screen_lines.data() + slot * lines;
        for (size_t y = 0; y < lines; ++y) rows[y] = kit_screen_line_of(screen, r.top + int(y));
        clear_plate(plate, r.lines, r.columns);
        r.targets[c] = {r.run_lines.data() + slot * width, 0, 1, plate.data, size_t(plate.stride), rows};
        r.plates[c] = &plate;
    }
    return 0;
}

// A 1-bit band painted in 8-bit planes of the engine's own, one for each of the
// colorants `held`, screened at the band's end.
int begin_contone(kit_raster& r, const std::vector<int>& held, const std::vector<const kit_plane*>& planes) {
    const size_t width = size_t(r.columns), plane = width * size_t(r.lines);
    // Planes of the last band in the same places are clear unless painted.
    if (r.contone.size() == held.size() * plane && r.contone_colorants == held) {
        for (size_t slot = 0; slot < held.size(); ++slot) {
            if (r.painted[size_t(held[slot])] != 0) std::memset(r.contone.data() + slot * plane, 0, plane);
        }
    } else {
        r.contone.Reset(held.size() * plane);
        r.contone_colorants = held;
    }
    for (size_t slot = 0; slot < held.size(); ++slot) {
        const size_t c = size_t(held[slot]);
        r.targets[c] = {r.contone.data() + slot * plane, width, 1};
        r.plates[c] = planes[c];
    }
    return 0;
}

int push_region(kit_raster* r, Region region) {
    if (!r->clips.empty()) region = region.Intersect(r->clips.back());
    r->clips.push_back(std::move(region));
    return 0;
}

}  // namespace

namespace {

// A 1-bit page without the job's screens is screened with the program's, made
// for the page's resolution.
void use_screens(kit_raster& r) {
    if (r.setup.bits != 1 || r.setup.screens != nullptr) {
        r.own_screens.reset();
        return;
    }
    if (r.own_screens) kit_screen_set_resolution(r.own_screens.get(), r.setup.xres, r.setup.yres);
    else r.own_screens.reset(kit_screen_set_new(r.setup.xres, r.setup.yres));
    if (!r.own_screens) throw std::bad_alloc();
    r.setup.screens = r.own_screens.get();
}

}  // namespace

kit_raster* kit_raster_new(const kit_raster_setup* setup, int* error) {
    *error = setup == nullptr ? KIT_E_rangecheck : check_setup(*setup);
    if (*error != 0) return nullptr;
    kit_raster* r = nullptr;
    *error = guarded([&] {
        r = new kit_raster(*setup, page_colorants(*setup));
        use_screens(*r);
        return 0;
    });
    if (*error != 0) {
        delete r;
        return nullptr;
    }
    return r;
}

int kit_raster_reset(kit_raster* r, const kit_raster_setup* setup) {
    if (r == nullptr || setup == nullptr || r->band != nullptr) return KIT_E_rangecheck;
    if (const int rc = check_setup(*setup); rc != 0) return rc;
    return guarded([&] {
        std::vector<const kit_nameobj*> names = page_colorants(*setup);
        r->inks = InkTable({setup->colour_model, setup->ignore_overprint != 0, setup->black_overprint != 0,
                            setup->black_generation, setup->undercolor_removal},
                           names);
        r->colorants = std::move(names);
        r->setup = *setup;
        use_screens(*r);
        r->screens.assign(r->colorants.size(), nullptr);
        r->clips.clear();
        r->band_clip.reset();
        r->DropImage();
        r->outline_lists.EndPage();
        r->spare_image_rows.EndPage();
        // The colours images resolved belong to the last page's inks.
        ++r->inks_serial;
        if (r->scanner) {
            r->scanner->CurveScale(curve_scale(*setup));
            r->scanner->StopOn(setup->stop);
        }
        return 0;
    });
}

void kit_raster_free(kit_raster* raster) { delete raster; }

namespace {

// The plates a band holds, and the colorants painted: under transparency every one.
struct PaintedColorants {
    size_t colorants, held, painted;
};
PaintedColorants painted_colorants(const kit_raster_setup& s, int planes) {
    const size_t colorants = s.composite ? ProcessColorants(s.colour_model).size() : size_t(std::max(s.ncolorants, 0));
    const size_t held = s.composite ? colorants : std::min(size_t(planes), colorants);
    return {colorants, held, s.transparency ? colorants : held};
}

}  // namespace

size_t kit_raster_line_bytes(const kit_raster_setup* setup, int planes) {
    if (setup == nullptr || planes <= 0 || setup->columns <= 0) return 0;
    const kit_raster_setup& s = *setup;
    const size_t columns = size_t(s.columns);
    const auto [colorants, held, painted] = painted_colorants(s, planes);
    // With transparency the compositor keeps the page's alpha.
    const size_t alpha = s.transparency ? columns : 0;
    if (s.bits != 1) return (painted - held) * columns + alpha;
    // Screened as painted: what each line of each plate is screened against.
    if (!contone_planes(s)) return held * sizeof(kit_screen_line);
    // Chunky pixels of several samples are screened a colorant at a time through a 1-bit line.
    const size_t chunky = s.composite && s.samples > 1 ? (columns + 63) / 64 * 8 : 0;
    return painted * columns + alpha + chunky;
}

size_t kit_raster_page_bytes(const kit_raster_setup* setup, int planes) {
    if (setup == nullptr || planes <= 0 || setup->columns <= 0) return 0;
    const kit_raster_setup& s = *setup;
    const size_t columns = size_t(s.columns);
    // The rasterizer's cells.
    size_t bytes = Scanner::CellBytes();
    if (s.bits == 1 && !contone_planes(s)) bytes += painted_colorants(s, planes).held * columns;
    return bytes;
}

int kit_raster_begin_band(kit_raster* r, const kit_band* band) {
    if (r == nullptr || band == nullptr || band->last_line < band->first_line || band->nplanes < 0 ||
        (band->nplanes > 0 && band->planes == nullptr)) {
        return KIT_E_rangecheck;
    }
    if (r->Stopped()) return KIT_E_interrupt;
    return guarded([&] {
        r->band = nullptr;
        r->top = band->first_line;
        r->lines = band->last_line - band->first_line + 1;
        r->columns = band->columns > 0 ? band->columns : r->setup.columns;
        const size_t n = r->colorants.size();
        r->targets.assign(n, Target{});
        r->alpha = {};
        r->plates.assign(n, nullptr);
        r->clips.clear();
        r->band_clip.reset();
        r->DropImage();
        r->composite.reset();
        r->shadow.clear();
        // With transparency every colorant is painted, for the blend modes that
        // read them all: those without a plane here into planes of the engine's own.
        const bool every = r->setup.transparency != 0;
        // Which colorant each plane of the band holds.
        std::vector<const kit_plane*> planes(n, nullptr);
        if (r->setup.composite) {
            if (band->nplanes < 1) return int(KIT_E_rangecheck);
            for (size_t c = 0; c < n; ++c) planes[c] = &band->planes[0];
        } else if (band->separation >= 0) {
            if (band->nplanes < 1 || size_t(band->separation) >= n) return int(KIT_E_rangecheck);
            planes[size_t(band->separation)] = &band->planes[0];
        } else {
            for (int i = 0; i < band->nplanes; ++i) {
                const int order = band->planes[i].order;
                if (order >= 1 && size_t(order) <= n) planes[size_t(order - 1)] = &band->planes[i];
            }
        }
        const size_t width = size_t(r->columns), lines = size_t(r->lines);
        if (r->Binary()) {
            std::vector<int> held;
            for (size_t c = 0; c < n; ++c) {
                if (planes[c] == nullptr && !every) continue;
                if (planes[c] != nullptr && (planes[c]->data == nullptr || size_t(planes[c]->stride) < (width + 7) / 8))
                    return int(KIT_E_rangecheck);
                held.push_back(int(c));
            }
            const int rc = r->ContonePlanes() ? begin_contone(*r, held, planes) : begin_screened(*r, held, planes);
            if (rc != 0) return rc;
        } else {
            const int step = r->setup.composite ? r->setup.samples : 1;
            for (size_t c = 0; c < n; ++c) {
                const kit_plane* p = planes[c];
                if (p == nullptr) continue;
                if (p->data == nullptr || p->stride <= 0 || size_t(p->stride) < width * size_t(step) ||
                    (p->bytes != 0 && p->bytes < size_t(p->stride) * lines)) {
                    return int(KIT_E_rangecheck);
                }
                r->targets[c] = {p->data + (r->setup.composite ? c : 0), size_t(p->stride), step};
            }
            if (every) {
                const size_t missing =
                    size_t(std::count_if(planes.begin(), planes.end(), [](auto* p) { return p == nullptr; }));
                r->shadow.assign(missing * width * lines, 0);
                size_t slot = 0;
                for (size_t c = 0; c < n; ++c) {
                    if (planes[c] == nullptr) r->targets[c] = {r->shadow.data() + slot++ * width * lines, width, 1};
                }
            }
            // The erase colour: no ink (full light on the planes of light).
            for (size_t c = 0; c < n; ++c) {
                const Target& t = r->targets[c];
                if (t.origin == nullptr || planes[c] == nullptr) continue;
                const uint8_t erase = r->Additive(int(c)) ? 255 : 0;
                for (size_t y = 0; y < lines; ++y) {
                    uint8_t* p = t.origin + y * t.stride;
                    if (t.step == 1) {
                        std::memset(p, erase, width);
                    } else {
                        for (size_t x = 0; x < width; ++x) p[x * size_t(t.step)] = erase;
                    }
                }
            }
            if (r->setup.composite && r->setup.samples > int(n)) {
                // Samples beyond the colorants (RGB's fourth) stay clear; RGB's
                // fourth is alpha, set where something is painted.
                for (size_t y = 0; y < lines; ++y) {
                    uint8_t* p = band->planes[0].data + y * size_t(band->planes[0].stride);
                    for (size_t x = 0; x < width; ++x) {
                        std::memset(p + x * size_t(step) + n, 0, size_t(step) - n);
                    }
                }
                if (r->setup.colour_model == KIT_MODEL_RGB && n == 3)
                    r->alpha = {band->planes[0].data + n, size_t(band->planes[0].stride), step};
            }
        }
        if (r->scanner) r->scanner->Band(r->columns, r->top, band->last_line, band->page_first, band->page_last);
        else {
            r->scanner.emplace(r->columns, r->top, band->last_line, band->page_first, band->page_last);
            r->scanner->CurveScale(curve_scale(r->setup));
            r->scanner->StopOn(r->setup.stop);
        }
        // Under transparency the compositor paints every plane.
        r->painted.assign(n, every ? 1 : 0);
        if (every) {
            // The shadow planes hold ink; the band's own planes of light hold light.
            std::vector<bool> light(n);
            for (size_t c = 0; c < n; ++c) light[c] = planes[c] != nullptr && r->Additive(int(c));
            r->composite = std::make_unique<Compositor>(r->inks, r->targets, std::move(light), r->columns, r->top,
                                                        r->lines, r->setup.gray_groups, r->setup.rgb_groups);
        }
        r->band = band;
        return 0;
    });
}

namespace {

// A composite 1-bit band holds its pixels chunky, `samples` bits each, the first
// sample in the lowest bit (the kit's bit order). A colorant is screened into a
// plane of its own and its bits are put in their place in each pixel. The first
// colorant clears the band, so samples past the colorants (RGB's fourth) stay 0.
int screen_chunky(kit_raster& r, size_t colorant, const Target& t) {
    const size_t columns = size_t(r.columns), lines = size_t(r.lines);
    const size_t plane_stride = (columns + 63) / 64 * 8;
    std::vector<uint8_t> plane(plane_stride * lines);
    const int rc = kit_screen_lines(r.screens[colorant], t.origin, t.stride, r.columns, r.top, r.lines, plane.data(),
                                    plane_stride);
    if (rc != 0) return rc;
    const kit_plane& band = *r.plates[colorant];
    const size_t samples = size_t(r.setup.samples);
    for (size_t y = 0; y < lines; ++y) {
        uint8_t* out = band.data + y * size_t(band.stride);
        if (colorant == 0) std::memset(out, 0, (columns * samples + 7) / 8);
        const uint8_t* in = plane.data() + y * plane_stride;
        for (size_t x = 0; x < columns; ++x) {
            const size_t bit = x * samples + colorant;
            if ((in[x / 8] >> (x % 8)) & 1) out[bit / 8] = uint8_t(out[bit / 8] | (1u << (bit % 8)));
        }
    }
    return 0;
}

}  // namespace

int kit_raster_prepare(kit_raster* r) {
    if (r == nullptr) return KIT_E_rangecheck;
    int result = 0;
    for (size_t c = 0; r->Binary() && c < r->colorants.size() && result == 0; ++c) {
        kit_screen* screen = screen_of(*r, c, &result);
        if (screen != nullptr) result = kit_screen_prepare(screen);
    }
    return result;
}

int kit_raster_end_band(kit_raster* r) {
    if (r == nullptr || r->band == nullptr) return KIT_E_rangecheck;
    // A stopped band is not screened: nobody takes it.
    const bool stopped = r->Stopped();
    int result = stopped ? int(KIT_E_interrupt) : 0;
    if (r->ContonePlanes() && !stopped) {
        for (size_t c = 0; c < r->colorants.size() && result == 0; ++c) {
            if (r->plates[c] == nullptr) continue;
            if (screen_of(*r, c, &result) == nullptr) break;
            const Target& t = r->targets[c];
            if (r->setup.composite && r->setup.samples > 1) {
                result = screen_chunky(*r, c, t);
                continue;
            }
            if (r->painted[c] == 0) {
                // No ink: the lines screen to clear bits.
                clear_plate(*r->plates[c], r->lines, r->columns);
                continue;
            }
            result = kit_screen_lines(r->screens[c], t.origin, t.stride, r->columns, r->top, r->lines,
                                      r->plates[c]->data, size_t(r->plates[c]->stride));
        }
    }
    // On a composited page the alpha is what the page's objects cover.
    if (r->alpha.origin != nullptr && r->composite && !stopped) {
        for (int y = 0; y < r->lines; ++y) {
            uint8_t* p = r->alpha.origin + size_t(y) * r->alpha.stride;
            for (int x = 0; x < r->columns; ++x)
                p[size_t(x) * size_t(r->alpha.step)] = r->composite->PageCoverage(size_t(y), size_t(x));
        }
    }
    r->band = nullptr;
    r->composite.reset();
    r->alpha = {};
    return result;
}

int kit_raster_group(kit_raster* r, const kit_group* group, const kit_gstate* gs) {
    if (r == nullptr || group == nullptr || gs == nullptr) return KIT_E_rangecheck;
    if (r->band == nullptr || !r->composite) return 0;
    // A group's end composites its whole area: not for a band nobody takes.
    if (r->Stopped()) return KIT_E_interrupt;
    return guarded([&] {
        // The inks objects paint in may change: images resolve their colours again.
        ++r->inks_serial;
        return r->composite->Group(*group, *gs);
    });
}

int kit_raster_fill(kit_raster* r, const kit_path* path, int rule, const kit_gstate* gs) {
    if (gs == nullptr) return KIT_E_rangecheck;
    return guarded([&] { return fill_path(r, path, rule, gs, gs->colour, agg::trans_affine()); });
}

namespace {

// Below this many device pixels per em (9-point text at 150 dpi is 18.75) a
// hinting font rasterizer keeps every thin horizontal stroke of a glyph
// (serifs, crossbars, the hairlines of bowls) a row of pixels high, and so do
// the dropouts across the columns; above it its hinting takes from the stems
// and curves about what it gives the strokes, and the dropouts along the
// lines alone keep the weight.
constexpr double kColumnDropoutsBelow = 19.5;

// The current font's em on the device (glyph space has 1000 units an em); 0 without a font.
double pixels_per_em(const kit_gstate& gs) {
    if (gs.font == nullptr) return 0;
    const double* m = gs.font->matrix;
    return 1000 * std::hypot(m[2] * gs.ctm.a + m[3] * gs.ctm.c, m[2] * gs.ctm.b + m[3] * gs.ctm.d);
}

}  // namespace

int kit_raster_glyph(kit_raster* r, const kit_path* outline, kit_point origin, const kit_gstate* gs) {
    if (gs == nullptr || !std::isfinite(origin.x) || !std::isfinite(origin.y)) return KIT_E_rangecheck;
    return guarded([&] {
        // Set for every glyph (only glyphs are sampled at the centres).
        const double em = pixels_per_em(*gs);
        if (r != nullptr && r->scanner) r->scanner->ColumnDropouts(em > 0 && em < kColumnDropoutsBelow);
        return fill_path(r, outline, 0, gs, gs->colour, agg::trans_affine_translation(origin.x, origin.y), kCentre);
    });
}

int kit_raster_stroke(kit_raster* r, const kit_path* path, const kit_stroke_params* stroke, const kit_gstate* gs) {
    if (path == nullptr || stroke == nullptr || gs == nullptr) return KIT_E_rangecheck;
    return guarded([&] {
        return paint_outline(r, gs, gs->colour, true, 0, kAnyPart, [&](Scanner& scanner) {
            bool thin;
            return AddStroke(scanner, *path, *stroke, gs->ctm, &thin);
        });
    });
}

int kit_raster_rect(kit_raster* r, const kit_box* box, const kit_gstate* gs) {
    if (box == nullptr || gs == nullptr) return KIT_E_rangecheck;
    const kit_point corners[4] = {{box->x0, box->y0}, {box->x1, box->y0}, {box->x1, box->y1}, {box->x0, box->y1}};
    const Quad quad(corners);
    return guarded([&] { return fill_path(r, &quad.path, 0, gs, gs->colour, agg::trans_affine()); });
}

int kit_raster_shape(kit_raster* r, const kit_shape* shape, const kit_gstate* gs) {
    if (r == nullptr || r->band == nullptr || shape == nullptr || gs == nullptr ||
        (shape->nspans > 0 && shape->spans == nullptr)) {
        return KIT_E_rangecheck;
    }
    return guarded([&] {
        const bool opm = (gs->paint.flags & KIT_PAINT_OPM) != 0;
        const bool overprint = (gs->paint.flags & KIT_PAINT_OVERPRINT_FILL) != 0;
        const auto paint = [&](auto& painter) {
            for (int i = 0; i < shape->nspans; ++i) {
                const kit_span& s = shape->spans[i];
                if (s.x1 > s.x0) painter.Solid(s.y, s.x0, s.x1);
            }
        };
        if (r->composite) {
            int16_t ink[kMaxPlanes];
            r->Inks().Resolve(gs->colour, overprint, opm, ink);
            r->composite->Prepare(*gs, false);
            CompositePainter painter(CompositeWriter(r->composite.get(), ink), r->Clip(), kAnyPart);
            paint(painter);
            painter.Finish();
            return 0;
        }
        auto strokes = strokes_for(*r, gs->colour, overprint, opm);
        if (strokes.empty()) return 0;
        Painter painter(PlateWriter(std::move(strokes), r->top), r->Clip(), kAnyPart);
        paint(painter);
        painter.Finish();
        return 0;
    });
}

int kit_raster_clip_push(kit_raster* r, const kit_path* path, int rule) {
    if (r == nullptr || r->band == nullptr || path == nullptr) return KIT_E_rangecheck;
    return guarded([&] {
        Region region(r->top, r->lines);
        // Clips take the pixels fills would paint.
        RegionBuilder builder(&region, kAnyPart);
        FillOutline fill(*path, agg::trans_affine(), &r->outline_lists);
        if (const int rc = result_of(r->scanner->Paint(rule, false, fill, builder)); rc != 0) return rc;
        region.Finish();
        return push_region(r, std::move(region));
    });
}

int kit_raster_clip_push_shape(kit_raster* r, const kit_shape* shape) {
    if (r == nullptr || r->band == nullptr || shape == nullptr || (shape->nspans > 0 && shape->spans == nullptr)) {
        return KIT_E_rangecheck;
    }
    return guarded([&] {
        // Spans come top to bottom; within a line they are put in order here.
        std::vector<kit_span> spans(shape->spans, shape->spans + shape->nspans);
        std::sort(spans.begin(), spans.end(),
                  [](const kit_span& a, const kit_span& b) { return a.y != b.y ? a.y < b.y : a.x0 < b.x0; });
        Region region(r->top, r->lines);
        for (const kit_span& s : spans) region.Add(s.y, std::max(s.x0, 0), std::min(s.x1, r->columns));
        region.Finish();
        return push_region(r, std::move(region));
    });
}

int kit_raster_clip_pop(kit_raster* r) {
    if (r == nullptr || r->clips.empty()) return KIT_E_rangecheck;
    r->clips.pop_back();
    return 0;
}

int kit_raster_band_clip(kit_raster* r, const kit_box* box) {
    if (r == nullptr || r->band == nullptr) return KIT_E_rangecheck;
    if (box == nullptr) {
        r->band_clip.reset();
        return 0;
    }
    if (!std::isfinite(box->x0) || !std::isfinite(box->y0) || !std::isfinite(box->x1) || !std::isfinite(box->y1)) {
        return KIT_E_rangecheck;
    }
    r->band_clip = ClipArea{pixel_edge(std::min(box->x0, box->x1)), pixel_edge(std::min(box->y0, box->y1)),
                            pixel_edge(std::max(box->x0, box->x1)), pixel_edge(std::max(box->y0, box->y1)), nullptr};
    return 0;
}
