#pragma once
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <poppler/SplashOutputDev.h>

#include "riplib/kit/api/kit_device.h"
#include "riplib/kit/api/kit_page_state.h"
#include "riplib/kit/api/kit_paint.h"
#include "riplib/kit/api/kit_records.h"
#include "riplib/kit/fonts/KitGlyphCache.h"
#include "riplib/kit/pdffront/KitColourMessages.h"
#include "riplib/kit/pdffront/KitPathPool.h"

class GfxColorSpace;
class GfxFont;
class GfxPattern;
class GfxUnivariateShading;
class PDFDoc;
class Page;

// Glyph outlines that pages share, and the numbers their fonts go by in them
// (a font found on the system is the same font on every page that names it
// alike; an embedded one belongs to its document).
struct KitSharedGlyphs {
    KitGlyphCache outlines;
    std::unordered_map<std::string, uint64_t> fonts;
};

// Turns what Poppler's content-stream interpreter paints into kit calls down the
// current chain: the colour (slot 1) and painting parameters of the graphics
// state, paths in device space (slot 5) with fill (7), stroke (8) and clip (9),
// fonts (17), glyph runs (18) and text (10) with its glyph outlines; text in
// the stroke and clip render modes as strokes and clips of those outlines, and
// Type 3 glyphs as the content of their glyph procedures.
//
// It stands on Poppler's Splash device for its font engine and its stroker:
// Splash loads each font (embedded, or found through fontconfig) and gives the
// glyph outlines, and it outlines the strokes that a pattern paints. Splash
// paints nothing the kit uses, into a bitmap of a pixel.
class KitOutputDev : public SplashOutputDev {
  public:
    // `user_to_device` maps the page's default user space (points, y up from
    // the lower-left corner of the media box) to device pixels. startDoc must
    // run before a page is displayed. Glyph outlines go into `shared` (which
    // outlives the device) when given, else into the device's own cache.
    explicit KitOutputDev(const kit_matrix& user_to_device, KitSharedGlyphs* shared = nullptr);
    ~KitOutputDev() override;
    // The page is recorded: the current graphics state lets go of its font and
    // colour-space records and its transparency (the display list of a page in
    // flight keeps them while the next page is recorded).
    void LeaveGraphicsState();

    void startPage(int pageNum, GfxState* state, XRef* xref) override;

    // Poppler's abort check while it interprets a page: the kit polls the host,
    // and an interrupt the host's answer raised stops the page.
    static bool AbortCheck(void* data);

    bool upsideDown() override { return false; }
    bool useDrawChar() override { return true; }
    bool interpretType3Chars() override { return true; }

    void updateFont(GfxState* state) override;
    void drawChar(GfxState* state, double x, double y, double dx, double dy, double originX, double originY,
                  CharCode code, int nBytes, const Unicode* u, int uLen) override;
    void beginTextObject(GfxState* state) override;
    void endTextObject(GfxState* state) override;
    void beginStringOp(GfxState* state) override;
    void endStringOp(GfxState* state) override;
    bool beginType3Char(GfxState* state, double x, double y, double dx, double dy, CharCode code, const Unicode* u,
                        int uLen) override;
    void endType3Char(GfxState* state) override;
    void type3D0(GfxState* state, double wx, double wy) override;
    void type3D1(GfxState* state, double wx, double wy, double llx, double lly, double urx, double ury) override;
    void drawImage(GfxState* state, Object* ref, Stream* str, int width, int height, GfxImageColorMap* colorMap,
                   bool interpolate, const int* maskColors, bool inlineImg) override;
    void drawImageMask(GfxState* state, Object* ref, Stream* str, int width, int height, bool invert, bool interpolate,
                       bool inlineImg) override;
    void setSoftMaskFromImageMask(GfxState* state, Object* ref, Stream* str, int width, int height, bool invert,
                                  bool inlineImg, double* baseMatrix) override;
    void unsetSoftMaskFromImageMask(GfxState* state, double* baseMatrix) override;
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
    void clipToStrokePath(GfxState* state) override;
    void updateFillColorSpace(GfxState* state) override;
    void updateStrokeColorSpace(GfxState* state) override;
    void updateFillColor(GfxState* state) override;
    void updateStrokeColor(GfxState* state) override;

    // Transparency: the chain is told when it comes into force, and every
    // paint carries the state's constant alpha, blend mode and soft mask.
    // Groups and soft masks go down as kit_group messages around their
    // content, which is painted in the page's device space; a soft mask's
    // content makes the mask and paints nothing.
    void updateFillOpacity(GfxState* state) override;
    void updateStrokeOpacity(GfxState* state) override;
    void updateBlendMode(GfxState* state) override;
    bool checkTransparencyGroup(GfxState* state, bool knockout) override;
    void beginTransparencyGroup(GfxState* state, const double* bbox, GfxColorSpace* blendingColorSpace, bool isolated,
                                bool knockout, bool forSoftMask) override;
    void endTransparencyGroup(GfxState* state) override;
    void paintTransparencyGroup(GfxState* state, const double* bbox) override;
    void setSoftMask(GfxState* state, const double* bbox, bool alpha, Function* transferFunc,
                     GfxColor* backdropColor) override;
    void clearSoftMask(GfxState* state) override;
    // The page's own transparency group, when it has a Gray or RGB colour
    // space, around the whole of the page's content: begun before the page
    // is displayed, ended after.
    void BeginPageGroup(Page* page);
    void EndPageGroup();

    void saveState(GfxState* state) override;
    void restoreState(GfxState* state) override;
    void updateAll(GfxState* state) override;
    void stroke(GfxState* state) override;
    void fill(GfxState* state) override;
    void eoFill(GfxState* state) override;
    void clip(GfxState* state) override;
    void eoClip(GfxState* state) override;
    // What fill (rule 0) or eoFill (1) does for a state whose path is the
    // rectangle x, y, width, height of `rect` (user space) alone, as `re`
    // makes it, without the rectangle in the state's path.
    void FillRectangle(GfxState* state, const double rect[4], int rule);
    // The content reader's colour operators: updateFillColor, or
    // updateStrokeColor (`stroke`), but that Splash's own colour, which only
    // its painting reads, is made when the state goes back to Poppler's code
    // (SyncSplashColours, and a save), not for every fill.
    void UpdateReaderColour(GfxState* state, bool stroke);
    void SyncSplashColours(GfxState* state);

    // Original PDF pages placed on this page: each is drawn where its marked
    // content tag ("QBXPDFPage.<index>") stands. Borrowed; may be NULL.
    void SetPlacedPages(const std::vector<kitapi::PlacedPdfPage>* placed) { m_placed = placed; }
    void beginMarkedContent(const char* name, Dict* properties) override;

    // Fonts the job asked for that the interpreter replaced: font name ->
    // SubstFontName of the substitute. Borrowed; may be NULL.
    void SetSubstitutedFonts(const std::map<std::string, std::string>* fonts) { m_substituted = fonts; }

    // The glyph outlines this page has taken from the font engine.
    const KitGlyphCache& glyph_cache() const { return m_glyphs->outlines; }

    // The first non-zero result of a slot, which ends painting the page.
    int error() const { return m_error; }

  private:
    // `rect`: the path is that rectangle (see FillRectangle), not the state's.
    void Paint(GfxState* state, int slot_rule, bool stroke, const double* rect = nullptr);
    // The graphics state's painting flags and transparency for the next paint.
    void SetPaint(GfxState* state);
    // A group or soft-mask message down the chain; false when the chain refused it.
    bool SendGroup(const kit_group& group);
    // Forgets the current soft mask, releasing it when no saved state holds it.
    void DropSoftMask();
    // Sends the transparency message down the chain.
    void NoteTransparency();
    // Strokes the chain's current path with the state's line parameters.
    void SendStroke(GfxState* state);
    // The outline of a glyph of the current font, placed with its origin at
    // (x, y) of user space, in device space; NULL when the glyph has none.
    kit_path* GlyphPath(GfxState* state, CharCode code, double x, double y);
    // The number of the font program the outlines of `font` come from.
    uint64_t FontIdentity(GfxFont* font);
    // A glyph joins the run of the text operator being shown (alone when none is).
    void AddToGlyphRun(GfxState* state, CharCode code, const kit_point& origin, const Unicode* u, int uLen);
    // The font record (kept for the page) made current and announced (setfont).
    void SetFont(const kit_font& record);
    static void FontMatrix(GfxState* state, double out[6]);
    void FollowFontMatrix(GfxState* state);
    // The colour of the fill or stroke about to be painted, sent when it
    // changed; false when the chain refused it, which ends the page.
    bool SetColour(GfxState* state, bool stroke);
    kit_colour ColourOf(GfxColorSpace* cs, const GfxColor* colour);
    // The kit's record of a space beyond the device ones, with its to_process;
    // NULL for DeviceGray, DeviceRGB and DeviceCMYK. It lives as long as this page.
    kit_colour_space* SpaceRecord(GfxColorSpace* cs);
    // The record of a sampled image of the colour map's space and Decode.
    kit_image SampledRecord(GfxImageColorMap* map, int width, int height, bool interpolate);
    // The image down the chain: its set-up with its matrix and outline, its
    // rows from the stream in order (none when the set-up is answered
    // KIT_REPLY_HANDLED), its end.
    // The samples go down as the grid of them that can reach device pixels.
    // 0 or the kit's error.
    int SendImage(GfxState* state, kit_image* record, Stream* str);
    // The same with a mask of alpha samples (255 paints) over the image.
    int SendMaskedImage(GfxState* state, kit_image* record, Stream* str, int mask_kind,
                        const std::vector<uint8_t>& alpha, int mask_width, int mask_height, bool mask_interpolate);
    // A univariate shading down the chain; false when its geometry is not one
    // the kit's records can hold (Poppler then breaks it into fills).
    bool SendShading(GfxState* state, GfxUnivariateShading* shading, int type);
    // setpattern for the pattern a fill or stroke about to be painted uses, once per pattern set.
    void AnnouncePatterns(GfxState* state);
    // The state's path in device space (the caller's reference).
    kit_path* DevicePath(GfxState* state);
    // The same for the state's path made of the rectangle alone.
    kit_path* DeviceRectangle(GfxState* state, const double rect[4]);
    // The path made the chain's current path; the caller drops the returned
    // reference. NULL when it could not be made (path NULL).
    kit_path* SendPath(kit_path* path);
    kit_matrix DeviceCtm(GfxState* state) const;
    void Clip(GfxState* state, int rule);

    kit_matrix m_user_to_device;
    KitPathPool m_paths;
    bool m_splash_colour_owed[2] = {};  // fill, stroke: see UpdateReaderColour
    // The colour spaces the page's colours name, each with the copy of the
    // Poppler space its to_process reads; they live as long as the page's
    // display list.
    struct SpaceEntry {
        kit_colour_space record;
        std::unique_ptr<GfxColorSpace> poppler;
    };
    std::deque<SpaceEntry> m_spaces;
    std::deque<kit_font> m_fonts;
    // m_fonts by the hash of their values.
    std::unordered_multimap<uint64_t, kit_font*> m_font_index;
    std::vector<int> m_clips{0};     // clips pushed at each save level
    std::vector<bool> m_mask_clips;  // stencil masks clipping a pattern: whether each pushed a clip
    // The soft mask in force (its number, 0 for none) and the ones of the saved states.
    int m_soft_mask = 0;
    std::vector<int> m_saved_masks;
    // The blending spaces of the open groups: a soft mask's backdrop is given in its group's.
    std::vector<std::unique_ptr<GfxColorSpace>> m_group_spaces;
    bool m_page_group = false;  // the page's own group is open
    // The patterns setpattern announced last for fills and strokes (cleared by
    // every colour change, so that the next use of a pattern is announced).
    struct Announced {
        const GfxPattern* pattern = nullptr;
        int ref = 0;
    };
    Announced m_announced[2];
    KitSharedGlyphs m_own_glyphs;
    KitSharedGlyphs* m_glyphs;
    uint64_t m_document;                       // this device's document among those of the process
    std::shared_ptr<GfxFont> m_identity_font;  // the font of the last glyph, and its FontIdentity
    uint64_t m_font_identity = 0;
    bool m_font_changed = true;  // the font engine's font is not the state's yet
    // Glyph outlines of the current text object shown in a clip render mode, in
    // device space; they clip at the end of the text object. Glyphs without an
    // outline (spaces) clip too, to the nothing they cover.
    std::vector<kit_segment> m_text_clip;
    bool m_text_clips = false;  // a glyph was shown in a clip mode
    // The glyph runs of the text operators being shown (Tj, TJ, ' and "; a
    // Type 3 glyph's procedure may show text of its own), innermost last: each
    // goes down the chain as one run when its operator ends.
    struct GlyphRun {
        std::vector<uint32_t> codes;
        std::vector<kit_point> positions;
        std::string text;  // the run's characters (UTF-8), for a composite font
        bool composite = false;
    };
    std::vector<GlyphRun> m_runs;
    void SendGlyphRun(const GlyphRun& run);
    // Type 3 glyphs being run, innermost last. An uncoloured glyph (d1) paints in
    // the colour the text was shown in, whatever colours its procedure sets.
    // A glyph shown in a clip render mode adds the fills of its procedure to
    // the text object's clip, and paints them only when the mode also fills
    // or strokes.
    struct Type3Glyph {
        std::unique_ptr<GfxColorSpace> space;
        GfxColor colour;
        bool uncoloured;
        bool clips = false;
        bool paints = true;
    };
    std::vector<Type3Glyph> m_type3;
    const std::map<std::string, std::string>* m_substituted = nullptr;
    // The last device colour ColourOf made (mode -1: none).
    struct DeviceColour {
        int mode = -1;
        GfxColorComp components[4] = {};
        kit_colour colour{};
    };
    DeviceColour m_device_colour;
    kit_colour m_sent{};
    kit_colour m_chain_colour{};  // the colour sent last, as the chain left it
    bool m_sent_any = false;
    int m_error = 0;
    KitColourMessages m_colour_messages;
    const std::vector<kitapi::PlacedPdfPage>* m_placed = nullptr;
    // Placed pages keep their documents and devices (and so the colour spaces
    // the display list points to) as long as this page.
    std::vector<std::unique_ptr<PDFDoc>> m_placed_documents;
    std::vector<std::unique_ptr<KitOutputDev>> m_placed_devices;
};
