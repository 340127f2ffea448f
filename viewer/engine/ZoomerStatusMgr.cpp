/*
 * Delivers notifications synchronously: the sender's thread takes the lock, walks a copy of the
 * observer list and calls the handler on the nodes other than the sender. Tile notifications also
 * go through the requestor table when the addressed node was not met in the list. The lock is
 * recursive, so a handler may send, register or unregister from inside a notification, while other
 * threads wait until the outermost one ends. Nodes are held by plain address, so they must detach
 * before they are destroyed.
 */
#include "viewer/engine/ZoomerStatusMgr.h"

#include <algorithm>

#include "platform/win32/win32_messagebox.h"

// A null slot is a free one, and the array has no initializer of its own.
ZoomerStatusMgr::ZoomerStatusMgr() { std::fill(std::begin(m_pRequestors), std::end(m_pRequestors), nullptr); }

ZoomerStatusMgr::~ZoomerStatusMgr() {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    while (m_pFirst) {
        auto* node = static_cast<ZoomerStatus*>(m_pFirst);
        node->Remove(&m_pFirst);
        node->SetManager(nullptr);
    }
    for (ZoomerStatus*& slot : m_pRequestors) {
        if (slot) {
            // The node may have registered with another manager since, and that link must stay.
            if (slot->GetManager() == this) slot->SetManager(nullptr);
            // Otherwise the node's later Detach would call ForgetRequestor on a manager that is
            // gone.
            slot->m_pTableManager = nullptr;
        }
        slot = nullptr;
    }
}

const char* ZoomerStatusMgr::GetModeName(int mode) {
    switch (mode) {
    case ZoomerMode_Measure: return "Measure";
    case ZoomerMode_Pan: return "Pan";
    case ZoomerMode_Dragging: return "Dragging";
    case ZoomerMode_SetOrigin: return "SetOrigin";
    case ZoomerMode_Zoom: return "Zoom";
    default: return "";
    }
}

// Call with the lock held. Only addresses are compared and the node is not read, so it may already
// be destroyed.
bool ZoomerStatusMgr::ContainsLocked(const ZoomerStatus* node) const {
    for (NodeDoubleLink* n = m_pFirst; n; n = n->GetNext())
        if (n == node) return true;
    return false;
}

// With A, B and C registered, if A's handler unregisters B, the copy still holds B but the check
// against the live list skips it. A node added during the walk does not hear this notification.
template <class Notify>
bool ZoomerStatusMgr::Broadcast(ZoomerStatus* sender, ZoomerStatus* requestor, Notify notify) {
    // The walk runs over a copy of the list: a handler on this thread may change the list.
    std::vector<ZoomerStatus*> observers;
    for (NodeDoubleLink* n = m_pFirst; n; n = n->GetNext()) observers.push_back(static_cast<ZoomerStatus*>(n));
    bool metRequestor = false;
    for (ZoomerStatus* node : observers) {
        if (!ContainsLocked(node)) continue;
        // Tested before the sender is left out, so a requestor that is itself the sender counts as
        // met and gets nothing through the table.
        if (node == requestor) metRequestor = true;
        if (node != sender) notify(node);
    }
    return metRequestor;
}

// Every broadcast notification: under the lock, the handler of its kind on every other node.
#define ZOOMER_NOTIFY(notify, handler, params, args)                                 \
    void ZoomerStatusMgr::notify params {                                            \
        std::lock_guard<std::recursive_mutex> hold(m_lock);                          \
        Broadcast(sender, nullptr, [&](ZoomerStatus* node) { node->handler args; }); \
    }

ZOOMER_NOTIFY(NotifyCursorPos, OnCursorPos, (ZoomerStatus * sender, int x, int y), (x, y))
ZOOMER_NOTIFY(NotifyChannels, OnChannels, (ZoomerStatus * sender, const std::vector<ZChannel>* channels), (channels))
ZOOMER_NOTIFY(NotifyChannelValue, OnChannelValue, (ZoomerStatus * sender, int channel, int value, int shown),
              (channel, value, shown))
ZOOMER_NOTIFY(NotifyImageInfo, OnImageInfo, (ZoomerStatus * sender, const std::vector<ZImageDescription>* descriptions),
              (descriptions))
ZOOMER_NOTIFY(NotifyMode, OnMode, (ZoomerStatus * sender, ZoomerModeType mode), (mode))
ZOOMER_NOTIFY(NotifyOrigin, OnOrigin, (ZoomerStatus * sender, int x, int y), (x, y))
ZOOMER_NOTIFY(NotifyOriginScreenPos, OnOriginScreenPos, (ZoomerStatus * sender, int x, int y), (x, y))
ZOOMER_NOTIFY(NotifyPaletteClosed, OnPaletteClosed, (ZoomerStatus * sender, int kind), (kind))
ZOOMER_NOTIFY(NotifyViewRect, OnViewRect, (ZoomerStatus * sender, int left, int top, int right, int bottom),
              (left, top, right, bottom))
ZOOMER_NOTIFY(NotifyCursorImagePos, OnCursorImagePos, (ZoomerStatus * sender, int x, int y), (x, y))
ZOOMER_NOTIFY(NotifyResolution, OnResolution, (ZoomerStatus * sender, const PResolution* x, const PResolution* y),
              (x, y))
ZOOMER_NOTIFY(NotifySelection, OnSelection,
              (ZoomerStatus * sender, double left, double top, double right, double bottom), (left, top, right, bottom))
ZOOMER_NOTIFY(NotifyUnits, OnUnits, (ZoomerStatus * sender, int unit), (unit))
ZOOMER_NOTIFY(NotifyZoom, OnZoom, (ZoomerStatus * sender, double zoom), (zoom))
#undef ZOOMER_NOTIFY

void ZoomerStatusMgr::NotifySubImageReady(ZoomerStatus* sender, ZSubImageInfo* tile, ZoomerStatus* requestor) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    const bool met = Broadcast(sender, requestor, [&](ZoomerStatus* node) { node->OnSubImageReady(tile, requestor); });
    // From here the requestor is called only if a slot holds it, so an address that has left both
    // list and table is not touched. A node in two slots is called twice.
    if (met || !requestor) return;
    for (ZoomerStatus* slot : m_pRequestors)
        if (slot == requestor) requestor->OnSubImageReady(tile, requestor);
}

int ZoomerStatusMgr::NotifySubImageProgress(ZoomerStatus* sender, ZSubImageInfo* tile, double percent,
                                            const char* message, ZoomerStatus* requestor) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    int result = 0;
    const bool met = Broadcast(sender, requestor, [&](ZoomerStatus* node) {
        const int reply = node->OnSubImageProgress(tile, percent, message, requestor);
        // A reply does not end the walk: replies 0, 5 and 7 give 5, and the third observer is
        // still called.
        if (result == 0) result = reply;
    });
    if (met || !requestor) return result;
    // Replies through the table are not the observers' answer.
    for (ZoomerStatus* slot : m_pRequestors)
        if (slot == requestor) requestor->OnSubImageProgress(tile, percent, message, requestor);
    return result;
}

void ZoomerStatusMgr::AddStatus(ZoomerStatus* node) {
    if (!node) return;
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (ContainsLocked(node)) return;
    node->PushBack(&m_pFirst);
    node->SetManager(this);
}

// Table slots stay as they are, so the node can still receive tiles addressed to it.
void ZoomerStatusMgr::RemoveStatus(ZoomerStatus* node) {
    if (!node) return;
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (ContainsLocked(node)) node->Remove(&m_pFirst);
    node->SetManager(nullptr);
}

bool ZoomerStatusMgr::Contains(ZoomerStatus* node) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return ContainsLocked(node);
}

void ZoomerStatusMgr::AddRequestor(ZoomerStatus* node) {
    if (!node) return;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        for (ZoomerStatus*& slot : m_pRequestors) {
            if (!slot) {
                slot = node;
                node->m_pTableManager = this;
                return;
            }
        }
    }
    // Shown after the lock is released: the box waits for the user, and render threads would be
    // stuck behind the lock until then.
    MessageBoxA(nullptr, "Too many ZoomerRequestors.", "Logic Error", MB_ICONERROR | MB_SYSTEMMODAL | MB_OK);
}

void ZoomerStatusMgr::RemoveRequestor(ZoomerStatus* node) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    for (ZoomerStatus*& slot : m_pRequestors) {
        if (slot == node) {
            // m_pTableManager stays set, as a node added twice still has a slot and Detach must be
            // able to find it.
            slot = nullptr;
            return;
        }
    }
}

// Goes through all slots without stopping at the first: for a node added twice, one slot left
// would keep a dead address.
void ZoomerStatusMgr::ForgetRequestor(ZoomerStatus* node) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    for (ZoomerStatus*& slot : m_pRequestors)
        if (slot == node) slot = nullptr;
}
