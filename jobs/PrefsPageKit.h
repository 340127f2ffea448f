#pragma once
#include <functional>
#include <memory>

class CPagePrefs;
class CWnd;
class Plugin;

// The plug-ins' preference pages belong to the settings dialogs, which stand above job
// processing: the dialogs install how a page of each kind is made and how its window comes and
// goes. Without a kit a plug-in offers no page.
struct PrefsPageKit {
    enum Kind { kRIP, kPrint, kReprint };

    std::function<std::shared_ptr<CPagePrefs>(Kind kind)> make;
    // The page's window under parent at rect (a CRect of the parent's client area), owned by
    // owner's plug-in: 0, or -1 when it cannot be made.
    std::function<int(CPagePrefs& page, Plugin& owner, CWnd* parent, const void* rect)> createWindow;
    std::function<void(CPagePrefs& page)> destroyWindow;
    std::function<bool(const CPagePrefs& page)> hasWindow;

    static void Install(PrefsPageKit kit);
    static const PrefsPageKit& Get();

    // What a plug-in's CreatePrefsPage does for one page: makes the page in slot when there is
    // none yet, then its window. -99 without a kit.
    static int CreatePage(std::shared_ptr<CPagePrefs>& slot, Kind kind, Plugin& owner, CWnd* parent, const void* rect);
    // The page while its window exists, else null.
    static CPagePrefs* Shown(const std::shared_ptr<CPagePrefs>& slot);
    static void DestroyPage(const std::shared_ptr<CPagePrefs>& slot);
};
