#include "riplib/kit/dlist/kit_dlist_arena.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "riplib/kit/api/kit_memory.h"

namespace kitdlist {

namespace {
// Small enough that a page of a few calls stays small, large enough that chunk
// changes are rare.
constexpr size_t kChunkBytes = size_t(64) << 10;
}  // namespace

const uint8_t* RecordArena::Append(std::initializer_list<Piece> pieces) {
    size_t size = 0;
    for (const Piece& p : pieces) size += p.size;
    if (m_chunks.empty() || m_chunks.back().size - m_chunks.back().used < size) {
        const size_t chunk = std::max(size, kChunkBytes);
        auto* data = static_cast<uint8_t*>(kit_alloc(chunk));
        if (data == nullptr) return nullptr;
        try {
            m_chunks.push_back({data, 0, chunk});
        } catch (const std::bad_alloc&) {
            kit_free(data);
            return nullptr;
        }
    }
    Chunk& c = m_chunks.back();
    uint8_t* at = c.data + c.used;
    uint8_t* to = at;
    for (const Piece& p : pieces) {
        if (p.size > 0) std::memcpy(to, p.bytes, p.size);
        to += p.size;
    }
    c.used += size;
    m_bytes += size;
    m_last_size = size;
    return at;
}

void RecordArena::DropLast() {
    if (m_last_size == 0 || m_chunks.empty()) return;
    Chunk& c = m_chunks.back();
    c.used -= m_last_size;
    m_bytes -= m_last_size;
    m_last_size = 0;
    // A chunk the record had to itself goes with it.
    if (c.used == 0) {
        kit_free(c.data);
        m_chunks.pop_back();
    }
}

void RecordArena::Clear() {
    for (const Chunk& c : m_chunks) kit_free(c.data);
    m_chunks.clear();
    m_bytes = 0;
    m_last_size = 0;
}

}  // namespace kitdlist
