/*
 * Puts one edit class over two Qt widgets, a QLineEdit for a single line and a QPlainTextEdit for
 * many. MakeEdit chooses between them from the style, and the methods find out which one they have
 * by casting the widget. With neither, setters do nothing and getters give an empty text or zeros.
 * Text bound for the multi-line widget goes through EditLines first.
 */
#include "platform/mfc/CEdit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <algorithm>

#include "platform/mfc/ControlMakers.h"
#include "platform/mfc/ControlWidgets.h"
#include "platform/mfc/WindowStyles.h"

using tess_mfc::As;
using tess_mfc::C;
using tess_mfc::kDataRole;
using tess_mfc::Made;
using tess_mfc::Q;

namespace {

// A multi-line edit's text as the system's edit control shows it: a line ends with CR LF (or
// LF), and a CR before them, or on its own, ends no line ("a\r\r\nb" is two lines).
QString EditLines(const char* text) {
    QString lines = QString::fromUtf8(text ? text : "");
    // Both "a\r\nb" and "a\r\r\nb" become "a\nb", so a line end counts as one character in
    // selection positions.
    lines.remove(QLatin1Char('\r'));
    return lines;
}

}  // namespace

namespace tess_mfc {

Made MakeEdit(const char* text, std::uint32_t style) {
    auto wnd = std::make_unique<CEdit>();
    if (style & ES_MULTILINE) {
        auto* edit = new QPlainTextEdit(EditLines(text));
        edit->setReadOnly(style & ES_READONLY);
        return {std::move(wnd), edit};
    }
    auto* edit = new QLineEdit(Q(text));
    edit->setReadOnly(style & ES_READONLY);
    // Password and right alignment are applied to the single-line widget only.
    if (style & ES_PASSWORD) edit->setEchoMode(QLineEdit::Password);
    if (style & ES_RIGHT) edit->setAlignment(Qt::AlignRight);
    return {std::move(wnd), edit};
}

}  // namespace tess_mfc

void CEdit::SetWidgetText(const char* text) {
    if (auto* edit = As<QLineEdit>(this)) edit->setText(Q(text));
    else if (auto* plain = As<QPlainTextEdit>(this)) plain->setPlainText(EditLines(text));
}

CString CEdit::GetWidgetText() const {
    if (auto* edit = As<QLineEdit>(this)) return C(edit->text());
    if (auto* plain = As<QPlainTextEdit>(this)) return C(plain->toPlainText());
    return {};
}

// A negative start drops the selection; an end that is negative or past the text means the text's
// end. SetSel(0, -1) on "abcd" selects all four characters.
void CEdit::SetSel(int start, int end, BOOL noScroll) {
    if (auto* edit = As<QLineEdit>(this)) {
        if (start < 0) {
            edit->deselect();
            return;
        }
        int length = edit->text().size();
        int last = end < 0 || end > length ? length : end;
        // Qt takes a length here, not an end position.
        edit->setSelection(start, last - start);
    } else if (auto* plain = As<QPlainTextEdit>(this)) {
        QTextCursor cursor = plain->textCursor();
        // The count includes the paragraph end that even an empty document has, so one less is the
        // last valid position.
        const int length = plain->document()->characterCount() - 1;
        if (start < 0) {
            cursor.clearSelection();
        } else {
            cursor.setPosition(std::min(start, length));
            // The first setPosition moves both anchor and caret, this one the caret alone, which
            // makes the selection. The cursor is a copy, so nothing shows until setTextCursor.
            cursor.setPosition(end < 0 || end > length ? length : end, QTextCursor::KeepAnchor);
        }
        plain->setTextCursor(cursor);
        if (!noScroll) plain->ensureCursorVisible();
    }
}

void CEdit::GetSel(int& start, int& end) const {
    start = end = 0;
    if (auto* edit = As<QLineEdit>(this)) {
        // Without a selection selectionStart would give -1, so the caret serves as both ends.
        start = end = edit->cursorPosition();
        if (edit->hasSelectedText()) {
            start = edit->selectionStart();
            end = start + static_cast<int>(edit->selectedText().size());
        }
    } else if (auto* plain = As<QPlainTextEdit>(this)) {
        start = plain->textCursor().selectionStart();
        end = plain->textCursor().selectionEnd();
    }
}

DWORD CEdit::GetSel() const {
    int start, end;
    GetSel(start, end);
    // Start goes in the low 16 bits and end in the high 16; positions above 65535 need the
    // two-argument form.
    return static_cast<DWORD>(MAKELONG(start, end));
}

void CEdit::SetReadOnly(BOOL readOnly) {
    if (auto* edit = As<QLineEdit>(this)) edit->setReadOnly(readOnly);
    if (auto* plain = As<QPlainTextEdit>(this)) plain->setReadOnly(readOnly);
}

void CEdit::ReplaceSel(const char* text) {
    // With nothing selected, the text goes in at the caret.
    if (auto* edit = As<QLineEdit>(this)) edit->insert(Q(text));
    if (auto* plain = As<QPlainTextEdit>(this)) plain->insertPlainText(EditLines(text));
}
