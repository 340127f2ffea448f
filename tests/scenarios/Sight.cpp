/*
 * Turns Qt widgets into what an operator could read or point at: strings, check marks, row lists
 * and a click point. Shown finds a control by its dialog id, and its result can go straight into
 * the readers, which take null and answer with an empty text, false, no rows or null. Trees are
 * walked by one helper, so Rows and RowAt skip the same hidden items.
 */
#include "tests/scenarios/Sight.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <functional>

#include "platform/mfc/CWnd.h"

namespace scenario {
namespace {

std::string RowText(const QTreeWidgetItem* item) {
    std::string row;
    // Empty columns keep their separator: "a", "" and "c" give "a||c".
    for (int c = 0; c < item->columnCount(); ++c) row += (c ? "|" : "") + item->text(c).toStdString();
    return row;
}

void EachItem(const QTreeWidget* tree, const std::function<void(QTreeWidgetItem*)>& visit) {
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        // A hidden item takes its whole subtree with it. Folding is not hiding, so the children of
        // a collapsed item are still visited.
        if (item->isHidden()) return;
        visit(item);
        for (int i = 0; i < item->childCount(); ++i) walk(item->child(i));
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i) walk(tree->topLevelItem(i));
}

}  // namespace

QWidget* Shown(QWidget* window, int id) {
    if (!window) return nullptr;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const CWnd* wnd = CWnd::FromWidget(w);
        // isVisible also needs every ancestor to be shown, so an id used on two pages finds the
        // one on the page in front.
        if (wnd && wnd->GetDlgCtrlID() == id && w->isVisible()) return w;
    }
    return nullptr;
}

std::string Text(const QWidget* control) {
    if (!control) return "";
    if (auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text().toStdString();
    if (auto* combo = qobject_cast<const QComboBox*>(control)) return combo->currentText().toStdString();
    if (auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text().toStdString();
    if (auto* label = qobject_cast<const QLabel*>(control)) return label->text().toStdString();
    if (auto* text = qobject_cast<const QPlainTextEdit*>(control)) return text->toPlainText().toStdString();
    // Reached only by widgets of none of the Qt kinds above; the window title is the last resort.
    if (const CWnd* wnd = CWnd::FromWidget(control)) {
        CString caption;
        wnd->GetWindowText(caption);
        return caption.str();
    }
    return control->windowTitle().toStdString();
}

bool Checked(const QWidget* control) {
    auto* button = qobject_cast<const QAbstractButton*>(control);
    // A button that cannot be checked reads as false.
    return button && button->isChecked();
}

std::vector<std::string> Rows(const QWidget* list) {
    std::vector<std::string> rows;
    if (auto* tree = qobject_cast<const QTreeWidget*>(list)) {
        EachItem(tree, [&](QTreeWidgetItem* item) { rows.push_back(RowText(item)); });
    } else if (auto* plain = qobject_cast<const QListWidget*>(list)) {
        for (int i = 0; i < plain->count(); ++i)
            if (!plain->item(i)->isHidden()) rows.push_back(plain->item(i)->text().toStdString());
    }
    return rows;
}

// Writes centre only when a row is found.
QWidget* RowAt(QWidget* list, const std::string& text, QPoint* centre) {
    if (auto* tree = qobject_cast<QTreeWidget*>(list)) {
        QTreeWidgetItem* found = nullptr;
        EachItem(tree, [&](QTreeWidgetItem* item) {
            // The walk cannot stop early, so the test of found keeps the first of several equal
            // rows.
            if (!found && item->text(0).toStdString() == text) found = item;
        });
        if (!found) return nullptr;
        // Scroll first: the item's rectangle is in viewport coordinates and moves with the
        // scrolling.
        tree->scrollToItem(found);
        *centre = tree->visualItemRect(found).center();
        return tree->viewport();
    }
    if (auto* plain = qobject_cast<QListWidget*>(list)) {
        // The whole text must match, so "plates" does not find "plates.ps".
        const auto items = plain->findItems(QString::fromStdString(text), Qt::MatchExactly);
        if (items.isEmpty()) return nullptr;
        plain->scrollToItem(items.front());
        *centre = plain->visualItemRect(items.front()).center();
        return plain->viewport();
    }
    return nullptr;
}

}  // namespace scenario
