#pragma once

#include "core/units/Dimension.h"
#include "core/units/DimensionLayout.h"
#include "core/units/QuantityControlAttributes.h"

namespace Ostrel {

// The non-visual half of a unit-aware input field: it binds to the value the field shows (a
// Quantity, a side or the whole of a Dimension, a member of a DimensionLayout), watches it and
// stores what the user entered through the right setter. The field class derives from it and
// reacts in its Notify overrides; the base class reacts to nothing.
class QuantityControl : public Watcher<Quantity>, public Watcher<Dimension>, public Watcher<QuantityControlAttributes> {
  public:
    QuantityControl();
    explicit QuantityControl(Quantity* q);
    QuantityControl(Dimension* d, int side);
    QuantityControl(DimensionLayout* layout, int member);
    ~QuantityControl() override;

    void Init();
    // side 0 width, 1 height, 2 the whole Dimension.
    void Bind(Quantity* q, bool enabled);
    void Bind(Dimension* d, int side, bool enabled);
    // Members 0 to 9 a Quantity of the layout, 10 to 13 a whole Dimension (start, end, extent,
    // rest).
    void Bind(DimensionLayout* layout, int member, bool enabled);
    virtual void Unbind(bool detach);

    Quantity* GetQuantity() const;
    // The whole Dimension shown, when the binding is one.
    Dimension* GetDimension() const;
    virtual void Refresh();
    virtual bool SetEnabled(bool enabled);
    bool IsEnabled() const { return m_enabled; }

    bool Apply(const Quantity& entered);
    bool Apply(const Dimension& entered);

    QuantityControlAttributes& Attributes() { return m_attributes; }

    void Notify(Watched<Quantity>*, bool) override {}
    void Notify(Watched<Dimension>*, bool) override {}
    void Notify(Watched<QuantityControlAttributes>*, bool destroying) override {
        if (!destroying) Refresh();
    }

  private:
    // Through the base, so the field class hears it.
    void NotifyQuantity(Quantity* q) { static_cast<Watcher<Quantity>*>(this)->Notify(q, false); }
    void NotifyDimension(Dimension* d) { static_cast<Watcher<Dimension>*>(this)->Notify(d, false); }
    void StopWatching(Quantity* q);
    void StopWatching(Dimension* d);

    Quantity* m_quantity = nullptr;
    Dimension* m_dimension = nullptr;
    int m_side = -1;
    DimensionLayout* m_layout = nullptr;
    int m_member = -1;
    bool m_enabled = false;
    QuantityControlAttributes m_attributes;
};

}  // namespace Ostrel
