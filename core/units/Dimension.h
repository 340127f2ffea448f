#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/units/Quantity.h"
#include "core/units/Watched.h"

namespace Ostrel {

// A width/height pair of Quantities (page sizes, pixel sizes, x/y
// resolutions). The Dimension watches its two sides, so a change of either
// reaches the Dimension's own watchers, and its change lock also defers the
// sides' notifications: setting both sides together notifies once.
class Dimension : public Watcher<Quantity>, public Watched<Dimension> {
  public:
    // Holds the Dimension and the shared locks of both sides.
    class MyLock : public Watched<Dimension>::Lock {
      public:
        explicit MyLock(Dimension& target);

      private:
        std::shared_ptr<Watched<Quantity>::Lock> m_widthLock;   // released last
        std::shared_ptr<Watched<Quantity>::Lock> m_heightLock;  // released first
    };

    Dimension();
    Dimension(const Quantity& width, const Quantity& height);
    explicit Dimension(const Quantity& both);
    Dimension(double w, const UnitPair& wu, double h, const UnitPair& hu);
    Dimension(double w, double h, const UnitPair& units);
    Dimension(double w, double h, Unit numerator, Unit denominator);
    Dimension(double v, const UnitPair& wu, const UnitPair& hu);
    Dimension(double v, const UnitPair& units);
    Dimension(double v, Unit numerator, Unit denominator);
    // Both sides converted into the given pair.
    Dimension(const Dimension& source, Unit numerator, Unit denominator);
    Dimension(const Dimension& source);
    Dimension(std::string_view w, std::string_view h, const UnitPair& defaults);
    Dimension(std::wstring_view w, std::wstring_view h, const UnitPair& defaults);
    ~Dimension() override;

    // Both sides by the Quantity assignment rule under one lock; the valid
    // flag is copied.
    Dimension& operator=(const Dimension& source);

    const Quantity& GetWidth() const { return m_width; }
    const Quantity& GetHeight() const { return m_height; }
    Quantity& GetWidth() { return m_width; }
    Quantity& GetHeight() { return m_height; }
    double WidthIn(const UnitPair& units) const { return m_width.ValueIn(units); }
    double HeightIn(const UnitPair& units) const { return m_height.ValueIn(units); }
    bool IsValid() const { return m_valid; }
    bool IsZero() const;
    bool UpdateValid();

    // One side, notifying at once.
    bool SetWidth(const Quantity& width);
    bool SetHeight(const Quantity& height);
    bool SetWidth(double value, const UnitPair& units);
    bool SetHeight(double value, const UnitPair& units);
    // Both sides, one notification.
    bool Set(const Quantity& width, const Quantity& height);
    bool Set(double w, double h, Unit numerator, Unit denominator);

    void AddWidthWatcher(Watcher<Quantity>* watcher);
    void AddHeightWatcher(Watcher<Quantity>* watcher);

    // Widths and heights equal by the Quantity tolerances.
    bool operator==(const Dimension& other) const;

    // Side by side: 3000 x 1500 pixels /= 300 x 300 dpi gives 10 x 5 in.
    Dimension& operator*=(const Dimension& other);
    Dimension& operator/=(const Dimension& other);
    Dimension& operator+=(const Dimension& other);
    Dimension& operator-=(const Dimension& other);
    Dimension& operator/=(const Quantity& divisor);
    Dimension operator+(const Dimension& other) const;
    Dimension operator-(const Dimension& other) const;

    // Text forms; callers separate the sides with " x ". The width shows its
    // unit only when the two sides' units differ.
    std::string ToString(std::string_view separator, bool withUnit) const;
    std::string Format(const UnitPair& units, std::string_view separator, int precision, bool withUnit) const;
    std::string ToExactString(std::string_view separator, bool withUnit) const;
    std::string ToExactString(const UnitPair& units, std::string_view separator, bool withUnit) const;
    // '210 x 297 mm': a width without unit takes the height's. False, and the
    // Dimension unchanged, when either side does not parse.
    bool FromString(std::string_view text, std::string_view separator);
    bool FromString(std::string_view text, const UnitPair& defaults, std::string_view separator);

    std::unique_ptr<Watched<Dimension>::Lock> NewLock() override;
    void Notify(Watched<Quantity>* source, bool destroying) override;

  private:
    void Init();
    template <class Op>
    Dimension& BothSides(const Dimension& other, Op op);
    bool FromStringWith(std::string_view text, const UnitPair* defaults, std::string_view separator);

    Quantity m_width;
    Quantity m_height;
    bool m_valid = true;
};

}  // namespace Ostrel
