/*
 * Connects a control to the value it shows: a Quantity, one side or the whole of a Dimension, or a
 * numbered member of a DimensionLayout. Bind drops the former target, registers the control as a
 * watcher of the new one and passes it to NotifyQuantity or NotifyDimension. Apply takes the
 * opposite way and writes an entered value to the target. The targets are held by plain pointers,
 * so Unbind and the destructor must end the watching before the control forgets them or goes away.
 */
#include "core/units/QuantityControl.h"

namespace Ostrel {

// Shared by the controls: Init copies these settings and registers the control as a watcher of
// them.
QuantityControlAttributes DefaultQuantityControlAttributes;

namespace {

// The layout members a control can show: the Quantity (0 to 9) and its setter.
struct LayoutMember {
    Quantity& (*get)(DimensionLayout&);
    bool (DimensionLayout::*set)(const Quantity&);
};

// The index is the member number, so the order of the rows is fixed. Rows 5 and 6 read the same
// height but write it differently: 5 sets the extent itself, while 6 measures it up from the end
// and moves the start.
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
// Must equal the number of rows in kMembers; the numbers from here to kLastMember mean whole
// Dimensions.
constexpr int kQuantityMembers = 10;
constexpr int kLastMember = 13;

// Callers check the range first, so the default case stands for 13.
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
    // Init has to come first, because Bind calls Unbind, which reads the pointers that Init sets
    // to null.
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
    m_quantity = nullptr;
    m_dimension = nullptr;
    m_side = -1;
    m_layout = nullptr;
    m_member = -1;
    m_enabled = false;
    m_attributes = DefaultQuantityControlAttributes;
    m_attributes.UseSettingsOf(DefaultQuantityControlAttributes);
    m_attributes.AddWatcher(this);
    DefaultQuantityControlAttributes.AddWatcher(this);
}

void QuantityControl::Bind(Quantity* q, bool enabled) {
    // Binding the same Quantity again changes nothing, not even the enabled state.
    if (q && q == m_quantity && !m_dimension && !m_layout) return;
    // Unbind needs the old pointers to find what to stop watching, so it runs before the new ones
    // are stored. SetEnabled follows while nothing is bound, so the Refresh it may cause has no
    // target to show.
    Unbind(true);
    SetEnabled(enabled);
    m_quantity = q;
    if (q) q->AddWatcher(this);
    NotifyQuantity(q);
}

void QuantityControl::Bind(Dimension* d, int side, bool enabled) {
    if (d && d == m_dimension) return;
    Unbind(true);
    SetEnabled(enabled);
    m_dimension = d;
    m_side = side;
    if (!d) return;
    // Side 0 is the width, 1 the height and 2 the whole Dimension; another value leaves the
    // control watching nothing.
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
    if (layout && layout == m_layout) return;
    Unbind(true);
    SetEnabled(enabled);
    m_layout = layout;
    m_member = member;
    // A number out of range is stored but nothing is watched; Unbind tests the same range and so
    // has nothing to remove.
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
    // Removes the control from the Dimension and from both sides, without asking which of them
    // Bind had registered it with.
    d->RemoveWatcher(this);
    d->GetWidth().RemoveWatcher(this);
    d->GetHeight().RemoveWatcher(this);
}

// With detach false the registrations stay as they are and only the pointers are dropped. A bound
// Quantity or Dimension is also reported as null through the matching notification.
void QuantityControl::Unbind(bool detach) {
    if (m_quantity) {
        if (detach) StopWatching(m_quantity);
        NotifyQuantity(nullptr);
    } else if (m_dimension) {
        if (detach) StopWatching(m_dimension);
        NotifyDimension(nullptr);
    } else if (m_layout && m_member >= 0 && m_member <= kLastMember && detach) {
        // The layout's member stops telling the control, or it would go on calling a control
        // that is bound elsewhere or gone.
        if (m_member < kQuantityMembers) StopWatching(&kMembers[m_member].get(*m_layout));
        else StopWatching(&WholeMember(*m_layout, m_member));
    }
    m_quantity = nullptr;
    m_dimension = nullptr;
    m_side = -1;
    m_layout = nullptr;
    m_member = -1;
}

// Resolves the target anew on each call. Null means nothing is bound or the target is a whole
// Dimension, as for members 10 to 13.
Quantity* QuantityControl::GetQuantity() const {
    if (m_quantity) return m_quantity;
    if (m_dimension && (m_side == 0 || m_side == 1))
        return m_side == 0 ? &m_dimension->GetWidth() : &m_dimension->GetHeight();
    if (m_layout && m_member >= 0 && m_member < kQuantityMembers) return &kMembers[m_member].get(*m_layout);
    return nullptr;
}

Dimension* QuantityControl::GetDimension() const {
    if (m_layout && m_member >= kQuantityMembers && m_member <= kLastMember) return &WholeMember(*m_layout, m_member);
    return m_dimension && m_side == 2 ? m_dimension : nullptr;
}

void QuantityControl::Refresh() {
    if (Quantity* q = GetQuantity()) NotifyQuantity(q);
    else if (Dimension* d = GetDimension()) NotifyDimension(d);
    else if (m_dimension) NotifyDimension(m_dimension);
}

// Returns the former state so that a caller can restore it, and refreshes only on a real change.
bool QuantityControl::SetEnabled(bool enabled) {
    bool previous = m_enabled;
    m_enabled = enabled;
    if (previous != enabled) Refresh();
    return previous;
}

bool QuantityControl::Apply(const Quantity& entered) {
    if (m_quantity) {
        *m_quantity = entered;
        // The assignment tells the watchers of the Quantity, this control among them, if value or
        // units differ.
        return m_quantity->IsValid();
    }
    if (m_dimension && (m_side == 0 || m_side == 1))
        return m_side == 0 ? m_dimension->SetWidth(entered) : m_dimension->SetHeight(entered);
    // Goes through the layout's own setter, which may refuse: a rest, for one, cannot be set
    // without a parent.
    if (m_layout && m_member >= 0 && m_member < kQuantityMembers) return (m_layout->*kMembers[m_member].set)(entered);
    return false;
}

bool QuantityControl::Apply(const Dimension& entered) {
    Dimension* target = GetDimension();
    if (!target) return false;
    *target = entered;
    // In a layout the stored Dimension is judged, since its assignment sets off the layout's
    // recomputation; otherwise the entered one decides.
    return m_layout ? target->IsValid() : entered.IsValid();
}

}  // namespace Ostrel
