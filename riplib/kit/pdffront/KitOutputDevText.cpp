// Fonts and text: each glyph as a glyph run and as its outline.
#include <algorithm>
#include <string>

#include <poppler/GfxFont.h>
#include <poppler/GfxState.h>
#include <poppler/splash/SplashFont.h>
#include <poppler/splash/SplashPath.h>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_paint.h"
#include "riplib/kit/dlist/kit_dlist.h"
#include "riplib/kit/pdffront/KitOutputDev.h"
#include "riplib/kit/pdffront/KitPdfConvert.h"

using kitpdf::apply;

namespace {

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

