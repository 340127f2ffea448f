#pragma once

#include <string>

#include "core/ui/PResolution.h"

// What is known about an opened image. Width and height are its physical size in the units of
// the x and the y resolution, -1.0 when not given.
struct ZImageDescription {
    std::string m_sPath;  // the file path, or the name the image was opened under
    std::string m_sTitle;
    std::string m_sCreator;  // "Microsoft", "TIFF", "Merge"
    std::string m_sFormat;   // "DDB"
    std::string m_sKind;     // "CT", "FP", "HC", "LW", "8-bit"
    PResolution m_xResolution;
    PResolution m_yResolution;
    double m_dWidth = -1.0;
    double m_dHeight = -1.0;
};
