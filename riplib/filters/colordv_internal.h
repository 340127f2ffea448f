#pragma once
// What the colour-management filter's files share: its private record and the
// conversions its colour, image and shading procedures have in common.
#include <cstddef>
#include <cstdint>

#include "riplib/filters/cms_engine.h"
#include "riplib/kit/api/kit_device.h"
#include "riplib/kit/api/kit_records.h"

namespace colordv {

enum { kOutputRGB = 3, kOutputCMYK = 4 };
constexpr uint32_t kProcessOnlyFlag = 0x10000;
constexpr int kMaxDeviceNColorants = 256;

// How the current image's samples reach the devices below.
enum ImageMode {
    kImagePass,      // unchanged
    kImageProcess,   // Gray, RGB or CMYK samples (CIE- and ICC-based ones by their count)
    kImageMapped,    // through the space's own conversion (Indexed, Separation or DeviceN
                     // alternates) into its process kind, then converted
    kImageSimulate,  // a Separation of a process ink name as that ink alone
    kImageDeviceN,   // the process components converted, device separations kept
};

// What a DeviceN space's colorants are on this output.
struct DeviceNPlan {
    int process[KIT_MAX_COLORANTS];  // the process component (0..3 of the alternate's kind) of each, or -1
    bool kept[KIT_MAX_COLORANTS];    // a device separation of its own, carried through
    int nkept = 0;
    bool any_process = false;
    bool any_other = false;  // a colorant neither process nor a device separation
};

constexpr int kMostGroups = 32;
struct GroupFrame {
    int output, output_index;
};

struct colordv_record {
    cms_engine* engine;
    kit_colour converted;  // the current colour as the output model holds it
    kit_colour saved;      // the graphics state's colour during a stencil mask
    int stencil_saved;
    int output;       // 4 CMYK or 3 RGB
    int icc_request;  // the kit asked for ICC handling

    // The current image.
    ImageMode image_mode;
    int image_kind;           // the process kind of the samples before conversion: 1, 3 or 4
    int image_channel;        // kImageSimulate: the CMYK channel of the ink
    kit_image own;            // the image as it came
    kit_image declared;       // what the devices below are told of it
    kit_colour_space* space;  // the image's own space record (borrowed)
    DeviceNPlan plan;
    uint8_t* row_buffer;  // converted rows
    size_t row_capacity;
    uint16_t* work;  // source and converted pixels of a row, 16-bit
    size_t work_capacity;

    // Spaces declared to the devices below (rewritten DeviceN colorant lists),
    // kept until the device goes: the display list may hold them past the call.
    kit_colour_space** spaces;
    int nspaces;

    // What colours convert into: `output` through the profile `output_index`
    // (-1: the engine's output profile of that kind). Inside an isolated group
    // of the other process kind it is the group's space (through the job's
    // input profile of that kind), which the raster engine converts into the
    // page's output, `page_output`, at the group's end.
    int page_output;
    int output_index;
    GroupFrame groups[kMostGroups];  // what each open group or soft mask found
    int ngroups;
    int deeper;  // open ones past the frames, which change nothing
};

inline colordv_record* record_of(kit_device* self) { return static_cast<colordv_record*>(self->priv); }
inline bool engine_open(const colordv_record* r) { return r->engine != nullptr && r->engine->open != 0; }
inline int components_of(int kind) { return kind == 1 ? 1 : kind == 3 ? 3 : 4; }

// The engine's index of the profile embedded in the space's ICC-based part,
// registered on first use; -1 when it has none or it cannot be used.
int embedded_profile(colordv_record* r, kit_colour_space* cs);

// Converts `pixels` pixels of kind `src_kind` into the output model through the
// engine, from `profile` (-1: the engine's choice by kind); `bits` on both
// sides, `polarity` as cms_request has it. A profile that cannot make the
// conversion is dropped from the space and the engine's own choice is used.
int convert(colordv_record* r, int src_kind, kit_colour_space* cs, int profile, const void* src, void* dst, int pixels,
            int bits, int polarity);

// The kit's answer whether a colorant is one of the output device's
// separations; bit 30 of the graphics state's flags is clear while it is asked.
bool is_device_separation(const kit_nameobj* name);
// "All" and "None", and on RGB output "Red", "Green" and "Blue".
bool is_process_name(const colordv_record* r, const kit_nameobj* name);
bool name_is(const kit_nameobj* name, const char* text);

// The colorants of a DeviceN space whose alternate is of `kind`: the process
// components are those the kind names ("Gray" or "Black" for Gray); with
// `plates_first` a process colorant that is a device separation is kept as a
// plate of its own (images paint such colorants as they are).
DeviceNPlan plan_devicen(const kit_colour_space* cs, int kind, bool plates_first);

// A space record for the devices below: DeviceN in the output model, its
// colorants the output's process names followed by the kept ones of `plan`.
// Shared by equal lists and freed with the device; NULL out of memory.
kit_colour_space* declared_devicen(colordv_record* r, const kit_colour_space* cs, const DeviceNPlan& plan);
void free_spaces(colordv_record* r);

// The output model's process colorant names.
const kit_nameobj* output_process_name(const colordv_record* r, int component);

// The current colour of `gs` converted into `r->converted`.
int convert_current(colordv_record* r, const kit_gstate* gs, int reason);

// A transparency group's begin or end (message KIT_MSG_GROUP) on its way down.
int group_message(kit_device* self, void* data, int length);

// Images and shadings.
int preimage(kit_device* self, kit_image* image);
int image(kit_device* self, kit_image* image, kit_image_row* row);
int postimage(kit_device* self, kit_image* image);
int linear(kit_device* self, kit_shading* shading);
int radial(kit_device* self, kit_shading* shading);
void release_image(colordv_record* r);

}  // namespace colordv
