// Fonts and text: each text operator's glyphs as one glyph run, and each glyph
// as its outline, filled, stroked or clipping as the render mode says; Type 3
// glyphs run as content.
#include <algorithm>
#include <cstring>
#include <string>

#include <poppler/GfxFont.h>
#include <poppler/GfxState.h>
#include <poppler/splash/SplashFont.h>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_objects.h"
#include "riplib/kit/api/kit_paint.h"
#include "riplib/kit/api/kit_path_box.h"
#include "riplib/kit/api/kit_path_place.h"
#include "riplib/kit/fonts/KitGlyphOutline.h"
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

// What a text render mode paints.
bool fills(int render) { return render == 0 || render == 2 || render == 4 || render == 6; }
bool strokes(int render) { return render == 1 || render == 2 || render == 5 || render == 6; }
bool clips(int render) { return render >= 4; }

void append_utf8(std::string& out, Unicode c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x110000) {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

kit_path* path_of(const kit_segment* segments, size_t count) {
    kit_path* path = kit_path_new(int(count));
    if (path == nullptr) return nullptr;
    std::copy(segments, segments + count, path->segments);
    path->nsegments = int(count);
    path->charpath = 1;
    path->bbox = kit_path_box(path);
    return path;
}

}  // namespace

// A font the page does not embed is loaded from the system file that its name,
// descriptor flags and family lead to, its glyphs picked by its encoding and
// its widths (which scale a substitute): pages that name a font alike in all
// of these show the same outlines, which they share. An embedded font program
// is its own document's.
uint64_t KitOutputDev::FontIdentity(GfxFont* font) {
    std::string identity;
    Ref embedded;
    if (!font->getEmbeddedFontID(&embedded) && !font->isCIDFont() && font->getType() != fontType3) {
        auto* simple = static_cast<Gfx8BitFont*>(font);
        const auto add = [&identity](const void* data, size_t length) {
            identity.append(static_cast<const char*>(data), length);
            identity += '\0';
        };
        const int fields[] = {int(font->getType()),    font->getFlags(),         int(font->getWeight()),
                              int(font->getStretch()), simple->getHasEncoding(), simple->getUsesMacRomanEnc()};
        identity = "system";
        add(fields, sizeof fields);
        const std::string name = font->getName() ? *font->getName() : std::string();
        add(name.data(), name.size());
        if (const GooString* family = font->getFamily()) add(family->c_str(), size_t(family->getLength()));
        for (int c = 0; c < 256; ++c) {
            const char* glyph = simple->getCharName(c);
            if (glyph != nullptr) add(glyph, std::strlen(glyph));
            else add("", 0);
            const double width = simple->getWidth(uint8_t(c));
            add(&width, sizeof width);
        }
    } else {
        const uint64_t fields[] = {m_document, uint64_t(uint32_t(font->getID()->num)),
                                   uint64_t(uint32_t(font->getID()->gen))};
        identity = "document";
        identity.append(reinterpret_cast<const char*>(fields), sizeof fields);
    }
    const auto [entry, added] = m_glyphs->fonts.emplace(std::move(identity), m_glyphs->fonts.size() + 1);
    return entry->second;
}

void KitOutputDev::updateFont(GfxState* state) {
    SplashOutputDev::updateFont(state);
    m_font_changed = true;
    const std::shared_ptr<GfxFont>& font = state->getFont();
    kit_gstate* gs = kit_current_gstate();
    if (!font) {
        gs->font = nullptr;
        return;
    }
    kit_font record{};
    record.type = font_type(font->getType());
    const std::optional<std::string>& name = font->getName();
    const std::string plain = without_subset_tag(name ? *name : std::string());
    record.name = kit_name(plain.c_str());
    if (m_substituted != nullptr) {
        const auto substitute = m_substituted->find(plain);
        if (substitute != m_substituted->end()) record.subst = kit_name(substitute->second.c_str());
    }
    FontMatrix(state, record.matrix);
    if (!font->isCIDFont()) {
        auto* simple = static_cast<Gfx8BitFont*>(font.get());
        // Only a standard encoding has a name; the reader calls it without the "Encoding".
        const std::string& encoding = simple->getEncodingName();
        if (!encoding.empty() && encoding != "Builtin" && encoding != "Custom")
            record.encoding = kit_name((encoding + "Encoding").c_str());
        char** names = simple->getEncoding();
        for (int c = 0; c < 256 && names != nullptr; ++c)
            record.glyph_names[c] = names[c] != nullptr ? kit_name(names[c]) : nullptr;
    }
    SetFont(record);
}

// The page's one record of each font at each scale becomes the current font.
// Text placed string by string gives each string a scale of its own (the
// matrix carries the text's place), so the records are found by their hash.
void KitOutputDev::SetFont(const kit_font& record) {
    uint64_t hash = 1469598103934665603ull;
    const auto mix = [&hash](uint64_t word) {
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 29;
    };
    mix(uint64_t(uint32_t(record.type)));
    for (const kit_nameobj* name : {record.name, record.subst, record.encoding}) mix(uint64_t(uintptr_t(name)));
    for (const kit_nameobj* name : record.glyph_names) mix(uint64_t(uintptr_t(name)));
    // Matrices compare by value: a negative zero hashes as zero.
    for (const double m : record.matrix) {
        uint64_t bits;
        const double value = m + 0.0;
        std::memcpy(&bits, &value, sizeof bits);
        mix(bits);
    }
    kit_font* same = nullptr;
    for (auto [at, end] = m_font_index.equal_range(hash); at != end && same == nullptr; ++at) {
        kit_font& f = *at->second;
        if (f.type == record.type && f.name == record.name && f.subst == record.subst &&
            f.encoding == record.encoding && std::equal(f.matrix, f.matrix + 6, record.matrix) &&
            std::equal(f.glyph_names, f.glyph_names + 256, record.glyph_names))
            same = &f;
    }
    if (same == nullptr) {
        same = &m_fonts.emplace_back(record);
        m_font_index.emplace(hash, same);
    }
    kit_current_gstate()->font = same;
    if (m_error == 0 && kit_current_chain() != nullptr)
        m_error = kit_call(&device_procs::setfont, kit_current_chain(), 0);
}

// The font's matrix as PostScript's current font has it: glyph space to user
// space, the font size, horizontal scaling, rise and text matrix applied.
void KitOutputDev::FontMatrix(GfxState* state, double out[6]) {
    const std::shared_ptr<GfxFont>& font = state->getFont();
    double glyph[6] = {0.001, 0, 0, 0.001, 0, 0};
    if (font && font->getType() == fontType3) std::copy(font->getFontMatrix(), font->getFontMatrix() + 6, glyph);
    const double size = state->getFontSize();
    const double text[6] = {size * state->getHorizScaling(), 0, 0, size, 0, state->getRise()};
    const double* tm = state->getTextMat();
    const auto times = [](const double* a, const double* b, double* r) {
        r[0] = a[0] * b[0] + a[1] * b[2];
        r[1] = a[0] * b[1] + a[1] * b[3];
        r[2] = a[2] * b[0] + a[3] * b[2];
        r[3] = a[2] * b[1] + a[3] * b[3];
        r[4] = a[4] * b[0] + a[5] * b[2] + b[4];
        r[5] = a[4] * b[1] + a[5] * b[3] + b[5];
    };
    double scaled[6];
    times(glyph, text, scaled);
    times(scaled, tm, out);
}

// A text matrix or size changed since the font was set: the run goes with the font at its scale.
void KitOutputDev::FollowFontMatrix(GfxState* state) {
    const kit_font* current = kit_current_gstate()->font;
    if (current == nullptr) return;
    // Mostly the same: the record (its 256 glyph names) is copied only when it is not.
    double matrix[6];
    FontMatrix(state, matrix);
    if (std::equal(matrix, matrix + 6, current->matrix)) return;
    kit_font record = *current;
    std::copy(matrix, matrix + 6, record.matrix);
    SetFont(record);
}

// A whole new state (a form, a pattern cell, an annotation) may bring another font scale.
void KitOutputDev::updateAll(GfxState* state) {
    SplashOutputDev::updateAll(state);
    m_font_changed = true;
}

void KitOutputDev::SendGlyphRun(const GlyphRun& run) {
    if (run.codes.empty() || m_error != 0 || kit_current_chain() == nullptr) return;
    kit_glyphs glyphs = {int(run.codes.size()), run.codes.data(), run.positions.data(),
                         run.composite ? run.text.c_str() : nullptr, int(run.text.size())};
    m_error = kit_call(&device_procs::glyphs, kit_current_chain(), &glyphs);
}

void KitOutputDev::AddToGlyphRun(GfxState* state, CharCode code, const kit_point& origin, const Unicode* u, int uLen) {
    GlyphRun single;
    GlyphRun& run = m_runs.empty() ? single : m_runs.back();
    run.composite = state->getFont() && state->getFont()->isCIDFont();
    run.codes.push_back(uint32_t(code));
    run.positions.push_back(origin);
    for (int i = 0; run.composite && u != nullptr && i < uLen; ++i) append_utf8(run.text, u[i]);
    if (m_runs.empty()) SendGlyphRun(single);
}

void KitOutputDev::beginStringOp(GfxState*) { m_runs.emplace_back(); }

// The run goes down in the text's fill colour and under its CTM, whatever the
// glyphs' strokes and procedures set since.
void KitOutputDev::endStringOp(GfxState* state) {
    if (m_runs.empty()) return;
    const GlyphRun run = std::move(m_runs.back());
    m_runs.pop_back();
    if (run.codes.empty() || m_error != 0 || kit_current_chain() == nullptr) return;
    if (!SetColour(state, false)) return;
    kit_current_gstate()->ctm = DeviceCtm(state);
    SendGlyphRun(run);
}

// Outlines are cached by font program, by what the font engine scales the font
// with (the text matrix, font size and horizontal scaling, and the CTM) and by
// glyph, so a glyph shown again at the same size is taken from the font engine
// once, and a page whose fonts the pages before it showed loads none of them.
kit_path* KitOutputDev::GlyphPath(GfxState* state, CharCode code, double x, double y) {
    const std::shared_ptr<GfxFont>& gfx_font = state->getFont();
    if (!gfx_font) return nullptr;
    // The font is held, so that no other font takes its place in memory.
    if (gfx_font != m_identity_font) {
        m_identity_font = gfx_font;
        m_font_identity = FontIdentity(gfx_font.get());
    }
    KitGlyphKey key;
    key.font = m_font_identity;
    const double* tm = state->getTextMat();
    const double size = state->getFontSize(), scaling = state->getHorizScaling();
    const double text[4] = {tm[0] * size * scaling, tm[1] * size * scaling, tm[2] * size, tm[3] * size};
    const double* ctm = state->getCTM();
    for (int i = 0; i < 4; ++i) {
        key.scale[i] = text[i];
        key.scale[4 + i] = ctm[i];
    }
    key.code = uint32_t(code);
    // What the extraction needs, behind one reference (the call stays without an allocation).
    struct Miss {
        KitOutputDev* device;
        GfxState* state;
        CharCode code;
    } miss{this, state, code};
    const KitGlyphOutline* outline = m_glyphs->outlines.Outline(key, [&miss](KitGlyphOutline* out) {
        if (miss.device->m_font_changed) {
            miss.device->doUpdateFont(miss.state);
            miss.device->m_font_changed = false;
        }
        return kit_glyph_outline(miss.device->getCurrentFont(), int(miss.code), out);
    });
    if (outline == nullptr) return nullptr;
    // The outline is in user space about the glyph's origin; it is placed
    // straight into the path (a page of text has thousands of glyphs), and its
    // box (the points', as kit_path_box finds it) made on the way. The path
    // names the outline and its placing, which a display list keeps instead
    // of the points.
    const kit_matrix device = DeviceCtm(state);
    const size_t count = outline->size();
    kit_path* path = m_paths.Take(int(count));
    if (path == nullptr) {
        m_error = KIT_E_VMerror;
        return nullptr;
    }
    KitPointBox box;
    kit_place_segments(outline->data(), count, device, {x, y}, path->segments, &box);
    path->placed_from = outline->path();
    kit_ref(&path->placed_from->header);
    path->placed_by = device;
    path->placed_at = {x, y};
    path->charpath = 1;
    path->bbox = box.Box();
    return path;
}

// Each glyph joins the glyph run of its text operator (for the devices that
// read text, whatever the render mode), and goes down as text with its outline
// placed in device space when the mode fills, and as a stroke of that outline
// when it strokes; in the clip modes the outline is kept for the end of the
// text object.
void KitOutputDev::drawChar(GfxState* state, double x, double y, double, double, double originX, double originY,
                            CharCode code, int nBytes, const Unicode* u, int uLen) {
    if (m_error != 0 || kit_current_chain() == nullptr) return;
    const int render = state->getRender() & 7;
    const double ux = x - originX, uy = y - originY;
    kit_gstate* gs = kit_current_gstate();
    const kit_matrix device = DeviceCtm(state);
    const kit_point origin = apply(device, ux, uy);
    // The devices that read glyph runs take the text's colour and CTM from the state.
    if (!SetColour(state, false)) return;
    gs->ctm = device;
    FollowFontMatrix(state);
    if (m_error != 0) return;
    AddToGlyphRun(state, code, origin, u, uLen);
    if (m_error != 0 || render == 3) return;

    m_text_clips = m_text_clips || clips(render);
    kit_path* path = GlyphPath(state, code, ux, uy);
    if (path == nullptr) return;
    kit_chain* chain = kit_current_chain();
    if (fills(render)) {
        char bytes[4] = {};
        for (int i = 0; i < nBytes && i < 4; ++i) bytes[i] = char((code >> (8 * (nBytes - 1 - i))) & 0xFF);
        kit_text_paint text = {{bytes, std::min(nBytes, 4), origin}, path};
        if (m_error == 0) m_error = kit_call(&device_procs::text, chain, &text.text, int(KIT_TEXT_WITH_OUTLINE));
    }
    if (strokes(render) && m_error == 0) {
        SetColour(state, true);
        gs->paint.flatness = float(state->getFlatness());
        if (m_error == 0) m_error = kit_call(&device_procs::path, chain, path, 0);
        if (m_error == 0) SendStroke(state);
    }
    if (clips(render)) m_text_clip.insert(m_text_clip.end(), path->segments, path->segments + path->nsegments);
    kit_destroy(&path->header);
}

void KitOutputDev::beginTextObject(GfxState*) {
    m_text_clip.clear();
    m_text_clips = false;
}

// The outlines of the text object's clipping glyphs intersect the clip until the
// graphics state is restored, as any clip does.
void KitOutputDev::endTextObject(GfxState*) {
    const bool clipping = m_text_clips;
    m_text_clips = false;
    if (!clipping || m_error != 0 || kit_current_chain() == nullptr) {
        m_text_clip.clear();
        return;
    }
    kit_path* path = path_of(m_text_clip.data(), m_text_clip.size());
    m_text_clip.clear();
    if (path == nullptr) {
        m_error = KIT_E_VMerror;
        return;
    }
    m_error = kit_call(&device_procs::path, kit_current_chain(), path, 0);
    if (m_error == 0) m_error = kit_call(&device_procs::clip, kit_current_chain(), int(KIT_CLIP_NONZERO));
    if (m_error == 0) ++m_clips.back();
    kit_destroy(&path->header);
}

// A Type 3 glyph is its glyph procedure run as content under the glyph matrix
// (Poppler's interpreter has set the CTM); it is never taken from a glyph bitmap,
// so every fill, stroke and image of the procedure goes down the chain.
bool KitOutputDev::beginType3Char(GfxState* state, double, double, double, double, CharCode code, const Unicode* u,
                                  int uLen) {
    if (m_error != 0 || kit_current_chain() == nullptr) return true;
    const double* ctm = state->getCTM();
    if (!SetColour(state, false)) return true;
    kit_current_gstate()->ctm = DeviceCtm(state);
    AddToGlyphRun(state, code, apply(m_user_to_device, ctm[4], ctm[5]), u, uLen);
    const int render = state->getRender() & 7;
    if (m_error != 0 || render == 3) return true;
    Type3Glyph glyph;
    glyph.clips = clips(render) || (!m_type3.empty() && m_type3.back().clips);
    glyph.paints = render != 7 && (m_type3.empty() || m_type3.back().paints);
    m_text_clips = m_text_clips || glyph.clips;
    if (!m_type3.empty() && m_type3.back().uncoloured) {
        glyph.space.reset(m_type3.back().space->copy());
        glyph.colour = m_type3.back().colour;
    } else {
        glyph.space.reset(state->getFillColorSpace()->copy());
        glyph.colour = *state->getFillColor();
    }
    glyph.uncoloured = false;
    m_type3.push_back(std::move(glyph));
    return false;
}

void KitOutputDev::endType3Char(GfxState*) {
    if (!m_type3.empty()) m_type3.pop_back();
}

void KitOutputDev::type3D0(GfxState*, double, double) {}

void KitOutputDev::type3D1(GfxState*, double, double, double, double, double, double) {
    if (!m_type3.empty()) m_type3.back().uncoloured = true;
}
