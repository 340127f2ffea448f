/*
 * Turns a template's font and dialog units into Qt fonts and pixels; the base units measured from
 * the font are the factors both conversions use.
 */
#include "platform/mfc/DialogUnits.h"

#include <QApplication>
#include <QFontMetrics>
#include <algorithm>
#include <cstring>

namespace tess_mfc {

DialogBaseUnits BaseUnitsOf(const QFont& font) {
    QFontMetrics metrics(font);
    // Two alphabets over 26 give twice the average width, and the last step halves it with
    // rounding: 338 pixels give 13, then 7.
    int width = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return {std::max(1, (width / 26 + 1) / 2), std::max(1, metrics.height())};
}

QFont DialogFont(const char* name, int pointSize, int weight, bool italic) {
    QFont font = QApplication::font();
    static const char* const kSystemNames[] = {"MS Shell Dlg", "MS Shell Dlg 2", "MS Sans Serif",
                                               "Microsoft Sans Serif"};
    bool system = !name || !*name;
    // The flag is tested first so that strcmp never gets a null name.
    for (const char* s : kSystemNames) system = system || std::strcmp(name, s) == 0;
    if (!system) font.setFamily(QString::fromUtf8(name));
    if (pointSize > 0) font.setPointSize(pointSize);
    if (weight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 100, 900)));
    font.setItalic(italic);
    return font;
}

// Rounded to the nearest pixel, as the system does.
int DialogUnitsToPixelsX(int units, const DialogBaseUnits& base) {
    // Widened so the product can't overflow. 5 units at base 7 make 35, and 37 / 4 gives 9; -5
    // units give -9, because the offset follows the sign.
    long long v = static_cast<long long>(units) * base.x;
    return static_cast<int>(v >= 0 ? (v + 2) / 4 : (v - 2) / 4);
}

int DialogUnitsToPixelsY(int units, const DialogBaseUnits& base) {
    long long v = static_cast<long long>(units) * base.y;
    return static_cast<int>(v >= 0 ? (v + 4) / 8 : (v - 4) / 8);
}

}  // namespace tess_mfc
