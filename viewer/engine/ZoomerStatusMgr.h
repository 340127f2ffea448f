#pragma once

#include <mutex>
#include <vector>

#include "viewer/engine/ZoomerStatus.h"

// The viewer's status broadcast: the observer list (registration order) and a table of 30
// requestors, which receive the tile notifications addressed to them also while they are not
// registered. It owns none of the nodes.
//
// One lock guards the list and the table; the walks of a notification hold it, so that a
// render thread's tile notification and the user-interface thread's registrations never
// interleave. A handler may register and unregister nodes on its own thread.
class ZoomerStatusMgr {
  public:
    static constexpr int kRequestorSlots = 30;

    ZoomerStatusMgr();
    ZoomerStatusMgr(const ZoomerStatusMgr&) = delete;
    ZoomerStatusMgr& operator=(const ZoomerStatusMgr&) = delete;
    // Nodes still registered or in the table forget the manager.
    virtual ~ZoomerStatusMgr();

    // 1 "Measure", 3 "Pan", 4 "Dragging", 5 "SetOrigin", 6 "Zoom"; anything else (Dropper
    // too) the empty text.
    virtual const char* GetModeName(int mode);

    virtual void NotifyCursorPos(ZoomerStatus* sender, int x, int y);
    virtual void NotifyChannels(ZoomerStatus* sender, const std::vector<ZChannel>* channels);
    virtual void NotifyChannelValue(ZoomerStatus* sender, int channel, int value, int shown);
    virtual void NotifyImageInfo(ZoomerStatus* sender, const std::vector<ZImageDescription>* descriptions);
    virtual void NotifyMode(ZoomerStatus* sender, ZoomerModeType mode);
    virtual void NotifyOrigin(ZoomerStatus* sender, int x, int y);
    virtual void NotifyOriginScreenPos(ZoomerStatus* sender, int x, int y);
    virtual void NotifyPaletteClosed(ZoomerStatus* sender, int kind);
    virtual void NotifyViewRect(ZoomerStatus* sender, int left, int top, int right, int bottom);
    virtual void NotifyCursorImagePos(ZoomerStatus* sender, int x, int y);
    virtual void NotifySubImageReady(ZoomerStatus* sender, ZSubImageInfo* tile, ZoomerStatus* requestor);
    virtual int NotifySubImageProgress(ZoomerStatus* sender, ZSubImageInfo* tile, double percent, const char* message,
                                       ZoomerStatus* requestor);
    virtual void NotifyResolution(ZoomerStatus* sender, const PResolution* x, const PResolution* y);
    virtual void NotifySelection(ZoomerStatus* sender, double left, double top, double right, double bottom);
    virtual void NotifyUnits(ZoomerStatus* sender, int unit);
    virtual void NotifyZoom(ZoomerStatus* sender, double zoom);

    // Appends the node unless it is registered, and makes this its manager.
    void AddStatus(ZoomerStatus* node);
    // Takes the node out of the list, if it is there, and clears its manager either way.
    void RemoveStatus(ZoomerStatus* node);
    bool Contains(ZoomerStatus* node);
    // The first free slot takes the node (a node added twice takes two slots); with none free,
    // the "Too many ZoomerRequestors." box and nothing stored.
    void AddRequestor(ZoomerStatus* node);
    // Frees the first slot that holds the node.
    void RemoveRequestor(ZoomerStatus* node);

  private:
    friend class ZoomerStatus;
    // Frees every slot that holds the node.
    void ForgetRequestor(ZoomerStatus* node);
    // Calls notify on every registered node but the sender, in registration order; a node a
    // handler unregistered meanwhile is skipped. Returns whether the requestor was met.
    template <class Notify>
    bool Broadcast(ZoomerStatus* sender, ZoomerStatus* requestor, Notify notify);
    bool ContainsLocked(const ZoomerStatus* node) const;

    std::recursive_mutex m_lock;
    NodeDoubleLink* m_pFirst = nullptr;  // the observers, linked through their nodes
    ZoomerStatus* m_pRequestors[kRequestorSlots];
};
