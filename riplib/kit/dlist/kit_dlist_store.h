#pragma once
#include <cstddef>
#include <cstdint>

// The byte blocks of one page's display list (image rows above all), kept in
// memory up to a limit and past it in a temporary file, so a page of any size
// rips in about the memory of its bands. Blocks are appended while the page is
// recorded and read back, mostly in the order they were appended, band after band.
//
// Reading: a block kept in memory reads as a pointer that stays valid until the
// store is cleared or freed. A spilled block is read through a few read-ahead
// buffers: its pointer stays valid for the next KIT_DLIST_STORE_WINDOW - 1 reads
// (appends do not disturb it), so an engine may hold that many rows at once.
// Sequential reads of spilled blocks cost one large file read per buffer-full.
//
// Several threads read one store at once through readers of their own (each with
// its own read-ahead buffers and positioned reads of the file), once the page is
// recorded and kit_dlist_store_seal has written out what waited to be written.
//
// The temporary file is created only when the first block spills, exclusively
// and readable by its owner alone, under the name given or, when that name is
// taken or ends in XXXXXX, under a unique name made from it. Its name is removed
// at once, so the file goes when the store is freed or the process ends; clear
// empties it for the next page.

struct kit_dlist_store;

// A block's handle: its number in order of appending, from 0, until the next clear.
typedef uint32_t kit_dlist_block;

// How many reads a pointer to a spilled block outlives, counting its own.
constexpr int KIT_DLIST_STORE_WINDOW = 4;

// `limit_bytes`: blocks kept in memory at most; `temp_path`: the file that takes
// the rest (copied). Without a path nothing spills and the limit is not applied.
// NULL when there is no memory.
kit_dlist_store* kit_dlist_store_new(size_t limit_bytes, const char* temp_path);
// Releases the memory, closes and deletes the temporary file.
void kit_dlist_store_free(kit_dlist_store* store);
// Forgets every block (the next page); the temporary file stays open, emptied.
void kit_dlist_store_clear(kit_dlist_store* store);

// Copies `length` bytes into the store and gives the block's handle. Results: 0;
// KIT_E_VMerror (no memory); KIT_E_ioerror (the temporary file cannot be created
// or written: the block is not stored, blocks stored before stay readable);
// KIT_E_limitcheck (too many blocks or bytes for one page).
int kit_dlist_store_append(kit_dlist_store* store, const void* data, size_t length, kit_dlist_block* block);
// Points `data` at the block's bytes (see Reading above). Results: 0;
// KIT_E_rangecheck (no such block); KIT_E_ioerror (the file cannot be read back);
// KIT_E_VMerror (no memory for a read buffer).
int kit_dlist_store_read(kit_dlist_store* store, kit_dlist_block block, const uint8_t** data);
// The block's length in bytes; 0 for no such block.
size_t kit_dlist_store_length(const kit_dlist_store* store, kit_dlist_block block);
// Blocks appended since the last clear.
size_t kit_dlist_store_count(const kit_dlist_store* store);

// Once the page is recorded: writes out the blocks that wait in the write buffer
// and lets the buffer go. Until the next append the store is only read, and
// kit_dlist_store_read_with may be called on several threads at once.
// 0 or KIT_E_ioerror.
int kit_dlist_store_seal(kit_dlist_store* store);

// One thread's read-ahead buffers over a sealed store: a pointer it gives
// stays valid for the next KIT_DLIST_STORE_WINDOW - 1 reads through the same
// reader. A reader serves any store and page; it notices a clear.
struct kit_dlist_reader;
kit_dlist_reader* kit_dlist_reader_new();  // NULL when there is no memory
void kit_dlist_reader_free(kit_dlist_reader* reader);
// kit_dlist_store_read through `reader` on a sealed store (KIT_E_ioerror when
// blocks still wait to be written); a NULL reader reads as kit_dlist_store_read.
int kit_dlist_store_read_with(kit_dlist_store* store, kit_dlist_reader* reader, kit_dlist_block block,
                              const uint8_t** data);
// Whether the block is kept in memory (its pointer stays valid until the clear).
bool kit_dlist_store_in_memory(const kit_dlist_store* store, kit_dlist_block block);

// Bytes of blocks kept in memory, and bytes of blocks in the temporary file.
size_t kit_dlist_store_memory_bytes(const kit_dlist_store* store);
size_t kit_dlist_store_spilled_bytes(const kit_dlist_store* store);
