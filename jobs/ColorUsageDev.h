#pragma once
#include <poppler/OutputDev.h>

// Called for every device colour a page sets: kind 1 gray, 3 RGB (no value), 4 CMYK (with its value).
typedef void (*ColorUsageProc)(void* context, int kind, const double* cmyk);

// A PDF output device that draws nothing and reports the device colours of what a page paints
// and the colour kind of every image. Spaces other than the three device spaces are left to
// the reading of the page's resources.
class ColorUsageDev : public OutputDev {
  public:
    ColorUsageDev(ColorUsageProc proc, void* context) : m_proc(proc), m_context(context) {}
    ~ColorUsageDev() override = default;

    bool upsideDown() override { return false; }
    bool useDrawChar() override { return false; }
    // A tiling pattern's cell is looked at once, however often it repeats.
    bool useTilingPatternFill() override { return true; }
    bool tilingPatternFill(GfxState* state, Gfx* gfx, Catalog* catalog, GfxTilingPattern* pattern, const double* matrix,
                           int x0, int y0, int x1, int y1, double xStep, double yStep) override;
    // Colours set inside Type 3 glyph procedures are not the page's.
    bool interpretType3Chars() override { return false; }

    void updateAll(GfxState* state) override;
    void updateFillColor(GfxState* state) override;
    void updateStrokeColor(GfxState* state) override;

    void drawImage(GfxState* state, Object* ref, Stream* str, int width, int height, GfxImageColorMap* colorMap,
                   bool interpolate, const int* maskColors, bool inlineImg) override;
    void drawMaskedImage(GfxState* state, Object* ref, Stream* str, int width, int height, GfxImageColorMap* colorMap,
                         bool interpolate, Stream* maskStr, int maskWidth, int maskHeight, bool maskInvert,
                         bool maskInterpolate) override;
    void drawSoftMaskedImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                             GfxImageColorMap* colorMap, bool interpolate, Stream* maskStr, int maskWidth,
                             int maskHeight, GfxImageColorMap* maskColorMap, bool maskInterpolate) override;

  private:
    void ReportColor(GfxColorSpace* space, const GfxColor* color);
    void ReportImage(GfxImageColorMap* colorMap);

    ColorUsageProc m_proc;
    void* m_context;
};
