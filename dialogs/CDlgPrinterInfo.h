#pragma once
#include <chrono>
#include <string>

#include "core/base/ErrStack.h"
#include "core/units/Quantity.h"
#include "platform/mfc/CDialog.h"
#include "platform/mfc/grid/GridCtrl.h"
#include "printers/connections/PrinterStatus.h"

// "Printer information": the USB ports and the configured network printers, and the selected
// printer's status, model, media width, pipes and the cassettes of its head and ribbon slots.
class CDlgPrinterInfo : public CDialogEx {
  public:
    static constexpr UINT kTemplate = 909;
    static constexpr int kPrinter = 1298, kStatus = 1944, kModel = 1945, kMediaWidth = 1946, kOpenPipes = 1947,
                         kQueryPipe = 1485, kGrid = 1949, kMessages = 1942;
    static constexpr int kRows = 10, kColumns = 5;
    enum Column { kSlotColumn, kStateColumn, kIdColumn, kColorColumn, kRibbonColumn };

    explicit CDlgPrinterInfo(CWnd* parent = nullptr) : CDialogEx(kTemplate, parent) {}

    static const char* GetChannelName(int channel);
    // The "State" column's text of a slot's state bits.
    static const char* SlotStateText(int state);
    // A length in millimetres or inches below 100 inches, in metres or feet from there on; in
    // feet or inches followed by the stored length in parentheses.
    static std::string FormatRibbonLength(const Ostrel::Quantity& length, bool metric);

    CGridCtrl& GetGrid() { return m_grid; }
    ErrStack& GetErrors() { return m_errors; }
    bool ShowsMetric() const { return m_metric; }

    void OnSelchangePrinter();
    void OnErrorMessages();

  protected:
    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;
    void DoDataExchange(CDataExchange* dx) override;
    DECLARE_MESSAGE_MAP()

  private:
    // The selected printer's status as its connection answers now.
    void ShowSelectedPrinter();
    // The texts while there is no answer, the grid emptied.
    void ShowNoAnswer(const char* text);
    void ShowSlot(int row, const PrinterStatus::Slot& slot);
    void FitColumns();

    ErrStack m_errors;
    CComboBox m_printer;
    CGridCtrl m_grid;
    bool m_metric = false;
    // When the selection last changed: a printer that another query is reading is asked again
    // for a while from then.
    std::chrono::steady_clock::time_point m_readingSince;
};
