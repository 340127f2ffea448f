#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "riplib/kit/api/kit_paint.h"
#include "riplib/kit/api/kit_records.h"
#include "riplib/kit/raster/kit_raster_ink.h"
#include "riplib/kit/raster/kit_raster_paint.h"

// Compositing for pages that paint with transparency, after the PDF reference's
// transparency model, in the plates' own inks or, in an isolated group with a
// colour space of its own, in that space's.
//
// Every layer (the page, each open group and soft mask) holds per colorant its
// colour premultiplied by its alpha, as ink: premultiplied ink is the ink the
// layer leaves on white paper, so the page's planes are the plates as they
// stand, and compositing with the Normal blend mode is the same linear mix in
// ink as in light. Blend modes are defined on light: the separable ones are
// computed on each colorant's complement (light = 1 - ink), spot colorants
// included, as for any subtractive space. The non-separable ones (Hue,
// Saturation, Color, Luminosity) act on the process colorants together (C, M, Y
// as their complements R, G, B; black keeps the backdrop's for Hue, Saturation
// and Color and takes the source's for Luminosity); spot colorants blend Normal.
// Shapes are bilevel, as everything the engine paints: a pixel of an object is
// inside it or not, and its alpha is the constant alpha times the soft mask
// (times an image's own mask).
//
// A Gray or RGB group holds that model's process colorants (an RGB one as
// 1 - r, ..., the ink of light) and the page's spot colorants: what it paints
// is converted into it as the page model's colours are into the page, and at
// its end its colour is converted into its parent's: into the page's through
// the group's own conversion where it has one (from a device above, or the
// engine's set-up), else by the parent's conversion of that model (the page's own:
// c = 1 - r ... with the job's black generation and under-colour removal),
// its spot colorants kept.

namespace kitraster {

// Blend of one colorant in ink (0..255) for a separable mode.
int BlendInk(int mode, int backdrop, int source);
// Blend of the process inks of one pixel for a non-separable mode, `n` inks
// of the page model (1 gray, 3 RGB, 4 CMYK), in place of `source`.
void BlendProcess(int mode, int n, const int* backdrop, int* source);

class Compositor {
  public:
    // The page's inks and planes (per colorant, all set), `columns` x `lines`
    // pixels from band line `top`.
    // `gray_groups` and `rgb_groups`: how such groups' results convert where
    // their begins give no conversion (kit_raster_setup).
    Compositor(const InkTable& page_inks, std::vector<Target> planes, std::vector<bool> light, int columns, int top,
               int lines, kit_group_conversion gray_groups = {}, kit_group_conversion rgb_groups = {});

    // The inks of the layer painted into (the gray of a soft mask's content).
    const InkTable& Inks() const;

    // The object about to be painted: its constant alpha (the stroke's or the
    // fill's), blend mode and soft mask.
    void Prepare(const kit_gstate& gs, bool stroke);
    // Paints pixel runs of one colour, and single pixels with an alpha of
    // their own (0..255): inks per colorant, kLeave for none.
    void Run(int y, int x0, int x1, const int16_t* inks);
    void Pixel(int y, int x, const int16_t* inks, int alpha);

    int Group(const kit_group& group, const kit_gstate& gs);

    // How much of the pixel (band line `line`, from the band's top) the page's
    // objects cover, 0..255.
    uint8_t PageCoverage(size_t line, size_t x) const { return m_layers[0].alpha[line * size_t(m_columns) + x]; }

  private:
    struct Layer {
        enum class Kind { Page, Group, Mask } kind = Kind::Page;
        bool isolated = true, knockout = false;
        bool empty = false;    // off this band: what it would paint is dropped
        bool through = false;  // nested too deep: its content paints into the layer below
        int backdrop = -1;     // layer whose values are this one's initial backdrop; -1 transparent
        const InkTable* inks = nullptr;
        std::vector<Target> planes;
        std::vector<bool> light;  // the plane holds light, not ink
        std::vector<uint8_t> colour, alpha, group_alpha;
        kit_group_conversion conversion{};   // of a group of a space of its own, if given
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // pixels it can hold
    };
    struct Mask {
        std::vector<uint8_t> values;  // band pixels; empty: `constant` everywhere
        uint8_t constant = 255;
    };

    Layer& Current();
    int CurrentIndex() const;
    // A colorant's value at pixel x of band line `line` (from the band's top).
    int Read(const Layer& l, size_t c, size_t line, size_t x) const;
    void Write(Layer& l, size_t c, size_t line, size_t x, int value);
    void Composite(int y, int x, const int16_t* source, int alpha);
    int Begin(const kit_group& group, bool mask);
    int EndGroup(const kit_gstate& gs);
    int EndMask(const kit_group& group);

    // The inks of a group of colour space `space` (a kind, 0 its parent's):
    // the page's for the page model, else that model's made once.
    const InkTable& InksOf(int space, const InkTable& parent);

    std::unique_ptr<InkTable> m_gray;                   // the inks of soft masks' content
    std::map<int, std::unique_ptr<InkTable>> m_spaces;  // group inks by page model
    std::vector<Layer> m_layers;
    std::map<int, Mask> m_masks;
    int m_columns, m_top, m_lines;
    size_t m_size;
    kit_group_conversion m_gray_groups, m_rgb_groups;
    // The object being painted.
    int m_alpha = 255;
    int m_mode = 0;
    const Mask* m_mask = nullptr;
};

}  // namespace kitraster
