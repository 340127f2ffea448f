#pragma once
#include <string>

#include "dialogs/CPrintPropertyPage.h"
#include "widgets/COrientationCtrl.h"

// The "General" page: what the job does (print, view or only rip), what becomes of the input
// and the ripped file, the ripped file's name, copies, mirror, negative, rotation and black
// overprint, and the destination printer with its USB port. It checks that the output folder
// takes files and hands the ripped file's name back to the print plug-in.
class CPagePrintGeneral : public CPrintPropertyPage {
  public:
    static constexpr int kMaxPath = 260;  // the plug-in's output-name buffer, without its end

    explicit CPagePrintGeneral(const Args& args);

    bool PrepareForConfig(QBXOptsDb* db) override;
    bool LoadFromDb(QBXOptsDb* db) override;
    bool SaveToDb() override;
    bool Validate() override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    // The printer as the list shows it: "\\.\LPT1" as "LPT1:".
    static std::string ShownPrinterName(const std::string& name);
    // Whether a file can be made in folder, with a probe of a name of its own that is removed
    // again; false with the system's error code.
    static bool CanWriteIn(const std::string& folder, int* error);

    int GetCopies() const { return m_nCopies; }
    int GetRotation() const { return m_nRotation; }
    const CString& GetDestination() const { return m_strDestination; }
    const CString& GetPrinterName() const { return m_strPrinterName; }
    int GetUSBPort() const { return m_nUSBPort; }
    const CString& GetRippedName() const { return m_strRippedName; }
    const CString& GetOutputFolder() const { return m_strOutputFolder; }

  protected:
    void DoDataExchange(CDataExchange* dx) override;
    // The printer names offered (without the spooler's queues when it cannot be asked); a test
    // gives its own.
    virtual void GetPrinterNames(std::vector<std::string>& names, class ErrStack* errors);
    void OnDestination();
    void OnRippedHandling();
    void OnPrinter();
    void OnMirror();
    void OnNegative();
    void OnRotate();
    void OnUSBPort() {}

    DECLARE_MESSAGE_MAP()

  private:
    bool KeepsRippedFile() const { return m_strRippedHandling != m_strDelete; }
    bool ValidateFolder();
    std::string TemporaryOutputName() const;

    bool m_bCanRip;
    CString m_strRipPrint, m_strRipView, m_strRipOnly, m_strDelete, m_strSave, m_strOutputFile;
    CString m_strDestination, m_strInputHandling, m_strRippedHandling;
    int m_nCopies = 1, m_nRotation = 0;
    int m_bMirror = 0, m_bNegative = 0, m_bOverprint = 0;
    CString m_strRippedName, m_strOutputFolder;
    CString m_strPrinterName;
    int m_nUSBPort = 0;

    CComboBox m_destination, m_inputHandling, m_rippedHandling, m_rotation, m_printer, m_usbPort;
    CEdit m_rippedName;
    COrientationCtrl m_picture;
};
