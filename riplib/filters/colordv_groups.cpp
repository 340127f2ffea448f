// Transparency groups under colour management. An isolated group whose space
// is the other process kind than the output's (RGB on CMYK output, CMYK on
// RGB) is composited in that space by the raster engine: while it is open the
// colours convert into it (to the job's input profile of that kind, which
// leaves the group's own colours as they are), and the group tells the engine
// how its result converts into the output, as the page's colours of that kind
// do. Any other group blends in the space its colours convert into.
#include <cstring>

#include "riplib/filters/colordv_internal.h"
#include "riplib/kit/api/kit_device.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/api/kit_paint.h"

namespace colordv {

namespace {

// The job's input profile of a process kind, -1 without one.
int input_profile(cms_engine* e, int kind) {
    int gray = -1, rgb = -1, cmyk = -1;
    e->cms_get_profiles(e, &gray, &rgb, &cmyk, 0);
    return kind == kOutputRGB ? rgb : kind == kOutputCMYK ? cmyk : gray;
}

}  // namespace

int group_message(kit_device* self, void* data, int length) {
    colordv_record* r = record_of(self);
    if (data == nullptr || length < int(sizeof(kit_group)) || !engine_open(r))
        return kit_forward_message(KIT_MSG_GROUP, data, length, self);
    kit_group group;
    std::memcpy(&group, data, sizeof group);
    const bool begins = group.op == KIT_GROUP_BEGIN || group.op == KIT_SOFT_MASK_BEGIN;
    const bool ends = group.op == KIT_GROUP_END || group.op == KIT_SOFT_MASK_END;
    if (begins) {
        if (r->ngroups >= kMostGroups) {
            ++r->deeper;
        } else {
            r->groups[r->ngroups++] = {r->output, r->output_index};
            const int space = group.op == KIT_GROUP_BEGIN && group.isolated != 0 ? group.space : 0;
            // Only on the page's own output: a group inside another one's space blends in that.
            const bool own = (space == kOutputRGB || space == kOutputCMYK) && space != r->output &&
                             r->output == r->page_output && input_profile(r->engine, space) >= 0;
            if (own) {
                r->output = space;
                r->output_index = input_profile(r->engine, space);
                // Its result converts as the page's colours of its kind.
                group.convert = space == kOutputRGB ? cms_group_result<kOutputRGB, kOutputCMYK>
                                                    : cms_group_result<kOutputCMYK, kOutputRGB>;
                group.convert_data = r->engine;
            } else if (group.space != 0 && group.space != r->output) {
                group.space = 0;  // its colours come in the space it is painted into
            }
        }
    } else if (ends) {
        if (r->deeper > 0) {
            --r->deeper;
        } else if (r->ngroups > 0) {
            const GroupFrame& f = r->groups[--r->ngroups];
            r->output = f.output;
            r->output_index = f.output_index;
        }
    }
    if (begins || ends) {
        // The colour in force paints in the space now converted into.
        if (const int rc = convert_current(r, kit_current_gstate(), 0); rc != 0) return rc;
    }
    return kit_forward_message(KIT_MSG_GROUP, &group, int(sizeof group), self);
}

}  // namespace colordv
