/*
 * Keeps a width and a height together as one watched value. Each constructor reaches Init,
 * directly or by delegation, and Init makes the Dimension a watcher of its own sides. A change of
 * a side then comes back through Notify, which refreshes the valid flag and passes the change on
 * unless the Dimension is busy. Operations that write both sides take the Dimension's lock first,
 * and parsing fills a local Dimension that is assigned only once both sides have been read.
 */
#include "core/units/Dimension.h"

namespace Ostrel {

// Members are destroyed in reverse order and before the base, so the height's lock goes first,
// then the width's, and the Dimension's own lock outlasts both.
Dimension::MyLock::MyLock(Dimension& target)
    : Watched<Dimension>::Lock(target),
      m_widthLock(target.m_width.GetLock()),
      m_heightLock(target.m_height.GetLock()) {}

Dimension::Dimension() { Init(); }

Dimension::Dimension(const Quantity& width, const Quantity& height) : m_width(width), m_height(height) { Init(); }

Dimension::Dimension(const Quantity& both) : Dimension(both, both) {}

Dimension::Dimension(double w, const UnitPair& wu, double h, const UnitPair& hu) : m_width(w, wu), m_height(h, hu) {
    Init();
}

Dimension::Dimension(double w, double h, const UnitPair& units) : Dimension(w, units, h, units) {}

Dimension::Dimension(double w, double h, Unit numerator, Unit denominator)
    : Dimension(w, h, UnitPair(numerator, denominator)) {}

Dimension::Dimension(double v, const UnitPair& wu, const UnitPair& hu) : Dimension(v, wu, v, hu) {}

Dimension::Dimension(double v, const UnitPair& units) : Dimension(v, units, v, units) {}

Dimension::Dimension(double v, Unit numerator, Unit denominator) : Dimension(v, UnitPair(numerator, denominator)) {}

Dimension::Dimension(const Dimension& source, Unit numerator, Unit denominator)
    : Watcher<Quantity>(),
      Watched<Dimension>(),
      m_width(source.m_width, numerator, denominator),
      m_height(source.m_height, numerator, denominator) {
    Init();
}

// The bases are built anew, so the copy starts without the source's watchers; Init then registers
// the copy with its own sides.
Dimension::Dimension(const Dimension& source)
    : Watcher<Quantity>(), Watched<Dimension>(), m_width(source.m_width), m_height(source.m_height) {
    Init();
}

Dimension::Dimension(std::string_view w, std::string_view h, const UnitPair& defaults)
    : m_width(w, defaults), m_height(h, defaults) {
    Init();
}

Dimension::Dimension(std::wstring_view w, std::wstring_view h, const UnitPair& defaults)
    : m_width(w, defaults), m_height(h, defaults) {
    Init();
}

// Stop watching the sides before they go, so their last notifications do
// not reach a Dimension that is half destroyed.
Dimension::~Dimension() { DetachAll(); }

void Dimension::Init() {
    m_width.AddWatcher(this);
    m_height.AddWatcher(this);
    UpdateValid();
}

bool Dimension::UpdateValid() {
    // The sides must also be of the same kind: 300 pixels per inch beside 5 inches is not valid,
    // even if each side is valid alone.
    m_valid = m_width.IsValid() && m_height.IsValid() && m_width.IsDensity() == m_height.IsDensity();
    return m_valid;
}

// Only the numbers count, so 0 inches by 0 millimetres is zero too.
bool Dimension::IsZero() const { return m_width.GetValue() == 0 && m_height.GetValue() == 0; }

Dimension& Dimension::operator=(const Dimension& source) {
    if (this == &source) return *this;
    {
        // The inner block releases the lock before the return, when both sides and the flag are
        // already in place.
        const std::shared_ptr<Watched<Dimension>::Lock> lock = GetLock();
        m_width = source.m_width;
        m_height = source.m_height;
        m_valid = source.m_valid;
    }
    return *this;
}

bool Dimension::SetWidth(const Quantity& width) {
    // No lock is taken for a single side, so its change can go straight to Notify.
    m_width = width;
    return UpdateValid();
}

bool Dimension::SetHeight(const Quantity& height) {
    m_height = height;
    return UpdateValid();
}

bool Dimension::SetWidth(double value, const UnitPair& units) { return SetWidth(Quantity(value, units)); }

bool Dimension::SetHeight(double value, const UnitPair& units) { return SetHeight(Quantity(value, units)); }

bool Dimension::Set(const Quantity& width, const Quantity& height) {
    const std::shared_ptr<Watched<Dimension>::Lock> lock = GetLock();
    m_width = width;
    m_height = height;
    // The result is computed before the lock is destroyed, so m_valid is already current when the
    // deferred notifications go out.
    return UpdateValid();
}

bool Dimension::Set(double w, double h, Unit numerator, Unit denominator) {
    const std::shared_ptr<Watched<Dimension>::Lock> lock = GetLock();
    m_width.Set(w, numerator, denominator);
    m_height.Set(h, numerator, denominator);
    return UpdateValid();
}

// Such a watcher is attached to the side itself and not to the Dimension.
void Dimension::AddWidthWatcher(Watcher<Quantity>* watcher) { m_width.AddWatcher(watcher); }

void Dimension::AddHeightWatcher(Watcher<Quantity>* watcher) { m_height.AddWatcher(watcher); }

bool Dimension::operator==(const Dimension& other) const {
    return m_width == other.m_width && m_height == other.m_height;
}

// Applies op to each side and its counterpart under one lock. Since op can change a side's units,
// validity is worked out again before the lock ends.
template <class Op>
Dimension& Dimension::BothSides(const Dimension& other, Op op) {
    {
        const std::shared_ptr<Watched<Dimension>::Lock> lock = GetLock();
        op(m_width, other.m_width);
        op(m_height, other.m_height);
        UpdateValid();
    }
    return *this;
}

Dimension& Dimension::operator*=(const Dimension& other) {
    return BothSides(other, [](Quantity& side, const Quantity& by) { side *= by; });
}

Dimension& Dimension::operator/=(const Dimension& other) {
    return BothSides(other, [](Quantity& side, const Quantity& by) { side /= by; });
}

Dimension& Dimension::operator+=(const Dimension& other) {
    return BothSides(other, [](Quantity& side, const Quantity& by) { side += by; });
}

Dimension& Dimension::operator-=(const Dimension& other) {
    return BothSides(other, [](Quantity& side, const Quantity& by) { side -= by; });
}

Dimension& Dimension::operator/=(const Quantity& divisor) {
    // The temporary carries the divisor on both sides and lives until the whole expression ends,
    // so the references op receives stay valid.
    return BothSides(Dimension(divisor), [](Quantity& side, const Quantity& by) { side /= by; });
}

// The work is done on a copy, so neither operand changes.
Dimension Dimension::operator+(const Dimension& other) const { return Dimension(*this) += other; }

Dimension Dimension::operator-(const Dimension& other) const { return Dimension(*this) -= other; }

std::string Dimension::ToString(std::string_view separator, bool withUnit) const {
    // With equal units the height's unit speaks for both sides, as in '8.5 x 11 in'; with
    // different units each side names its own.
    const bool widthUnit = withUnit && m_width.GetUnits() != m_height.GetUnits();
    return m_width.ToString(widthUnit) + std::string(separator) + m_height.ToString(withUnit);
}

std::string Dimension::Format(const UnitPair& units, std::string_view separator, int precision, bool withUnit) const {
    // Both sides are shown in the same units, so only the height may name them.
    return m_width.Format(units, precision, false) + std::string(separator) +
           m_height.Format(units, precision, withUnit);
}

std::string Dimension::ToExactString(std::string_view separator, bool withUnit) const {
    const bool widthUnit = withUnit && m_width.GetUnits() != m_height.GetUnits();
    return m_width.ToExactString(widthUnit) + std::string(separator) + m_height.ToExactString(withUnit);
}

std::string Dimension::ToExactString(const UnitPair& units, std::string_view separator, bool withUnit) const {
    return m_width.ToExactString(units, false) + std::string(separator) + m_height.ToExactString(units, withUnit);
}

bool Dimension::FromString(std::string_view text, std::string_view separator) {
    return FromStringWith(text, nullptr, separator);
}

bool Dimension::FromString(std::string_view text, const UnitPair& defaults, std::string_view separator) {
    return FromStringWith(text, &defaults, separator);
}

bool Dimension::FromStringWith(std::string_view text, const UnitPair* defaults, std::string_view separator) {
    const std::size_t at = text.find(separator);
    // An empty separator would be found at position 0, so it is refused here, as is a text with
    // nothing after the separator: '210 x ' fails with ' x '.
    if (separator.empty() || at == text.npos || at + separator.size() >= text.size()) return false;
    // Parsing into a local keeps this Dimension unchanged on every early return.
    Dimension parsed;
    // The width is parsed without the defaults so that a missing unit stays visible. For '210 x
    // 297' with millimetres as default, the height takes millimetres and the width then takes them
    // from the height.
    if (!parsed.m_width.FromString(text.substr(0, at))) return false;
    const std::string_view heightText = text.substr(at + separator.size());
    if (!(defaults ? parsed.m_height.FromString(heightText, *defaults) : parsed.m_height.FromString(heightText)))
        return false;
    // '8.5 x 11 in' is 8.5 in by 11 in.
    if (parsed.m_width.GetUnits().IsNone()) parsed.m_width.SetUnits(parsed.m_height.GetUnits());
    // The assignment copies the flag instead of computing it, so it has to be right beforehand.
    parsed.UpdateValid();
    *this = parsed;
    return true;
}

std::unique_ptr<Watched<Dimension>::Lock> Dimension::NewLock() { return std::make_unique<MyLock>(*this); }

// A change of either side is a change of the Dimension. The valid flag is
// brought up to date here too, so that a side changed through GetWidth or
// GetHeight keeps it right.
void Dimension::Notify(Watched<Quantity>* /*source*/, bool /*destroying*/) {
    // This runs even while the Dimension is busy; only the call to Changed is held back then.
    UpdateValid();
    if (!IsBusy()) Watched<Dimension>::Changed();
}

}  // namespace Ostrel
