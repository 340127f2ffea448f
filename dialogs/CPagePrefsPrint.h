#pragma once
#include <string>

#include "dialogs/CPagePrefs.h"
#include "widgets/CGetFolderControl.h"

class PluginPrint;

// The print plug-in's page ("Velto EG3"): the printer, its model and the folder of the ripped
// raster files, with the tools that act at once (custom masks, the spot cassette table, adding
// a network printer).
class CPagePrefsPrint : public CPagePrefs {
  public:
    static constexpr UINT kTemplate = 789;
    static constexpr int kPrinter = 1305, kModel = 1965, kOutputDir = 1636, kCustomMasks = 1746, kImportSpotIds = 1771,
                         kResetSpotIds = 1774, kAddNetworkPrinter = 1942;
    // Cassette ids a spot colour can name.
    static constexpr int kMinSpotId = 0, kMaxSpotId = 239;

    struct Model {
        const char* name;
        const char* code;
        bool usb;
    };
    static const Model kModels[2];

    CPagePrefsPrint() : CPagePrefs(kTemplate) {}

    BOOL OnInitDialog() override;
    int LoadFromDb(QBXOptsDb* db) override;
    int SaveToDb(QBXOptsDb* db) override;
    int CheckPrefs(ErrStack* errors) override;
    void SetDefaults(QBXOptsDb* db) override;

    // A stored parallel port (\\.\LPT1) as the list shows it (LPT1:); other names as they are.
    static std::string ShownPrinterName(const std::string& stored);
    // The spot cassette ids of an import file; false with the message to show when the file is
    // no such list or names an id outside 0 to 239 (the table is then left as it is).
    static bool ReadSpotIds(const char* path, QBXOptsDb& ids, std::string& message);

    void OnPrinterTypeChanged();
    void OnCustomMasks();
    void OnImportSpotIds();
    void OnResetSpotIds();
    void OnAddNetworkPrinter();

  protected:
    void DoDataExchange(CDataExchange* dx) override;
    // The network printer dialog's answer: IDOK with the address; a test plays it.
    virtual INT_PTR RunAddPrinter(CString& address);
    DECLARE_MESSAGE_MAP()

  private:
    PluginPrint* Owner() const;
    // The item whose whole text is text (any case), or CB_ERR.
    int FindPrinter(const char* text) const;

    CComboBox m_printer;
    CComboBox m_model;
    CString m_strPrinter;
    CString m_strOutputDir;
    int m_nModel = -1;
    CGetFolderControl m_outputDirControl;
};
