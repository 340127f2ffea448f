#pragma once
#include <cstddef>

// The kit's allocator. Everything the library allocates comes from here, so a
// shutdown that releases the kit memory also releases the library's leftovers.
// A block of kKitLargeBlock bytes or more lies in a mapping of its own.
void* kit_alloc(size_t size);
void* kit_zalloc(size_t size);
void* kit_memdup(const void* data, size_t size);
void kit_free(void* block);
// A block as kit_alloc's (kit_free gives it back) in a mapping of its own, which
// starts with the block's header: a block of whole huge pages in size has them
// all where the system gives them on request (see kit_map_zeroed), so that
// memory written as it grows faults in a page per 2 MiB rather than per 4 KiB.
void* kit_alloc_mapped(size_t size);

// The interpreter's memory (kit_mem_init sets it from the memsize hook): at most
// `main` bytes handed out by kit_alloc at a time, a band memory block of at most
// `band` bytes; 0 leaves that one unlimited.
void kit_memory_set_limits(size_t main, size_t band);

// Blocks handed out and not yet freed.
size_t kit_alloc_live_blocks();
// Test aid: the n-th allocation from now on (1 = the next) fails; 0 switches it off.
void kit_alloc_fail_at(size_t n);

// Large working memory (band planes): a zeroed block of its own mapping, in huge
// pages where the system gives them on request, so that a band's first touch
// faults in a few pages instead of thousands; the part past its last whole huge
// page has small ones, so a block never takes more memory than its size in
// pages (under the address sanitizer a block from calloc, whose end it guards).
// NULL when it cannot be had; kit_unmap takes the block with the size it was
// mapped with.
void* kit_map_zeroed(size_t size);
void kit_unmap(void* block, size_t size);

// Blocks this large are mapped by the kit itself, never taken from the C
// library: given one such block back, it raises its mapping threshold to the
// block's size and its trim threshold to twice that, and from then on every
// thread's heap keeps up to that much of what it frees, after the job too.
constexpr size_t kKitLargeBlock = size_t(128) << 10;
// Working memory (KitLargeAllocator's): from the C library below
// kKitLargeBlock, a mapping of its own (kit_map_zeroed) from there on; NULL when
// it cannot be had. kit_block_free takes it with the size it was asked with.
void* kit_block(size_t size);
void kit_block_free(void* block, size_t size);

// Band memory: one block, replaced only when a larger one is asked for; NULL when
// it cannot be had. kit_band_memory_release gives it back.
void* kit_band_memory(size_t size);
void kit_band_memory_release();
// The size of the band memory block held now (0: none).
size_t kit_band_memory_size();
