/*
 * Runs the program from start to exit and keeps what all of it shares: the document templates, the
 * recent files and the profile. Constructing a CWinApp registers it in g_app, so one must exist
 * before AfxWinMain is called. AfxWinMain then sets up Qt, runs the init steps and the event loop,
 * and ends with ExitInstance, which saves the recent files. The profile methods all go through the
 * string pair, GetProfileString and WriteProfileString, which opens the settings file anew for
 * each call.
 */
#include "platform/mfc/CWinApp.h"

#include <QApplication>
#include <QSettings>
#include <algorithm>
#include <cstdlib>

#include "platform/mfc/CCmdUI.h"
#include "platform/mfc/CDocTemplate.h"
#include "platform/mfc/CDocument.h"

#include "platform/mfc/MessageBoxes.h"
#include "platform/mfc/ViewPrinting.h"

namespace {
CWinApp* g_app = nullptr;
// Set only when EnsureQtApplication had to create the application itself; one made elsewhere is
// not deleted here.
std::unique_ptr<QApplication> g_ownedQt;
}  // namespace

CWinApp::CWinApp(const char* appName) : m_pszAppName(appName) { g_app = this; }

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
ON_UPDATE_COMMAND_UI(ID_FILE_MRU_FILE1, OnUpdateRecentFileMenu)
ON_COMMAND_EX_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, OnOpenRecentFile)
END_MESSAGE_MAP()

CWinApp::~CWinApp() {
    delete m_pRecentFileList;
    m_templates.clear();
    // The list and the templates go first, while AfxGetApp still answers this object. If another
    // application object was constructed later, g_app is its own and stays.
    if (g_app == this) g_app = nullptr;
}

void CWinApp::AddDocTemplate(CDocTemplate* docTemplate) { m_templates.emplace_back(docTemplate); }

POSITION CWinApp::GetFirstDocTemplatePosition() const {
    return m_templates.empty() ? nullptr : tess_mfc::PositionOf(0);
}

CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& pos) const {
    // pos holds an index: with two templates, index 0 answers the first and moves pos to 1, index
    // 1 answers the second and sets pos to null, which ends the caller's loop.
    std::size_t i = tess_mfc::IndexOf(pos);
    CDocTemplate* result = i < m_templates.size() ? m_templates[i].get() : nullptr;
    pos = i + 1 < m_templates.size() ? tess_mfc::PositionOf(i + 1) : nullptr;
    return result;
}

BOOL CWinApp::SaveAllModified() {
    // Stops at the first refusal, so the templates after it are not asked.
    for (auto& t : m_templates)
        if (!t->SaveAllModified()) return FALSE;
    return TRUE;
}

void CWinApp::CloseAllDocuments(BOOL endSession) {
    for (auto& t : m_templates) t->CloseAllDocuments(endSession);
}

int CWinApp::ExitInstance() {
    SaveStdProfileSettings();
    return 0;
}

void CWinApp::LoadStdProfileSettings(UINT size) {
    delete m_pRecentFileList;
    m_pRecentFileList = nullptr;
    if (size == 0) return;
    // The cap of 16 matches the command range ID_FILE_MRU_FILE1 to ID_FILE_MRU_FILE16 in the
    // message map.
    m_pRecentFileList =
        new CRecentFileList(0, "Recent File List", "File%d", static_cast<int>(std::min<UINT>(size, 16)));
    m_pRecentFileList->ReadList();
}

void CWinApp::SaveStdProfileSettings() {
    if (m_pRecentFileList) m_pRecentFileList->WriteList();
}

void CWinApp::AddToRecentFileList(const char* path) {
    if (m_pRecentFileList) m_pRecentFileList->Add(path);
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* cmdUI) {
    if (m_pRecentFileList) m_pRecentFileList->UpdateMenu(cmdUI);
    else if (cmdUI) cmdUI->Enable(FALSE);
}

BOOL CWinApp::OnOpenRecentFile(UINT id) {
    // The lower bound is tested before the subtraction, as an unsigned id below it would wrap
    // around.
    if (!m_pRecentFileList || id < ID_FILE_MRU_FILE1) return FALSE;
    int index = static_cast<int>(id - ID_FILE_MRU_FILE1);
    if (index >= m_pRecentFileList->GetSize() || (*m_pRecentFileList)[index].IsEmpty()) return FALSE;
    // A copy, so a change to the list during the opening leaves the path alone. The command counts
    // as handled even when the file does not open.
    CString path = (*m_pRecentFileList)[index];
    if (!OpenDocumentFile(path)) m_pRecentFileList->Remove(index);
    return TRUE;
}

CDocument* CWinApp::OpenDocumentFile(const char* path) {
    return m_templates.empty() ? nullptr : m_templates.front()->OpenDocumentFile(path);
}

namespace {

std::unique_ptr<QSettings> Profile(const char* path) {
    if (!path || !*path) return nullptr;
    return std::make_unique<QSettings>(QString::fromUtf8(path), QSettings::IniFormat);
}

QString Key(const char* section, const char* entry) {
    return QString::fromUtf8(section ? section : "") + "/" + QString::fromUtf8(entry ? entry : "");
}

}  // namespace

BOOL CWinApp::WriteProfileString(const char* section, const char* entry, const char* value) {
    auto profile = Profile(m_pszProfileName);
    if (!profile) return FALSE;
    // A null value removes the entry, while an empty one is stored.
    if (value) profile->setValue(Key(section, entry), QString::fromUtf8(value));
    else profile->remove(Key(section, entry));
    // Writes to the file now, so that status() tells whether that worked.
    profile->sync();
    return profile->status() == QSettings::NoError;
}

std::string CWinApp::GetProfileString(const char* section, const char* entry, const char* fallback) const {
    auto profile = Profile(m_pszProfileName);
    QVariant v = profile ? profile->value(Key(section, entry)) : QVariant();
    return v.isValid() ? v.toString().toStdString() : std::string(fallback ? fallback : "");
}

BOOL CWinApp::WriteProfileInt(const char* section, const char* entry, int value) {
    return WriteProfileString(section, entry, std::to_string(value).c_str());
}

UINT CWinApp::GetProfileInt(const char* section, const char* entry, int fallback) const {
    std::string text = GetProfileString(section, entry, "");
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    // Text with anything after the number gives the fallback: "12" is 12, but "12x" leaves end at
    // the x. A negative value wraps to unsigned, so cast it back to int.
    return static_cast<UINT>(text.empty() || *end ? fallback : value);
}

BOOL CWinApp::WriteProfileBinary(const char* section, const char* entry, const std::vector<BYTE>& bytes) {
    // Stored as hex text: the bytes 10 and 255 become "0aff".
    QByteArray raw(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    return WriteProfileString(section, entry, raw.toHex().constData());
}

BOOL CWinApp::GetProfileBinary(const char* section, const char* entry, std::vector<BYTE>& bytes) const {
    std::string text = GetProfileString(section, entry, "");
    // An empty vector is stored as empty text, so it too answers FALSE and leaves bytes as they
    // were.
    if (text.empty()) return FALSE;
    QByteArray raw = QByteArray::fromHex(QByteArray::fromStdString(text));
    bytes.assign(raw.begin(), raw.end());
    return TRUE;
}

void CWinApp::EnsureQtApplication(int& argc, char** argv) {
    if (!QCoreApplication::instance()) g_ownedQt = std::make_unique<QApplication>(argc, argv);
    tess_mfc::InstallQtMessageBoxes();
}

int CWinApp::Run() {
    // Last window closed or WM_QUIT: both end QApplication::exec.
    return QApplication::exec();
}

void CWinApp::OnFilePrintSetup() { tess_mfc::PrintSetup(m_pMainWnd); }

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

int AfxWinMain(int argc, char** argv) {
    CWinApp* app = AfxGetApp();
    if (!app) return -1;
    // QApplication keeps a reference to argc, so it needs one that lives longer than this call's
    // parameter.
    static int s_argc = argc;
    app->m_argc = argc;
    app->m_argv = argv;
    CWinApp::EnsureQtApplication(s_argc, argv);
    // A start that ends in its set-up (a second instance that handed over) exits as
    // ExitInstance says, like one that ran.
    int code = 0;
    if (app->InitApplication() && app->InitInstance()) code = app->Run();
    int exitCode = app->ExitInstance();
    // Qt must go before the program's static objects do, not among them.
    g_ownedQt.reset();
    // A code other than 0 from Run wins; if Run gives 0 and ExitInstance 3, the program exits with
    // 3.
    return code != 0 ? code : exitCode;
}
