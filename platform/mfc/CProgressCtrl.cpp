/*
 * Makes a QProgressBar together with its control object and reads or moves it through As,
 * answering 0 when there is no such widget.
 */
#include "platform/mfc/CProgressCtrl.h"

#include <QProgressBar>
#include <algorithm>

#include "platform/mfc/ControlMakers.h"
#include "platform/mfc/ControlWidgets.h"
#include "platform/mfc/WindowStyles.h"

using tess_mfc::As;
using tess_mfc::Made;

namespace tess_mfc {

Made MakeProgress(const char*, std::uint32_t style) {
    auto* bar = new QProgressBar;
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    if (style & PBS_VERTICAL) bar->setOrientation(Qt::Vertical);
    return {std::make_unique<CProgressCtrl>(), bar};
}

}  // namespace tess_mfc

int CProgressCtrl::SetPos(int pos) {
    auto* bar = As<QProgressBar>(this);
    if (!bar) return 0;
    int previous = bar->value();
    // QProgressBar ignores a value outside its range, so it is clamped first: 150 becomes 100 and
    // -5 becomes 0.
    bar->setValue(std::clamp(pos, bar->minimum(), bar->maximum()));
    return previous;
}
int CProgressCtrl::GetPos() const { return As<QProgressBar>(this) ? As<QProgressBar>(this)->value() : 0; }
