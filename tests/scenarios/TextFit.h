// Whether a control shows all of its text: its font measured against its rectangle, as the
// operator sees a text cut off at the control's edge.
#pragma once

#include <string>
#include <vector>

class QWidget;

namespace scenario {

// The texts cut among window's controls (its direct children): a one-line text wider than its
// control, a wrapping label's text in more lines than its height shows, a grid cell's text
// wider than its column. Empty texts and texts with a '%' (filled in at run time) are left out.
std::vector<std::string> CutTexts(QWidget* window);

}  // namespace scenario
