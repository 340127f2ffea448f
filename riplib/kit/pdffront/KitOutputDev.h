#pragma once
#include <deque>
#include <memory>
#include <vector>

#include <poppler/SplashOutputDev.h>

#include "riplib/kit/api/kit_device.h"
#include "riplib/kit/api/kit_records.h"
#include "riplib/kit/gsbridge/GsPageState.h"

class GfxColorSpace;
class GfxPattern;
class GfxUnivariateShading;
class PDFDoc;

// Turns what Poppler's content-stream interpreter paints into kit calls down the
// current chain: the colour (slot 1) and painting parameters of the graphics
// state, paths in device space (slot 5) with fill (7), stroke (8) and clip (9),
// fonts (17), glyph runs (18) and text (10) with its glyph outlines.
//
// It stands on Poppler's Splash device only for its font engine: Splash loads
// each font (embedded, or found through fontconfig) and gives the glyph
// outlines; Splash paints nothing the kit uses, into a page bitmap at 72 dpi.
class KitOutputDev : public SplashOutputDev {
public:
    // `user_to_device` maps the page's default user space (points, y up from
    // the lower-left corner of the media box) to device pixels. startDoc must
    // run before a page is displayed.
    explicit KitOutputDev(const kit_matrix& user_to_device);
    ~KitOutputDev() override;

    bool upsideDown() override { return false; }
    bool useDrawChar() override { return true; }
    bool interpretType3Chars() override { return true; }

    void updateFont(GfxState* state) override;
    void drawChar(GfxState* state, double x, double y, double dx, double dy, double originX, double originY,
                  CharCode code, int nBytes, const Unicode* u, int uLen) override;
    void drawImage(GfxState* state, Object* ref, Stream* str, int width, int height, GfxImageColorMap* colorMap,
                   bool interpolate, const int* maskColors, bool inlineImg) override;
    void drawImageMask(GfxState* state, Object* ref, Stream* str, int width, int height, bool invert,
                       bool interpolate, bool inlineImg) override;
    void drawMaskedImage(GfxState* state, Object* ref, Stream* str, int width, int height, GfxImageColorMap* colorMap,
                         bool interpolate, Stream* maskStr, int maskWidth, int maskHeight, bool maskInvert,
                         bool maskInterpolate) override;
    void drawSoftMaskedImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                             GfxImageColorMap* colorMap, bool interpolate, Stream* maskStr, int maskWidth,
                             int maskHeight, GfxImageColorMap* maskColorMap, bool maskInterpolate) override;

    // Axial and radial shadings go down whole (slots 21 and 22); Poppler breaks
    // the other kinds into fills. Tiling patterns are drawn tile by tile as
    // content, announced by setpattern (slot 20) like shading patterns.
    bool useShadedFills(int type) override { return type == 2 || type == 3; }
    bool useTilingPatternFill() override { return false; }
    bool axialShadedFill(GfxState* state, GfxAxialShading* shading, double tMin, double tMax) override;
    bool radialShadedFill(GfxState* state, GfxRadialShading* shading, double sMin, double sMax) override;
    void updateFillColorSpace(GfxState* state) override;
    void updateStrokeColorSpace(GfxState* state) override;
    void updateFillColor(GfxState* state) override;
    void updateStrokeColor(GfxState* state) override;

    void saveState(GfxState* state) override;
    void restoreState(GfxState* state) override;
    void stroke(GfxState* state) override;
    void fill(GfxState* state) override;
    void eoFill(GfxState* state) override;
    void clip(GfxState* state) override;
    void eoClip(GfxState* state) override;

    // Original PDF pages placed on this page: each is drawn where its marked
    // content tag ("QBXPDFPage.<index>") stands. Borrowed; may be NULL.
    void SetPlacedPages(const std::vector<gsbridge::GsPlacedPdfPage>* placed) { m_placed = placed; }
    void beginMarkedContent(const char* name, Dict* properties) override;

    // The first non-zero result of a slot, which ends painting the page.
    int error() const { return m_error; }

private:
    void Paint(GfxState* state, int slot_rule, bool stroke);
    void SetColour(GfxState* state, bool stroke);
    kit_colour ColourOf(GfxColorSpace* cs, const GfxColor* colour);
    // The kit's record of a space beyond the device ones, with its to_process;
    // NULL for DeviceGray, DeviceRGB and DeviceCMYK. It lives as long as this page.
    kit_colour_space* SpaceRecord(GfxColorSpace* cs);
    // The record of a sampled image of the colour map's space and Decode.
    kit_image SampledRecord(GfxImageColorMap* map, int width, int height, bool interpolate);
    // The image down the chain: its set-up with its matrix and outline, its
    // rows from the stream in order (none when the set-up is answered
    // KIT_REPLY_HANDLED), its end.
    void SendImage(GfxState* state, kit_image* record, Stream* str);
    // The same with a mask of alpha samples (255 paints) over the image.
    void SendMaskedImage(GfxState* state, kit_image* record, Stream* str, int mask_kind,
                         const std::vector<uint8_t>& alpha, int mask_width, int mask_height, bool mask_interpolate);
    // A univariate shading down the chain; false when its geometry is not one
    // the kit's records can hold (Poppler then breaks it into fills).
    bool SendShading(GfxState* state, GfxUnivariateShading* shading, int type);
    // setpattern for the pattern a fill or stroke about to be painted uses, once per pattern set.
    void AnnouncePatterns(GfxState* state);
    kit_path* DevicePath(GfxState* state) const;
    kit_path* SendPath(GfxState* state);
    kit_matrix DeviceCtm(GfxState* state) const;
    void Clip(GfxState* state, int rule);

    kit_matrix m_user_to_device;
    // The colour spaces the page's colours name, each with the copy of the
    // Poppler space its to_process reads; they live as long as the page's
    // display list.
    struct SpaceEntry {
        kit_colour_space record;
        std::unique_ptr<GfxColorSpace> poppler;
    };
    std::deque<SpaceEntry> m_spaces;
    std::deque<kit_font> m_fonts;
    std::vector<int> m_clips{0};  // clips pushed at each save level
    // The patterns setpattern announced last for fills and strokes (cleared by
    // every colour change, so that the next use of a pattern is announced).
    struct Announced {
        const GfxPattern* pattern = nullptr;
        int ref = 0;
    };
    Announced m_announced[2];
    kit_colour m_sent{};
    bool m_sent_any = false;
    int m_error = 0;
    const std::vector<gsbridge::GsPlacedPdfPage>* m_placed = nullptr;
    // Placed pages keep their documents and devices (and so the colour spaces
    // the display list points to) as long as this page.
    std::vector<std::unique_ptr<PDFDoc>> m_placed_documents;
    std::vector<std::unique_ptr<KitOutputDev>> m_placed_devices;
};
