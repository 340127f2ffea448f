/*
 * Follows Poppler's interpretation of a page and passes the device colours it meets to a callback.
 * Colour changes go through ReportColor and images through ReportImage, while a tiling pattern's
 * content is interpreted so that its colours come back through the same methods. The callback is
 * the only output; with a null one nothing is reported.
 */
#include "jobs/ColorUsageDev.h"

#include <poppler/Gfx.h>
#include <poppler/GfxState.h>

#include "jobs/ColorUsageFile.h"

void ColorUsageDev::ReportColor(GfxColorSpace* space, const GfxColor* color) {
    if (!space || !m_proc) return;
    switch (space->getMode()) {
    case csDeviceCMYK: {
        GfxCMYK cmyk;
        space->getCMYK(color, &cmyk);
        // Poppler keeps components as fixed-point numbers with 0x10000 for full ink, so a cyan of
        // 0x8000 is reported as 0.5.
        double value[4] = {colToDbl(cmyk.c), colToDbl(cmyk.m), colToDbl(cmyk.y), colToDbl(cmyk.k)};
        m_proc(m_context, ColorUsageFile::kDeviceCMYK, value);
        break;
    }
    case csDeviceRGB: m_proc(m_context, ColorUsageFile::kDeviceRGB, nullptr); break;
    case csDeviceGray: m_proc(m_context, ColorUsageFile::kDeviceGray, nullptr); break;
    default: break;
    }
}

// Judges an image by its colour space without decoding samples. An indexed space has a mode of its
// own and so reports nothing here.
void ColorUsageDev::ReportImage(GfxImageColorMap* colorMap) {
    if (!colorMap || !colorMap->getColorSpace() || !m_proc) return;
    switch (colorMap->getColorSpace()->getMode()) {
    case csDeviceCMYK: {
        // The samples may use any of the four inks.
        static const double kAllInks[4] = {1, 1, 1, 1};
        m_proc(m_context, ColorUsageFile::kDeviceCMYK, kAllInks);
        break;
    }
    case csDeviceRGB: m_proc(m_context, ColorUsageFile::kDeviceRGB, nullptr); break;
    case csDeviceGray: m_proc(m_context, ColorUsageFile::kDeviceGray, nullptr); break;
    default: break;
    }
}

// Replaces the base's round of all state updates, since only the two colours matter here.
void ColorUsageDev::updateAll(GfxState* state) {
    updateFillColor(state);
    updateStrokeColor(state);
}

void ColorUsageDev::updateFillColor(GfxState* state) { ReportColor(state->getFillColorSpace(), state->getFillColor()); }

void ColorUsageDev::updateStrokeColor(GfxState* state) {
    ReportColor(state->getStrokeColorSpace(), state->getStrokeColor());
}

bool ColorUsageDev::tilingPatternFill(GfxState*, Gfx* gfx, Catalog*, GfxTilingPattern* pattern, const double* matrix,
                                      int, int, int, int, double, double) {
    // Runs the cell's content once as a form. Returning true tells Poppler the pattern is done, so
    // it does not repeat the cell itself.
    gfx->drawForm(pattern->getContentStream(), pattern->getResDict(), matrix, pattern->getBBox());
    return true;
}

void ColorUsageDev::drawImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                              GfxImageColorMap* colorMap, bool interpolate, const int* maskColors, bool inlineImg) {
    ReportImage(colorMap);
    // The base passes over an inline image's data, which the content stream continues after.
    OutputDev::drawImage(state, ref, str, width, height, colorMap, interpolate, maskColors, inlineImg);
}

// A mask stream cannot belong to an inline image, so unlike drawImage there is no data to pass
// over in the content stream.
void ColorUsageDev::drawMaskedImage(GfxState*, Object*, Stream*, int, int, GfxImageColorMap* colorMap, bool, Stream*,
                                    int, int, bool, bool) {
    ReportImage(colorMap);
}

// The soft mask's own colour map is left out, as it carries opacity and not ink.
void ColorUsageDev::drawSoftMaskedImage(GfxState*, Object*, Stream*, int, int, GfxImageColorMap* colorMap, bool,
                                        Stream*, int, int, GfxImageColorMap*, bool) {
    ReportImage(colorMap);
}
