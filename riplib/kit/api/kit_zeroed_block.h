#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

// Painting memory that starts out clear: a block from calloc. A large one comes
// fresh from the system, zero already, its pages taken only as they are first
// written, so having it costs no pass over it. Band memory filled up front held
// up the first band of every worker, and a cancel with it, on a loaded machine.
class KitZeroedBlock {
  public:
    // A zeroed block of `size` bytes in place of the one held (freed first);
    // throws std::bad_alloc when it cannot be had.
    void Reset(size_t size) {
        m_data.reset();
        m_size = 0;
        m_data.reset(static_cast<uint8_t*>(std::calloc(size > 0 ? size : 1, 1)));
        if (!m_data) throw std::bad_alloc();
        m_size = size;
    }
    uint8_t* data() const { return m_data.get(); }
    size_t size() const { return m_size; }

  private:
    struct Free {
        void operator()(uint8_t* block) const { std::free(block); }
    };
    std::unique_ptr<uint8_t, Free> m_data;
    size_t m_size = 0;
};
