/*
 * Builds a scroll bar control as a Qt scroll bar, vertical with SBS_VERT and horizontal otherwise.
 */
#include "platform/mfc/CScrollBar.h"

#include <QScrollBar>

#include "platform/mfc/ControlMakers.h"
#include "platform/mfc/WindowStyles.h"

namespace tess_mfc {

Made MakeScrollBar(const char*, std::uint32_t style) {
    auto* bar = new QScrollBar((style & SBS_VERT) ? Qt::Vertical : Qt::Horizontal);
    return {std::make_unique<CScrollBar>(), bar};
}

}  // namespace tess_mfc
