/*
 * Runs the file and folder choosers, either through Qt's dialogs or, while a DialogScript is
 * running, from its answers with no dialog shown. DoModal leaves the accepted paths in m_chosen
 * and the filter used in m_ofn.nFilterIndex. The name getters work on the first path, while
 * GetStartPosition and GetNextPathName walk them all. In both branches OnFileNameOK can turn a
 * choice down, and the loop then asks again.
 */
#include "platform/mfc/CFileDialog.h"

#include <QFileDialog>
#include <QStringList>

#include "platform/mfc/DialogScript.h"
#include "platform/mfc/MessageBoxes.h"

namespace {

// "Name|*.ps;*.eps|All|*.*||" becomes Qt's "Name (*.ps *.eps);;All (*)".
QString QtFilter(const std::string& filter) {
    QStringList parts = QString::fromUtf8(filter).split('|');
    QStringList out;
    // Names and patterns alternate. The example splits into six parts, the last two empty, so the
    // loop stops at the empty name at index 4. A last name without a pattern is left out.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) break;
        QString patterns = parts[i + 1];
        // Qt would want a dot in the name for "*.*", so files without an extension would be
        // hidden.
        patterns.replace(';', ' ').replace("*.*", "*");
        out << parts[i] + " (" + patterns + ")";
    }
    return out.join(";;");
}

std::string Title(const char* title, const char* fallback) { return title && *title ? title : fallback; }

std::string FileNameOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

CFileDialog::CFileDialog(BOOL openFileDialog, const char* defaultExt, const char* fileName, DWORD flags,
                         const char* filter, CWnd* parent)
    : m_open(openFileDialog),
      m_defaultExt(defaultExt ? defaultExt : ""),
      m_fileName(fileName ? fileName : ""),
      m_filter(filter ? filter : ""),
      m_parentWnd(parent) {
    // The rest of m_ofn is public and read in DoModal, so a caller can set title, folder and
    // filter index until then.
    m_ofn.Flags = flags;
}

INT_PTR CFileDialog::DoModal() {
    std::string title = Title(m_ofn.lpstrTitle, m_open ? "Open" : "Save As");
    m_chosen.clear();
    if (tess_mfc::DialogScript* script = tess_mfc::DialogScript::Current()) {
        unsigned filter = m_ofn.nFilterIndex;
        for (;;) {
            auto answer = script->TakeChooserAnswer(title, filter);
            if (!answer) return IDCANCEL;
            m_chosen = *answer;
            // Stored before OnFileNameOK, so that an override sees the filter that goes with the
            // name.
            m_ofn.nFilterIndex = filter;
            if (!OnFileNameOK()) return IDOK;
        }
    }
    QFileDialog dialog(m_parentWnd ? m_parentWnd->GetWidget() : nullptr, QString::fromUtf8(title));
    dialog.setAcceptMode(m_open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // When saving, Qt's default mode stays, which accepts a name that does not exist yet.
    if (m_open)
        dialog.setFileMode((m_ofn.Flags & OFN_ALLOWMULTISELECT) ? QFileDialog::ExistingFiles
                                                                : QFileDialog::ExistingFile);
    // Without SkipEmptyParts an empty filter would give a list holding one empty string, not an
    // empty list.
    QStringList filters = QtFilter(m_filter).split(";;", Qt::SkipEmptyParts);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // The filter index counts from 1; 0 or one past the list takes the first.
        qsizetype index = m_ofn.nFilterIndex >= 1 && m_ofn.nFilterIndex <= filters.size() ? m_ofn.nFilterIndex - 1 : 0;
        dialog.selectNameFilter(filters[index]);
    }
    if (!m_defaultExt.empty()) dialog.setDefaultSuffix(QString::fromUtf8(m_defaultExt));
    if (m_ofn.lpstrInitialDir) dialog.setDirectory(QString::fromUtf8(m_ofn.lpstrInitialDir));
    if (!m_fileName.empty()) dialog.selectFile(QString::fromUtf8(m_fileName));
    // Qt asks before overwriting unless told not to, so the missing flag has to switch that off.
    if (!(m_ofn.Flags & OFN_OVERWRITEPROMPT)) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!m_acceptText.empty()) dialog.setLabelText(QFileDialog::Accept, QString::fromUtf8(m_acceptText));
    for (;;) {
        if (dialog.exec() != QDialog::Accepted) return IDCANCEL;
        // Back to counting from 1: the second filter is found at 1 and stored as 2. With no
        // filters the search gives -1 and the index stays as it was.
        if (qsizetype chosen = filters.indexOf(dialog.selectedNameFilter()); chosen >= 0)
            m_ofn.nFilterIndex = static_cast<DWORD>(chosen + 1);
        // A choice that was turned down has left its paths here.
        m_chosen.clear();
        for (const QString& file : dialog.selectedFiles()) m_chosen.push_back(file.toStdString());
        if (m_chosen.empty()) return IDCANCEL;
        if (!OnFileNameOK()) return IDOK;
    }
}

void CFileDialog::SetControlText(int id, const char* text) {
    // Other ids are ignored. The text is kept for DoModal, so it must be set before; an empty one
    // leaves Qt's own label.
    if (id == IDOK) m_acceptText = text ? text : "";
}

CString CFileDialog::GetPathName() const { return m_chosen.empty() ? CString() : CString(m_chosen.front()); }

CString CFileDialog::GetFileName() const { return CString(FileNameOf(GetPathName().str())); }

CString CFileDialog::GetFileExt() const {
    std::string name = FileNameOf(GetPathName().str());
    size_t dot = name.rfind('.');
    // Only the last dot counts: "a.tar.gz" gives "gz" here and "a.tar" in GetFileTitle.
    return dot == std::string::npos ? CString() : CString(name.substr(dot + 1));
}

CString CFileDialog::GetFileTitle() const {
    std::string name = FileNameOf(GetPathName().str());
    // Without a dot rfind gives npos, and substr then returns the whole name.
    return CString(name.substr(0, name.rfind('.')));
}

CString CFileDialog::GetFolderPath() const {
    std::string path = GetPathName().str();
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? CString() : CString(path.substr(0, slash));
}

// A position is the index of the next name plus one, so that null ends the walk.
POSITION CFileDialog::GetStartPosition() const {
    return m_chosen.empty() ? nullptr : reinterpret_cast<POSITION>(std::uintptr_t{1});
}

CString CFileDialog::GetNextPathName(POSITION& pos) const {
    auto index = reinterpret_cast<std::uintptr_t>(pos) - 1;
    // A null position wraps round to a huge index in the subtraction and is caught here. With two
    // names, position 1 gives the first and moves on to 2, which gives the second and ends at
    // null.
    if (!pos || index >= m_chosen.size()) {
        pos = nullptr;
        return CString();
    }
    pos = index + 1 < m_chosen.size() ? reinterpret_cast<POSITION>(index + 2) : nullptr;
    return CString(m_chosen[index]);
}

INT_PTR AfxChooseFolder(CWnd* parent, const char* title, const char* initialFolder, CString& result) {
    std::string caption = Title(title, "Select Folder");
    if (tess_mfc::DialogScript* script = tess_mfc::DialogScript::Current()) {
        // The script is told the starting folder before its answer is taken.
        script->NoteChooserStart(initialFolder ? initialFolder : "");
        auto answer = script->TakeChooserAnswer(caption);
        if (!answer) return IDCANCEL;
        result = CString(answer->front());
        return IDOK;
    }
    QString folder =
        QFileDialog::getExistingDirectory(parent ? parent->GetWidget() : nullptr, QString::fromUtf8(caption),
                                          QString::fromUtf8(initialFolder ? initialFolder : ""));
    // Qt returns an empty string when the user cancels; result then keeps its old value.
    if (folder.isEmpty()) return IDCANCEL;
    result = CString(folder.toStdString());
    return IDOK;
}
