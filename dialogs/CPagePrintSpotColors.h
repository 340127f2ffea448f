#pragma once
#include <map>
#include <string>
#include <vector>

#include "dialogs/CPrintPropertyPage.h"
#include "platform/mfc/Controls.h"
#include "widgets/CColoredButton.h"
#include "widgets/COstrelGridCtrl.h"

class VeltoEG;

// The Color page of the print-option sheet: one grid row per ink of the input (the four process
// inks first, then the spots) with its type, cassette id and print order, the raster colour
// space, which decides the process rows shown, and the reverse print order. It reads and writes
// the job's channel table, whose "|" lists hold one item per ink.
class CPagePrintSpotColors : public CPrintPropertyPage {
  public:
    static constexpr int kMaxCassettes = 15;

    CPagePrintSpotColors(const Args& args, VeltoEG* printer);
    ~CPagePrintSpotColors() override;

    bool LoadFromDb(QBXOptsDb* db) override;
    bool Validate() override;
    bool SaveToDb() override;
    bool PrepareForConfig(QBXOptsDb* db) override;

    COstrelGridCtrl& GetGrid() { return m_grid; }
    const CString& GetColorSpace() const { return m_colorSpace; }

  protected:
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnColorSpaceChange();
    void OnGridEndEdit(NMHDR* header, LRESULT* result);
    void OnCheckCartridges();
    DECLARE_MESSAGE_MAP()

  private:
    enum Column { kName = 0, kType = 1, kId = 2, kOrder = 3 };

    // The display text of an internal name, or empty; the internal name of a display text, or
    // the text itself.
    std::string Display(const std::string& internal) const;
    std::string Internal(const std::string& display) const;
    bool IsType(int row, const char* internal) const;
    int DataRows() const { return m_grid.GetRowCount() - 1; }
    int ShownProcessRows() const { return DataRows() - m_nSpots; }
    int ProcessRowsFor(const CString& colorSpace) const;
    // Sorts the orders, keeping rows of equal order in place, and closes the gaps from 1 on.
    static void NormaliseOrders(std::vector<int>& orders, bool skipUnprinted);
    void SetReadOnly(int row, int column, bool readOnly);
    void ShowOrders();
    void ShowId(int row, int channel);
    bool ReadChannelTable();
    void BuildGrid();
    void Refuse(const std::string& text, int row, int column);
    int MaxCassetteId() const;
    // The ID column's list: each cassette of the cassette table up to maxId once, as "ID name".
    static std::vector<CString> CassetteChoices(int maxId);
    static std::string CassetteChoice(int id);

    CComboBox m_colorSpaceCombo;
    CString m_colorSpace;
    int m_bReverse = 0;
    bool m_bTwoPass = false;
    VeltoEG* m_pPrinter;
    COstrelGridCtrl m_grid;
    int m_nChannels = 0;
    int m_nSpots = 0;
    std::vector<int> m_order;  // per data row of the grid
    bool m_bOfferSpotsOnly = false;
    bool m_bSpotsOnly = false;
    bool m_bCutLineAllowed = false;
    bool m_bTrimweaveAllowed = false;
    std::vector<CString> m_processNames, m_typeChoices, m_orderChoices;
    std::vector<std::string> m_inNames, m_outNames, m_ids, m_orders, m_handlings, m_printCounts;
    std::map<std::string, std::string> m_displayByName, m_nameByDisplay;
    CString m_text3Color, m_text4Color, m_textMono, m_textSpotsOnly;
    CColoredButton m_btnCheckCartridges;
};
