// Transparency groups and soft masks.
//
// Splash, which this device stands on for fonts, would render a group into a
// bitmap of its own and shift the state's CTM to that bitmap's origin while the
// group runs; the kit paints in page space, so Splash's group handling is never
// entered and the CTM stays the page's. The raster engine composites: the
// groups and soft masks go down the chain as messages around their content.
#include <algorithm>
#include <cmath>

#include <poppler/Function.h>
#include <poppler/GfxState.h>
#include <poppler/Page.h>

#include "riplib/kit/api/kit_device.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/api/kit_paint.h"
#include "riplib/kit/pdffront/KitOutputDev.h"
#include "riplib/kit/pdffront/KitPdfConvert.h"

static_assert(int(gfxBlendMultiply) == KIT_BLEND_MULTIPLY && int(gfxBlendExclusion) == KIT_BLEND_EXCLUSION &&
                  int(gfxBlendHue) == KIT_BLEND_HUE && int(gfxBlendLuminosity) == KIT_BLEND_LUMINOSITY,
              "Poppler's blend modes in the kit's order");

namespace {

// Soft masks are numbered across the load, so that the masks of a page and of
// the original pages placed on it never share a number.
int next_mask_number() {
    static int last = 0;
    last = last < 0x7FFFFFFF ? last + 1 : 1;
    return last;
}

// The kind of a group's colour space: a device or CIE-based space that holds
// independent components (Lab does not); 0, the parent's, for any other.
int group_space(GfxColorSpace* cs) {
    if (cs == nullptr) return 0;
    switch (cs->getMode()) {
    case csDeviceGray:
    case csCalGray:
    case csDeviceRGB:
    case csCalRGB:
    case csDeviceCMYK:
    case csICCBased: {
        const int n = cs->getNComps();
        return n == 1 ? int(KIT_CS_GRAY) : n == 3 ? int(KIT_CS_RGB) : n == 4 ? int(KIT_CS_CMYK) : 0;
    }
    default: return 0;
    }
}

}  // namespace

void KitOutputDev::BeginPageGroup(Page* page) {
    m_page_group = false;
    Dict* group = page != nullptr ? page->getGroup() : nullptr;
    if (group == nullptr || !group->lookup("S").isName("Transparency")) return;
    Object cs = group->lookup("CS");
    GfxState state(72, 72, page->getMediaBox(), 0, true);
    std::unique_ptr<GfxColorSpace> space(cs.isNull() ? nullptr : GfxColorSpace::parse(nullptr, &cs, this, &state));
    // A page of the page model's inks blends in them, as without a group.
    const int kind = group_space(space.get());
    if (kind != KIT_CS_GRAY && kind != KIT_CS_RGB) return;
    kit_group begin{};
    begin.op = KIT_GROUP_BEGIN;
    begin.isolated = 1;
    begin.box = {NAN, NAN, NAN, NAN};  // all of the page
    begin.space = kind;
    begin.page = 1;
    m_page_group = SendGroup(begin);
}

void KitOutputDev::EndPageGroup() {
    if (!m_page_group) return;
    m_page_group = false;
    // The page's group lies on the paper as it is.
    kit_current_gstate()->transparency = {};
    kit_group end{};
    end.op = KIT_GROUP_END;
    end.page = 1;
    SendGroup(end);
}

void KitOutputDev::NoteTransparency() {
    // An announcement: its reply changes nothing of the page.
    if (m_error == 0 && kit_current_chain() != nullptr) kit_send_message(KIT_MSG_TRANSPARENCY, nullptr, 0);
}

void KitOutputDev::SetPaint(GfxState* state) {
    kit_gstate* gs = kit_current_gstate();
    gs->paint.flags = kitpdf::paint_flags(state);
    kit_transparency t{};
    t.fill_alpha = float(std::clamp(state->getFillOpacity(), 0.0, 1.0));
    t.stroke_alpha = float(std::clamp(state->getStrokeOpacity(), 0.0, 1.0));
    t.blend_mode = std::clamp(int(state->getBlendMode()), int(KIT_BLEND_NORMAL), int(KIT_BLEND_LUMINOSITY));
    t.soft_mask = m_soft_mask;
    t.active = t.fill_alpha < 1 || t.stroke_alpha < 1 || t.blend_mode != KIT_BLEND_NORMAL || t.soft_mask != 0;
    gs->transparency = t.active ? t : kit_transparency{};
}

bool KitOutputDev::SendGroup(const kit_group& group) {
    if (m_error != 0 || kit_current_chain() == nullptr) return false;
    kit_group message = group;
    m_error = kit_send_message(KIT_MSG_GROUP, &message, int(sizeof message));
    return m_error == 0;
}

void KitOutputDev::DropSoftMask() {
    if (m_soft_mask == 0) return;
    const bool held = std::find(m_saved_masks.begin(), m_saved_masks.end(), m_soft_mask) != m_saved_masks.end();
    if (!held) {
        kit_group release{};
        release.op = KIT_SOFT_MASK_RELEASE;
        release.mask = m_soft_mask;
        SendGroup(release);
    }
    m_soft_mask = 0;
}

void KitOutputDev::updateFillOpacity(GfxState* state) {
    SplashOutputDev::updateFillOpacity(state);
    if (state->getFillOpacity() < 1) NoteTransparency();
}

void KitOutputDev::updateStrokeOpacity(GfxState* state) {
    SplashOutputDev::updateStrokeOpacity(state);
    if (state->getStrokeOpacity() < 1) NoteTransparency();
}

void KitOutputDev::updateBlendMode(GfxState* state) {
    SplashOutputDev::updateBlendMode(state);
    if (state->getBlendMode() != gfxBlendNormal) NoteTransparency();
}

bool KitOutputDev::checkTransparencyGroup(GfxState*, bool) { return true; }

void KitOutputDev::beginTransparencyGroup(GfxState* state, const double* bbox, GfxColorSpace* blendingColorSpace,
                                          bool isolated, bool knockout, bool forSoftMask) {
    m_group_spaces.emplace_back(blendingColorSpace != nullptr ? blendingColorSpace->copy() : nullptr);
    kit_group group{};
    group.op = forSoftMask ? KIT_SOFT_MASK_BEGIN : KIT_GROUP_BEGIN;
    group.isolated = isolated;
    group.knockout = knockout;
    group.space = forSoftMask ? 0 : group_space(blendingColorSpace);
    // The group's box in device space: its bounding box's corners under the CTM.
    const kit_matrix ctm = DeviceCtm(state);
    group.box = {INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (int i = 0; i < 4; ++i) {
        const kit_point p = kitpdf::apply(ctm, bbox[i == 1 || i == 2 ? 2 : 0], bbox[i >= 2 ? 3 : 1]);
        group.box = {std::fmin(group.box.x0, p.x), std::fmin(group.box.y0, p.y), std::fmax(group.box.x1, p.x),
                     std::fmax(group.box.y1, p.y)};
    }
    SendGroup(group);
}

void KitOutputDev::endTransparencyGroup(GfxState*) {}

// The group's content has gone down; it is composited under the state it is painted in.
void KitOutputDev::paintTransparencyGroup(GfxState* state, const double*) {
    if (!m_group_spaces.empty()) m_group_spaces.pop_back();
    SetPaint(state);
    kit_group group{};
    group.op = KIT_GROUP_END;
    SendGroup(group);
}

void KitOutputDev::setSoftMask(GfxState*, const double*, bool alpha, Function* transferFunc, GfxColor* backdropColor) {
    NoteTransparency();
    std::unique_ptr<GfxColorSpace> space;
    if (!m_group_spaces.empty()) {
        space = std::move(m_group_spaces.back());
        m_group_spaces.pop_back();
    }
    kit_group group{};
    group.op = KIT_SOFT_MASK_END;
    group.mask = next_mask_number();
    group.luminosity = alpha ? 0 : 1;
    // The backdrop's luminosity, in the group's blending space (gray without one).
    double gray = 0;
    if (backdropColor != nullptr) {
        if (space != nullptr) {
            GfxGray g;
            space->getGray(backdropColor, &g);
            gray = colToDbl(g);
        } else {
            gray = colToDbl(backdropColor->c[0]);
        }
    }
    group.backdrop = uint8_t(std::lround(std::clamp(gray, 0.0, 1.0) * 255));
    for (int i = 0; i < 256; ++i) {
        double in = i / 255.0, out = in;
        if (transferFunc != nullptr && transferFunc->getInputSize() == 1 && transferFunc->getOutputSize() == 1)
            transferFunc->transform(&in, &out);
        group.transfer[i] = uint8_t(std::lround(std::clamp(std::isfinite(out) ? out : 0.0, 0.0, 1.0) * 255));
    }
    if (!SendGroup(group)) return;
    DropSoftMask();
    m_soft_mask = group.mask;
}

void KitOutputDev::clearSoftMask(GfxState*) { DropSoftMask(); }
