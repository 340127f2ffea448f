#include "riplib/filters/xmldv.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "riplib/api/kelv_hooks.h"
#include "riplib/filters/filter_text.h"
#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/api/kit_records.h"

namespace {

// One extraction state for the whole process: a job gets one file.
struct xmldv_state {
    FILE* file;
    char* file_name;  // owned; NULL: none
    char* root;       // owned; NULL: no root element
    int page;         // the current page's number
    int last_opened;  // the page whose opening tag was written last
    uint32_t flags;
    int text_open;  // a text element is open
};
xmldv_state g_state;

constexpr uint32_t kInitialFlags = 0x3CF;
constexpr double kPi = 3.14159265358979323846;

void out_message(const char* text) { kelv_out_hook(text, int(std::strlen(text))); }

char* copy_text(const void* data, int length) {
    const char* text = static_cast<const char*>(data);
    const size_t n = length > 0 ? strnlen(text, size_t(length)) : std::strlen(text);
    auto* copy = static_cast<char*>(kit_alloc(n + 1));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, text, n);
    copy[n] = '\0';
    return copy;
}

int open_file() {
    xmldv_state& s = g_state;
    if (s.file_name == nullptr) {
        out_message("ERROR: XMLExtract filename is NULL\n");
        return KIT_E_ioerror;
    }
    s.file = std::fopen(s.file_name, "w");
    if (s.file == nullptr) {
        out_message("ERROR: XMLExtract can't open output file\n");
        return KIT_E_ioerror;
    }
    if (s.flags & XMLDV_DECLARATION) std::fputs("<?xml version=\"1.0\" encoding=\"windows-1252\" ?>\n", s.file);
    if (s.root != nullptr) std::fprintf(s.file, "<%s>\n", s.root);
    return 0;
}

// Every text goes through here: the file opens at the first write of a job.
// Only a file that cannot be opened fails; other write errors are ignored.
int write(const std::string& text) {
    if (g_state.file == nullptr) {
        if (const int rc = open_file(); rc != 0) return rc;
    }
    std::fwrite(text.data(), 1, text.size(), g_state.file);
    return 0;
}

void close_file() {
    xmldv_state& s = g_state;
    if (s.file == nullptr) return;
    if (s.root != nullptr) std::fprintf(s.file, "</%s>\n", s.root);
    std::fclose(s.file);
    s.file = nullptr;
}

std::string page_tag(int page) { return "<page number=\"" + std::to_string(page) + "\">\n"; }

std::string text_end() { return std::string(g_state.flags & XMLDV_CDATA ? "]]>" : "") + "</text>\n"; }

// Character classes of the "C" locale: codes 128 to 255 are none of them.
bool is_alnum(unsigned c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_punct(unsigned c) { return c >= 33 && c <= 126 && !is_alnum(c); }
bool is_printable(unsigned c) { return is_alnum(c) || is_punct(c) || c == ' '; }

// A control character in CDATA, or a code windows-1252 leaves undefined.
bool is_unwritable(unsigned c) {
    return c < 32 || c == 127 || c == 129 || c == 141 || c == 143 || c == 144 || c == 157;
}
constexpr char kReplacement = char(131);

// Text and attribute values in entity form. The cent and pound signs are
// character references: XML defines no named entity for them.
void append_escaped(std::string& out, unsigned c) {
    switch (c) {
    case '"': out += "&quot;"; return;
    case '&': out += "&amp;"; return;
    case '<': out += "&lt;"; return;
    case '>': out += "&gt;"; return;
    case 162: out += "&#162;"; return;
    case 163: out += "&#163;"; return;
    default: break;
    }
    // Vertical tab and form feed are no XML characters at all.
    if (is_alnum(c) || is_punct(c) || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        out += char(c);
        return;
    }
    out += '%';
    out += std::to_string(c);
}

std::string attribute_text(const kit_nameobj* name) {
    std::string out;
    if (name == nullptr || name->text == nullptr) return out;
    for (size_t i = 0; i < name->length; ++i) append_escaped(out, uint8_t(name->text[i]));
    return out;
}

// The character a code extracts as; -1 drops it.
int character_of(const kit_font* font, uint32_t code) {
    if (code > 255) return -1;  // one-byte codes only: no other has a windows-1252 byte
    if (font == nullptr || font->encoding == nullptr) return int(code);
    const kit_nameobj* glyph = font->glyph_names[code];
    return glyph != nullptr ? xmldv_glyph_code(glyph->text) : -1;
}

// The windows-1252 byte of a character; -1 for one the file's encoding lacks.
int windows_1252(uint32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return int(c);
    static const uint16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                       0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] != 0 && kHigh[i] == c) return 0x80 + i;
    }
    return -1;
}

// The characters of a run's UTF-8 text, as windows-1252 bytes (-1: none).
std::vector<int> characters_of_text(const char* text, int length) {
    std::vector<int> out;
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    const auto* end = p + (length > 0 ? length : 0);
    while (p < end) {
        uint32_t c = *p++;
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (more > 0) c &= 0x3F >> more;
        for (; more > 0 && p < end && (*p & 0xC0) == 0x80; --more) c = c << 6 | (*p++ & 0x3F);
        out.push_back(more == 0 ? windows_1252(c) : -1);
    }
    return out;
}

void append_attribute(std::string& out, const char* name, double value) {
    out += name;
    out += "=\"";
    append_fixed(out, value, 2);
    out += "\" ";
}

void append_font_attributes(std::string& out, const kit_gstate* gs) {
    const kit_font* font = gs->font;
    const kit_nameobj* name = font != nullptr ? (font->subst != nullptr ? font->subst : font->name) : nullptr;
    out += "font=\"" + attribute_text(name) + "\" encoding=\"";
    out += font != nullptr && font->encoding != nullptr ? attribute_text(font->encoding) : "Unknown";
    out += "\" ";
    double size = 0;
    if (font != nullptr) {
        const double* m = font->matrix;
        const double length = std::sqrt(m[0] * m[0] + m[1] * m[1]);
        if (length > 0) size = 1000 * (m[0] * m[3] - m[1] * m[2]) / length;
    }
    append_attribute(out, "pointsize", size);
    double angle = std::atan2(gs->ctm.b, gs->ctm.a) * 180 / kPi;
    if (angle < 0) angle += 360;
    append_attribute(out, "angle", angle);
    out += "color=\"";
    for (int i = 0; i < 4; ++i) {
        if (i > 0) out += ',';
        append_fixed(out, 1.0 - gs->colour.cmyk[i] / 65535.0, 2);
    }
    out += "\" ";
}

// The current point in user space: the run's first glyph origin under the
// inverse of the current transformation.
kit_point user_point(const kit_glyphs* glyphs, const kit_matrix& m) {
    const kit_point p = glyphs->positions != nullptr ? glyphs->positions[0] : kit_point{0, 0};
    const double det = m.a * m.d - m.b * m.c;
    if (det == 0 || !std::isfinite(det)) return p;
    const double x = p.x - m.tx, y = p.y - m.ty;
    return {(m.d * x - m.c * y) / det, (m.a * y - m.b * x) / det};
}

void append_cdata(std::string& out, unsigned c, int& brackets) {
    if (!is_printable(c)) {
        out += is_unwritable(c) ? kReplacement : char(c);
        brackets = 0;
        return;
    }
    // "]]>" would end the section: it is split over two sections.
    if (c == '>' && brackets >= 2) out += "]]><![CDATA[";
    out += char(c);
    brackets = c == ']' ? brackets + 1 : 0;
}

int write_run(const kit_glyphs* glyphs) {
    xmldv_state& s = g_state;
    if ((s.flags & XMLDV_PAGE_AT_TEXT) && s.page != s.last_opened) {
        if (const int rc = write(page_tag(s.page)); rc != 0) return rc;
        s.last_opened = s.page;
    }
    if (!(s.flags & XMLDV_EXTRACT) || glyphs == nullptr || glyphs->count <= 0 || glyphs->codes == nullptr) return 0;
    const kit_gstate* gs = kit_current_gstate();
    const kit_point at = user_point(glyphs, gs->ctm);
    std::string text = "<text ";
    if (s.flags & XMLDV_X) append_attribute(text, "x", at.x);
    if (s.flags & XMLDV_Y) append_attribute(text, "y", at.y);
    if (s.flags & XMLDV_FONT) append_font_attributes(text, gs);
    text += '>';
    if (s.flags & XMLDV_CDATA) text += "<![CDATA[";
    s.text_open = 1;
    int brackets = 0;
    // A composite font's run brings its text; the others' characters come from their codes.
    std::vector<int> characters;
    if (glyphs->text != nullptr) {
        characters = characters_of_text(glyphs->text, glyphs->text_length);
    } else {
        for (int i = 0; i < glyphs->count; ++i) characters.push_back(character_of(gs->font, glyphs->codes[i]));
    }
    for (const int c : characters) {
        if (c < 0) continue;
        if (s.flags & XMLDV_CDATA) append_cdata(text, unsigned(c), brackets);
        else append_escaped(text, unsigned(c));
    }
    text += text_end();
    s.text_open = 0;
    return write(text);
}

int xmldv_text(kit_device* self, kit_text* text, int argument) {
    return g_state.flags & XMLDV_PAINT ? kit_forward(&device_procs::text, self, text, argument) : 0;
}

int xmldv_show(kit_device* self, kit_glyphs* glyphs) {
    if (const int rc = write_run(glyphs); rc != 0) return rc;
    return g_state.flags & XMLDV_PAINT ? kit_forward(&device_procs::glyphs, self, glyphs) : 0;
}

void end_page() {
    xmldv_state& s = g_state;
    std::string text;
    if (s.text_open) text += text_end();
    s.text_open = 0;
    if (s.last_opened == s.page) {
        text += "</page>\n";
    } else {
        text += page_tag(s.page) + "</page>\n";
        s.last_opened = s.page;
    }
    write(text);  // the page ends whatever the file says
    ++s.page;
}

void replace(char*& slot, char* text) {
    kit_free(slot);
    slot = text;
}

int xmldv_user(kit_device* self, uint32_t number, void* data, int length) {
    xmldv_state& s = g_state;
    switch (number) {
    case KIT_MSG_END_PAGE: end_page(); break;
    case KIT_MSG_END_JOB:
        close_file();
        s.page = 1;
        s.last_opened = 0;
        s.text_open = 0;
        break;
    case KIT_MSG_TEXT_FILE:
        if (data != nullptr) {
            close_file();
            replace(s.file_name, copy_text(data, length));
        }
        break;
    case KIT_MSG_TEXT_FLAGS:
        if (const auto value = uint32_t(reinterpret_cast<uintptr_t>(data)); value != 0) s.flags = value;
        break;
    case KIT_MSG_TEXT_GET_FLAGS:
        if (data == nullptr || length != int(sizeof(int32_t))) return KIT_E_invalidaccess;
        std::memcpy(data, &s.flags, sizeof(int32_t));
        break;
    case KIT_MSG_TEXT_ROOT:
        if (data != nullptr) replace(s.root, copy_text(data, length));
        break;
    default: break;
    }
    return kit_forward_message(number, data, length, self);
}

int xmldv_init(kit_device* self) {
    g_state = {nullptr, nullptr, nullptr, 1, 0, kInitialFlags, 0};
    self->priv = &g_state;
    return 0;
}

int xmldv_fini(kit_device* self) {
    close_file();
    replace(g_state.file_name, nullptr);
    replace(g_state.root, nullptr);
    self->priv = nullptr;
    return 0;
}

device_procs make_procs() {
    device_procs procs{};
    procs.text = xmldv_text;
    procs.init = xmldv_init;
    procs.fini = xmldv_fini;
    procs.glyphs = xmldv_show;
    procs.user = xmldv_user;
    return procs;
}

const device_procs kXmlProcs = make_procs();

}  // namespace

int xmldv_install(kit_chain* chain, kit_device** out) { return kit_install(chain, &kXmlProcs, nullptr, out); }
