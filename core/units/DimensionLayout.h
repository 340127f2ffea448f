#pragma once

#include "core/units/Dimension.h"

namespace Ostrel {

// Four Dimensions kept consistent: start, end, the extent between them and the rest of the
// parent's extent after the end. The layout watches its own four Dimensions and its parent's
// extent; a change of one recomputes the others.
class DimensionLayout : public Watcher<Dimension>, public Watched<DimensionLayout> {
  public:
    DimensionLayout();
    ~DimensionLayout() override;
    DimensionLayout(const DimensionLayout&) = delete;
    DimensionLayout& operator=(const DimensionLayout&) = delete;

    // Null drops the parent.
    void SetParent(DimensionLayout* parent);
    DimensionLayout* GetParent() const { return m_parent; }
    void SetKeepExtent(bool keep) { m_keepExtent = keep; }
    bool GetKeepExtent() const { return m_keepExtent; }

    Dimension& Start() { return m_start; }
    Dimension& End() { return m_end; }
    Dimension& Extent() { return m_extent; }
    Dimension& Rest() { return m_rest; }

    bool IsValid() const { return m_start.IsValid() && m_end.IsValid() && m_extent.IsValid(); }

    // The setters of the fields bound to a member: each stores only a valid Quantity of a valid
    // pair and answers that and IsValid.
    bool SetStartWidth(const Quantity& q) { return SetSide(m_start, true, q); }
    bool SetStartHeight(const Quantity& q) { return SetSide(m_start, false, q); }
    bool SetEndWidth(const Quantity& q) { return SetSide(m_end, true, q); }
    bool SetEndHeight(const Quantity& q) { return SetSide(m_end, false, q); }
    bool SetExtentWidth(const Quantity& q) { return SetSide(m_extent, true, q); }
    bool SetExtentHeight(const Quantity& q) { return SetSide(m_extent, false, q); }
    // The height measured up from the end: start height := end height - q, the extent kept
    // free for that one assignment.
    bool SetExtentHeightFromEnd(const Quantity& q);
    bool SetRestWidth(const Quantity& q);
    bool SetRestHeight(const Quantity& q);

    void Notify(Watched<Dimension>* source, bool destroying) override;

  private:
    bool SetSide(Dimension& d, bool width, const Quantity& q);
    void UpdateRest();

    bool m_keepExtent = false;
    DimensionLayout* m_parent = nullptr;
    Dimension m_start, m_end, m_extent, m_rest;
};

}  // namespace Ostrel
