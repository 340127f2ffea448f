/*
 * Passes version-1 style calls on to Little CMS 2, converting types and sizes and checking
 * arguments on the way. The open calls and cmsErrorAction first install one process-wide error
 * handler. That handler reads a shared atomic action to decide whether an error is shown, while
 * the failing call still returns its own result.
 */
#include "platform/lcms1/lcms1.h"

#include <lcms2.h>

#include <atomic>
#include <climits>
#include <string>

#include "platform/win32/win32.h"

namespace lcms1 {

namespace {

std::atomic<int> g_action{LCMS_ERROR_ABORT};

void ReportError(cmsContext, cmsUInt32Number, const char* text) {
    if (g_action.load() != LCMS_ERROR_IGNORE)
        MessageBoxA(nullptr, text ? text : "", "Little CMS", MB_ICONERROR | MB_OK);
}

// Installed before the first call that can fail, so Little CMS 2 never stays silent by default
// where version 1 would have spoken.
struct HandlerInstaller {
    HandlerInstaller() { cmsSetLogErrorHandler(ReportError); }
};

// The function-local static makes the installation happen once, even when several threads arrive
// together.
void InstallHandler() { static HandlerInstaller installer; }

}  // namespace

int cmsErrorAction(int action) {
    InstallHandler();
    return g_action.exchange(action);
}

cmsHPROFILE cmsOpenProfileFromFile(const char* path, const char* mode) {
    InstallHandler();
    return path && mode ? ::cmsOpenProfileFromFile(path, mode) : nullptr;
}

cmsHPROFILE cmsOpenProfileFromMem(const void* data, std::size_t size) {
    InstallHandler();
    // Little CMS 2 takes a 32-bit size, so a larger block is refused, not cut short by the cast.
    if (!data || size == 0 || size > UINT_MAX) return nullptr;
    return ::cmsOpenProfileFromMem(data, static_cast<cmsUInt32Number>(size));
}

LCMSBOOL cmsCloseProfile(cmsHPROFILE profile) { return profile ? ::cmsCloseProfile(profile) : 0; }

icColorSpaceSignature cmsGetColorSpace(cmsHPROFILE profile) {
    return static_cast<icColorSpaceSignature>(::cmsGetColorSpace(profile));
}

icProfileClassSignature cmsGetDeviceClass(cmsHPROFILE profile) {
    return static_cast<icProfileClassSignature>(::cmsGetDeviceClass(profile));
}

LCMSBOOL cmsIsTag(cmsHPROFILE profile, icTagSignature tag) {
    return ::cmsIsTag(profile, static_cast<cmsTagSignature>(tag));
}

const char* cmsTakeProductDesc(cmsHPROFILE profile) {
    thread_local std::string text;
    text.clear();
    // The first call only asks for the size, the second fills the buffer.
    const cmsUInt32Number size = ::cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", nullptr, 0);
    if (size > 0) {
        text.resize(size);
        ::cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", text.data(), size);
        // Drops the terminator that the size includes, and anything after it.
        text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    }
    return text.c_str();
}

LCMSBOOL _cmsSaveProfileToMem(cmsHPROFILE profile, void* data, std::size_t* size) {
    if (!profile || !size) return 0;
    // A capacity beyond 32 bits is capped. *size changes only on success.
    cmsUInt32Number bytes = *size > UINT_MAX ? UINT_MAX : static_cast<cmsUInt32Number>(*size);
    if (!::cmsSaveProfileToMem(profile, data, &bytes)) return 0;
    *size = bytes;
    return 1;
}

}  // namespace lcms1
