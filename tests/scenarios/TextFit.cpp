#include "tests/scenarios/TextFit.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QWidget>
#include <algorithm>

#include "platform/mfc/CWnd.h"
#include "platform/mfc/grid/GridCtrl.h"
#include "tests/scenarios/Operator.h"

namespace scenario {
namespace {

// A text as shown, without its mnemonic marks; false for one not to check.
bool Checked(QString* text) {
    text->remove('&');
    return !text->isEmpty() && !text->contains('%');
}

// The width a control's text takes on one line, with the room its kind gives the text.
int TextRoom(QWidget* control, int* needed) {
    const QFontMetrics metrics(control->font());
    QString text;
    int extra = 0;
    if (auto* check = qobject_cast<QCheckBox*>(control)) {
        text = check->text();
        extra = control->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, control) +
                control->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, control);
    } else if (auto* radio = qobject_cast<QRadioButton*>(control)) {
        text = radio->text();
        extra = control->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, control) +
                control->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, control);
    } else if (auto* push = qobject_cast<QPushButton*>(control)) {
        text = push->text();
        extra = 2 * control->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, control) / 2;
    } else if (auto* label = qobject_cast<QLabel*>(control); label && !label->wordWrap()) {
        text = label->text();
    } else {
        return -1;
    }
    if (!Checked(&text)) return -1;
    *needed = metrics.horizontalAdvance(text) + extra;
    return control->width();
}

// The lines a word-wrapped label's text breaks into at its width, and the lines its height
// shows; -1 for any other control.
int WrappedLines(QWidget* control, int* shown) {
    auto* label = qobject_cast<QLabel*>(control);
    if (!label || !label->wordWrap()) return -1;
    QString text = label->text();
    if (!Checked(&text)) return -1;
    const QFontMetrics metrics(label->font());
    const QRect area =
        label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    const QRect wrapped = metrics.boundingRect(QRect(0, 0, area.width(), 1 << 20), Qt::TextWordWrap, text);
    // A word wider than the label is cut however many lines it has.
    if (wrapped.width() > area.width()) return 1 << 20;
    *shown = std::max(1, area.height() / metrics.height());
    return (wrapped.height() + metrics.height() / 2) / metrics.lineSpacing();
}

// A grid's cells whose text is wider than their column (less the room the cell keeps at its
// sides).
void CutCells(CGridCtrl& grid, std::vector<std::string>& faults) {
    constexpr int kCellSides = 6;
    const QFontMetrics metrics(grid.GetWidget()->font());
    for (int row = 0; row < grid.GetRowCount(); ++row)
        for (int column = 0; column < grid.GetColumnCount(); ++column) {
            const QString text = QString::fromUtf8(grid.GetItemText(row, column).str().c_str());
            const int needed = metrics.horizontalAdvance(text) + kCellSides;
            if (!text.isEmpty() && needed > grid.GetColumnWidth(column))
                faults.push_back(Describe(grid.GetWidget()) + ": cell " + std::to_string(row) + "," +
                                 std::to_string(column) + " \"" + text.toStdString() + "\" needs " +
                                 std::to_string(needed) + " pixels of " + std::to_string(grid.GetColumnWidth(column)));
        }
}

}  // namespace

std::vector<std::string> CutTexts(QWidget* window) {
    std::vector<std::string> faults;
    for (QWidget* w : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        CWnd* wnd = CWnd::FromWidget(w);
        if (!wnd || w->isHidden()) continue;
        if (auto* grid = dynamic_cast<CGridCtrl*>(wnd)) CutCells(*grid, faults);
        int needed = 0;
        const int room = TextRoom(w, &needed);
        if (room >= 0 && needed > room)
            faults.push_back(Describe(w) + ": its text needs " + std::to_string(needed) + " pixels of " +
                             std::to_string(room));
        int shown = 0;
        const int lines = WrappedLines(w, &shown);
        if (lines > shown)
            faults.push_back(Describe(w) + ": its text wraps to " + std::to_string(lines) + " lines, of which " +
                             std::to_string(shown) + " show");
    }
    return faults;
}

}  // namespace scenario
