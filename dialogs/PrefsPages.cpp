/*
 * Fills a PrefsPageKit with callbacks that make a preference page, create, place and destroy its
 * window and tell whether it has one, then installs the kit so that its users reach the pages
 * through these callbacks alone.
 */
#include "dialogs/PrefsPages.h"

#include "dialogs/CPagePrefsPrint.h"
#include "dialogs/CPagePrefsRIP.h"
#include "dialogs/CPagePrefsReprint.h"
#include "jobs/PrefsPageKit.h"

void InstallPrefsPages() {
    PrefsPageKit kit;
    kit.make = [](PrefsPageKit::Kind kind) -> std::shared_ptr<CPagePrefs> {
        switch (kind) {
        case PrefsPageKit::kRIP: return std::make_shared<CPagePrefsRIP>();
        case PrefsPageKit::kPrint: return std::make_shared<CPagePrefsPrint>();
        case PrefsPageKit::kReprint: return std::make_shared<CPagePrefsReprint>();
        }
        // Reached for a kind outside the three cases; the caller gets a null page.
        return nullptr;
    };
    kit.createWindow = [](CPagePrefs& page, Plugin& owner, CWnd* parent, const void* rect) {
        // The plug-in is the owner before the window exists: the page's set-up asks it.
        page.SetPlugin(&owner);
        // A page that already has a window keeps it and is only moved; -1 reports a window that
        // could not be created.
        if (!page.GetSafeHwnd() && !page.Create(page.GetTemplateId(), parent)) return -1;
        if (rect) {
            const CRect& place = *static_cast<const CRect*>(rect);
            page.MoveWindow(place.left, place.top, place.Width(), place.Height());
        }
        return 0;
    };
    kit.destroyWindow = [](CPagePrefs& page) { page.DestroyWindow(); };
    kit.hasWindow = [](const CPagePrefs& page) { return page.GetSafeHwnd() != nullptr; };
    PrefsPageKit::Install(std::move(kit));
}
