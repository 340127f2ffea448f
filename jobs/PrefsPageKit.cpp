/*
 * Holds the one installed kit and runs its callbacks for the plug-ins, checking that each is set
 * first, since calling an empty std::function throws. Install replaces the whole kit.
 */
#include "jobs/PrefsPageKit.h"

namespace {
PrefsPageKit& Kit() {
    static PrefsPageKit kit;
    return kit;
}
constexpr int kNoPage = -99;
}  // namespace

void PrefsPageKit::Install(PrefsPageKit kit) { Kit() = std::move(kit); }

const PrefsPageKit& PrefsPageKit::Get() { return Kit(); }

int PrefsPageKit::CreatePage(std::shared_ptr<CPagePrefs>& slot, Kind kind, Plugin& owner, CWnd* parent,
                             const void* rect) {
    const PrefsPageKit& kit = Get();
    if (!kit.make || !kit.createWindow) return kNoPage;
    // The page stays in the slot after DestroyPage, so opening it again makes a new window for the
    // same page.
    if (!slot) slot = kit.make(kind);
    if (!slot) return kNoPage;
    return kit.createWindow(*slot, owner, parent, rect);
}

CPagePrefs* PrefsPageKit::Shown(const std::shared_ptr<CPagePrefs>& slot) {
    const PrefsPageKit& kit = Get();
    return slot && kit.hasWindow && kit.hasWindow(*slot) ? slot.get() : nullptr;
}

void PrefsPageKit::DestroyPage(const std::shared_ptr<CPagePrefs>& slot) {
    const PrefsPageKit& kit = Get();
    if (slot && kit.destroyWindow) kit.destroyWindow(*slot);
}
