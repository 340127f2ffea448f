#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/Controls.h"
#include "viewer/engine/ZChannel.h"
#include "viewer/window/IPClientWnd.h"

// The channel-values palette: the inks of the shown image, each with a check box that shows or
// hides it in the viewer and its value under the mouse, raw or as a percentage of its range.
class IPClientChanInfo : public IPClientWnd {
  public:
    // Check boxes take the ids from 100; at most this many, so that they never reach the
    // display menu's 200 and 201.
    static constexpr int kFirstCheckId = 100;
    static constexpr int kMaxChannels = 100;
    static constexpr UINT kValuesCommand = 200;
    static constexpr UINT kPercentCommand = 201;
    enum DisplayMode { kPercent = 1, kValues = 2 };

    class IPChannel : public ZChannel {
      public:
        int m_nValue = kZoomerNoPosition;
        bool m_bShown = false;
        std::shared_ptr<CButton> m_pCheck;  // copies share it; the last one destroys it
    };

    class IPChanZoomerStatus : public IPZoomerStatus {
      public:
        IPChanZoomerStatus(IPClientChanInfo* owner, ZoomerStatusMgr* manager)
            : IPZoomerStatus(manager), m_pOwner(owner) {}
        int GetPaletteKind() override { return 2; }
        void OnChannels(const std::vector<ZChannel>* channels) override { m_pOwner->OnChannels(channels); }
        void OnChannelValue(int channel, int value, int shown) override {
            m_pOwner->OnChannelValue(channel, value, shown);
        }

      private:
        IPClientChanInfo* m_pOwner;
    };

    // One line as the paint writes it.
    struct Row {
        int y;
        std::string label;
        std::string value;
        const char* unit;
    };

    explicit IPClientChanInfo(ZoomerStatusMgr* manager);
    IPZoomerStatus* GetZoomerStatus() override { return &m_status; }

    void OnChannels(const std::vector<ZChannel>* channels);
    void OnChannelValue(int channel, int value, int shown);

    std::vector<Row> Rows() const;
    const std::vector<IPChannel>& GetChannels() const { return m_channels; }
    int GetNameEdge() const { return m_nNameEdge; }
    int GetValueEdge() const { return m_nValueEdge; }
    int GetDisplayMode() const { return m_nDisplayMode; }

  protected:
    void OnCheck(UINT id);
    void OnValues() { SetDisplayMode(kValues); }
    void OnPercent() { SetDisplayMode(kPercent); }
    void OnContextMenu(CWnd* wnd, CPoint point);
    void OnRButtonUp(UINT, CPoint) {}
    BOOL OnEraseBkgnd(CDC* dc);
    void OnPaint();
    DECLARE_MESSAGE_MAP()

  private:
    void SetDisplayMode(int mode);
    std::string ValueText(const IPChannel& channel) const;

    IPChanZoomerStatus m_status;
    std::vector<IPChannel> m_channels;
    int m_nLeftMargin = 5;
    int m_nCheckWidth = 16;
    int m_nNameWidth = 6;
    int m_nNameEdge = 0;
    int m_nValueWidth = 32;
    int m_nValueEdge = 0;
    int m_nUnitX = 0;
    int m_nDisplayMode = kPercent;
};
