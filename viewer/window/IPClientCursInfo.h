#pragma once

#include <string>
#include <vector>

#include "viewer/engine/ZCoord.h"
#include "viewer/window/IPClientWnd.h"

// The cursor-position palette: the image pixel under the mouse measured from the origin in the
// display unit and, while a measuring rectangle exists, its corner and size.
class IPClientCursInfo : public IPClientWnd {
  public:
    class IPCursZoomerStatus : public IPZoomerStatus {
      public:
        IPCursZoomerStatus(IPClientCursInfo* owner, ZoomerStatusMgr* manager)
            : IPZoomerStatus(manager), m_pOwner(owner) {}
        int GetPaletteKind() override { return 1; }
        void OnOrigin(int x, int y) override { m_pOwner->OnOrigin(x, y); }
        void OnCursorImagePos(int x, int y) override { m_pOwner->OnCursorImagePos(x, y); }
        void OnResolution(const PResolution* x, const PResolution* y) override { m_pOwner->OnResolution(x, y); }
        void OnSelection(double l, double t, double r, double b) override { m_pOwner->OnSelection(l, t, r, b); }
        void OnUnits(int unit) override { m_pOwner->OnUnits(unit); }

      private:
        IPClientCursInfo* m_pOwner;
    };

    // One line as the paint writes it: the label right-aligned at the label edge, the value at
    // the value edge.
    struct Row {
        int y;
        std::string label;
        std::string value;
    };

    explicit IPClientCursInfo(ZoomerStatusMgr* manager);
    IPZoomerStatus* GetZoomerStatus() override { return &m_status; }

    void OnOrigin(int x, int y);
    void OnCursorImagePos(int x, int y);
    void OnResolution(const PResolution* x, const PResolution* y);
    void OnSelection(double left, double top, double right, double bottom);
    void OnUnits(int unit);

    // The lines and the client size they need (100 x 10 with no origin and no lines).
    std::vector<Row> Rows(CSize* size) const;
    // p image pixels at the resolution, as the palette shows them.
    static std::string FormatDistance(double p, const PResolution& r);

  protected:
    BOOL OnEraseBkgnd(CDC* dc);
    void OnPaint();
    DECLARE_MESSAGE_MAP()

  private:
    void Repaint(bool erase);

    IPCursZoomerStatus m_status;
    int m_nLabelEdge = 23;
    int m_nValueEdge = 68;  // grows with the unit's widest value as the palette paints
    ZCoord m_cursor;
    ZCoord m_origin;
    double m_dSelLeft = kZoomerNoSelection;
    double m_dSelTop = 0, m_dSelWidth = 0, m_dSelHeight = 0;
};
