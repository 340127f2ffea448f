// Transparency groups and soft masks.
//
// Splash, which this device stands on for fonts, would render a group into a
// bitmap of its own and shift the state's CTM to that bitmap's origin while the
// group runs; the kit paints in page space, so Splash's group handling is never
// entered and the CTM stays the page's.
#include <poppler/GfxState.h>

#include "riplib/kit/api/kit_device.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/pdffront/KitOutputDev.h"

void KitOutputDev::NoteTransparency() {
    // An announcement: its reply changes nothing of the page.
    if (m_error == 0 && kit_current_chain() != nullptr) kit_send_message(KIT_MSG_TRANSPARENCY, nullptr, 0);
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

void KitOutputDev::beginTransparencyGroup(GfxState*, const double*, GfxColorSpace*, bool, bool, bool forSoftMask) {
    m_group_chains.push_back(kit_current_chain());
    if (forSoftMask) kit_set_current_chain(nullptr);
}

void KitOutputDev::endTransparencyGroup(GfxState*) {
    if (m_group_chains.empty()) return;
    kit_set_current_chain(m_group_chains.back());
    m_group_chains.pop_back();
}

// The group's content has been painted already, in place.
void KitOutputDev::paintTransparencyGroup(GfxState*, const double*) {}

void KitOutputDev::setSoftMask(GfxState*, const double*, bool, Function*, GfxColor*) { NoteTransparency(); }

void KitOutputDev::clearSoftMask(GfxState*) {}
