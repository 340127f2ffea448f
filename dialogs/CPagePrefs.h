#pragma once
#include <string>

#include "core/options/QBXOptsDb.h"
#include "core/ui/DialogExchange.h"
#include "platform/mfc/CPropertySheet.h"

class ErrStack;
class Plugin;

// The base of every page of the preferences dialog. The application and process pages edit the
// main preferences the dialog hands them; a plug-in's page keeps its keys in an option file of
// its own, named after the last part of the plug-in's preference path with ".prf" appended.
class CPagePrefs : public CPropertyPage, public LocalizedDDX {
  public:
    explicit CPagePrefs(UINT templateId);

    BOOL OnInitDialog() override;

    // ---- The contract every page fulfils ------------------------------------------------------
    // The controls into the page's keys of db; non-zero when the page refuses.
    virtual int SaveToDb(QBXOptsDb* db) = 0;
    virtual void GetPrefsPath(char* out);
    // The controls checked; on a failure the page has shown its own message (non-zero).
    virtual int CheckPrefs(ErrStack*) { return 0; }
    // The owning plug-in's defaults into db (null: the page's own database).
    virtual void SetDefaults(QBXOptsDb*) {}
    // The page's keys of db into its controls.
    virtual int LoadFromDb(QBXOptsDb* db) = 0;

    // The page's file into its own database and controls; a missing file shows the defaults.
    // 0, or the code that was pushed onto errors.
    int Load(ErrStack* errors);
    // The controls into the page's own database, then its file. 0, or the code.
    int Save(ErrStack* errors);

    // The option file of a preference path: "Main\\plugins\\process\\RIP" gives "RIP.prf".
    static std::string PrefsFileName(const char* path);

    Plugin* GetPlugin() const { return m_pPlugin; }
    void SetPlugin(Plugin* plugin) { m_pPlugin = plugin; }
    QBXOptsDb& GetDb() { return m_db; }

  protected:
    void LoadStrings();

    Plugin* m_pPlugin = nullptr;
    QBXOptsDb m_db;
    CString m_strNoPlugin;
    CString m_strLoadError;
    CString m_strSaveError;

  private:
    std::string FileName();
    // "[CPagePrefs::Load] " with the text's inserts filled, pushed with code.
    int Report(ErrStack* errors, int code, const char* head, const CString& text, UINT id, const char* fallback);
};
