// Quantity and Dimension texts come from settings files and edit fields.
// Whatever the text, parsing must not crash, and a parsed quantity must read
// back from its own storage form.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/units/Dimension.h"
#include "core/units/ParseQuantity.h"
#include "core/units/Quantity.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const Ostrel::Quantity q(text, Ostrel::Unit_Millimeter, Ostrel::Unit_None);
    const double magnitude = std::fabs(q.GetValue());
    if (q.IsValid() && (magnitude == 0 || (magnitude > 1e-300 && magnitude < 1e300))) {
        const Ostrel::Quantity back(q.ToExactString(true), Ostrel::UnitPair());
        if (!back.IsValid() || !(back.GetUnits() == q.GetUnits()) ||
            std::fabs(back.GetValue() - q.GetValue()) > 1e-14 * magnitude)
            std::abort();
    }
    (void)q.Format(Ostrel::UnitsDotsPerInch(), 3, true);

    const std::wstring wide(text.begin(), text.end());
    double value = 0;
    Ostrel::UnitPair units;
    (void)Ostrel::ParseQuantity(wide, value, units, Ostrel::UnitPair());

    Ostrel::Dimension d;
    if (d.FromString(text, " x ")) (void)d.ToExactString("x", true);
    return 0;
}
