#include "core/units/QuantityControl.h"

namespace Ostrel {

QuantityControlAttributes DefaultQuantityControlAttributes;

namespace {

// The layout members a control can show: the Quantity (0 to 9) and its setter.
struct LayoutMember {
    Quantity& (*get)(DimensionLayout&);
    bool (DimensionLayout::*set)(const Quantity&);
};

const LayoutMember kMembers[] = {
    {[](DimensionLayout& l) -> Quantity& { return l.Start().GetWidth(); }, &DimensionLayout::SetStartWidth},
    {[](DimensionLayout& l) -> Quantity& { return l.End().GetWidth(); }, &DimensionLayout::SetEndWidth},
    {[](DimensionLayout& l) -> Quantity& { return l.End().GetHeight(); }, &DimensionLayout::SetEndHeight},
    {[](DimensionLayout& l) -> Quantity& { return l.Start().GetHeight(); }, &DimensionLayout::SetStartHeight},
    {[](DimensionLayout& l) -> Quantity& { return l.Extent().GetWidth(); }, &DimensionLayout::SetExtentWidth},
    {[](DimensionLayout& l) -> Quantity& { return l.Extent().GetHeight(); }, &DimensionLayout::SetExtentHeight},
    {[](DimensionLayout& l) -> Quantity& { return l.Extent().GetHeight(); }, &DimensionLayout::SetExtentHeightFromEnd},
    {[](DimensionLayout& l) -> Quantity& { return l.Extent().GetWidth(); }, &DimensionLayout::SetExtentWidth},
    {[](DimensionLayout& l) -> Quantity& { return l.Rest().GetWidth(); }, &DimensionLayout::SetRestWidth},
    {[](DimensionLayout& l) -> Quantity& { return l.Rest().GetHeight(); }, &DimensionLayout::SetRestHeight},
};
constexpr int kQuantityMembers = 10;
constexpr int kLastMember = 13;

Dimension& WholeMember(DimensionLayout& l, int member) {
    switch (member) {
    case 10: return l.Start();
    case 11: return l.End();
    case 12: return l.Extent();
    default: return l.Rest();
    }
}

}  // namespace

QuantityControl::QuantityControl() { Init(); }

QuantityControl::QuantityControl(Quantity* q) {
    Init();
    Bind(q, false);
}

QuantityControl::QuantityControl(Dimension* d, int side) {
    Init();
    Bind(d, side, false);
}

QuantityControl::QuantityControl(DimensionLayout* layout, int member) {
    Init();
    Bind(layout, member, false);
}

QuantityControl::~QuantityControl() {
    // Before the bases go: a late notification must not reach a half-destroyed control.
    Watcher<Quantity>::DetachAll();
    Watcher<Dimension>::DetachAll();
    Watcher<QuantityControlAttributes>::DetachAll();
}

void QuantityControl::Init() {
    m_pQuantity = nullptr;
    m_pDimension = nullptr;
    m_nSide = -1;
    m_pLayout = nullptr;
    m_nMember = -1;
    m_bEnabled = false;
    m_attributes = DefaultQuantityControlAttributes;
    m_attributes.UseSettingsOf(DefaultQuantityControlAttributes);
    m_attributes.AddWatcher(this);
    DefaultQuantityControlAttributes.AddWatcher(this);
}

void QuantityControl::Bind(Quantity* q, bool enabled) {
    if (q && q == m_pQuantity && !m_pDimension && !m_pLayout) return;
    Unbind(true);
    SetEnabled(enabled);
    m_pQuantity = q;
    if (q) q->AddWatcher(this);
    NotifyQuantity(q);
}

void QuantityControl::Bind(Dimension* d, int side, bool enabled) {
    if (d && d == m_pDimension) return;
    Unbind(true);
    SetEnabled(enabled);
    m_pDimension = d;
    m_nSide = side;
    if (!d) return;
    if (side == 0 || side == 1) {
        Quantity& q = side == 0 ? d->GetWidth() : d->GetHeight();
        q.AddWatcher(this);
        NotifyQuantity(&q);
    } else if (side == 2) {
        d->AddWatcher(this);
        NotifyDimension(d);
    } else {
        NotifyQuantity(nullptr);
    }
}

void QuantityControl::Bind(DimensionLayout* layout, int member, bool enabled) {
    if (layout && layout == m_pLayout) return;
    Unbind(true);
    SetEnabled(enabled);
    m_pLayout = layout;
    m_nMember = member;
    if (!layout || member < 0 || member > kLastMember) return;
    if (member < kQuantityMembers) {
        Quantity& q = kMembers[member].get(*layout);
        q.AddWatcher(this);
        NotifyQuantity(&q);
    } else {
        Dimension& d = WholeMember(*layout, member);
        d.AddWatcher(this);
        NotifyDimension(&d);
    }
}

void QuantityControl::StopWatching(Quantity* q) {
    if (q) q->RemoveWatcher(this);
}

void QuantityControl::StopWatching(Dimension* d) {
    if (!d) return;
    d->RemoveWatcher(this);
    d->GetWidth().RemoveWatcher(this);
    d->GetHeight().RemoveWatcher(this);
}

void QuantityControl::Unbind(bool detach) {
    if (m_pQuantity) {
        if (detach) StopWatching(m_pQuantity);
        NotifyQuantity(nullptr);
    } else if (m_pDimension) {
        if (detach) StopWatching(m_pDimension);
        NotifyDimension(nullptr);
    } else if (m_pLayout && m_nMember >= 0 && m_nMember <= kLastMember && detach) {
        // The layout's member stops telling the control, or it would go on calling a control
        // that is bound elsewhere or gone.
        if (m_nMember < kQuantityMembers) StopWatching(&kMembers[m_nMember].get(*m_pLayout));
        else StopWatching(&WholeMember(*m_pLayout, m_nMember));
    }
    m_pQuantity = nullptr;
    m_pDimension = nullptr;
    m_nSide = -1;
    m_pLayout = nullptr;
    m_nMember = -1;
}

Quantity* QuantityControl::GetQuantity() const {
    if (m_pQuantity) return m_pQuantity;
    if (m_pDimension && (m_nSide == 0 || m_nSide == 1))
        return m_nSide == 0 ? &m_pDimension->GetWidth() : &m_pDimension->GetHeight();
    if (m_pLayout && m_nMember >= 0 && m_nMember < kQuantityMembers) return &kMembers[m_nMember].get(*m_pLayout);
    return nullptr;
}

Dimension* QuantityControl::GetDimension() const {
    if (m_pLayout && m_nMember >= kQuantityMembers && m_nMember <= kLastMember)
        return &WholeMember(*m_pLayout, m_nMember);
    return m_pDimension && m_nSide == 2 ? m_pDimension : nullptr;
}

void QuantityControl::Refresh() {
    if (Quantity* q = GetQuantity()) NotifyQuantity(q);
    else if (Dimension* d = GetDimension()) NotifyDimension(d);
    else if (m_pDimension) NotifyDimension(m_pDimension);
}

bool QuantityControl::SetEnabled(bool enabled) {
    bool previous = m_bEnabled;
    m_bEnabled = enabled;
    if (previous != enabled) Refresh();
    return previous;
}

bool QuantityControl::Apply(const Quantity& entered) {
    if (m_pQuantity) {
        *m_pQuantity = entered;
        return m_pQuantity->IsValid();
    }
    if (m_pDimension && (m_nSide == 0 || m_nSide == 1))
        return m_nSide == 0 ? m_pDimension->SetWidth(entered) : m_pDimension->SetHeight(entered);
    if (m_pLayout && m_nMember >= 0 && m_nMember < kQuantityMembers)
        return (m_pLayout->*kMembers[m_nMember].set)(entered);
    return false;
}

bool QuantityControl::Apply(const Dimension& entered) {
    Dimension* target = GetDimension();
    if (!target) return false;
    *target = entered;
    return m_pLayout ? target->IsValid() : entered.IsValid();
}

}  // namespace Ostrel
