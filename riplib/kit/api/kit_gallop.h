#pragma once
#include <algorithm>
#include <cstddef>

// The first index from `from` on whose item `before` no longer holds, in items
// along which `before` holds up to some index and not after it: steps that
// double, then a halving search within the last step, so that a short way on
// costs about one item looked at (a row's runs and columns are met in order).
template <class Items, class Before>
size_t kit_gallop(const Items& items, size_t from, Before&& before) {
    size_t lo = from, step = 1;  // every item before lo is before
    while (lo < items.size() && before(items[lo])) {
        lo += step;
        step *= 2;
    }
    // The index is in (lo - step / 2, min(lo, size)]: the last step went past it.
    size_t hi = std::min(lo, items.size());
    lo = step > 1 ? lo - step / 2 + 1 : lo;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (before(items[mid])) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}
