// Where a page lands: the file's page box and the layout options give the page size, the
// corner that goes to the origin and the scale.
#include <string>

#include "core/units/Quantity.h"
#include "jobs/rip/PluginRIP.h"

namespace {

struct BoxName {
    const char* option;
    int box;
};
constexpr BoxName kPdfBoxes[] = {
    {"cropBox", kCropBox}, {"trimBox", kTrimBox}, {"bleedBox", kBleedBox}, {"artBox", kArtBox}};

double Points(const QBXOptsDb& job, const char* key) {
    const char* text = job.GetString(key, "");
    return Ostrel::Quantity(std::string_view(text), Ostrel::Unit_Inch, Ostrel::Unit_None)
        .ValueIn(Ostrel::Unit_Point, Ostrel::Unit_None);
}

double Factor(const QBXOptsDb& job, const char* key) {
    const char* text = job.GetString(key, "");
    return Ostrel::Quantity(std::string_view(text), Ostrel::Unit_Percent, Ostrel::Unit_None)
               .ValueIn(Ostrel::Unit_Percent, Ostrel::Unit_None) /
           100.0;
}

}  // namespace

int PluginRIP::ComputePlacement(double* width, double* height, double* llx, double* lly, double* scaleX, double* scaleY,
                                int page) {
    ColorUsageFile info;
    m_colorUsage.GetFileInfo(m_input, info);
    int box = kMediaBox;
    if (info.GetKind() == ColorUsageFile::kKindPdf) {
        const std::string option = m_jobOptions.GetString("layPageSize", "");
        for (const BoxName& name : kPdfBoxes)
            if (option == name.option) box = name.box;
    }
    const size_t index = page < 0 ? 0 : size_t(page);
    const PageBox* given = info.GetPageBox(index, size_t(box));
    const int rotation = page < 0 ? 0 : info.GetPageRotation(index);

    // A box the analysis could not give is a US Letter page.
    double x1 = 0, y1 = 0, x2 = 612, y2 = 792;
    if (given && given->valid) x1 = given->x1, y1 = given->y1, x2 = given->x2, y2 = given->y2;
    if (info.GetKind() != ColorUsageFile::kKindPdf) {
        const double a = x1, b = y1, c = x2, d = y2;
        if (rotation == 90) x1 = b, y1 = -c, x2 = d, y2 = -a;
        else if (rotation == 180) x1 = -c, y1 = -d, x2 = -a, y2 = -b;
        else if (rotation == 270) x1 = -d, y1 = a, x2 = -b, y2 = c;
    }
    // A box without area has no scale; the page is refused rather than divided by zero.
    if (!(x2 - x1 > 0) || !(y2 - y1 > 0)) return -1;

    *llx = x1;
    *lly = y1;
    *scaleX = *scaleY = 1;
    if (std::string(m_jobOptions.GetString("layScale", "")) != "percentage") {
        *width = Points(m_jobOptions, "layPgSzWidth");
        *height = Points(m_jobOptions, "layPgSzHeight");
        *scaleX = *width / (x2 - x1);
        *scaleY = *height / (y2 - y1);
        if (m_jobOptions.GetBool("layScaleConstrain")) *scaleX = *scaleY = std::min(*scaleX, *scaleY);
    } else {
        *width = x2 - x1;
        *height = y2 - y1;
        *scaleX = Factor(m_jobOptions, "layScaleWidth");
        *scaleY = Factor(m_jobOptions, "layScaleHeight");
        if (rotation == 90 || rotation == 270) std::swap(*scaleX, *scaleY);
        *width *= *scaleX;
        *height *= *scaleY;
    }
    return 0;
}
