#include "riplib/kit/api/kit_memory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <sys/mman.h>
#include <unistd.h>

#include "riplib/kit/api/kit_sanitizer.h"
#include "riplib/kit/core/kit_core_state.h"

namespace {

// Every block carries a header that links it into the list of live blocks, so a
// shutdown can release what devices left behind. The header keeps the block's
// alignment at that of max_align_t.
struct alignas(alignof(std::max_align_t)) BlockHeader {
    BlockHeader* prev;
    BlockHeader* next;
    size_t size;
    bool mapped;  // the block lies in a mapping of its own (kit_alloc_mapped), header first
};

// Bands rendered in parallel allocate too: the list and its counts are locked.
std::mutex g_blocks_lock;
BlockHeader* g_blocks = nullptr;
size_t g_live = 0;
size_t g_live_bytes = 0;
// The sizes the interpreter's memory was given (0: no limit).
size_t g_main_limit = 0;
size_t g_band_limit = 0;
size_t g_fail_countdown = 0;

void* g_band_block = nullptr;
size_t g_band_size = 0;

#ifndef TESS_ADDRESS_SANITIZER
// Huge pages are 2 MiB on the machines we run on; a block gets them only where
// its mapping covers whole aligned ones, so a large block is mapped aligned.
constexpr size_t kHugePage = size_t(2) << 20;

// A block is mapped in whole pages (one for a block of no bytes).
size_t mapped_size(size_t size) {
    if (size == 0) size = 1;
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    return (size + page - 1) / page * page;
}
#endif

bool injected_failure() {
    if (g_fail_countdown == 0) return false;
    return --g_fail_countdown == 0;
}

}  // namespace

namespace {

// A block of `size` bytes, from the C library or in a mapping of its own, linked
// into the live blocks within the interpreter's memory limit.
void* allocate(size_t size, bool mapped) {
    if (size > SIZE_MAX / 2 - sizeof(BlockHeader)) return nullptr;
    std::lock_guard<std::mutex> lock(g_blocks_lock);
    if (injected_failure()) return nullptr;
    if (g_main_limit != 0 && size > g_main_limit - std::min(g_live_bytes, g_main_limit)) return nullptr;
    void* storage = mapped ? kit_map_zeroed(sizeof(BlockHeader) + size) : std::malloc(sizeof(BlockHeader) + size);
    auto* header = static_cast<BlockHeader*>(storage);
    if (header == nullptr) return nullptr;
    header->prev = nullptr;
    header->next = g_blocks;
    header->size = size;
    header->mapped = mapped;
    g_live_bytes += size;
    if (g_blocks != nullptr) g_blocks->prev = header;
    g_blocks = header;
    ++g_live;
    return header + 1;
}

}  // namespace

void* kit_alloc(size_t size) { return allocate(size, size >= kKitLargeBlock); }

void* kit_alloc_mapped(size_t size) { return allocate(size, true); }

void* kit_zalloc(size_t size) {
    void* block = kit_alloc(size);
    // A mapped block is zero as the system gives it, its pages taken as they are written.
    if (block != nullptr && size < kKitLargeBlock) std::memset(block, 0, size);
    return block;
}

void* kit_memdup(const void* data, size_t size) {
    void* block = kit_alloc(size);
    if (block != nullptr && size > 0) std::memcpy(block, data, size);
    return block;
}

void kit_free(void* block) {
    if (block == nullptr) return;
    BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
    {
        std::lock_guard<std::mutex> lock(g_blocks_lock);
        if (header->prev != nullptr) header->prev->next = header->next;
        else g_blocks = header->next;
        if (header->next != nullptr) header->next->prev = header->prev;
        --g_live;
        g_live_bytes -= header->size;
    }
    // Unlinked, the block is this thread's alone: other threads need not wait for its unmapping.
    if (header->mapped) kit_unmap(header, sizeof(BlockHeader) + header->size);
    else std::free(header);
}

size_t kit_alloc_live_blocks() { return g_live; }

void kit_alloc_fail_at(size_t n) { g_fail_countdown = n; }

void* kit_map_zeroed(size_t size) {
    if (size > SIZE_MAX / 2) return nullptr;
#ifdef TESS_ADDRESS_SANITIZER
    // The sanitizer sees past the end of a block from the C library, not of a mapping.
    return std::calloc(size == 0 ? 1 : size, 1);
#else
    const size_t length = mapped_size(size);
    // Only the huge pages that lie wholly within the block are asked for: one
    // over its end would take up to a huge page of memory that nobody uses once
    // the block's last bytes are written. Its tail has small pages.
    const size_t huge = size / kHugePage * kHugePage;
    const size_t slack = huge != 0 ? kHugePage : 0;
    void* mapping = ::mmap(nullptr, length + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return nullptr;
    auto* start = static_cast<uint8_t*>(mapping);
    if (slack != 0) {
        // Only the aligned part is kept.
        auto* aligned = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(start) + kHugePage - 1) &
                                                   ~uintptr_t(kHugePage - 1));
        if (aligned > start) ::munmap(start, size_t(aligned - start));
        if (const size_t tail = slack - size_t(aligned - start); tail > 0) ::munmap(aligned + length, tail);
        start = aligned;
        ::madvise(start, huge, MADV_HUGEPAGE);  // a system without huge pages maps small ones
    }
    return start;
#endif
}

void kit_unmap(void* block, size_t size) {
#ifdef TESS_ADDRESS_SANITIZER
    std::free(block);
    (void)size;
#else
    if (block != nullptr) ::munmap(block, mapped_size(size));
#endif
}

void* kit_block(size_t size) { return size >= kKitLargeBlock ? kit_map_zeroed(size) : std::malloc(size); }

void kit_block_free(void* block, size_t size) {
    if (size >= kKitLargeBlock) kit_unmap(block, size);
    else std::free(block);
}

void* kit_band_memory(size_t size) {
    if (g_band_block != nullptr && size <= g_band_size) return g_band_block;
    if (g_band_limit != 0 && size > g_band_limit) return nullptr;
    void* block = kit_map_zeroed(size);
    if (block == nullptr) return nullptr;
    kit_unmap(g_band_block, g_band_size);
    g_band_block = block;
    g_band_size = size;
    return block;
}

void kit_band_memory_release() {
    kit_unmap(g_band_block, g_band_size);
    g_band_block = nullptr;
    g_band_size = 0;
}

size_t kit_band_memory_size() { return g_band_block != nullptr ? g_band_size : 0; }

void kit_memory_release_all() {
    while (g_blocks != nullptr) kit_free(g_blocks + 1);
    kit_band_memory_release();
}

void kit_memory_set_limits(size_t main, size_t band) {
    g_main_limit = main;
    g_band_limit = band;
}

void kit_memory_reset() {
    kit_memory_release_all();
    g_fail_countdown = 0;
    kit_memory_set_limits(0, 0);
}
