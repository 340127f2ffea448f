#pragma once
#include <algorithm>
#include <cstddef>
#include <new>
#include <utility>
#include <vector>

#include "riplib/kit/api/kit_large_allocator.h"

namespace kitraster {

// Lists that grow with a band's objects (the segments of trimmed outlines, the
// rows of images), kept by a band's engine from object to object and band to
// band: a path of many points or a large image would otherwise grow them afresh
// in every band, faulting their memory in each time, and the C library, given
// such a list back, would raise its thresholds and keep in every worker's heap
// what it frees. The lists are the kit's own large blocks.
template <class T>
class KeptLists {
  public:
    using List = KitLargeVector<T>;

    // A list kept before, emptied, or a new one.
    List Take() {
        ++m_out;
        m_page_most = std::max(m_page_most, m_out);
        if (m_kept.empty()) return List();
        List list = std::move(m_kept.back());
        m_kept.pop_back();
        list.clear();
        return list;
    }

    void Give(List list) noexcept {
        if (m_out > 0) --m_out;
        m_page_longest = std::max(m_page_longest, list.size());
        try {
            m_kept.push_back(std::move(list));
        } catch (const std::bad_alloc&) {
            // A list not kept only costs the next object its growth.
        }
    }

    // The page is done: of the lists kept, those beyond the most it held at
    // once, and those far longer than its longest, go back to the system.
    void EndPage() {
        // Twice the longest leaves what a list that grew to hold it can have.
        const size_t room = 2 * m_page_longest;
        m_kept.erase(std::remove_if(m_kept.begin(), m_kept.end(), [&](const List& l) { return l.capacity() > room; }),
                     m_kept.end());
        if (m_kept.size() > m_page_most) m_kept.resize(m_page_most);
        m_page_most = m_out;
        m_page_longest = 0;
    }

  private:
    std::vector<List> m_kept;
    size_t m_out = 0;           // taken and not given back
    size_t m_page_most = 0;     // the most out at once since the page began
    size_t m_page_longest = 0;  // the longest list given back since then
};

}  // namespace kitraster
