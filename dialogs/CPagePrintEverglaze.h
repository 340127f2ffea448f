#pragma once
#include <string>

#include "core/options/QBXOptsDb.h"
#include "core/units/Quantity.h"
#include "dialogs/CPrintPropertyPage.h"
#include "printers/masks/MaskDefinition.h"
#include "widgets/CColoredButton.h"
#include "widgets/CFormattedStatic.h"
#include "widgets/CMaskCtrl.h"

class VeltoEG;

// The "Advanced" page: what belongs to the cassette printer rather than to the page: the
// horizontal offset, the job name the printer shows, the program's UCR/GCR, the improved CMYK
// to CMY conversion, the high-resolution mode, and masking (its type, the mask of the mask
// library with its sizes, up to three mask cassettes and the inversion) with a preview cell.
class CPagePrintEverglaze : public CPrintPropertyPage {
  public:
    // The characters a printer job name may hold.
    static constexpr const char* kJobNameChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-#$&!_%@";
    // Without a printer model the job name keeps the later models' length.
    static constexpr int kDefaultJobNameLength = 16;

    // model is borrowed and may be null.
    CPagePrintEverglaze(const Args& args, VeltoEG* model);

    bool PrepareForConfig(QBXOptsDb* db) override;
    bool Validate() override;
    bool SaveToDb() override;
    bool LoadFromDb(QBXOptsDb* db) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    bool CheckHorizontalOffset();

    // The job name derived from an input path: its name without folder and extension, up to
    // the first dot, blanks as "_", letters in upper case, other characters dropped, at most
    // limit characters.
    static std::string JobNameFromInput(const char* inputPath, int limit);

    const Ostrel::Quantity& GetOffset() const { return m_offset; }
    const CString& GetJobName() const { return m_strJobName; }
    const CString& GetIdText(int box) const { return m_strIds[box]; }
    int GetIdCount() const { return m_nIdCount; }
    const std::string& GetMaskName() const { return m_strMaskName; }

  protected:
    void DoDataExchange(CDataExchange* dx) override;
    // The printing-masks dialog that the "Custom..." entry opens; a test plays it.
    virtual INT_PTR RunMasksDialog();

    void OnMaskingType(UINT id);
    void OnCutout() { OnMaskingType(kCutout); }
    void OnSeeThrough() { OnMaskingType(kSeeThrough); }
    void OnHalftone() { OnMaskingType(kHalftone); }
    void OnInvert();
    void OnMaskNameChosen();
    void OnMaskSizeChosen();
    void OnShapeSizeChosen();
    void OnOffsetKillFocus();
    void OnCheckCartridges();
    void OnCartridges() {}

    DECLARE_MESSAGE_MAP()

  private:
    static constexpr UINT kCutout = 1713, kSeeThrough = 1715, kHalftone = 1717;

    int JobNameLimit() const;
    void ApplyMaskingRule();
    void ApplyColorSpaceRule();
    void FillMaskNameList();
    void FillSizeList(CComboBox& list, bool shapes);
    void UpdateOffsetFlag();
    void RedrawPreview();
    void FollowHighRes();
    // The selected mask of the library, or null (the library's lock must be held).
    const MaskDefinition* FindMask(const class MaskLibraryLock& library) const;
    void Warn(const std::string& text, UINT captionId, UINT type, int focusId);

    VeltoEG* m_pModel;
    Ostrel::UnitPair m_lengthUnit;
    Ostrel::UnitPair m_resolutionUnit;
    bool m_bPageDescription;
    int m_nPSLevel = 3;
    CString m_strNone;
    QBXOptsDb m_shownNames;    // library name -> text shown
    QBXOptsDb m_libraryNames;  // text shown -> library name

    Ostrel::Quantity m_offset;
    CString m_strJobName;
    int m_bUCR = 0, m_bCMY = 0, m_bHighRes = 0;
    int m_bCutout = 0, m_bSeeThrough = 0, m_bHalftone = 0, m_bInverted = 0;
    CString m_strMaskText;
    CString m_strIds[3];
    int m_nIdCount = -1;
    int m_nTileCount = 0;
    bool m_bOffsetCMYK = true;

    std::string m_strMaskName;  // the library name of the selected mask; empty: none
    bool m_bMaskSelected = false;
    int m_nMaskWidth = 0, m_nMaskHeight = 0;
    int m_nShapeWidth = 0, m_nShapeHeight = 0;
    bool m_bShapeOffset = false, m_bShapeOffsetInverted = false;
    bool m_bOffsetMessageShown = false;

    CFormattedStatic m_offsetLabel;
    CComboBox m_maskList, m_sizeList, m_shapeList;
    CMaskCtrl m_preview;
    MonoBitmapPtr m_cell;
    CColoredButton m_checkButton;
};
