// Dialog units: a quarter of the dialog font's average character width across, an eighth of
// its height down.
#pragma once

#include <QFont>

namespace tess_mfc {

struct DialogBaseUnits {
    int x;  // average character width in pixels
    int y;  // character height in pixels
};

DialogBaseUnits BaseUnitsOf(const QFont& font);
// The font a template names: the system's dialog font names stand for the application's font.
// weight 0 is the normal weight; otherwise 100 (thin) to 900 (heavy) as templates give it.
QFont DialogFont(const char* name, int pointSize, int weight = 0, bool italic = false);
int DialogUnitsToPixelsX(int units, const DialogBaseUnits& base);
int DialogUnitsToPixelsY(int units, const DialogBaseUnits& base);

}  // namespace tess_mfc
