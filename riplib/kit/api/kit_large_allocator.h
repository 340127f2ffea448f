#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "riplib/kit/api/kit_memory.h"

// A standard allocator whose large blocks the kit maps itself (kit_block), for
// the containers that grow with a page: a band's image rows, the remembered
// colours of its images. What they free goes back to the system at once, and
// never teaches the C library to keep large blocks in the workers' heaps.
template <class T>
struct KitLargeAllocator {
    using value_type = T;

    KitLargeAllocator() = default;
    template <class U>
    KitLargeAllocator(const KitLargeAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
        void* block = kit_block(n * sizeof(T));
        if (block == nullptr) throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t n) noexcept { kit_block_free(block, n * sizeof(T)); }

    template <class U>
    bool operator==(const KitLargeAllocator<U>&) const noexcept {
        return true;
    }
};

template <class T>
using KitLargeVector = std::vector<T, KitLargeAllocator<T>>;

// An array of objects that need no construction, in the same memory: unlike a
// vector's, its room is not filled first, so pages never written are never taken.
template <class T>
struct KitLargeArrayDeleter {
    size_t count = 0;
    void operator()(T* block) const noexcept { KitLargeAllocator<T>().deallocate(block, count); }
};

template <class T>
using KitLargeArray = std::unique_ptr<T[], KitLargeArrayDeleter<T>>;

// Throws std::bad_alloc when the room cannot be had.
template <class T>
KitLargeArray<T> kit_large_array(size_t count) {
    static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>);
    return KitLargeArray<T>(KitLargeAllocator<T>().allocate(count), KitLargeArrayDeleter<T>{count});
}
