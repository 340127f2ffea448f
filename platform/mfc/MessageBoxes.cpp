/*
 * Carries the program's message boxes to Qt. AfxMessageBox finds the text, adds the main window
 * and the stored caption, and calls MessageBoxA, whose sink shows the box. InstallQtMessageBoxes
 * makes QtMessageBox that sink; it builds the buttons from the type bits and turns the clicked one
 * back into its Win32 answer.
 */
#include "platform/mfc/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <string>

#include "platform/mfc/CWinApp.h"
#include "platform/mfc/FrameworkStrings.h"
#include "platform/mfc/ResourceTables.h"

namespace {

// The program names it at start-up.
std::string g_caption;

struct ButtonText {
    int answer;
    const char* text;
};
constexpr ButtonText kButtons[] = {{IDOK, "OK"},        {IDCANCEL, "Cancel"},       {IDABORT, "&Abort"},
                                   {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"},      {IDYES, "&Yes"},
                                   {IDNO, "&No"},       {IDTRYAGAIN, "&Try Again"}, {IDCONTINUE, "&Continue"}};

// The buttons of each box type, in the order the type names them.
std::vector<int> ButtonsOf(UINT type) {
    // The box type is a number within the masked bits, not a set of flags, so it is compared
    // whole. MB_OK and unknown types get the single OK button.
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default: return {IDOK};
    }
}

QMessageBox::Icon IconOf(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

int QtMessageBox(HWND owner, const char* text, const char* caption, unsigned type) {
    CWnd* parent = CWnd::FromHandle(owner);
    QMessageBox box(IconOf(type), QString::fromUtf8(caption), QString::fromUtf8(text), QMessageBox::NoButton,
                    parent ? parent->GetWidget() : nullptr);
    // Remembers which answer each button stands for, since Qt reports the click as a button
    // pointer.
    std::vector<std::pair<QAbstractButton*, int>> buttons;
    std::vector<int> answers = ButtonsOf(type);
    // Going through the answers on the outside adds the buttons in the type's order, not the
    // table's.
    for (int answer : answers)
        for (const ButtonText& b : kButtons)
            if (b.answer == answer)
                buttons.emplace_back(
                    box.addButton(QString::fromUtf8(b.text),
                                  answer == IDCANCEL ? QMessageBox::RejectRole : QMessageBox::AcceptRole),
                    answer);
    int def = Win32MessageBoxDefaultAnswer(type);
    for (auto& [button, answer] : buttons)
        if (answer == def) box.setDefaultButton(static_cast<QPushButton*>(button));
    box.exec();
    for (auto& [button, answer] : buttons)
        if (box.clickedButton() == button) return answer;
    // Reached when the box ended without a click on one of its buttons. A lone OK button still
    // answers IDOK; other boxes answer IDCANCEL, even MB_YESNO, which has no such button.
    return answers.size() == 1 ? answers[0] : IDCANCEL;
}

}  // namespace

// The help id is accepted but not used. Without a main window the box has no owner.
int AfxMessageBox(const char* text, UINT type, UINT) {
    CWnd* main = AfxGetMainWnd();
    return MessageBoxA(main ? main->GetSafeHwnd() : nullptr, text, g_caption.c_str(), type);
}

int AfxMessageBox(UINT id, UINT type, UINT helpId) {
    const char* text = tess_mfc::FindString(id);
    if (!text) text = tess_mfc::FrameworkPrompt(id);
    // Kept in a local so that its characters outlive the call below; an unknown id 500 shows
    // "String 500".
    std::string fallback = "String " + std::to_string(id);
    return AfxMessageBox(text ? text : fallback.c_str(), type, helpId);
}

void AfxSetMessageBoxCaption(const char* caption) { g_caption = caption ? caption : ""; }

namespace tess_mfc {
void InstallQtMessageBoxes() {
    // Setting a sink returns the one it replaces, so the new one goes in first and an earlier one
    // is put back. Calling this twice therefore changes nothing.
    MessageBoxSink previous = Win32SetMessageBoxSink(QtMessageBox);
    // A sink set before (a test's script) stays in charge.
    if (previous) Win32SetMessageBoxSink(previous);
}
}  // namespace tess_mfc
