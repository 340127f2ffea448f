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
QFont DialogFont(const char* name, int pointSize);
int DialogUnitsToPixelsX(int units, const DialogBaseUnits& base);
int DialogUnitsToPixelsY(int units, const DialogBaseUnits& base);

}  // namespace tess_mfc
