#pragma once
#include <string>

#include "core/options/QBXOptsDb.h"
#include "core/units/UnitPair.h"
#include "platform/mfc/CDialog.h"
#include "printers/masks/MaskDefinition.h"
#include "widgets/CFormattedStatic.h"
#include "widgets/CMaskCtrl.h"

// "Lucentra Masks": the masks of the mask library with their sizes and shape sizes, a preview
// of the chosen cell and the share of it that prints; the user adds sizes, imports a 1-bit
// bitmap as a new mask, modifies or deletes the sizes he added. The library changes at once;
// OK writes the user's masks to the registry, Esc and the close box do not.
class CDlgPrintingMasks : public CDialog {
  public:
    enum Mode { kBrowsing = 0, kAddSize = 1759, kImport = 1761, kModify = 1767 };

    CDlgPrintingMasks(const Ostrel::UnitPair& resolutionUnits, const Ostrel::UnitPair& lengthUnits,
                      CWnd* parent = nullptr);
    ~CDlgPrintingMasks() override;

    // Where an import is copied: "Masks" in place of libDir's last component (beside the RIP
    // library folder, or inside it when libDir ends with a separator).
    static std::string MasksFolder(const std::string& libDir);
    // The number at the start of a typed size, 0 when there is none.
    static int LeadingNumber(const char* text);
    // The set pixels of a cell in percent of its area; 0 for an empty cell.
    static double PrintingArea(const MonoBitmap& cell);
    // The checks of the size fields and the import name for the control id (0: all); the
    // message of the last failing one is shown and its control takes the focus.
    bool Validate(int id);
    void EnterMode(int mode);

    const std::string& GetLibDir() const { return m_strLibDir; }
    int GetMode() const { return m_nEditMode; }
    const std::string& GetMaskName() const { return m_strMaskName; }

    BOOL OnInitDialog() override;

  protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;

    void FillMaskList();
    void OnMaskChosen();
    void OnMaskSizeChosen();
    void OnShapeSizeChosen();
    void OnSizeField(int id, bool typed);
    void OnMaskWidthSel() { OnSizeField(kMaskWidth, false); }
    void OnMaskHeightSel() { OnSizeField(kMaskHeight, false); }
    void OnShapeWidthSel() { OnSizeField(kShapeWidth, false); }
    void OnShapeHeightSel() { OnSizeField(kShapeHeight, false); }
    void OnMaskWidthEdit() { OnSizeField(kMaskWidth, true); }
    void OnMaskHeightEdit() { OnSizeField(kMaskHeight, true); }
    void OnShapeWidthEdit() { OnSizeField(kShapeWidth, true); }
    void OnShapeHeightEdit() { OnSizeField(kShapeHeight, true); }
    void OnInvertPreview();
    void OnAddSize() { EnterMode(kAddSize); }
    void OnModify() { EnterMode(kModify); }
    void OnCancelEdit() { EnterMode(kBrowsing); }
    void OnImportShape();
    void OnSave();
    void OnDeleteSize();
    void UpdateMaskSizeLabel();
    void UpdateShapeSizeLabel();
    void UpdatePreview();

    DECLARE_MESSAGE_MAP()

  private:
    static constexpr int kMaskWidth = 1217, kMaskHeight = 1224, kShapeWidth = 1229, kShapeHeight = 1232;

    // The edit's result into the library; false (with its message) when nothing was saved.
    bool SaveEdit();
    // Copies an imported bitmap into the Masks folder as name.bmp; its path, or "" after a
    // message.
    std::string CopyImport(const std::string& source, const std::string& name);
    MaskDefinition* CurrentMask(class MaskLibraryLock& library);
    void UpdateSizeLabel(CFormattedStatic& label, int width, int height);
    // Shows the message and puts the focus on focusId, or on otherId when that one is disabled.
    void Refuse(unsigned stringId, int focusId, int otherId);

    CEdit m_name;
    CFormattedStatic m_area, m_shapeLabel, m_maskLabel;
    CComboBox m_shapeHeight, m_shapeWidth, m_maskHeight, m_maskWidth, m_shapeSizes;
    CButton m_invert;
    CComboBox m_masks, m_maskSizes;
    int m_bInvertPreview = 0;
    CMaskCtrl m_preview;
    MonoBitmapPtr m_cell;
    Ostrel::UnitPair m_resolutionUnits;
    Ostrel::UnitPair m_lengthUnits;
    std::string m_strLibDir;
    int m_nMaskWidth = 0, m_nMaskHeight = 0;
    int m_nShapeWidth = 0, m_nShapeHeight = 0;
    std::string m_strMaskName;
    // An import not yet in the library; masks of the library are found by m_strMaskName.
    MaskDefinition* m_pImport = nullptr;
    int m_nEditMode = kBrowsing;
    QBXOptsDb m_shownNames;
    QBXOptsDb m_libraryNames;
};
