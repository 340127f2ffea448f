/*
 * Solves a layout for its dependent Dimensions. The setters check a Quantity and assign one side
 * of one Dimension; the watcher registered in the constructor then brings control to Notify, where
 * the arithmetic is done. The keep-extent flag picks what gives way when start, end or rest
 * changes: either the opposite edge moves or the extent is resized. A change of the extent itself
 * pushes the end.
 */
#include "core/units/DimensionLayout.h"

namespace Ostrel {

namespace {
bool Storable(const Quantity& q) { return q.IsValid() && q.GetUnits().IsValid(); }
}  // namespace

DimensionLayout::DimensionLayout() {
    for (Dimension* d : {&m_start, &m_end, &m_extent, &m_rest}) d->AddWatcher(this);
}

DimensionLayout::~DimensionLayout() { DetachAll(); }

void DimensionLayout::SetParent(DimensionLayout* parent) {
    if (m_parent == parent) return;
    if (m_parent) m_parent->m_extent.RemoveWatcher(this);
    m_parent = parent;
    if (m_parent) {
        m_parent->m_extent.AddWatcher(this);
        // Called by hand so that the rest is computed against the new parent at once, not at its
        // next change.
        Notify(&m_parent->m_extent, false);
    }
}

bool DimensionLayout::SetSide(Dimension& d, bool width, const Quantity& q) {
    if (!Storable(q)) return false;
    if (width) d.SetWidth(q);
    else d.SetHeight(q);
    return IsValid();
}

bool DimensionLayout::SetExtentHeightFromEnd(const Quantity& q) {
    if (!Storable(q)) return false;
    bool keep = m_keepExtent;
    // With the flag down, Notify recomputes the extent from the new start: end 100 mm and q 30 mm
    // give start 70 mm and extent 30 mm.
    m_keepExtent = false;
    m_start.SetHeight(m_end.GetHeight() - q);
    m_keepExtent = keep;
    return IsValid();
}

bool DimensionLayout::SetRestWidth(const Quantity& q) {
    if (!m_parent || m_parent->m_extent.GetWidth().GetValue() == 0) return false;
    return SetSide(m_rest, true, q);
}

bool DimensionLayout::SetRestHeight(const Quantity& q) {
    if (!m_parent || m_parent->m_extent.GetHeight().GetValue() == 0) return false;
    return SetSide(m_rest, false, q);
}

void DimensionLayout::UpdateRest() {
    if (m_parent) m_rest = m_parent->m_extent - m_end;
}

void DimensionLayout::Notify(Watched<Dimension>* source, bool destroying) {
    if (destroying) {
        // A dying parent must be forgotten, or later recomputations would read its extent through
        // a dangling pointer.
        if (m_parent && source == &m_parent->m_extent) m_parent = nullptr;
        return;
    }
    if (IsBusy()) return;
    {
        BusyGuard busy(*this);  // our own assignments below must not come back here
        if (source == &m_start) {
            if (m_keepExtent) m_end = m_start + m_extent;
            else m_extent = m_end - m_start;
            UpdateRest();
        } else if (source == &m_end) {
            if (m_keepExtent) m_start = m_end - m_extent;
            else m_extent = m_end - m_start;
            UpdateRest();
        } else if (source == &m_extent) {
            m_end = m_start + m_extent;
            UpdateRest();
        } else if (source == &m_rest && m_parent) {
            m_end = m_parent->m_extent - m_rest;
            if (m_keepExtent) m_start = m_end - m_extent;
            else m_extent = m_end - m_start;
        } else if (m_parent && source == &m_parent->m_extent) {
            // Start, end and extent stay put when the parent is resized; the rest alone absorbs
            // the difference.
            m_rest = m_parent->m_extent - m_end;
        } else {
            return;
        }
    }
    Watched<DimensionLayout>::Changed();
}

}  // namespace Ostrel
