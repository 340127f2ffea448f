#include "riplib/kit/pdffront/KitOutputDev.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <poppler/GfxFont.h>
#include <poppler/GfxState.h>
#include <poppler/PDFDoc.h>
#include <poppler/Stream.h>
#include <poppler/splash/SplashFont.h>
#include <poppler/splash/SplashPath.h>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/api/kit_paint.h"
#include "riplib/kit/dlist/kit_dlist.h"

namespace {

uint16_t to16(GfxColorComp c) { return uint16_t(std::clamp(colToDbl(c), 0.0, 1.0) * 65535.0 + 0.5); }

kit_matrix multiply(const kit_matrix& m, const kit_matrix& n) {  // m then n
    return {m.a * n.a + m.b * n.c, m.a * n.b + m.b * n.d, m.c * n.a + m.d * n.c,
            m.c * n.b + m.d * n.d, m.tx * n.a + m.ty * n.c + n.tx, m.tx * n.b + m.ty * n.d + n.ty};
}

kit_point apply(const kit_matrix& m, double x, double y) { return {m.a * x + m.c * y + m.tx, m.b * x + m.d * y + m.ty}; }

uint32_t space_word(GfxColorSpace* cs) {
    switch (cs->getMode()) {
    case csDeviceGray: return KIT_CS_GRAY;
    case csCalGray: return KIT_CS_CIEBasedA;
    case csDeviceRGB: return KIT_CS_RGB;
    case csCalRGB:
    case csLab:
    case csICCBased: {
        const int n = cs->getNComps();
        return n == 1 ? KIT_CS_CIEBasedA : n == 4 ? KIT_CS_CIEBasedDEFG : KIT_CS_CIEBasedABC;
    }
    case csDeviceCMYK: return KIT_CS_CMYK;
    case csIndexed: return KIT_CS_INDEXED | (space_word(static_cast<GfxIndexedColorSpace*>(cs)->getBase()) & KIT_CS_KIND_MASK);
    case csSeparation:
        return KIT_CS_SEPARATION | (space_word(static_cast<GfxSeparationColorSpace*>(cs)->getAlt()) & KIT_CS_KIND_MASK);
    case csDeviceN:
        return KIT_CS_DEVICEN | (space_word(static_cast<GfxDeviceNColorSpace*>(cs)->getAlt()) & KIT_CS_KIND_MASK);
    case csPattern: return KIT_CS_PATTERN;
    }
    return KIT_CS_GRAY;
}

const kit_nameobj* name_of(const GooString* s) { return s != nullptr ? kit_name(s->c_str()) : nullptr; }

// The kit's FontType of a PDF font.
int font_type(GfxFontType type) {
    switch (type) {
    case fontType1:
    case fontType1C:
    case fontType1COT: return 1;
    case fontType3: return 3;
    case fontTrueType:
    case fontTrueTypeOT:
    case fontCIDType2:
    case fontCIDType2OT: return 42;
    default: return 0;
    }
}

// "ABCDEF+Name" names a subset of Name.
std::string without_subset_tag(const std::string& name) {
    if (name.size() > 7 && name[6] == '+' &&
        std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; }))
        return name.substr(7);
    return name;
}

}  // namespace

namespace {
SplashColor g_paper = {0xFF, 0xFF, 0xFF, 0xFF};
}  // namespace

KitOutputDev::KitOutputDev(const kit_matrix& user_to_device)
    : SplashOutputDev(splashModeMono1, 1, false, g_paper, false), m_user_to_device(user_to_device) {}
KitOutputDev::~KitOutputDev() {
    // The placed pages' devices go before their documents.
    m_placed_devices.clear();
    m_placed_documents.clear();
}

void KitOutputDev::saveState(GfxState* state) {
    SplashOutputDev::saveState(state);
    m_clips.push_back(0);
}

void KitOutputDev::restoreState(GfxState* state) {
    SplashOutputDev::restoreState(state);
    if (m_clips.size() < 2) return;
    for (int i = 0; i < m_clips.back() && m_error == 0; ++i)
        m_error = kit_call(&device_procs::clip, kit_current_chain(), int(KIT_CLIP_POP));
    m_clips.pop_back();
}

// The colour of a fill or stroke in every form the devices read: the space word,
// the colorant names and tints of Separation and DeviceN, and the process values
// the space's alternate (its tint transform) gives.
kit_colour KitOutputDev::ColourOf(GfxColorSpace* cs, const GfxColor* colour) {
    kit_colour c{};
    c.space = space_word(cs);
    GfxGray gray;
    GfxRGB rgb;
    GfxCMYK cmyk;
    cs->getGray(colour, &gray);
    cs->getRGB(colour, &rgb);
    cs->getCMYK(colour, &cmyk);
    c.gray = to16(gray);
    c.rgb[0] = to16(rgb.r);
    c.rgb[1] = to16(rgb.g);
    c.rgb[2] = to16(rgb.b);
    c.cmyk[0] = uint16_t(0xFFFF - to16(cmyk.c));
    c.cmyk[1] = uint16_t(0xFFFF - to16(cmyk.m));
    c.cmyk[2] = uint16_t(0xFFFF - to16(cmyk.y));
    c.cmyk[3] = uint16_t(0xFFFF - to16(cmyk.k));
    if (cs->getMode() == csSeparation || cs->getMode() == csDeviceN) {
        kit_colour_space space{};
        space.word = c.space;
        space.profile = -1;
        if (cs->getMode() == csSeparation) {
            space.ncolorants = 1;
            space.colorants[0] = name_of(static_cast<GfxSeparationColorSpace*>(cs)->getName());
            c.name = space.colorants[0];
        } else {
            auto* n = static_cast<GfxDeviceNColorSpace*>(cs);
            space.ncolorants = std::min(n->getNComps(), int(KIT_MAX_COLORANTS));
            for (int i = 0; i < space.ncolorants; ++i) space.colorants[i] = kit_name(n->getColorantName(i).c_str());
        }
        c.ntints = space.ncolorants;
        for (int i = 0; i < c.ntints; ++i) c.tints[i] = to16(colour->c[i]);
        // Colours of the same space share one record.
        auto same = std::find_if(m_spaces.begin(), m_spaces.end(), [&](const kit_colour_space& s) {
            return s.word == space.word && s.ncolorants == space.ncolorants &&
                   std::equal(s.colorants, s.colorants + s.ncolorants, space.colorants);
        });
        if (same == m_spaces.end()) same = m_spaces.insert(m_spaces.end(), space);
        c.cs = &*same;
    }
    return c;
}

void KitOutputDev::SetColour(GfxState* state, bool stroke) {
    const kit_colour c = ColourOf(stroke ? state->getStrokeColorSpace() : state->getFillColorSpace(),
                                  stroke ? state->getStrokeColor() : state->getFillColor());
    kit_gstate* gs = kit_current_gstate();
    gs->colour = c;
    uint32_t flags = 0;
    if (state->getFillOverprint()) flags |= KIT_PAINT_OVERPRINT_FILL;
    if (state->getStrokeOverprint()) flags |= KIT_PAINT_OVERPRINT_STROKE;
    if (state->getOverprintMode() == 1) flags |= KIT_PAINT_OPM;
    gs->paint.flags = flags;
    if (!m_sent_any || std::memcmp(&m_sent, &c, sizeof c) != 0) {
        m_sent = c;
        m_sent_any = true;
        if (m_error == 0) m_error = kit_call(&device_procs::color, kit_current_chain(), 0);
    }
}

kit_path* KitOutputDev::DevicePath(GfxState* state) const {
    const GfxPath* path = state->getPath();
    const kit_matrix ctm = DeviceCtm(state);
    int count = 0;
    for (int i = 0; i < path->getNumSubpaths(); ++i) count += path->getSubpath(i)->getNumPoints() + 1;
    kit_path* out = kit_path_new(count);
    if (out == nullptr) return nullptr;
    int n = 0;
    for (int i = 0; i < path->getNumSubpaths(); ++i) {
        const GfxSubpath* sub = path->getSubpath(i);
        const int points = sub->getNumPoints();
        for (int j = 0; j < points;) {
            kit_segment& s = out->segments[n++];
            if (j == 0) {
                s = {KIT_SEG_MOVE, {apply(ctm, sub->getX(0), sub->getY(0)), {}, {}}};
                ++j;
            } else if (sub->getCurve(j) && j + 2 < points) {
                s.kind = KIT_SEG_CURVE;
                for (int k = 0; k < 3; ++k) s.p[k] = apply(ctm, sub->getX(j + k), sub->getY(j + k));
                j += 3;
            } else {
                s = {KIT_SEG_LINE, {apply(ctm, sub->getX(j), sub->getY(j)), {}, {}}};
                ++j;
            }
        }
        if (sub->isClosed()) out->segments[n++] = {KIT_SEG_CLOSE, {}};
    }
    out->nsegments = n;
    out->bbox = kit_path_box(out);
    return out;
}

kit_matrix KitOutputDev::DeviceCtm(GfxState* state) const {
    const double* m = state->getCTM();
    return multiply({m[0], m[1], m[2], m[3], m[4], m[5]}, m_user_to_device);
}

// The state's path in device space, made the chain's current path; the caller
// drops the returned reference. NULL when it could not be made.
kit_path* KitOutputDev::SendPath(GfxState* state) {
    kit_path* path = DevicePath(state);
    if (path == nullptr) {
        m_error = KIT_E_VMerror;
        return nullptr;
    }
    m_error = kit_call(&device_procs::path, kit_current_chain(), path, 0);
    return path;
}

void KitOutputDev::Paint(GfxState* state, int rule, bool stroke) {
    if (m_error != 0 || kit_current_chain() == nullptr) return;
    SetColour(state, stroke);
    kit_gstate* gs = kit_current_gstate();
    gs->ctm = DeviceCtm(state);
    gs->paint.rule = rule;
    gs->paint.flatness = float(state->getFlatness());
    kit_path* path = SendPath(state);
    if (path == nullptr) return;
    kit_chain* chain = kit_current_chain();
    if (m_error == 0 && !stroke) m_error = kit_call(&device_procs::fill, chain, rule);
    if (m_error == 0 && stroke) {
        auto* params = static_cast<kit_stroke_params*>(kit_zalloc(sizeof(kit_stroke_params)));
        if (params == nullptr) {
            m_error = KIT_E_VMerror;
        } else {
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
            gs->stroke = params;
            m_error = kit_call(&device_procs::stroke, chain, params);
            gs->stroke = nullptr;
            kit_destroy(&params->header);
        }
    }
    kit_destroy(&path->header);
}

void KitOutputDev::stroke(GfxState* state) { Paint(state, 0, true); }
void KitOutputDev::fill(GfxState* state) { Paint(state, 0, false); }
void KitOutputDev::eoFill(GfxState* state) { Paint(state, 1, false); }

void KitOutputDev::Clip(GfxState* state, int rule) {
    if (m_error != 0 || kit_current_chain() == nullptr) return;
    kit_path* path = SendPath(state);
    if (path == nullptr) return;
    if (m_error == 0) m_error = kit_call(&device_procs::clip, kit_current_chain(), rule);
    if (m_error == 0) ++m_clips.back();
    kit_destroy(&path->header);
}

void KitOutputDev::clip(GfxState* state) { Clip(state, KIT_CLIP_NONZERO); }
void KitOutputDev::eoClip(GfxState* state) { Clip(state, KIT_CLIP_EVENODD); }

void KitOutputDev::updateFont(GfxState* state) {
    SplashOutputDev::updateFont(state);
    const std::shared_ptr<GfxFont>& font = state->getFont();
    kit_gstate* gs = kit_current_gstate();
    if (!font) {
        gs->font = nullptr;
        return;
    }
    kit_font record{};
    record.type = font_type(font->getType());
    const std::optional<std::string>& name = font->getName();
    record.name = kit_name(without_subset_tag(name ? *name : std::string()).c_str());
    auto same = std::find_if(m_fonts.begin(), m_fonts.end(), [&](const kit_font& f) {
        return f.type == record.type && f.name == record.name && f.subst == record.subst;
    });
    if (same == m_fonts.end()) same = m_fonts.insert(m_fonts.end(), record);
    gs->font = &*same;
    if (m_error == 0 && kit_current_chain() != nullptr) m_error = kit_call(&device_procs::setfont, kit_current_chain(), 0);
}

// Each glyph goes down the chain as a glyph run of its own (for the devices
// that read text) and as text with its outline placed in device space.
void KitOutputDev::drawChar(GfxState* state, double x, double y, double dx, double dy, double originX,
                            double originY, CharCode code, int nBytes, const Unicode* u, int uLen) {
    const int render = state->getRender() & 3;
    if (render == 3 || m_error != 0 || kit_current_chain() == nullptr) return;
    // Splash loads the font with the glyph (into its own bitmap).
    SplashOutputDev::drawChar(state, x, y, dx, dy, originX, originY, code, nBytes, u, uLen);
    SplashFont* font = getCurrentFont();
    if (font == nullptr) return;
    double ox, oy;
    state->transform(x - originX, y - originY, &ox, &oy);
    const kit_point origin = apply(m_user_to_device, ox, oy);
    kit_chain* chain = kit_current_chain();
    const uint32_t codes[1] = {uint32_t(code)};
    kit_glyphs glyphs = {1, codes, &origin};
    m_error = kit_call(&device_procs::glyphs, chain, &glyphs);
    if (m_error != 0 || render == 1) return;  // stroked text waits for glyph strokes

    SplashPath* outline = font->getGlyphPath(int(code));
    if (outline == nullptr) return;
    kit_path* path = kit_path_new(outline->getLength() * 2);
    if (path == nullptr) {
        delete outline;
        m_error = KIT_E_VMerror;
        return;
    }
    int n = 0;
    for (int i = 0; i < outline->getLength(); ++i) {
        double px, py;
        unsigned char flags;
        outline->getPoint(i, &px, &py, &flags);
        const kit_point p = apply(m_user_to_device, ox + px, oy + py);
        if (flags & splashPathFirst) {
            path->segments[n++] = {KIT_SEG_MOVE, {p, {}, {}}};
        } else if ((flags & splashPathCurve) && i + 2 < outline->getLength()) {
            kit_segment& s = path->segments[n++];
            s.kind = KIT_SEG_CURVE;
            s.p[0] = p;
            for (int k = 1; k < 3; ++k) {
                outline->getPoint(i + k, &px, &py, &flags);
                s.p[k] = apply(m_user_to_device, ox + px, oy + py);
            }
            i += 2;
        } else {
            path->segments[n++] = {KIT_SEG_LINE, {p, {}, {}}};
        }
        if ((flags & splashPathLast) && (flags & splashPathClosed)) path->segments[n++] = {KIT_SEG_CLOSE, {}};
    }
    delete outline;
    path->nsegments = n;
    path->charpath = 1;
    path->bbox = kit_path_box(path);
    SetColour(state, false);
    kit_gstate* gs = kit_current_gstate();
    gs->ctm = DeviceCtm(state);
    char bytes[4] = {};
    for (int i = 0; i < nBytes && i < 4; ++i) bytes[i] = char((code >> (8 * (nBytes - 1 - i))) & 0xFF);
    kit_text_paint text = {{bytes, std::min(nBytes, 4), origin}, path};
    m_error = kit_call(&device_procs::text, chain, &text.text, int(KIT_TEXT_WITH_OUTLINE));
    kit_destroy(&path->header);
}

// Until images are sampled, an image paints its outline in its average colour;
// the devices still see the image set-up (slots 11 and 12) with its colour space.
void KitOutputDev::drawImage(GfxState* state, Object*, Stream* str, int width, int height, GfxImageColorMap* colorMap,
                             bool, const int*, bool) {
    if (m_error != 0 || kit_current_chain() == nullptr || width <= 0 || height <= 0) return;
    const int ncomps = colorMap->getNumPixelComps();
    std::vector<long long> sums(size_t(gfxColorMaxComps), 0);
    ImageStream image(str, width, ncomps, colorMap->getBits());
    image.reset();
    for (int y = 0; y < height; ++y) {
        const unsigned char* line = image.getLine();
        if (line == nullptr) break;
        for (int x = 0; x < width; ++x) {
            GfxColor pixel;
            colorMap->getColor(line + size_t(x) * size_t(ncomps), &pixel);
            for (int i = 0; i < gfxColorMaxComps; ++i) sums[size_t(i)] += pixel.c[i];
        }
    }
    image.close();
    GfxColor average;
    for (int i = 0; i < gfxColorMaxComps; ++i) average.c[i] = GfxColorComp(sums[size_t(i)] / (long long)width / height);
    GfxColorSpace* cs = colorMap->getColorSpace();
    SendImage(state, width, height, 1, ncomps, colorMap->getBits(), space_word(cs), ColourOf(cs, &average));
}

void KitOutputDev::drawImageMask(GfxState* state, Object*, Stream*, int width, int height, bool, bool, bool) {
    if (m_error != 0 || kit_current_chain() == nullptr || width <= 0 || height <= 0) return;
    SendImage(state, width, height, 0, 0, 1, 0, kit_current_gstate()->colour);
}

void KitOutputDev::SendImage(GfxState* state, int width, int height, int kind, int ncomponents, int bits,
                             uint32_t space, const kit_colour& average) {
    const kit_matrix device = DeviceCtm(state);
    kit_image record{};
    record.kind = kind;
    record.width = width;
    record.height = height;
    record.bits = bits;
    record.ncomponents = ncomponents;
    record.space = space;
    record.cs = average.cs;
    // Sample (0, 0) is the top-left corner of the unit square.
    record.matrix = multiply({1.0 / width, 0, 0, -1.0 / height, 0, 1}, device);
    kit_path corners{};
    kit_segment points[4];
    for (int i = 0; i < 4; ++i) points[i] = {KIT_SEG_LINE, {apply(device, i == 1 || i == 2, i >= 2), {}, {}}};
    corners.nsegments = 4;
    corners.segments = points;
    record.device_box = kit_path_box(&corners);
    kit_gstate* gs = kit_current_gstate();
    const kit_colour live = gs->colour;
    gs->colour = average;
    gs->ctm = device;
    kit_chain* chain = kit_current_chain();
    m_error = kit_call(&device_procs::preimage, chain, &record);
    if (m_error == 0) m_error = kit_call(&device_procs::postimage, chain, &record);
    gs->colour = live;
}

// The placement maps the original page's user space to this page's default user
// space; the original is displayed from its media box origin, which is put back.
void KitOutputDev::beginMarkedContent(const char* name, Dict* properties) {
    if (m_placed == nullptr || properties == nullptr || std::strcmp(name, "QBXPDFPage") != 0 || m_error != 0) return;
    const Object index = properties->lookup("Index");
    if (!index.isInt()) return;
    const auto placed = std::find_if(m_placed->begin(), m_placed->end(),
                                     [&](const gsbridge::GsPlacedPdfPage& p) { return p.index == index.getInt(); });
    if (placed == m_placed->end()) return;
    auto document = std::make_unique<PDFDoc>(std::make_unique<GooString>(placed->pdfPath.c_str()));
    if (!document->isOk() || placed->pageNumber < 1 || placed->pageNumber > document->getNumPages()) {
        m_error = KIT_E_ioerror;
        return;
    }
    const PDFRectangle* media = document->getPage(placed->pageNumber)->getMediaBox();
    const auto& m = placed->matrix;
    const kit_matrix origin = {1, 0, 0, 1, media->x1, media->y1};
    const kit_matrix to_device = multiply(multiply(origin, {m[0], m[1], m[2], m[3], m[4], m[5]}), m_user_to_device);
    auto device = std::make_unique<KitOutputDev>(to_device);
    device->startDoc(document.get());
    document->displayPage(device.get(), placed->pageNumber, 72, 72, 0, true, false, true);
    m_error = device->error();
    m_placed_devices.push_back(std::move(device));
    m_placed_documents.push_back(std::move(document));
}
