// The main frame's start-up on its first paint, the check of the RIP library and the clean-up of
// stale temporary files.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/CFernhallApp.h"
#include "app/CMainFrame.h"
#include "core/base/CreateFolderTree.h"
#include "core/base/ErrStack.h"
#include "core/base/StringResource.h"
#include "core/base/TempFolderOverride.h"
#include "core/options/QBXOptsDb.h"
#include "core/options/VersionInfo.h"
#include "jobs/rip/KelvDLL.h"
#include "platform/mfc/CDC.h"
#include "platform/mfc/MessageBoxes.h"
#include "platform/win32/win32.h"

namespace {

constexpr int kNotFound = 1168;
// Compared as text and for equality, so "1.7" is refused like "1.5"; kNeededVersion below is a
// minimum.
constexpr const char* kNeededApi = "1.6";
constexpr float kNeededVersion = 5.35f;

// "5.35" rather than "5.350000".
std::string VersionText(double version) {
    // The six decimals of "%f" also round away the float's error: 5.35f is about 5.3499999 and
    // still prints as 5.350000. For 6.0 the zeros go first and then the bare point, which leaves
    // "6".
    char text[32];
    std::snprintf(text, sizeof text, "%f", version);
    std::string s = text;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

bool IsFolder(const std::string& path) {
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string SystemTempFolder() {
    char buffer[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathA(sizeof buffer, buffer);
    // GetTempPathA gives 0 on failure and the needed size when the buffer is too small; both fall
    // back to "/tmp/".
    return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string("/tmp/");
}

}  // namespace

// Gives the folder itself when neither group nor others may write to it, else a subfolder named
// after the user id: "/tmp/" becomes "/tmp/Tessaline-1000" for user 1000. An empty result means
// that there is no usable folder; an empty temp stands for the system's.
std::string CMainFrame::PrivateTempFolder(const std::string& temp) {
    std::string folder = temp.empty() ? SystemTempFolder() : temp;
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    struct stat info;
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return "";
    // A folder that others may write into (the system's temporary folder) is shared: there the
    // program works in a folder of its own that only this user can reach.
    if (!(info.st_mode & (S_IWGRP | S_IWOTH))) return folder;
    const std::string own = folder + "/Tessaline-" + std::to_string(::getuid());
    // An existing entry is no failure, as an earlier run may have made it, but it has to pass the
    // checks that follow.
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return "";
    struct stat mine;
    // lstat does not follow links, so a symbolic link of that name is refused, as is a folder that
    // belongs to another user.
    if (::lstat(own.c_str(), &mine) != 0 || !S_ISDIR(mine.st_mode) || mine.st_uid != ::getuid()) return "";
    if ((mine.st_mode & 077) && ::chmod(own.c_str(), 0700) != 0) return "";
    return own;
}

// Null does nothing, while an empty text means the system's temporary folder. Files are removed by
// name pattern, whichever running program made them, so the caller has to make sure that no other
// instance is at work.
void CMainFrame::DeleteTempFiles(const char* temp) {
    if (!temp) return;
    const std::string folder = PrivateTempFolder(temp);
    if (folder.empty()) return;
    for (const char* pattern : {"Vog*.tmp?", "Cut*.tmp", "impose*.*", "vlg*.*", ".*.partial-*"}) {
        WIN32_FIND_DATAA entry;
        HANDLE find = FindFirstFileA((folder + "/" + pattern).c_str(), &entry);
        if (find == INVALID_HANDLE_VALUE) continue;
        do {
            const std::string path = folder + "/" + entry.cFileName;
            struct stat info;
            // Only plain files of this user: never a link, a folder or someone else's file.
            if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid()) continue;
            DeleteFileA(path.c_str());
        } while (FindNextFileA(find, &entry));
        FindClose(find);
    }
    DIR* entries = ::opendir(folder.c_str());
    if (!entries) return;
    while (const dirent* entry = ::readdir(entries)) {
        if (std::strncmp(entry->d_name, "kelv3nt-", 8) != 0) continue;
        const std::string path = folder + "/" + entry->d_name;
        // A folder of this user, never through a link, that no load holds (its host is gone).
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info;
        // LOCK_NB makes flock fail at once when the lock is held elsewhere. Once taken, the lock
        // lasts through the removal and ends with close.
        if (::fstat(fd, &info) == 0 && info.st_uid == ::getuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
        ::close(fd);
    }
    ::closedir(entries);
}

// Computes in 64 bits, so that depths up to 48 do not overflow the shift. One plane of 8 bits with
// 20 reserved colours gives 128 - 20 = 108; 4 bits give less than 64, and 32 bits with none
// reserved exceed INT_MAX, so both end at 236.
int CMainFrame::ViewerColorCount(int bitsPerPixel, int planes, int reserved) {
    constexpr int kFallback = 236;
    if (bitsPerPixel < 1 || bitsPerPixel > 48) return kFallback;
    const long long colors = (1LL << (bitsPerPixel - 1)) * planes - reserved;
    return colors < 64 || colors > INT_MAX ? kFallback : static_cast<int>(colors);
}

// Gives 0 only when the library loads, reports the needed API and is new enough; otherwise one
// message box tells the reason and the result is -1. Release is called on every path, also after a
// failed UseLevel.
int CMainFrame::CheckRipApi() {
    const std::string name = CFernhallApp::GetVersionString(1);
    const std::string noVersion = LoadStringText(506, "Couldn't detect version of current RIP API.");
    KelvDLL rip;
    ErrStack errors;
    int result = -1;
    if (rip.UseLevel(&errors, 3) != 0) {
        ::MessageBoxA(nullptr, noVersion.c_str(), nullptr, MB_ICONERROR);
    } else {
        VersionInfo* info = rip.GetVersionInfo();
        const char* api = info ? info->GetValue("APIVersion") : nullptr;
        if (!api || !*api) {
            ::MessageBoxA(nullptr, noVersion.c_str(), nullptr, MB_ICONERROR);
        } else if (std::strcmp(api, kNeededApi) != 0) {
            const std::string text = FormatStringText(
                507,
                "This version of %1 requires a newer kelv3nt.dll (API v%2).\nPlease contact support for assistance.",
                {name, kNeededApi});
            ::MessageBoxA(nullptr, text.c_str(), LoadStringText(508, "RIP-API Version Mismatch").c_str(), MB_ICONERROR);
        } else if (rip.GetVersionNumber() < kNeededVersion) {
            const std::string text = FormatStringText(
                572, "This version of %1 requires a newer kelv3nt.dll (v%2).\nPlease contact support for assistance.",
                {name, VersionText(kNeededVersion)});
            ::MessageBoxA(nullptr, text.c_str(), LoadStringText(709, "RIP Version Mismatch").c_str(), MB_ICONERROR);
        } else {
            result = 0;
        }
    }
    rip.Release();
    return result;
}

// Runs the start-up in an order that matters: preferences, plug-ins, temporary folder, palettes,
// RIP check, buttons. False means that a message was shown and the quit message posted.
bool CMainFrame::FirstTime() {
    // Cleared before UpdateWindow, which paints at once; as the start-up belongs to the first
    // paint, it could otherwise begin a second time.
    m_firstTime = false;
    UpdateWindow();

    QBXOptsDb prefs;
    bool created = false, showPrefs = false;
    const int loaded = prefs.LoadRes("Main.prf");
    if (loaded == kNotFound) {
        prefs.SetAppDefaults();
        prefs.SaveRes("Main.prf");
        created = showPrefs = true;
    } else if (loaded != 0) {
        const std::string text =
            *prefs.GetError() ? FormatStringText(510, "Preferences couldn't be loaded:\n   %1", {prefs.GetError()})
                              : FormatStringText(509,
                                                 "The following error occurred while loading the "
                                                 "preferences:\n %1!d!",
                                                 {loaded});
        ::MessageBoxA(GetSafeHwnd(), text.c_str(), LoadStringText(511, "Error").c_str(), MB_ICONERROR);
        ::PostQuitMessage(1);
        return false;
    }
    if (!prefs.Exists("resunits")) {
        const std::string units = prefs.GetString("units", "");
        // Preferences without a resolution unit take over the general one, but picas and points
        // become inches.
        prefs.SetString("resunits", units == "picas" || units == "points" ? "inches" : units.c_str());
        prefs.SaveRes("Main.prf");
    }
    m_lastImageOpenFilter = prefs.GetLong("lastImageOpenFilter", 0L);
    std::string temp = prefs.GetString("temp", "");
    if (!IsFolder(temp)) {
        // A folder that does not exist brings up the preferences dialog. Only an empty entry is
        // filled in; a wrong path stays as it was entered.
        showPrefs = true;
        if (temp.empty()) prefs.SetString("temp", SystemTempFolder());
    }

    PluginManager::SetMain(&m_pluginManager);
    ErrStack errors;
    const int plugins = m_pluginManager.CreateBuiltins(&errors);
    if (plugins != 0) {
        const std::string caption = LoadStringText(528, "The processing plug-ins couldn't be created.");
        errors.Push(plugins, caption.c_str());
        errors.Show(GetSafeHwnd(), caption.c_str(), MB_ICONERROR);
        ::PostQuitMessage(1);
        return false;
    }

    // Older versions kept the application's keys in print.prf too; they belong to Main.prf
    // and RIP.prf.
    QBXOptsDb print;
    // The "units" key is the sign of such an old file; without it print.prf is left untouched.
    if (print.LoadRes("print.prf") == 0 && print.Exists("units")) {
        QBXOptsDb rip;
        const bool haveRip = rip.LoadRes("RIP.prf") == 0;
        // A RIP.prf that did not load is passed as null and skipped, while the keys of Main.prf
        // are removed either way.
        for (const QBXOptsDb* other : {&prefs, haveRip ? &rip : nullptr}) {
            if (!other) continue;
            auto keys = other->GetKeys();
            for (int i = 0; keys && keys[i]; ++i) print.Remove(keys[i]);
        }
        print.SaveRes("print.prf");
    }

    // Only on a first run, when Main.prf was just made, so print settings of a later run are not
    // reset.
    if (created)
        if (Plugin* printPlugin = m_pluginManager.Find("print")) {
            printPlugin->GetPrefs().Create();
            printPlugin->SetPrefsDefaults();
            const std::string output = printPlugin->GetPrefs().GetString("outputDir", "");
            if (!output.empty() && !IsFolder(output)) CreateFolderTree(nullptr, output.c_str(), "");
        }
    if (showPrefs && PreferencesDialogRunner()) PreferencesDialogRunner()(this, prefs, &m_pluginManager, 0);

    // Read again from the file, because the dialog may have saved another folder; the copy in
    // memory serves when that fails.
    QBXOptsDb now;
    const std::string tempPref = LoadMainPrefs(now) ? now.GetString("temp", "") : prefs.GetString("temp", "");
    TempFolderOverride::Set(PrivateTempFolder(tempPref));
    RestoreInfoPalettes();
    auto* app = dynamic_cast<CFernhallApp*>(AfxGetApp());
    // Only the instance with the claim deletes, since another one could still be using files that
    // match the patterns.
    if ((now.GetDb() ? now.Exists("temp") : prefs.Exists("temp")) && app && app->HoldsInstanceClaim())
        DeleteTempFiles(tempPref.c_str());

    {
        CClientDC dc(this);
        const int colors =
            ViewerColorCount(dc.GetDeviceCaps(BITSPIXEL), dc.GetDeviceCaps(PLANES), dc.GetDeviceCaps(NUMRESERVED));
        m_dibSource.SetColorCount(colors);
        m_qpmSource.SetColorCount(colors);
    }

    // Comes before the buttons are made, so without a fitting RIP library no process button
    // appears.
    if (CheckRipApi() != 0) {
        ::PostQuitMessage(1);
        return false;
    }
    CreatePluginButtons();
    // The viewer's reprint button, second on the image tool bar.
    CToolBarCtrl& buttons = m_wndImageToolBar.GetToolBarCtrl();
    const std::string reprintText = LoadStringText(251, "Reprint...");
    // AddStrings expects a list closed by two null characters: this one and the terminator of
    // c_str().
    std::string strings = reprintText + '\0';
    TBBUTTON reprint = {};
    // AddBitmap and AddStrings return the index of what they added, which the button refers to, so
    // both precede InsertButton.
    reprint.iBitmap = buttons.AddBitmap(1, kReprintImage);
    reprint.idCommand = static_cast<int>(kReprintCommand);
    reprint.fsState = TBSTATE_ENABLED;
    reprint.fsStyle = BTNS_BUTTON;
    reprint.iString = buttons.AddStrings(strings.c_str());
    buttons.InsertButton(1, &reprint);
    RecalcLayout();
    SetFocus();
    return true;
}
