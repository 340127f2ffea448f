#pragma once

#include <string>
#include <vector>

#include "platform/mfc/Controls.h"
#include "viewer/engine/ZImageDescription.h"
#include "viewer/window/IPClientWnd.h"

class IPClientImageInfo;

// The image-info tree: one root line per image, its details below. Each item keeps its text in
// a copy of its own in the item data, freed with the item; the labels stay empty and the tree
// paints the texts over them itself.
class CTreeImageInfo : public CTreeCtrl {
  public:
    static constexpr int kFlagCount = 4;

    explicit CTreeImageInfo(IPClientImageInfo* owner) : m_pOwner(owner) {}
    HTREEITEM AddLine(const std::string& text, HTREEITEM parent);
    void RemoveAll();
    // The expansion flags: one '0' or '1' per root line (the first four).
    void SetFlags(const char* flags);
    const char* ReadFlags();
    void ApplyFlags();
    static const char* ItemText(DWORD_PTR data) { return reinterpret_cast<const char*>(data); }

  protected:
    void OnPaint();
    void OnDestroy() override;
    DECLARE_MESSAGE_MAP()

  private:
    char m_szFlags[kFlagCount + 1] = "";
    IPClientImageInfo* m_pOwner;
};

// The image-info palette: per image description, its file name and under it the file type,
// page size, resolution and size in pixels in the display unit.
class IPClientImageInfo : public IPClientWnd {
  public:
    static constexpr UINT kTreeId = 101;

    class IPImageZoomerStatus : public IPZoomerStatus {
      public:
        IPImageZoomerStatus(IPClientImageInfo* owner, ZoomerStatusMgr* manager)
            : IPZoomerStatus(manager), m_pOwner(owner) {}
        int GetPaletteKind() override { return 0; }
        void OnImageInfo(const std::vector<ZImageDescription>* d) override { m_pOwner->OnImageInfo(d); }
        void OnUnits(int unit) override { m_pOwner->OnUnits(unit); }

      private:
        IPClientImageInfo* m_pOwner;
    };

    explicit IPClientImageInfo(ZoomerStatusMgr* manager);
    ~IPClientImageInfo() override;
    IPZoomerStatus* GetZoomerStatus() override { return &m_status; }
    void LoadState(const char* state) override;
    void SaveState(char* state) override;

    void OnImageInfo(const std::vector<ZImageDescription>* descriptions);
    void OnUnits(int unit);

    CTreeImageInfo& GetTree() { return m_tree; }
    int GetDisplayUnit() const { return m_nDisplayUnit; }
    // The type line of a description's creator, format and kind texts.
    static std::string FileTypeLine(std::string creator, std::string format, std::string kind);
    // The root line and the lines under it; a display unit of 0 becomes the description's.
    static std::vector<std::string> DescriptionLines(const ZImageDescription& d, int& displayUnit);
    // Sizes the palette to the rows shown.
    void FitContent();
    // Each shown row's text over its empty label, in the palette's font, when draw (else only
    // measured); then the palette sized to the rows.
    void LayOutLines(CDC& dc, bool draw);

  protected:
    int OnCreate(LPCREATESTRUCT cs);
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    DECLARE_MESSAGE_MAP()

  private:
    void Rebuild();

    CTreeImageInfo m_tree;
    IPImageZoomerStatus m_status;
    std::vector<ZImageDescription> m_descriptions;
    int m_nContentWidth = 0;
    int m_nContentHeight = 0;
    CBrush m_background;
    int m_nDisplayUnit = PUnit_Inches;
};
