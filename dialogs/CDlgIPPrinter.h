#pragma once
#include "platform/mfc/CDialog.h"

// "Add Ethernet Printer": takes a network printer's address, adds it to the configured printers
// and closes only when the printer answers its status query.
class CDlgIPPrinter : public CDialogEx {
  public:
    static constexpr UINT kTemplate = 910;
    static constexpr int kAddress = 1950;

    explicit CDlgIPPrinter(CWnd* parent = nullptr) : CDialogEx(kTemplate, parent) {}

    // "a.b.c.d" once the dialog ended with OK.
    const CString& GetAddress() const { return m_strAddress; }
    // The address of four filled fields; empty unless all four are.
    static CString FormatAddress(int filled, const BYTE (&fields)[4]);

  protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

  private:
    CIPAddressCtrl m_address;
    CString m_strAddress;
};
