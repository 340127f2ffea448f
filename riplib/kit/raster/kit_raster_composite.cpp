#include "riplib/kit/raster/kit_raster_composite.h"

#include <algorithm>
#include <cmath>

#include "riplib/kit/api/kit_page.h"

namespace kitraster {

namespace {

// Groups nested deeper than this paint into the one below them.
constexpr size_t kMostLayers = 24;

// a x b / 255, rounded, for 0..255 values.
inline int mul(int a, int b) {
    const int t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

// (value / 255) rounded towards the nearest, for signed values.
inline int div255(int value) { return value >= 0 ? (value + 127) / 255 : -((-value + 127) / 255); }

inline int unit_byte(double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

// The pixels of a device box, widened by one so that edges painted by any
// part stay inside, within the band.
void area_of(const kit_box& box, int columns, int top, int lines, int* x0, int* y0, int* x1, int* y1) {
    // A box that is not a number holds everything.
    auto edge = [](double v, int lo, int hi, int nan) {
        return std::isnan(v) ? nan : int(std::clamp(v, double(lo), double(hi)));
    };
    *x0 = edge(std::floor(std::min(box.x0, box.x1)) - 1, 0, columns, 0);
    *x1 = edge(std::ceil(std::max(box.x0, box.x1)) + 1, 0, columns, columns);
    *y0 = edge(std::floor(std::min(box.y0, box.y1)) - 1, top, top + lines, top);
    *y1 = edge(std::ceil(std::max(box.y0, box.y1)) + 1, top, top + lines, top + lines);
}

int components_of(int model) { return model == KIT_MODEL_GRAY ? 1 : model == KIT_MODEL_RGB ? 3 : 4; }

// A pixel of a group's colour (inks of `from`) in the inks of its parent
// (`to`): through the group's own conversion when it has one, else by the
// page model's.
void convert_inks(const InkTable& from, const InkTable& to, const kit_group_conversion* through, const int16_t* in,
                  int16_t* out) {
    const int model = from.Rules().colour_model, n = components_of(model);
    // The group's process inks in 16 bits; none where it lacks a colorant.
    uint16_t ink[4] = {0, 0, 0, 0};
    for (int c = 0; c < from.Count(); ++c) {
        const int k = from.Process(c);
        if (k >= 0 && k < n) ink[k] = uint16_t(std::clamp(int(in[c]), 0, 255) * 257);
    }
    uint16_t src[4], dst[4];
    for (int k = 0; k < n; ++k) src[k] = model == KIT_MODEL_CMYK ? ink[k] : uint16_t(0xFFFF - ink[k]);
    if (through != nullptr && through->convert(through->data, src, dst, 1) == 0) {
        const int to_model = to.Rules().colour_model;
        std::fill(out, out + to.Count(), int16_t(kLeave));
        for (int k = 0; k < components_of(to_model); ++k) {
            const int at = to.ProcessColorant(k), v = (dst[k] + 128) / 257;
            if (at >= 0) out[at] = int16_t(to_model == KIT_MODEL_CMYK ? v : 255 - v);
        }
    } else {
        // As a colour of its model (light; CMYK held complemented).
        kit_colour colour{};
        colour.space = model == KIT_MODEL_GRAY ? KIT_CS_GRAY : model == KIT_MODEL_RGB ? KIT_CS_RGB : KIT_CS_CMYK;
        colour.gray = src[0];
        for (int k = 0; k < 3; ++k) colour.rgb[k] = src[k];
        for (int k = 0; k < 4; ++k) colour.cmyk[k] = uint16_t(0xFFFF - ink[k]);
        to.ProcessInks(colour, out);
    }
    // The spot colorants keep their inks.
    for (int c = 0; c < from.Count(); ++c) {
        if (from.Process(c) >= 0) continue;
        const int at = to.Find(from.Name(c));
        if (at >= 0) out[at] = in[c];
    }
}

}  // namespace

Compositor::Compositor(const InkTable& page_inks, std::vector<Target> planes, std::vector<bool> light, int columns,
                       int top, int lines, kit_group_conversion gray_groups, kit_group_conversion rgb_groups)
    : m_columns(columns),
      m_top(top),
      m_lines(lines),
      m_size(size_t(columns) * size_t(lines)),
      m_gray_groups(gray_groups),
      m_rgb_groups(rgb_groups) {
    // A soft mask's content paints its luminosity: the gray of every colour,
    // overprint or not.
    m_gray = std::make_unique<InkTable>(InkRules{KIT_MODEL_GRAY, true, false},
                                        std::vector<const kit_nameobj*>{kit_name("Gray")});
    Layer page;
    page.inks = &page_inks;
    page.planes = std::move(planes);
    page.light = std::move(light);
    page.alpha.assign(m_size, 0);
    page.x1 = columns;
    page.y0 = top;
    page.y1 = top + lines;
    m_layers.push_back(std::move(page));
}

int Compositor::CurrentIndex() const {
    int i = int(m_layers.size()) - 1;
    while (i > 0 && m_layers[size_t(i)].through) --i;
    return i;
}

Compositor::Layer& Compositor::Current() { return m_layers[size_t(CurrentIndex())]; }

const InkTable& Compositor::Inks() const { return *m_layers[size_t(CurrentIndex())].inks; }

const InkTable& Compositor::InksOf(int space, const InkTable& parent) {
    const int model = space == KIT_CS_GRAY   ? KIT_MODEL_GRAY
                      : space == KIT_CS_RGB  ? KIT_MODEL_RGB
                      : space == KIT_CS_CMYK ? KIT_MODEL_CMYK
                                             : 0;
    const InkTable& page = *m_layers[0].inks;
    if (model == 0) return parent;
    if (model == page.Rules().colour_model) return page;
    std::unique_ptr<InkTable>& made = m_spaces[model];
    if (!made) {
        std::vector<const kit_nameobj*> colorants = ProcessColorants(model);
        for (int c = 0; c < page.Count(); ++c) {
            if (page.Process(c) < 0) colorants.push_back(page.Name(c));
        }
        // A model whose colorants with the page's spots would be too many blends in the parent's.
        if (colorants.size() > size_t(kMaxPlanes)) return parent;
        InkRules rules = page.Rules();
        rules.colour_model = model;
        made = std::make_unique<InkTable>(rules, colorants);
    }
    return *made;
}

int Compositor::Read(const Layer& l, size_t c, size_t line, size_t x) const {
    const Target& t = l.planes[c];
    const int v = t.origin[line * t.stride + x * size_t(t.step)];
    return l.light[c] ? 255 - v : v;
}

void Compositor::Write(Layer& l, size_t c, size_t line, size_t x, int value) {
    const Target& t = l.planes[c];
    const int v = std::clamp(value, 0, 255);
    t.origin[line * t.stride + x * size_t(t.step)] = uint8_t(l.light[c] ? 255 - v : v);
}

void Compositor::Prepare(const kit_gstate& gs, bool stroke) {
    const kit_transparency& t = gs.transparency;
    m_alpha = 255;
    m_mode = KIT_BLEND_NORMAL;
    m_mask = nullptr;
    if (t.active == 0) return;
    const float alpha = stroke ? t.stroke_alpha : t.fill_alpha;
    m_alpha = std::isfinite(alpha) ? unit_byte(alpha) : 255;
    m_mode = std::clamp(t.blend_mode, int(KIT_BLEND_NORMAL), int(KIT_BLEND_LUMINOSITY));
    if (t.soft_mask != 0) {
        const auto found = m_masks.find(t.soft_mask);
        if (found != m_masks.end()) m_mask = &found->second;
    }
}

void Compositor::Run(int y, int x0, int x1, const int16_t* inks) {
    for (int x = x0; x < x1; ++x) Composite(y, x, inks, 255);
}

void Compositor::Pixel(int y, int x, const int16_t* inks, int alpha) { Composite(y, x, inks, alpha); }

void Compositor::Composite(int y, int x, const int16_t* source, int alpha) {
    Layer& l = Current();
    if (l.empty || y < l.y0 || y >= l.y1 || x < l.x0 || x >= l.x1) return;
    const size_t line = size_t(y - m_top), px = size_t(x), i = line * size_t(m_columns) + px;
    int q = m_alpha;
    if (m_mask != nullptr) q = mul(q, m_mask->values.empty() ? m_mask->constant : m_mask->values[i]);
    const int as = alpha >= 255 ? q : mul(std::max(alpha, 0), q);
    if (as == 0 && !l.knockout) return;
    // What the object composites with: the layer as it stands, or in a
    // knockout group the group's initial backdrop.
    const Layer* b = l.knockout ? (l.backdrop >= 0 ? &m_layers[size_t(l.backdrop)] : nullptr) : &l;
    const int ab = b != nullptr ? b->alpha[i] : 0;
    const size_t n = l.planes.size();
    int backdrop[kMaxPlanes];
    for (size_t c = 0; c < n; ++c) backdrop[c] = b != nullptr ? Read(*b, c, line, px) : 0;
    if (ab > 0 && m_mode != KIT_BLEND_NORMAL) {
        // The backdrop's own colour (not premultiplied) and the blend of each colorant.
        int colour[kMaxPlanes], blended[kMaxPlanes];
        for (size_t c = 0; c < n; ++c) {
            colour[c] = std::min(255, (backdrop[c] * 255 + ab / 2) / ab);
            blended[c] = source[c] == kLeave ? colour[c] : BlendInk(m_mode, colour[c], source[c]);
        }
        if (m_mode > KIT_BLEND_EXCLUSION) {
            const InkTable& inks = *l.inks;
            int np = 0, cb[4], cs[4], where[4];
            bool whole = true;
            for (size_t c = 0; c < n; ++c) {
                const int k = inks.Process(int(c));
                if (k < 0 || k >= 4) continue;
                where[k] = int(c);
                ++np;
            }
            for (int k = 0; k < np && whole; ++k) {
                if (source[where[k]] == kLeave) whole = false;
                cb[k] = colour[where[k]];
                cs[k] = source[where[k]];
            }
            if (whole && np > 0) BlendProcess(m_mode, np, cb, cs);
            for (int k = 0; k < np; ++k) blended[where[k]] = whole ? cs[k] : source[where[k]];
        }
        for (size_t c = 0; c < n; ++c) {
            if (source[c] == kLeave) continue;
            const int mix = (255 - ab) * source[c] + ab * blended[c];  // x 255
            Write(l, c, line, px, div255((255 - as) * backdrop[c] + div255(as * mix)));
        }
    } else {
        for (size_t c = 0; c < n; ++c) {
            if (source[c] == kLeave) continue;
            Write(l, c, line, px, backdrop[c] + div255((source[c] - backdrop[c]) * as));
        }
    }
    l.alpha[i] = uint8_t(ab + as - mul(ab, as));
    if (!l.group_alpha.empty()) {
        const int ag = l.group_alpha[i];
        l.group_alpha[i] = uint8_t(l.knockout ? as : ag + as - mul(ag, as));
    }
}

int Compositor::Group(const kit_group& group, const kit_gstate& gs) {
    switch (group.op) {
    case KIT_GROUP_BEGIN: return Begin(group, false);
    case KIT_SOFT_MASK_BEGIN: return Begin(group, true);
    case KIT_GROUP_END: return EndGroup(gs);
    case KIT_SOFT_MASK_END: return EndMask(group);
    case KIT_SOFT_MASK_RELEASE: m_masks.erase(group.mask); return 0;
    default: return 0;
    }
}

int Compositor::Begin(const kit_group& group, bool mask) {
    const int parent = CurrentIndex();
    Layer g;
    g.kind = mask ? Layer::Kind::Mask : Layer::Kind::Group;
    if (m_layers.size() >= kMostLayers) {
        // Too deep: a group paints into the layer below, a soft mask's content nowhere.
        g.through = !mask;
        g.empty = mask;
        g.inks = mask ? m_gray.get() : m_layers[size_t(parent)].inks;
        m_layers.push_back(std::move(g));
        return 0;
    }
    // A group that is not isolated blends in its backdrop's space.
    const InkTable& parent_inks = *m_layers[size_t(parent)].inks;
    g.inks = mask ? m_gray.get() : group.isolated != 0 ? &InksOf(group.space, parent_inks) : &parent_inks;
    // A soft mask's content is composited on its own and put on its backdrop at the end.
    g.isolated = mask || group.isolated != 0;
    g.knockout = group.knockout != 0;
    if (g.inks != &parent_inks) {
        g.conversion = {group.convert, group.convert_data};
        if (g.conversion.convert == nullptr)
            g.conversion = group.space == KIT_CS_GRAY  ? m_gray_groups
                           : group.space == KIT_CS_RGB ? m_rgb_groups
                                                       : kit_group_conversion{};
    }
    area_of(group.box, m_columns, m_top, m_lines, &g.x0, &g.y0, &g.x1, &g.y1);
    g.empty = (!mask && m_layers[size_t(parent)].empty) || g.x0 >= g.x1 || g.y0 >= g.y1;
    if (!g.empty) {
        const size_t n = size_t(g.inks->Count());
        g.colour.assign(n * m_size, 0);
        g.alpha.assign(m_size, 0);
        for (size_t c = 0; c < n; ++c) g.planes.push_back({g.colour.data() + c * m_size, size_t(m_columns), 1});
        g.light.assign(n, false);
        if (!g.isolated) {
            // The initial backdrop: the layer below as it stands, or, in a
            // knockout group, that group's own initial backdrop.
            const Layer& p = m_layers[size_t(parent)];
            g.backdrop = p.knockout ? p.backdrop : parent;
            if (g.backdrop < 0) {
                g.isolated = true;
            } else {
                const Layer& b = m_layers[size_t(g.backdrop)];
                g.group_alpha.assign(m_size, 0);
                for (int y = g.y0; y < g.y1; ++y) {
                    for (int x = g.x0; x < g.x1; ++x) {
                        const size_t line = size_t(y - m_top), i = line * size_t(m_columns) + size_t(x);
                        for (size_t c = 0; c < n; ++c) g.colour[c * m_size + i] = uint8_t(Read(b, c, line, size_t(x)));
                        g.alpha[i] = b.alpha[i];
                    }
                }
            }
        } else if (g.knockout) {
            g.backdrop = -1;
        }
    }
    m_layers.push_back(std::move(g));
    return 0;
}

int Compositor::EndGroup(const kit_gstate& gs) {
    if (m_layers.size() < 2) return 0;  // an end without its begin
    Layer g = std::move(m_layers.back());
    m_layers.pop_back();
    if (g.through || g.empty) return 0;
    Prepare(gs, false);
    const int parent = CurrentIndex();
    Layer& p = m_layers[size_t(parent)];
    if (p.empty) return 0;
    const size_t n = g.planes.size();
    // A non-isolated group composited Normal at full opacity into a layer that
    // is not knockout gives what its content painted in place would have.
    const bool in_place = !g.isolated && !g.knockout && !p.knockout && g.backdrop == parent &&
                          m_mode == KIT_BLEND_NORMAL && m_alpha == 255 && m_mask == nullptr;
    // An isolated group of a space of its own: each pixel's colour converted
    // (the last one kept: groups paint areas of one colour).
    const bool convert = g.inks != p.inks;
    // Its own conversion into the page's (a device above's, or the set-up's).
    const kit_group_conversion* through =
        g.conversion.convert != nullptr && p.inks == m_layers[0].inks ? &g.conversion : nullptr;
    int16_t inks[kMaxPlanes], converted[kMaxPlanes], last[kMaxPlanes];
    bool have_last = false;
    // Composited Normal and opaque where its parent has nothing yet (a page's
    // own group everywhere), a pixel takes the group's colour as it is.
    const bool onto_paper = !p.knockout && m_mode == KIT_BLEND_NORMAL && m_alpha == 255 && m_mask == nullptr;
    const size_t pn = p.planes.size();
    for (int y = g.y0; y < g.y1; ++y) {
        for (int x = g.x0; x < g.x1; ++x) {
            const size_t line = size_t(y - m_top), px = size_t(x), i = line * size_t(m_columns) + px;
            const int ag = g.isolated ? g.alpha[i] : g.group_alpha[i];
            if (ag == 0) continue;
            if (in_place) {
                for (size_t c = 0; c < n; ++c) Write(p, c, line, px, Read(g, c, line, px));
                p.alpha[i] = g.alpha[i];
                if (!p.group_alpha.empty())
                    p.group_alpha[i] = uint8_t(p.group_alpha[i] + ag - mul(p.group_alpha[i], ag));
                continue;
            }
            if (convert) {
                // Isolated: its colour is its premultiplied ink over its alpha.
                const int an = g.alpha[i];
                for (size_t c = 0; c < n; ++c) inks[c] = int16_t((Read(g, c, line, px) * 255 + an / 2) / an);
                if (!have_last || !std::equal(inks, inks + n, last)) {
                    convert_inks(*g.inks, *p.inks, through, inks, converted);
                    std::copy(inks, inks + n, last);
                    have_last = true;
                }
                if (onto_paper && p.alpha[i] == 0) {
                    // Normal over nothing: the colour at the group's alpha.
                    for (size_t c = 0; c < pn; ++c) {
                        if (converted[c] != kLeave) Write(p, c, line, px, div255(converted[c] * ag));
                    }
                    p.alpha[i] = uint8_t(ag);
                    if (!p.group_alpha.empty()) p.group_alpha[i] = uint8_t(ag);
                } else {
                    Composite(y, x, converted, ag);
                }
                continue;
            }
            // The group's colour without its backdrop (the backdrop is
            // composited once, below the group, not also inside it).
            const double an = g.alpha[i] / 255.0, gag = ag / 255.0;
            const Layer* b = g.isolated ? nullptr : &m_layers[size_t(g.backdrop)];
            const double a0 = b != nullptr ? b->alpha[i] / 255.0 : 0;
            for (size_t c = 0; c < n; ++c) {
                const double cn = an > 0 ? Read(g, c, line, px) / 255.0 / an : 0;
                double colour = cn;
                if (b != nullptr && a0 > 0) {
                    const double c0 = Read(*b, c, line, px) / 255.0 / a0;
                    colour = cn + (cn - c0) * (a0 / gag - a0);
                }
                inks[c] = int16_t(unit_byte(colour));
            }
            Composite(y, x, inks, ag);
        }
    }
    return 0;
}

int Compositor::EndMask(const kit_group& group) {
    if (m_layers.size() < 2) return 0;
    Layer g = std::move(m_layers.back());
    m_layers.pop_back();
    Mask mask;
    // Outside its content a luminosity mask has its backdrop's luminosity, an
    // alpha mask none. An alpha mask given a backdrop colour that is not black
    // is taken as Ghostscript takes it: its content lies on that backdrop,
    // opaque, so the mask is full over the group's box and the backdrop's
    // luminosity outside it.
    const bool alpha_on_backdrop = group.luminosity == 0 && group.backdrop != 0;
    mask.constant = group.transfer[group.luminosity != 0 || alpha_on_backdrop ? group.backdrop : 0];
    if (!g.empty && !g.through && !g.planes.empty()) {
        mask.values.assign(m_size, mask.constant);
        const int backdrop_ink = 255 - group.backdrop;
        for (size_t i = 0; i < m_size; ++i) {
            const size_t line = i / size_t(m_columns), x = i % size_t(m_columns);
            const int a = g.alpha[i];
            if (alpha_on_backdrop) {
                const int y = int(line) + m_top;
                if (int(x) >= g.x0 && int(x) < g.x1 && y >= g.y0 && y < g.y1) mask.values[i] = group.transfer[255];
            } else if (group.luminosity != 0) {
                // The content over its opaque backdrop, as light.
                const int ink = Read(g, 0, line, x) + mul(255 - a, backdrop_ink);
                mask.values[i] = group.transfer[255 - std::min(ink, 255)];
            } else {
                mask.values[i] = group.transfer[a];
            }
        }
    }
    if (group.mask != 0) m_masks[group.mask] = std::move(mask);
    return 0;
}

}  // namespace kitraster
