#include "riplib/kit/pdffront/KitOutputDev.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include <poppler/GfxState.h>
#include <poppler/PDFDoc.h>
#include <poppler/splash/Splash.h>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_interpreter.h"
#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/api/kit_paint.h"
#include "riplib/kit/api/kit_path_box.h"
#include "riplib/kit/pdffront/KitPdfConvert.h"

using kitpdf::apply;
using kitpdf::multiply;

namespace {
SplashColor g_paper = {0xFF, 0xFF, 0xFF, 0xFF};
std::atomic<uint64_t> g_documents{0};
}  // namespace

KitOutputDev::KitOutputDev(const kit_matrix& user_to_device, KitSharedGlyphs* shared)
    : SplashOutputDev(splashModeMono1, 1, false, g_paper, false),
      m_user_to_device(user_to_device),
      m_glyphs(shared != nullptr ? shared : &m_own_glyphs),
      m_document(++g_documents) {}
KitOutputDev::~KitOutputDev() {
    // The placed pages' devices go before their documents.
    m_placed_devices.clear();
    m_placed_documents.clear();
    LeaveGraphicsState();
}

void KitOutputDev::LeaveGraphicsState() {
    // The original pages placed on this one left their records there too.
    for (const auto& placed : m_placed_devices) placed->LeaveGraphicsState();
    // The font records go with this page; the graphics state must not keep
    // one, nor the page's transparency.
    kit_gstate* gs = kit_current_gstate();
    gs->transparency = {};
    for (const kit_font& font : m_fonts) {
        if (gs->font == &font) gs->font = nullptr;
    }
    // So do the colour-space records.
    for (const SpaceEntry& entry : m_spaces) {
        if (gs->colour.cs == &entry.record) gs->colour.cs = nullptr;
    }
}

bool KitOutputDev::AbortCheck(void*) { return kit_render_poll() != 0; }

void KitOutputDev::startPage(int pageNum, GfxState* state, XRef* xref) {
    // Splash paints nothing of the page, so its bitmap is kept to a pixel: at
    // the page's size it is megabytes on a large page, cleared for every page.
    // Its matrix, by which the font engine scales glyphs and the stroker
    // flattens curves, is the page's as Splash would set it.
    SplashOutputDev::startPage(pageNum, nullptr, xref);
    if (state != nullptr) {
        const double* ctm = state->getCTM();
        SplashCoord matrix[6];
        for (int i = 0; i < 6; ++i) matrix[i] = SplashCoord(ctm[i]);
        getSplash()->setMatrix(matrix);
    }
    kit_current_gstate()->transparency = {};
    m_colour_messages.StartPage(xref);
}

void KitOutputDev::saveState(GfxState* state) {
    // A pattern fill or stroke begins by saving the state, with the pattern
    // still current: the moment setpattern announces it.
    AnnouncePatterns(state);
    SyncSplashColours(state);
    SplashOutputDev::saveState(state);
    m_clips.push_back(0);
    m_saved_masks.push_back(m_soft_mask);
}

void KitOutputDev::restoreState(GfxState* state) {
    SplashOutputDev::restoreState(state);
    // Splash's colours are those of the save, as the restored state's are.
    m_splash_colour_owed[0] = m_splash_colour_owed[1] = false;
    // The restored state may scale its font otherwise: the font engine's font is
    // made again before the next glyph, as Splash itself does.
    m_font_changed = true;
    if (!m_saved_masks.empty()) {
        const int restored = m_saved_masks.back();
        m_saved_masks.pop_back();
        if (restored != m_soft_mask) DropSoftMask();
        m_soft_mask = restored;
    }
    if (m_clips.size() < 2) return;
    for (int i = 0; i < m_clips.back() && m_error == 0; ++i)
        m_error = kit_call(&device_procs::clip, kit_current_chain(), int(KIT_CLIP_POP));
    m_clips.pop_back();
}

namespace {

// The kit's to_process of the spaces the front end makes: the space's own
// conversion, on the copy of the Poppler space the record keeps.
void poppler_to_process(const kit_colour_space* cs, const float* components, kit_colour* out) {
    auto* space = static_cast<GfxColorSpace*>(const_cast<void*>(cs->to_process_data));
    GfxColor colour{};
    const int n = std::min(space->getNComps(), int(gfxColorMaxComps));
    for (int i = 0; i < n; ++i) colour.c[i] = dblToCol(components[i]);
    kitpdf::process_values(space, &colour, out);
}

// The ICC-based space a space's colours lead to: the space itself, or the base
// of an Indexed space or the alternate of a Separation or DeviceN space.
GfxICCBasedColorSpace* icc_part(GfxColorSpace* cs) {
    switch (cs->getMode()) {
    case csICCBased: return static_cast<GfxICCBasedColorSpace*>(cs);
    case csIndexed: return icc_part(static_cast<GfxIndexedColorSpace*>(cs)->getBase());
    case csSeparation: return icc_part(static_cast<GfxSeparationColorSpace*>(cs)->getAlt());
    case csDeviceN: return icc_part(static_cast<GfxDeviceNColorSpace*>(cs)->getAlt());
    default: return nullptr;
    }
}

}  // namespace

kit_colour_space* KitOutputDev::SpaceRecord(GfxColorSpace* cs) {
    const GfxColorSpaceMode mode = cs->getMode();
    if (mode == csDeviceGray || mode == csDeviceRGB || mode == csDeviceCMYK) return nullptr;
    kit_colour_space space{};
    space.word = kitpdf::space_word(cs);
    space.profile = -1;
    if (GfxICCBasedColorSpace* icc = icc_part(cs)) {
        if (const KitColourMessages::Embedded* embedded = m_colour_messages.Profile(icc)) {
            space.icc_data = embedded->bytes.data();
            space.icc_length = int32_t(embedded->bytes.size());
            // The space's own index; an Indexed, Separation or DeviceN space
            // leaves its ICC-based part to be resolved by the device.
            if (mode == csICCBased) space.profile = embedded->index;
        }
    }
    if (mode == csSeparation) {
        space.ncolorants = 1;
        space.colorants[0] = kitpdf::name_of(static_cast<GfxSeparationColorSpace*>(cs)->getName());
    } else if (mode == csDeviceN) {
        auto* n = static_cast<GfxDeviceNColorSpace*>(cs);
        space.ncolorants = std::min(n->getNComps(), int(KIT_MAX_COLORANTS));
        for (int i = 0; i < space.ncolorants; ++i) space.colorants[i] = kit_name(n->getColorantName(i).c_str());
    }
    // Colours of one named space, or of one embedded profile, share a record,
    // so a page of many fills keeps one; other spaces (images and shadings)
    // get one each.
    if (space.ncolorants > 0 || (mode == csICCBased && space.icc_data != nullptr)) {
        for (SpaceEntry& entry : m_spaces) {
            const kit_colour_space& s = entry.record;
            if (s.word == space.word && s.ncolorants == space.ncolorants && s.icc_data == space.icc_data &&
                std::equal(s.colorants, s.colorants + s.ncolorants, space.colorants))
                return &entry.record;
        }
    }
    SpaceEntry& entry = m_spaces.emplace_back();
    entry.poppler.reset(cs->copy());
    entry.record = space;
    entry.record.to_process = poppler_to_process;
    entry.record.to_process_data = entry.poppler.get();
    return &entry.record;
}

// The colour of a fill or stroke in every form the devices read: the space word,
// the colorant names and tints of Separation and DeviceN, and the process values
// the space's alternate (its tint transform) gives.
kit_colour KitOutputDev::ColourOf(GfxColorSpace* cs, const GfxColor* colour) {
    // A device colour is its components' alone, and the same one is asked for
    // glyph after glyph: the last one is kept.
    const GfxColorSpaceMode mode = cs->getMode();
    const int device = mode == csDeviceGray ? 1 : mode == csDeviceRGB ? 3 : mode == csDeviceCMYK ? 4 : 0;
    if (device != 0 && m_device_colour.mode == int(mode) &&
        std::equal(colour->c, colour->c + device, m_device_colour.components))
        return m_device_colour.colour;
    kit_colour c{};
    c.space = kitpdf::space_word(cs);
    kitpdf::process_values(cs, colour, &c);
    if (device != 0) {
        m_device_colour.mode = int(mode);
        std::copy(colour->c, colour->c + device, m_device_colour.components);
        m_device_colour.colour = c;
        return c;
    }
    // A colour of an embedded profile carries its space, for a colour-management
    // device to convert it from that profile.
    if (cs->getMode() == csICCBased && m_colour_messages.Profile(static_cast<GfxICCBasedColorSpace*>(cs)) != nullptr)
        c.cs = SpaceRecord(cs);
    if (cs->getMode() == csSeparation || cs->getMode() == csDeviceN) {
        c.cs = SpaceRecord(cs);
        c.name = cs->getMode() == csSeparation ? c.cs->colorants[0] : nullptr;
        c.ntints = c.cs->ncolorants;
        for (int i = 0; i < c.ntints; ++i) c.tints[i] = kitpdf::to16(colour->c[i]);
    }
    return c;
}

bool KitOutputDev::SetColour(GfxState* state, bool stroke) {
    GfxColorSpace* space = stroke ? state->getStrokeColorSpace() : state->getFillColorSpace();
    const GfxColor* colour = stroke ? state->getStrokeColor() : state->getFillColor();
    if (!m_type3.empty() && m_type3.back().uncoloured) {
        space = m_type3.back().space.get();
        colour = &m_type3.back().colour;
    }
    const kit_colour c = ColourOf(space, colour);
    m_colour_messages.Intent(state->getRenderingIntent());
    kit_gstate* gs = kit_current_gstate();
    SetPaint(state);
    if (!m_sent_any || std::memcmp(&m_sent, &c, sizeof c) != 0) {
        gs->colour = c;
        m_sent = c;
        m_sent_any = true;
        if (m_error == 0) m_error = kit_call(&device_procs::color, kit_current_chain(), 0);
        // A device may change the current colour in place (a conversion); that
        // colour holds until the next colour is sent.
        m_chain_colour = gs->colour;
    } else {
        gs->colour = m_chain_colour;
    }
    return m_error == 0;
}

kit_path* KitOutputDev::DevicePath(GfxState* state) {
    const GfxPath* path = state->getPath();
    const kit_matrix ctm = DeviceCtm(state);
    int count = 0;
    for (int i = 0; i < path->getNumSubpaths(); ++i) count += path->getSubpath(i)->getNumPoints() + 1;
    kit_path* out = m_paths.Take(count);
    if (out == nullptr) return nullptr;
    int n = 0;
    // The box is that of the points, as kit_path_box finds it, made on the way.
    KitPointBox box;
    for (int i = 0; i < path->getNumSubpaths(); ++i) {
        const GfxSubpath* sub = path->getSubpath(i);
        const int points = sub->getNumPoints();
        for (int j = 0; j < points;) {
            kit_segment& s = out->segments[n++];
            if (j == 0) {
                s = {KIT_SEG_MOVE, {apply(ctm, sub->getX(0), sub->getY(0)), {}, {}}};
                box.Add(s.p[0]);
                ++j;
            } else if (sub->getCurve(j) && j + 2 < points) {
                s.kind = KIT_SEG_CURVE;
                for (int k = 0; k < 3; ++k) {
                    s.p[k] = apply(ctm, sub->getX(j + k), sub->getY(j + k));
                    box.Add(s.p[k]);
                }
                j += 3;
            } else {
                s = {KIT_SEG_LINE, {apply(ctm, sub->getX(j), sub->getY(j)), {}, {}}};
                box.Add(s.p[0]);
                ++j;
            }
        }
        if (sub->isClosed()) out->segments[n++] = {KIT_SEG_CLOSE, {}};
    }
    out->nsegments = n;
    out->bbox = box.Box();
    return out;
}

kit_path* KitOutputDev::DeviceRectangle(GfxState* state, const double rect[4]) {
    // The points `re` leaves in the state's path: its corners, and the first
    // again where the closing found the last elsewhere.
    const double x = rect[0], y = rect[1], right = rect[0] + rect[2], top = rect[1] + rect[3];
    const bool back = top != y;
    kit_path* out = m_paths.Take(back ? 6 : 5);
    if (out == nullptr) return nullptr;
    const kit_matrix ctm = DeviceCtm(state);
    const kit_point corners[5] = {apply(ctm, x, y), apply(ctm, right, y), apply(ctm, right, top), apply(ctm, x, top),
                                  apply(ctm, x, y)};
    KitPointBox box;
    const int points = back ? 5 : 4;
    for (int i = 0; i < points; ++i) {
        out->segments[i] = {i == 0 ? KIT_SEG_MOVE : KIT_SEG_LINE, {corners[i], {}, {}}};
        box.Add(corners[i]);
    }
    out->segments[points] = {KIT_SEG_CLOSE, {}};
    out->nsegments = points + 1;
    out->bbox = box.Box();
    return out;
}

kit_matrix KitOutputDev::DeviceCtm(GfxState* state) const {
    const double* m = state->getCTM();
    return multiply({m[0], m[1], m[2], m[3], m[4], m[5]}, m_user_to_device);
}

kit_path* KitOutputDev::SendPath(kit_path* path) {
    if (path == nullptr) {
        m_error = KIT_E_VMerror;
        return nullptr;
    }
    m_error = kit_call(&device_procs::path, kit_current_chain(), path, 0);
    return path;
}

void KitOutputDev::Paint(GfxState* state, int rule, bool stroke, const double* rect) {
    if (m_error != 0 || kit_current_chain() == nullptr) return;
    const auto device_path = [&] { return rect != nullptr ? DeviceRectangle(state, rect) : DevicePath(state); };
    if (!m_type3.empty() && m_type3.back().clips && !stroke) {
        // A Type 3 glyph in a clip render mode: its fill clips at the end of the text object.
        kit_path* outline = device_path();
        if (outline == nullptr) {
            m_error = KIT_E_VMerror;
            return;
        }
        m_text_clip.insert(m_text_clip.end(), outline->segments, outline->segments + outline->nsegments);
        kit_destroy(&outline->header);
    }
    if (!m_type3.empty() && !m_type3.back().paints) return;
    if (!SetColour(state, stroke)) return;
    kit_gstate* gs = kit_current_gstate();
    gs->ctm = DeviceCtm(state);
    gs->paint.rule = rule;
    gs->paint.flatness = float(state->getFlatness());
    kit_path* path = SendPath(device_path());
    if (path == nullptr) return;
    if (m_error == 0 && !stroke) m_error = kit_call(&device_procs::fill, kit_current_chain(), rule);
    if (m_error == 0 && stroke) SendStroke(state);
    kit_destroy(&path->header);
}

void KitOutputDev::SendStroke(GfxState* state) {
    auto* params = static_cast<kit_stroke_params*>(kit_zalloc(sizeof(kit_stroke_params)));
    if (params == nullptr) {
        m_error = KIT_E_VMerror;
        return;
    }
    params->header = {1, KIT_OBJ_OTHER, nullptr};
    params->width = float(state->getLineWidth());
    params->cap = int(state->getLineCap());
    params->join = int(state->getLineJoin());
    params->miter_limit = float(state->getMiterLimit());
    double start = 0;
    const std::vector<double>& dash = state->getLineDash(&start);
    params->ndash = std::min(int(dash.size()), 16);
    for (int i = 0; i < params->ndash; ++i) params->dash[i] = float(dash[size_t(i)]);
    params->dash_offset = float(start);
    kit_gstate* gs = kit_current_gstate();
    gs->stroke = params;
    m_error = kit_call(&device_procs::stroke, kit_current_chain(), params);
    gs->stroke = nullptr;
    kit_destroy(&params->header);
}

void KitOutputDev::stroke(GfxState* state) { Paint(state, 0, true); }
void KitOutputDev::fill(GfxState* state) { Paint(state, 0, false); }
void KitOutputDev::eoFill(GfxState* state) { Paint(state, 1, false); }
void KitOutputDev::UpdateReaderColour(GfxState*, bool stroke) {
    m_announced[stroke ? 1 : 0] = {};
    m_splash_colour_owed[stroke ? 1 : 0] = true;
}

void KitOutputDev::SyncSplashColours(GfxState* state) {
    if (m_splash_colour_owed[0]) SplashOutputDev::updateFillColor(state);
    if (m_splash_colour_owed[1]) SplashOutputDev::updateStrokeColor(state);
    m_splash_colour_owed[0] = m_splash_colour_owed[1] = false;
}

void KitOutputDev::FillRectangle(GfxState* state, const double rect[4], int rule) { Paint(state, rule, false, rect); }

void KitOutputDev::Clip(GfxState* state, int rule) {
    if (m_error != 0 || kit_current_chain() == nullptr) return;
    kit_path* path = SendPath(DevicePath(state));
    if (path == nullptr) return;
    if (m_error == 0) m_error = kit_call(&device_procs::clip, kit_current_chain(), rule);
    if (m_error == 0) ++m_clips.back();
    kit_destroy(&path->header);
}

void KitOutputDev::clip(GfxState* state) { Clip(state, KIT_CLIP_NONZERO); }
void KitOutputDev::eoClip(GfxState* state) { Clip(state, KIT_CLIP_EVENODD); }
