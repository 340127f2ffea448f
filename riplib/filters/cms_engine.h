#pragma once
#include <cstdint>

#include "riplib/kit/api/kit_objects.h"

// The library's ICC colour engine on Little CMS: the job's profiles in nine roles
// (input and output Gray, RGB and CMYK, and a third set), the profiles embedded in
// the input, one cached transform per pair of profiles, and conversions of colours
// and sample rows between Gray (1), RGB (3) and CMYK (4) at 8 or 16 bits.
//
// The job's profiles are in one engine per process (cms_library_engine); every
// operation is a procedure of its table and takes the engine first. Results
// are the kit's error codes.

struct cms_engine;
struct cms_state;

// One conversion. Index -1 lets the engine choose the profile by kind.
struct cms_request {
    int src_kind;
    int src_index;
    const void* src;
    int src_bits;  // 8 or 16
    int dst_kind;
    int dst_index;
    void* dst;
    int dst_bits;
    int dst_profile_kind;  // set by cms_convert: the kind of the destination profile
    // 1: CMYK values are ink amounts; 0: they are held complemented, as the kit's
    // current colour holds them.
    int polarity;
    int extra;  // channels per pixel after the colour, copied unchanged
    int pixels;
};

// Colours: 16-bit values with `extra` channels per pixel, polarity 0. A Gray
// destination takes the CMYK output profile when there is no Gray one, and then
// writes four components: its buffer has room for them.
typedef int (*cms_colour_proc)(cms_engine*, const uint16_t* src, uint16_t* dst, int extra, int pixels);
// Sample rows: `bits` on both sides, ink amounts, no extra channels.
typedef int (*cms_samples_proc)(cms_engine*, const void* src, void* dst, int pixels, int bits);

struct cms_engine {
    int32_t open;  // 1 after a successful cms_open
    // Gray in, RGB in, CMYK in, Gray out, RGB out, CMYK out, third Gray, RGB, CMYK;
    // NULL or empty for a role left out.
    int (*cms_open)(cms_engine*, const char* const names[9]);
    int (*cms_close)(cms_engine*);
    int (*cms_convert)(cms_engine*, cms_request*);
    cms_colour_proc cms_gray_to_gray;
    cms_colour_proc cms_gray_to_rgb;
    cms_colour_proc cms_gray_to_cmyk;
    cms_colour_proc cms_rgb_to_gray;
    cms_colour_proc cms_rgb_to_rgb;
    cms_colour_proc cms_rgb_to_cmyk;
    cms_colour_proc cms_cmyk_to_gray;
    cms_colour_proc cms_cmyk_to_rgb;
    cms_colour_proc cms_cmyk_to_cmyk;
    cms_samples_proc cms_gray_to_rgb_samples;
    cms_samples_proc cms_gray_to_cmyk_samples;
    cms_samples_proc cms_rgb_to_rgb_samples;
    cms_samples_proc cms_rgb_to_cmyk_samples;
    cms_samples_proc cms_cmyk_to_cmyk_samples;
    cms_samples_proc cms_cmyk_to_rgb_samples;
    int (*may_convert_devicen)(cms_engine*);  // 1: DeviceN images may be converted
    // 0 when the name is a process colorant of the kind (any index < 0 or kind 4:
    // Cyan, Magenta, Yellow, Black; kind 3: Red, Green, Blue), else 1.
    int (*cms_check_colorant)(cms_engine*, const char* name, int kind, int index);
    int (*handles_icc_messages)(cms_engine*);  // 1
    // End of job: every cached transform goes, and the profiles added during the
    // job (all profiles with `all` set).
    int (*cms_reset)(cms_engine*, int all);
    // A profile held in memory: its list index (the same bytes give the same
    // index), -1 while closed, 234 or 146 on failure.
    int (*cms_add_profile_data)(cms_engine*, const void* data, int length, int kind);
    int (*cms_set_source_profile)(cms_engine*, int index);
    // RelativeColorimetric, AbsoluteColorimetric, Perceptual or Saturation; 146 otherwise.
    int (*cms_set_intent)(cms_engine*, const kit_nameobj* intent);
    // Set 0 the input, 1 the output, any other the third set; -1 for a missing role.
    int (*cms_get_profiles)(cms_engine*, int* gray, int* rgb, int* cmyk, int set);
    cms_state* state;  // NULL while closed
};

// The process's engine.
cms_engine* cms_library_engine();
// Another engine of the same procedures, closed: for conversions apart from the
// job's profiles. Its owner closes it.
void cms_engine_init(cms_engine* engine);
// The engine the devices use: the page and band devices make the library's engine
// current when they open.
void cms_select();
cms_engine* cms_current_engine();

// The kind of the profile in a file: 1, 3 or 4; -1 for another colour space, a
// NULL name or a file that holds no profile.
int cms_profile_kind(const char* name);

// The rendering intent of new transforms (Little CMS numbering). -1 while closed.
int cms_intent(const cms_engine* engine);
// Black point compensation of the transforms made after it (off when opened).
void cms_set_black_point_compensation(cms_engine* engine, int on);

// A transparency group's result into the page's colours (the form of
// kit_group's convert): `pixels` 16-bit colours of kind From, Gray and RGB as
// light and CMYK as ink, into kind To through `engine` (a cms_engine) by its
// profiles of those kinds.
template <int From, int To>
int cms_group_result(void* engine, const uint16_t* src, uint16_t* dst, int pixels) {
    auto* e = static_cast<cms_engine*>(engine);
    cms_request q{From, -1, src, 16, To, -1, dst, 16, 0, 1, 0, pixels};
    return e->cms_convert(e, &q);
}
