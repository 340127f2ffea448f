/*
 * Builds the trackbar as a Qt slider from 0 to 100, with ticks below unless TBS_NOTICKS is set,
 * and lets the program move it.
 */
#include "platform/mfc/CSliderCtrl.h"

#include <QSlider>

#include "platform/mfc/ControlMakers.h"
#include "platform/mfc/ControlWidgets.h"
#include "platform/mfc/WindowStyles.h"

using tess_mfc::As;
using tess_mfc::Made;

namespace tess_mfc {

Made MakeSlider(const char*, std::uint32_t style) {
    auto* slider = new QSlider((style & TBS_VERT) ? Qt::Vertical : Qt::Horizontal);
    slider->setRange(0, 100);
    if (!(style & TBS_NOTICKS)) slider->setTickPosition(QSlider::TicksBelow);
    return {std::make_unique<CSliderCtrl>(), slider};
}

}  // namespace tess_mfc

void CSliderCtrl::SetPos(int pos) {
    if (auto* slider = As<QSlider>(this)) {
        QSignalBlocker quiet(slider);  // set by the program: no scroll message
        // Qt bounds the value to the slider's range, so 150 on a range of 0 to 100 ends at 100.
        slider->setValue(pos);
    }
}
