// The application object: the Qt application, the main window, the document templates, the
// profile (the settings file) and the command route's last stop.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/CWnd.h"
#include "platform/mfc/Cursors.h"
#include "platform/mfc/RecentFileList.h"

class CDocTemplate;
class CDocument;
class QApplication;

class CWinApp : public CCmdTarget {
  public:
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitApplication() { return TRUE; }
    virtual BOOL InitInstance() { return TRUE; }
    // Saves the recent-file list (SaveStdProfileSettings).
    virtual int ExitInstance();
    // Runs the event loop until WM_QUIT or the main window is destroyed; the exit code.
    virtual int Run();

    // Creates the Qt application when none exists yet (argv must outlive it).
    static void EnsureQtApplication(int& argc, char** argv);

    // Document templates: the application owns them from here on.
    void AddDocTemplate(CDocTemplate* docTemplate);
    POSITION GetFirstDocTemplatePosition() const;
    CDocTemplate* GetNextDocTemplate(POSITION& pos) const;
    // Asks every document of every template; FALSE when one refuses.
    BOOL SaveAllModified();
    void CloseAllDocuments(BOOL endSession);
    // The recent-file list of size entries (at most 16), read from the profile's
    // "Recent File List"; with 0 the program keeps none. Saved by SaveStdProfileSettings.
    void LoadStdProfileSettings(UINT size = 4);
    void SaveStdProfileSettings();
    virtual void AddToRecentFileList(const char* path);
    // The recent-file commands: the menu's entries, and opening the file of one (an entry that
    // no longer opens goes from the list).
    void OnUpdateRecentFileMenu(CCmdUI* cmdUI);
    virtual BOOL OnOpenRecentFile(UINT id);
    // The document of path, opened by the first template.
    virtual CDocument* OpenDocumentFile(const char* path);
    // The print set-up dialog: the printer of later printouts (an application maps its command).
    void OnFilePrintSetup();

    // The CURSOR resource id, or a standard cursor (IDC_*).
    HCURSOR LoadCursor(UINT id) const { return ::LoadCursor(m_hInstance, MAKEINTRESOURCE(id)); }
    HCURSOR LoadStandardCursor(LPCSTR name) const { return ::LoadCursor(nullptr, name); }

    // The profile: an INI file at m_pszProfileName (nothing is kept without one).
    BOOL WriteProfileString(const char* section, const char* entry, const char* value);
    std::string GetProfileString(const char* section, const char* entry, const char* fallback = "") const;
    BOOL WriteProfileInt(const char* section, const char* entry, int value);
    UINT GetProfileInt(const char* section, const char* entry, int fallback) const;
    BOOL WriteProfileBinary(const char* section, const char* entry, const std::vector<BYTE>& bytes);
    BOOL GetProfileBinary(const char* section, const char* entry, std::vector<BYTE>& bytes) const;

    CWnd* m_pMainWnd = nullptr;
    HINSTANCE m_hInstance = nullptr;
    const char* m_pszAppName = nullptr;
    const char* m_pszProfileName = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
    int m_argc = 0;
    char** m_argv = nullptr;
    CRecentFileList* m_pRecentFileList = nullptr;  // owned; null until LoadStdProfileSettings

    DECLARE_MESSAGE_MAP()

  private:
    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();

// Starts the program: the Qt application, then InitApplication, InitInstance and Run.
int AfxWinMain(int argc, char** argv);
