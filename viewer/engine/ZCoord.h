#pragma once

#include "core/ui/PResolution.h"

// A point with the resolution of each axis.
class ZCoord {
  public:
    virtual ~ZCoord() = default;
    // Expresses both resolutions in the unit.
    void SetUnits(int unit) {
        m_xResolution.SetUnit(unit);
        m_yResolution.SetUnit(unit);
    }

    double m_dX = 0.0;
    double m_dY = 0.0;
    PResolution m_xResolution;
    PResolution m_yResolution;
};
