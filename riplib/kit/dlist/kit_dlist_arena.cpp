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
// A list past that many chunks takes its further ones a huge page each, in
// mappings of their own: its records are written as they come, and their pages'
// first touches in 4 KiB faults held up the recording of a large page (the tigers
// page's recording, a sixth of its wall time, comes before any band renders).
constexpr size_t kSmallChunks = 8;
constexpr size_t kLargeChunkBytes = size_t(2) << 20;
}  // namespace

const uint8_t* RecordArena::Append(std::initializer_list<Piece> pieces) {
    size_t size = 0;
    for (const Piece& p : pieces) size += p.size;
    if (m_chunks.empty() || m_chunks.back().size - m_chunks.back().used < size) {
        const bool large = m_chunks.size() >= kSmallChunks;
        const size_t chunk = std::max(size, large ? kLargeChunkBytes : kChunkBytes);
        auto* data = static_cast<uint8_t*>(large ? kit_alloc_mapped(chunk) : kit_alloc(chunk));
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
    return at;
}

void RecordArena::Clear() {
    for (const Chunk& c : m_chunks) kit_free(c.data);
    m_chunks.clear();
    m_bytes = 0;
}

}  // namespace kitdlist
