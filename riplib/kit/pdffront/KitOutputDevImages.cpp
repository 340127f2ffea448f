// Images: their set-up, records and rows down the chain.
#include <vector>

#include <poppler/GfxState.h>
#include <poppler/Stream.h>

#include "riplib/kit/dlist/kit_dlist.h"
#include "riplib/kit/pdffront/KitOutputDev.h"
#include "riplib/kit/pdffront/KitPdfConvert.h"

using kitpdf::apply;
using kitpdf::multiply;
using kitpdf::space_word;

// Until images are sampled, an image paints its outline in its average colour;
// the devices still see the image set-up (slots 11 and 12) with its colour space.
void KitOutputDev::drawImage(GfxState* state, Object*, Stream* str, int width, int height, GfxImageColorMap* colorMap,
                             bool, const int*, bool) {
    if (m_error != 0 || kit_current_chain() == nullptr || width <= 0 || height <= 0) return;
    const int ncomps = colorMap->getNumPixelComps();
    std::vector<long long> sums(size_t(gfxColorMaxComps), 0);
    ImageStream image(str, width, ncomps, colorMap->getBits());
    image.reset();
    for (int y = 0; y < height; ++y) {
        const unsigned char* line = image.getLine();
        if (line == nullptr) break;
        for (int x = 0; x < width; ++x) {
            GfxColor pixel;
            colorMap->getColor(line + size_t(x) * size_t(ncomps), &pixel);
            for (int i = 0; i < gfxColorMaxComps; ++i) sums[size_t(i)] += pixel.c[i];
        }
    }
    image.close();
    GfxColor average;
    for (int i = 0; i < gfxColorMaxComps; ++i) average.c[i] = GfxColorComp(sums[size_t(i)] / (long long)width / height);
    GfxColorSpace* cs = colorMap->getColorSpace();
    SendImage(state, width, height, 1, ncomps, colorMap->getBits(), space_word(cs), ColourOf(cs, &average));
}

void KitOutputDev::drawImageMask(GfxState* state, Object*, Stream*, int width, int height, bool, bool, bool) {
    if (m_error != 0 || kit_current_chain() == nullptr || width <= 0 || height <= 0) return;
    SendImage(state, width, height, 0, 0, 1, 0, kit_current_gstate()->colour);
}

void KitOutputDev::SendImage(GfxState* state, int width, int height, int kind, int ncomponents, int bits,
                             uint32_t space, const kit_colour& average) {
    const kit_matrix device = DeviceCtm(state);
    kit_image record{};
    record.kind = kind;
    record.width = width;
    record.height = height;
    record.bits = bits;
    record.ncomponents = ncomponents;
    record.space = space;
    record.cs = average.cs;
    // Sample (0, 0) is the top-left corner of the unit square.
    record.matrix = multiply({1.0 / width, 0, 0, -1.0 / height, 0, 1}, device);
    kit_path corners{};
    kit_segment points[4];
    for (int i = 0; i < 4; ++i) points[i] = {KIT_SEG_LINE, {apply(device, i == 1 || i == 2, i >= 2), {}, {}}};
    corners.nsegments = 4;
    corners.segments = points;
    record.device_box = kit_path_box(&corners);
    kit_gstate* gs = kit_current_gstate();
    const kit_colour live = gs->colour;
    gs->colour = average;
    gs->ctm = device;
    kit_chain* chain = kit_current_chain();
    m_error = kit_call(&device_procs::preimage, chain, &record);
    if (m_error == 0) m_error = kit_call(&device_procs::postimage, chain, &record);
    gs->colour = live;
}

