#pragma once
#include "core/units/Quantity.h"
#include "core/units/UnitPair.h"
#include "dialogs/CPrintPropertyPage.h"
#include "printers/models/MediaEntry.h"
#include "widgets/CFormattedStatic.h"
#include "widgets/MediaComboBox.h"

class VeltoEG;

// The Layout page of the print-option sheet: how large the input page comes out (a percentage,
// a printer medium, a standard paper size or a custom size, optionally kept in the page's
// proportions) and how that output falls into tiles. Sizes are shown in the rotated frame, as
// the page prints, and stored unrotated. The tab turns red while the output needs more than one
// tile, or its tiling cannot be told.
class CPagePrintLayout : public CPrintPropertyPage {
  public:
    using MediaComboBox = ::MediaComboBox;
    static constexpr int kWarningIcon = 101;
    static constexpr int kInformationIcon = 104;

    CPagePrintLayout(const Args& args, VeltoEG* printer);
    ~CPagePrintLayout() override;

    bool LoadFromDb(QBXOptsDb* db) override;
    bool Validate() override;
    bool SaveToDb() override;
    bool PrepareForConfig(QBXOptsDb* db) override;

    // The five standard paper sizes, made once for the process.
    static const std::vector<MediaEntry>& StandardPageSizes();

    // What the page holds, for whoever shows or checks it.
    int GetTileCount() const { return m_nTileCount; }
    int GetTilingIcon() const { return m_nTilingIcon; }
    const Ostrel::Quantity& GetInputWidth() const { return m_inputWidth; }
    const Ostrel::Quantity& GetInputHeight() const { return m_inputHeight; }
    const Ostrel::Quantity& GetOutputWidth() const { return m_outputWidth; }
    const Ostrel::Quantity& GetOutputHeight() const { return m_outputHeight; }
    const MediaEntry* GetCustomEntry() const { return &m_customEntry; }

  protected:
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    void DoDataExchange(CDataExchange* dx) override;

    void OnConstrain();
    void OnPercent();
    void OnToSize();
    void OnPageSizeFocus();
    void OnPageSizeChange();
    void OnWidthChange() { OnSizeEdit(true); }
    void OnHeightChange() { OnSizeEdit(false); }
    void OnAutotile();
    void OnTileMediaChange();
    void OnTileWidthChange() { OnTileEdit(IDC_TILE_WIDTH, m_tileWidth, true); }
    void OnTileHeightChange() { OnTileEdit(IDC_TILE_HEIGHT, m_tileHeight, true); }
    void OnOverlapChange() { OnTileEdit(IDC_OVERLAP, m_overlap, false); }
    void OnAllTiles();
    void OnOneTile();
    DECLARE_MESSAGE_MAP()

  private:
    enum : UINT { IDC_TILE_WIDTH = 1162, IDC_TILE_HEIGHT = 1176, IDC_OVERLAP = 1241 };
    enum Sides { kWidth = 1, kHeight = 2, kBoth = 3 };

    void UpdateTiling();
    void ApplyPageSize();
    void ShowOutputSize();
    void ShowInputSize();
    void RefreshSizeEdits(Sides sides = kBoth);
    void ShowSizeUnits();
    void RefreshRotation();
    void InitInputSize();
    void OnSizeEdit(bool width);
    void OnTileEdit(UINT id, Ostrel::Quantity& value, bool guarded);
    // Fits the output into (width, height) in the input page's proportions.
    void FitToProportions(Ostrel::Quantity& width, Ostrel::Quantity& height) const;
    void FillControls();
    // Fills the lists and finds the input size, once the page is loaded and has its window.
    void PrepareControls();

    bool Rotated() const;
    // The input page as it prints: its sides exchanged under a quarter turn.
    const Ostrel::Quantity& RotatedInputWidth() const { return Rotated() ? m_inputHeight : m_inputWidth; }
    const Ostrel::Quantity& RotatedInputHeight() const { return Rotated() ? m_inputWidth : m_inputHeight; }
    // Height over width of the input page as it prints; 0 while its size is unknown.
    double InputAspect() const;
    std::string Length(const Ostrel::Quantity& q, int decimals) const;
    std::string UnitNames() const;
    void ShowIcon(int icon);

    VeltoEG* m_pPrinter;
    Ostrel::UnitPair m_units;
    int m_nSizeMode = 0;
    int m_bConstrain = 0;
    Ostrel::Quantity m_outputWidth, m_outputHeight;
    Ostrel::Quantity m_scaleWidth, m_scaleHeight;
    Ostrel::Quantity m_inputWidth, m_inputHeight;
    double m_originX = 0, m_originY = 0;
    int m_nRotation = 0;
    Ostrel::Quantity m_tileWidth, m_tileHeight, m_overlap;
    int m_bAutotile = 0;
    int m_nTileChoice = 0;
    int m_nTileNumber = 0;
    int m_bWeedBox = 0;
    bool m_bScaleToCustom = false;
    int m_nTileCount = 0;
    int m_nTilingIcon = 0;
    MediaEntry m_customEntry;
    CString m_textNoInput, m_textNoOutput, m_textNoTiles;
    bool m_bSizeGuard = false;
    bool m_bTileGuard = false;
    bool m_bExchanging = false;  // the framework fills the tile edits

    CFormattedStatic m_inputSize, m_widthCaption, m_heightCaption, m_outputSize, m_tileUnit, m_overlapUnit,
        m_tileCountText;
    MediaComboBox m_pageSizes, m_tileMedia;
    CStatic m_tilingIcon;
};
