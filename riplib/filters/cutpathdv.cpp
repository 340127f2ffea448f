#include "riplib/filters/cutpathdv.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "riplib/api/kelv_hooks.h"
#include "riplib/filters/filter_text.h"
#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/api/kit_messages.h"

namespace {

// One cut-path state for the whole process.
struct cutpathdv_state {
    FILE* file;       // NULL when closed
    char* file_name;  // owned copy
    kit_path* path;   // the current path, counted
    int header_written;
    float rect[4];   // page rectangle: x-min, y-min, x-max, y-max
    int drop_noted;  // the notice of a dropped cut path was given for this file
};
cutpathdv_state g_state;

const char* const kCutNames[] = {"Contour", "Trimweave"};

bool same_letters(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = char(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

const char* cut_colour() {
    const kit_colour& c = kit_current_gstate()->colour;
    return (c.space & KIT_CS_SEPARATION) != 0 ? cutpathdv_cut_name(c.name) : nullptr;
}

void set_path(kit_path* path) {
    if (path != nullptr) kit_ref(&path->header);
    kit_destroy(g_state.path != nullptr ? &g_state.path->header : nullptr);
    g_state.path = path;
}

void close_file() {
    if (g_state.file != nullptr) std::fclose(g_state.file);
    g_state.file = nullptr;
}

// The box of a path that is one axis-aligned rectangle: a move and three or
// four lines, each along one axis in turn, closed or ending where it began.
bool rectangle_box(const kit_path* path, float box[4]) {
    if (path == nullptr || path->nsegments < 4 || path->segments[0].kind != KIT_SEG_MOVE) return false;
    kit_point corners[5];
    int n = 0;
    bool closed = false;
    for (int i = 0; i < path->nsegments; ++i) {
        const kit_segment& s = path->segments[i];
        if (i == 0 || s.kind == KIT_SEG_LINE) {
            if (n == 5 || closed) return false;
            corners[n++] = s.p[0];
        } else if (s.kind == KIT_SEG_CLOSE && !closed) {
            closed = true;
        } else {
            return false;
        }
    }
    if (n == 5) {
        if (corners[4].x != corners[0].x || corners[4].y != corners[0].y) return false;
    } else if (n != 4 || !closed) {
        return false;
    }
    corners[4] = corners[0];
    // Sides alternate between horizontal and vertical, starting with either.
    for (int first = 0; first < 2; ++first) {
        bool ok = true;
        for (int i = 0; i < 4 && ok; ++i) {
            const kit_point& a = corners[i];
            const kit_point& b = corners[i + 1];
            ok = ((i + first) % 2 == 0) ? a.y == b.y : a.x == b.x;
        }
        if (!ok) continue;
        box[0] = box[2] = float(corners[0].x);
        box[1] = box[3] = float(corners[0].y);
        for (int i = 1; i < 4; ++i) {
            box[0] = std::min(box[0], float(corners[i].x));
            box[1] = std::min(box[1], float(corners[i].y));
            box[2] = std::max(box[2], float(corners[i].x));
            box[3] = std::max(box[3], float(corners[i].y));
        }
        return true;
    }
    return false;
}

// With a page rectangle, y is measured up from the rectangle's bottom edge: the kit's device
// space runs down the page, the cutter's reader expects the path the other way up.
void append_point(std::string& out, const kit_point& p, const float* page_rect) {
    append_fixed(out, p.x, 4);
    out += ' ';
    append_fixed(out, page_rect != nullptr ? double(page_rect[1]) + double(page_rect[3]) - p.y : p.y, 4);
    out += ' ';
}

void append_op(std::string& out, const char* letter) {
    out += letter;
    out += '\n';
}

// Writes the cut path in the current cut colour followed by the paint line;
// 0 when it is done (written or dropped), 114 when the file cannot be opened.
int write_cut(const char* name, const char* paint) {
    cutpathdv_state& s = g_state;
    if (s.path == nullptr || s.path->nsegments == 0) return 0;  // nothing to cut, nothing painted
    if (!s.header_written) {
        close_file();
        if (s.file_name == nullptr || (s.file = std::fopen(s.file_name, "w")) == nullptr) return KIT_E_ioerror;
        std::string header;
        for (int i = 0; i < 4; ++i) {
            append_fixed(header, s.rect[i], 6);
            header += i == 3 ? '\n' : ' ';
        }
        std::fputs(header.c_str(), s.file);
        s.header_written = 1;
    }
    if (s.file == nullptr) {
        // The file ended with the first page; what follows is not the cut of this file.
        if (!s.drop_noted) {
            const char text[] = "Warning: cut paths after the end of the first page are not written\n";
            kelv_out_hook(text, int(sizeof text - 1));
            s.drop_noted = 1;
        }
        return 0;
    }
    std::string text = name;
    text += " sc\n";
    text += cutpathdv_operators(s.path, s.rect);
    text += paint;
    std::fwrite(text.data(), 1, text.size(), s.file);
    // The host takes the file when the page's raster stream closes, before the end of the page
    // closes the file here.
    std::fflush(s.file);
    return 0;
}

int cutpathdv_path(kit_device* self, kit_path* path, int argument) {
    set_path(path);
    return kit_forward(&device_procs::path, self, path, argument);
}

int cutpathdv_fill(kit_device* self, int rule) {
    cutpathdv_state& s = g_state;
    const kit_colour& colour = kit_current_gstate()->colour;
    // A fill in a plain device colour (the page's erase among them) may give
    // the page rectangle, until the header is out.
    const bool plain = colour.cs == nullptr && (colour.space & ~uint32_t(KIT_CS_KIND_MASK)) == 0;
    if (plain && !s.header_written) {
        rectangle_box(s.path, s.rect);
        return kit_forward(&device_procs::fill, self, rule);
    }
    if (const char* name = cut_colour()) return write_cut(name, "f\n");
    return kit_forward(&device_procs::fill, self, rule);
}

int cutpathdv_stroke(kit_device* self, kit_stroke_params* stroke) {
    if (const char* name = cut_colour()) return write_cut(name, "s\n");
    return kit_forward(&device_procs::stroke, self, stroke);
}

int cutpathdv_user(kit_device* self, uint32_t number, void* data, int length) {
    switch (number) {
    case KIT_MSG_END_PAGE:
    case KIT_MSG_END_JOB: close_file(); break;
    // The kit asks filters to give up what they hold before it renders.
    case KIT_MSG_RELEASE: set_path(nullptr); break;
    default: break;
    }
    return kit_forward_message(number, data, length, self);
}

int cutpathdv_init(kit_device* self) {
    // What a device left behind without its fini went with the kit's memory.
    g_state = cutpathdv_state{};
    self->priv = &g_state;
    return 0;
}

int cutpathdv_fini(kit_device* self) {
    close_file();
    kit_free(g_state.file_name);
    g_state.file_name = nullptr;
    // The next job's file starts afresh, its page rectangle too.
    g_state.header_written = 0;
    std::fill(std::begin(g_state.rect), std::end(g_state.rect), 0.0f);
    g_state.drop_noted = 0;
    set_path(nullptr);
    self->priv = nullptr;
    return 0;
}

device_procs make_procs() {
    device_procs procs{};
    procs.path = cutpathdv_path;
    procs.fill = cutpathdv_fill;
    procs.stroke = cutpathdv_stroke;
    procs.init = cutpathdv_init;
    procs.fini = cutpathdv_fini;
    procs.user = cutpathdv_user;
    return procs;
}

const device_procs kCutProcs = make_procs();

}  // namespace

const char* cutpathdv_cut_name(const kit_nameobj* colorant) {
    if (colorant == nullptr || colorant->text == nullptr) return nullptr;
    for (const char* name : kCutNames) {
        if (colorant->length == std::strlen(name) && same_letters(colorant->text, name, colorant->length)) return name;
    }
    return nullptr;
}

std::string cutpathdv_operators(const kit_path* path, const float* page_rect) {
    std::string out;
    if (path == nullptr || path->nsegments <= 0) return out;
    const kit_segment* seg = path->segments;
    const int count = path->nsegments;
    if (count == 1 && (seg[0].kind == KIT_SEG_MOVE || seg[0].kind == KIT_SEG_CLOSE)) {
        append_point(out, seg[0].p[0], page_rect);
        append_op(out, "m");
        return out;
    }
    // Segments carry their end points; each starts where the one before ended,
    // and a close goes back to its subpath's start.
    kit_point current{0, 0}, start{0, 0};
    bool open = false;
    for (int i = 0; i < count; ++i) {
        const kit_segment& s = seg[i];
        switch (s.kind) {
        case KIT_SEG_MOVE:
            open = false;
            current = start = s.p[0];
            break;
        case KIT_SEG_LINE:
            if (!open) {
                append_point(out, current, page_rect);
                append_op(out, "m");
            }
            append_point(out, s.p[0], page_rect);
            append_op(out, "l");
            current = s.p[0];
            open = true;
            break;
        case KIT_SEG_CURVE: {
            if (!open) {
                append_point(out, current, page_rect);
                append_op(out, "m");
            }
            const kit_point &c1 = s.p[0], &c2 = s.p[1], &end = s.p[2];
            if (c1.x == current.x && c1.y == current.y) {
                append_point(out, c2, page_rect);
                append_point(out, end, page_rect);
                append_op(out, "v");
            } else if (c2.x == end.x && c2.y == end.y) {
                append_point(out, c1, page_rect);
                append_point(out, end, page_rect);
                append_op(out, "y");
            } else {
                append_point(out, c1, page_rect);
                append_point(out, c2, page_rect);
                append_point(out, end, page_rect);
                append_op(out, "c");
            }
            current = end;
            open = true;
            break;
        }
        case KIT_SEG_CLOSE:
            if (!open) {
                append_point(out, current, page_rect);
                append_op(out, "m");
            }
            if (i != count - 1) append_op(out, "h");
            current = start;
            open = false;
            break;
        default: break;
        }
    }
    return out;
}

void cutpathdv_set_filename(const char* name) {
    close_file();
    kit_free(g_state.file_name);
    g_state.file_name = nullptr;
    g_state.drop_noted = 0;
    if (name != nullptr) {
        const size_t n = std::strlen(name);
        g_state.file_name = static_cast<char*>(kit_alloc(n + 1));
        if (g_state.file_name != nullptr) std::memcpy(g_state.file_name, name, n + 1);
    }
}

int cutpathdv_install(kit_chain* chain, kit_device** out) { return kit_install(chain, &kCutProcs, nullptr, out); }
