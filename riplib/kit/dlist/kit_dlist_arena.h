#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

// The bytes of a display list's records: appended one after another into
// chunks of kit memory (so the interpreter's memory limit holds for them), a
// record never split across chunks, read back in order.

namespace kitdlist {

class RecordArena {
  public:
    struct Chunk {
        uint8_t* data;
        size_t used, size;
    };

    RecordArena() = default;
    RecordArena(const RecordArena&) = delete;
    RecordArena& operator=(const RecordArena&) = delete;
    ~RecordArena() { Clear(); }

    // Appends a record; its bytes stay where they are until Clear. NULL out of
    // memory.
    const uint8_t* Append(const uint8_t* bytes, size_t size) { return Append({{bytes, size}}); }
    // A record of pieces one after the other (a piece of no bytes may be NULL).
    struct Piece {
        const uint8_t* bytes;
        size_t size;
    };
    const uint8_t* Append(std::initializer_list<Piece> pieces);
    // Bytes of the records held.
    size_t Bytes() const { return m_bytes; }
    const std::vector<Chunk>& Chunks() const { return m_chunks; }
    void Clear();

  private:
    std::vector<Chunk> m_chunks;
    size_t m_bytes = 0;
};

}  // namespace kitdlist
