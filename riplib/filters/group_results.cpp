#include "riplib/filters/group_results.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "riplib/api/kelv_state.h"
#include "riplib/filters/cms_engine.h"
#include "riplib/kit/api/kit_page.h"

const char kGhostscriptProfileFolder[] = "/usr/share/color/icc/ghostscript";
const char* group_results_folder = kGhostscriptProfileFolder;

namespace {

enum { kGray = 1, kRGB = 3, kCMYK = 4 };

// The job's engine on Ghostscript's profiles, and whether the job tried to open it.
cms_engine g_engine{};
bool g_tried = false;

// The engine reads a 16-bit gray of 0xFFFF as no colour: white is the light just below.
int gray_result(void* engine, const uint16_t* src, uint16_t* dst, int pixels) {
    for (int p = 0; p < pixels; ++p) {
        const uint16_t gray = std::min<uint16_t>(src[p], 0xFFFE);
        if (const int rc = cms_group_result<kGray, kCMYK>(engine, &gray, dst + 4 * p, 1); rc != 0) return rc;
    }
    return 0;
}

bool open_profiles() {
    const std::string folder = std::string(group_results_folder) + "/";
    const std::string gray = folder + "default_gray.icc", rgb = folder + "default_rgb.icc",
                      cmyk = folder + "default_cmyk.icc";
    const char* const names[9] = {gray.c_str(), rgb.c_str(), cmyk.c_str(), nullptr, nullptr,
                                  cmyk.c_str(), nullptr,     nullptr,      nullptr};
    cms_engine_init(&g_engine);
    if (g_engine.cms_open(&g_engine, names) != 0) return false;
    cms_set_black_point_compensation(&g_engine, 1);
    // Both transforms are made here, on the kit's thread: the bands' threads then only read them.
    const uint16_t light[3] = {0, 0, 0};
    uint16_t ink[4];
    if (gray_result(&g_engine, light, ink, 1) == 0 && cms_group_result<kRGB, kCMYK>(&g_engine, light, ink, 1) == 0)
        return true;
    g_engine.cms_close(&g_engine);
    return false;
}

void page(int model, kit_group_conversion* gray, kit_group_conversion* rgb) {
    // Colour managed, the colour filter converts the groups' results.
    if (model != KIT_MODEL_CMYK || cms_library_engine()->open != 0) return;
    if (!g_tried) {
        g_tried = true;
        if (!open_profiles()) {
            char text[512];
            std::snprintf(text, sizeof text,
                          "Warning: Ghostscript's default profiles are not readable in %s - Gray and RGB "
                          "transparency groups convert to CMYK without them\n",
                          group_results_folder);
            kelv_message(text);
        }
    }
    if (g_engine.open == 0) return;
    *gray = {gray_result, &g_engine};
    *rgb = {cms_group_result<kRGB, kCMYK>, &g_engine};
}

void end_job() {
    if (g_engine.open != 0) g_engine.cms_close(&g_engine);
    g_tried = false;
}

}  // namespace

const kit_group_conversions group_results_conversions = {page, end_job};
