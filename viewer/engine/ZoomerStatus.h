#pragma once

#include <atomic>
#include <climits>
#include <vector>

#include "core/base/NodeDoubleLink.h"
#include "viewer/engine/ZoomerModeType.h"

class PResolution;
class ZChannel;
class ZSubImageInfo;
class ZoomerStatusMgr;
struct ZImageDescription;

// No position, in any integer coordinate of a notification.
constexpr int kZoomerNoPosition = INT_MIN;
// No selection, in each of its four coordinates.
constexpr double kZoomerNoSelection = -2147483648.0;

// A node of the viewer's status broadcast. A participant sends through its own sender
// operations; the manager calls the matching handler of every other registered node. A node
// without manager sends nothing.
//
// The two tile notifications (SubImageReady, SubImageProgress) come from render threads: their
// handlers run there, under the manager's lock, and must neither wait for the user-interface
// thread nor take a lock that the user-interface thread holds while it sends. Every other
// notification is sent and handled on the user-interface thread.
class ZoomerStatus : public NodeDoubleLink {
  public:
    explicit ZoomerStatus(ZoomerStatusMgr* manager = nullptr);
    ZoomerStatus(const ZoomerStatus&) = delete;
    ZoomerStatus& operator=(const ZoomerStatus&) = delete;
    // Takes the node out of the manager's observer list and out of every slot of the requestor
    // table that holds it.
    ~ZoomerStatus() override;

    // Announces a neutral state: every notification with its none value.
    virtual void BroadcastState();

    // Senders, each passing its arguments unchanged to the manager.
    virtual void SetChannels(const std::vector<ZChannel>* channels);
    virtual void SetChannelValue(int channel, int value, int shown);
    virtual void SetCursorPos(int x, int y);
    virtual void SetImageInfo(const std::vector<ZImageDescription>* descriptions);
    virtual void SetMode(ZoomerModeType mode);
    virtual void SetOrigin(int x, int y);
    virtual void SetOriginScreenPos(int x, int y);
    virtual void PaletteClosed(int kind);
    virtual void SetViewRect(int left, int top, int right, int bottom);
    virtual void SetCursorImagePos(int x, int y);
    virtual void SubImageReady(ZSubImageInfo* tile, ZoomerStatus* requestor);
    // The first non-zero reply of the observers, or 0.
    virtual int SubImageProgress(ZSubImageInfo* tile, double percent, const char* message, ZoomerStatus* requestor);
    virtual void SetResolution(const PResolution* x, const PResolution* y);
    virtual void SetSelection(double left, double top, double right, double bottom);
    virtual void SetUnits(int unit);
    virtual void SetZoom(double zoom);

    // Handlers: nothing here; the progress handler answers 0. The pointers point into the
    // sender's data and are valid only during the call.
    virtual void OnCursorPos(int x, int y);
    virtual void OnChannels(const std::vector<ZChannel>* channels);
    virtual void OnChannelValue(int channel, int value, int shown);
    virtual void OnImageInfo(const std::vector<ZImageDescription>* descriptions);
    virtual void OnMode(ZoomerModeType mode);
    virtual void OnOrigin(int x, int y);
    virtual void OnOriginScreenPos(int x, int y);
    // kind: 0 image info, 1 cursor position, 2 channel values.
    virtual void OnPaletteClosed(int kind);
    virtual void OnViewRect(int left, int top, int right, int bottom);
    virtual void OnCursorImagePos(int x, int y);
    // Addressed: every observer hears it and decides by the requestor whether it is meant.
    virtual void OnSubImageReady(ZSubImageInfo* tile, ZoomerStatus* requestor);
    virtual int OnSubImageProgress(ZSubImageInfo* tile, double percent, const char* message, ZoomerStatus* requestor);
    virtual void OnResolution(const PResolution* x, const PResolution* y);
    virtual void OnSelection(double left, double top, double right, double bottom);
    virtual void OnUnits(int unit);
    virtual void OnZoom(double zoom);

    // Announces through the node's own senders that nothing is shown (mode and resolution
    // are left as they are).
    virtual void ClearState();

    ZoomerStatusMgr* GetManager() const { return m_pManager.load(); }
    // Set by the manager when it registers or unregisters the node.
    void SetManager(ZoomerStatusMgr* manager) { m_pManager.store(manager); }
    // What the destructor does: out of the requestor table and the list. A class whose
    // handlers render threads may call does this in its own destructor, before its parts go.
    void Detach();

  private:
    friend class ZoomerStatusMgr;

    std::atomic<ZoomerStatusMgr*> m_pManager;
    // The manager whose requestor table took the node: unregistering clears the manager, and a
    // node that dies while still in the table must not leave its address behind there.
    std::atomic<ZoomerStatusMgr*> m_pTableManager{nullptr};
};
