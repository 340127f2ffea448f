// What the operator reads off the screen: the texts and marks of controls, the rows of lists
// and trees, and where a row lies for the pointer.
#pragma once

#include <QPoint>
#include <QString>
#include <string>
#include <vector>

class QWidget;

namespace scenario {

// The control of that id that shows inside window (on whichever page shows), or null.
QWidget* Shown(QWidget* window, int id);
// An edit's, a combo box's current, a button's or a label's text.
std::string Text(const QWidget* control);
bool Checked(const QWidget* control);
// A list's or a tree's visible rows, each "column 1|column 2|..."; a tree's items depth first.
std::vector<std::string> Rows(const QWidget* list);
// The centre of the row whose first column reads text, in the coordinates of the list's
// viewport (the widget the pointer lands on), and that viewport; null when no row reads so.
QWidget* RowAt(QWidget* list, const std::string& text, QPoint* centre);

}  // namespace scenario
