/*
 * Connects one participant to the status broadcast: senders pass their arguments to the manager,
 * which calls the matching handler on the other nodes, and the handlers here do nothing so that a
 * derived class overrides just what it needs. While the manager pointer is null, nothing is sent.
 * Detach must run before a node's memory goes, since the manager keeps plain addresses in its list
 * and its requestor table.
 */
#include "viewer/engine/ZoomerStatus.h"

#include "core/ui/PResolution.h"
#include "viewer/engine/ZoomerStatusMgr.h"

ZoomerStatus::ZoomerStatus(ZoomerStatusMgr* manager) : m_pManager(manager) {}

ZoomerStatus::~ZoomerStatus() { Detach(); }

// The table comes first and through its own pointer, because an unregistered node has no manager
// but may still hold slots. The removals take the manager's lock, so a notification running on
// another thread ends before the node leaves. Both pointers are null afterwards, which makes a
// second call, from the base destructor after a derived one, do nothing.
void ZoomerStatus::Detach() {
    if (ZoomerStatusMgr* table = m_pTableManager.exchange(nullptr)) table->ForgetRequestor(this);
    if (ZoomerStatusMgr* manager = GetManager()) {
        manager->RemoveRequestor(this);
        manager->RemoveStatus(this);
    }
}

// Goes straight to the manager, so overridden senders are not involved, and the node's own
// handlers are skipped as it is the sender.
void ZoomerStatus::BroadcastState() {
    ZoomerStatusMgr* m = GetManager();
    if (!m) return;
    // Lives on the stack: the notifications run to their end before returning, and handlers may
    // not keep the pointer.
    const PResolution none;
    m->NotifyCursorPos(this, kZoomerNoPosition, kZoomerNoPosition);
    m->NotifyChannels(this, nullptr);
    m->NotifyImageInfo(this, nullptr);
    m->NotifyMode(this, ZoomerMode_None);
    m->NotifyOrigin(this, kZoomerNoPosition, kZoomerNoPosition);
    m->NotifyOriginScreenPos(this, kZoomerNoPosition, kZoomerNoPosition);
    m->NotifyViewRect(this, 0, 0, 0, 0);
    m->NotifyCursorImagePos(this, kZoomerNoPosition, kZoomerNoPosition);
    m->NotifyResolution(this, &none, &none);
    m->NotifySelection(this, kZoomerNoSelection, kZoomerNoSelection, kZoomerNoSelection, kZoomerNoSelection);
    m->NotifyUnits(this, 0);
    m->NotifyZoom(this, 0.0);
}

// Uses the virtual senders, unlike BroadcastState, so a derived class that overrides one also gets
// the neutral value.
void ZoomerStatus::ClearState() {
    SetChannels(nullptr);
    SetCursorPos(kZoomerNoPosition, kZoomerNoPosition);
    SetImageInfo(nullptr);
    SetOrigin(kZoomerNoPosition, kZoomerNoPosition);
    SetOriginScreenPos(kZoomerNoPosition, kZoomerNoPosition);
    SetViewRect(0, 0, 0, 0);
    SetCursorImagePos(kZoomerNoPosition, kZoomerNoPosition);
    SetSelection(kZoomerNoSelection, kZoomerNoSelection, kZoomerNoSelection, kZoomerNoSelection);
    SetUnits(0);
    SetZoom(0.0);
}

// Every sender hands its arguments to the manager's notify operation of its kind.
#define ZOOMER_SENDER(sender, notify, params, args)            \
    void ZoomerStatus::sender params {                         \
        if (ZoomerStatusMgr* m = GetManager()) m->notify args; \
    }

// The manager pointer is tested and used from a single read, so an unregistration on another
// thread cannot make it null in between.
ZOOMER_SENDER(SetChannels, NotifyChannels, (const std::vector<ZChannel>* channels), (this, channels))
ZOOMER_SENDER(SetChannelValue, NotifyChannelValue, (int channel, int value, int shown), (this, channel, value, shown))
ZOOMER_SENDER(SetCursorPos, NotifyCursorPos, (int x, int y), (this, x, y))
ZOOMER_SENDER(SetImageInfo, NotifyImageInfo, (const std::vector<ZImageDescription>* descriptions), (this, descriptions))
ZOOMER_SENDER(SetMode, NotifyMode, (ZoomerModeType mode), (this, mode))
ZOOMER_SENDER(SetOrigin, NotifyOrigin, (int x, int y), (this, x, y))
ZOOMER_SENDER(SetOriginScreenPos, NotifyOriginScreenPos, (int x, int y), (this, x, y))
ZOOMER_SENDER(PaletteClosed, NotifyPaletteClosed, (int kind), (this, kind))
ZOOMER_SENDER(SetViewRect, NotifyViewRect, (int left, int top, int right, int bottom), (this, left, top, right, bottom))
ZOOMER_SENDER(SetCursorImagePos, NotifyCursorImagePos, (int x, int y), (this, x, y))
ZOOMER_SENDER(SubImageReady, NotifySubImageReady, (ZSubImageInfo * tile, ZoomerStatus* requestor),
              (this, tile, requestor))
ZOOMER_SENDER(SetResolution, NotifyResolution, (const PResolution* x, const PResolution* y), (this, x, y))
ZOOMER_SENDER(SetSelection, NotifySelection, (double left, double top, double right, double bottom),
              (this, left, top, right, bottom))
ZOOMER_SENDER(SetUnits, NotifyUnits, (int unit), (this, unit))
ZOOMER_SENDER(SetZoom, NotifyZoom, (double zoom), (this, zoom))
#undef ZOOMER_SENDER

int ZoomerStatus::SubImageProgress(ZSubImageInfo* tile, double percent, const char* message, ZoomerStatus* requestor) {
    ZoomerStatusMgr* m = GetManager();
    return m ? m->NotifySubImageProgress(this, tile, percent, message, requestor) : 0;
}

void ZoomerStatus::OnCursorPos(int, int) {}
void ZoomerStatus::OnChannels(const std::vector<ZChannel>*) {}
void ZoomerStatus::OnChannelValue(int, int, int) {}
void ZoomerStatus::OnImageInfo(const std::vector<ZImageDescription>*) {}
void ZoomerStatus::OnMode(ZoomerModeType) {}
void ZoomerStatus::OnOrigin(int, int) {}
void ZoomerStatus::OnOriginScreenPos(int, int) {}
void ZoomerStatus::OnPaletteClosed(int) {}
void ZoomerStatus::OnViewRect(int, int, int, int) {}
void ZoomerStatus::OnCursorImagePos(int, int) {}
void ZoomerStatus::OnSubImageReady(ZSubImageInfo*, ZoomerStatus*) {}
// 0 leaves the answer to the other observers, as the manager keeps the first non-zero reply.
int ZoomerStatus::OnSubImageProgress(ZSubImageInfo*, double, const char*, ZoomerStatus*) { return 0; }
void ZoomerStatus::OnResolution(const PResolution*, const PResolution*) {}
void ZoomerStatus::OnSelection(double, double, double, double) {}
void ZoomerStatus::OnUnits(int) {}
void ZoomerStatus::OnZoom(double) {}
