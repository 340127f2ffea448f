#pragma once
#include <cstddef>
#include <cstdint>
#include <new>

#include "riplib/kit/api/kit_memory.h"

// Painting memory that starts out clear: a mapping of its own (kit_map_zeroed),
// zero as the system gives it, its pages (huge ones where the system gives them)
// taken only as they are first written, so having it costs no pass over it.
// Band memory filled up front held up the first band of every worker, and a
// cancel with it, on a loaded machine.
class KitZeroedBlock {
  public:
    KitZeroedBlock() = default;
    KitZeroedBlock(const KitZeroedBlock&) = delete;
    KitZeroedBlock& operator=(const KitZeroedBlock&) = delete;
    ~KitZeroedBlock() { Release(); }

    // A zeroed block of `size` bytes in place of the one held (freed first);
    // throws std::bad_alloc when it cannot be had.
    void Reset(size_t size) {
        Release();
        m_data = static_cast<uint8_t*>(kit_map_zeroed(size));
        if (m_data == nullptr) throw std::bad_alloc();
        m_size = size;
    }
    uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }

  private:
    void Release() {
        kit_unmap(m_data, m_size);
        m_data = nullptr;
        m_size = 0;
    }

    uint8_t* m_data = nullptr;
    size_t m_size = 0;
};
