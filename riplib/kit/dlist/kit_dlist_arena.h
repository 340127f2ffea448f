#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

// The bytes of a display list's records: appended one after another into
// chunks of kit memory (so the interpreter's memory limit holds for them), a
// record never split across chunks, read back in order. Only the last record
// can be taken back, to be written again with the calls that follow it.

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

    // Appends a record; its bytes stay where they are until Clear (or until it
    // is dropped as the last record). NULL out of memory.
    const uint8_t* Append(const uint8_t* bytes, size_t size) { return Append({{bytes, size}}); }
    // A record of pieces one after the other (a piece of no bytes may be NULL).
    struct Piece {
        const uint8_t* bytes;
        size_t size;
    };
    const uint8_t* Append(std::initializer_list<Piece> pieces);
    // Drops the last record appended.
    void DropLast();
    // Bytes of the records held.
    size_t Bytes() const { return m_bytes; }
    const std::vector<Chunk>& Chunks() const { return m_chunks; }
    void Clear();

  private:
    std::vector<Chunk> m_chunks;
    size_t m_bytes = 0;
    size_t m_last_size = 0;  // 0: no record to drop
};

}  // namespace kitdlist
