#include "riplib/kit/dlist/kit_dlist_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_memory.h"

namespace {

// Small blocks share chunks of this size; larger ones get their own allocation.
constexpr size_t kChunkBytes = 64 * 1024;
constexpr size_t kOwnAllocationBytes = kChunkBytes / 4;
// Spilled blocks are gathered into writes of this size while the page is
// recorded, and read back in reads of at least a read-ahead while it is played
// back; the write buffer goes when playback starts, so the two do not add up.
constexpr size_t kWriteBytes = 1 << 20;
constexpr size_t kReadAheadBytes = 256 * 1024;

const uint8_t kEmpty[1] = {0};

struct Entry {
    const uint8_t* memory;  // nullptr: in the temporary file at `offset`
    uint64_t offset;
    size_t length;
};

// One read-ahead buffer: the file's bytes [start, start + length).
struct ReadBuffer {
    uint8_t* data = nullptr;
    size_t capacity = 0;
    uint64_t start = 0;
    size_t length = 0;
    uint64_t last_use = 0;

    bool holds(uint64_t offset, size_t n) const {
        return data != nullptr && offset >= start && offset - start <= length && n <= length - (offset - start);
    }
};

int write_all(int fd, const uint8_t* data, size_t length, uint64_t offset, size_t* written) {
    *written = 0;
    while (*written < length) {
        const ssize_t n = ::pwrite(fd, data + *written, length - *written, off_t(offset + *written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return KIT_E_ioerror;
        *written += size_t(n);
    }
    return 0;
}

}  // namespace

// A reader's buffers belong to one page of one store: a clear (or another
// store) makes them stale.
struct kit_dlist_reader {
    ReadBuffer reads[KIT_DLIST_STORE_WINDOW];
    uint64_t reads_done = 0;
    const kit_dlist_store* store = nullptr;
    uint64_t generation = 0;

    void Release() {
        for (ReadBuffer& r : reads) {
            kit_free(r.data);
            r = ReadBuffer{};
        }
    }
    ~kit_dlist_reader() { Release(); }
};

struct kit_dlist_store {
    size_t limit = 0;
    std::string path;
    std::vector<Entry> blocks;
    std::vector<void*> allocations;  // chunks and blocks of their own
    uint8_t* chunk_free = nullptr;
    size_t chunk_left = 0;
    size_t memory_bytes = 0;
    size_t spilled_bytes = 0;

    int fd = -1;
    uint64_t file_end = 0;  // bytes written to the file; the write buffer follows
    uint8_t* write_buffer = nullptr;
    size_t write_length = 0;
    uint64_t generation = 0;  // counts the clears
    kit_dlist_reader own;     // the reads of kit_dlist_store_read
};

namespace {

void release_buffers(kit_dlist_store* store) {
    kit_free(store->write_buffer);
    store->write_buffer = nullptr;
    store->write_length = 0;
    store->own.Release();
}

const uint8_t* keep_in_memory(kit_dlist_store* store, const void* data, size_t length) {
    uint8_t* place = nullptr;
    if (length >= kOwnAllocationBytes) {
        place = static_cast<uint8_t*>(kit_alloc(length));
        if (place == nullptr) return nullptr;
        try {
            store->allocations.push_back(place);
        } catch (const std::bad_alloc&) {
            kit_free(place);
            return nullptr;
        }
    } else {
        if (store->chunk_left < length) {
            auto* chunk = static_cast<uint8_t*>(kit_alloc(kChunkBytes));
            if (chunk == nullptr) return nullptr;
            try {
                store->allocations.push_back(chunk);
            } catch (const std::bad_alloc&) {
                kit_free(chunk);
                return nullptr;
            }
            store->chunk_free = chunk;
            store->chunk_left = kChunkBytes;
        }
        // Rows are read as words by some engines: keep every block 8-byte aligned.
        const size_t taken = std::min(store->chunk_left, (length + 7) & ~size_t(7));
        place = store->chunk_free;
        store->chunk_free += taken;
        store->chunk_left -= taken;
    }
    std::memcpy(place, data, length);
    return place;
}

// The file is made only when something spills. A name ending in XXXXXX is
// made unique; a name already taken (a file of someone else's, a link planted
// there) is left alone and a unique name beside it taken instead. The name goes as
// soon as the file is open, so no file outlives the store, even when the process
// dies.
int open_file(kit_dlist_store* store) {
    if (store->fd >= 0) return 0;
    const std::string& path = store->path;
    constexpr const char* kUnique = "XXXXXX";
    int fd = -1;
    std::string name;
    try {
        name = path;
        const bool templated = name.size() >= 6 && name.compare(name.size() - 6, 6, kUnique) == 0;
        if (!templated) fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (templated || (fd < 0 && errno == EEXIST)) {
            if (!templated) name += std::string(".") + kUnique;
            fd = ::mkostemp(name.data(), O_CLOEXEC);
        }
    } catch (const std::bad_alloc&) {
        return KIT_E_VMerror;
    }
    if (fd < 0) return KIT_E_ioerror;
    ::unlink(name.c_str());
    store->fd = fd;
    return 0;
}

// Writes the write buffer out. What was written stays written when a later part
// fails, and the rest stays in the buffer for another try.
int flush(kit_dlist_store* store) {
    if (store->write_length == 0) return 0;
    size_t written = 0;
    const int rc = write_all(store->fd, store->write_buffer, store->write_length, store->file_end, &written);
    store->file_end += written;
    store->write_length -= written;
    if (store->write_length > 0) std::memmove(store->write_buffer, store->write_buffer + written, store->write_length);
    return rc;
}

int spill(kit_dlist_store* store, const void* data, size_t length, uint64_t* offset) {
    if (const int rc = open_file(store); rc != 0) return rc;
    if (store->write_buffer == nullptr) {
        store->write_buffer = static_cast<uint8_t*>(kit_alloc(kWriteBytes));
        if (store->write_buffer == nullptr) return KIT_E_VMerror;
    }
    if (store->write_length + length > kWriteBytes) {
        if (const int rc = flush(store); rc != 0) return rc;
    }
    *offset = store->file_end + store->write_length;
    if (length >= kWriteBytes) {
        size_t written = 0;
        if (const int rc = write_all(store->fd, static_cast<const uint8_t*>(data), length, *offset, &written); rc != 0)
            return rc;
        store->file_end += length;
        return 0;
    }
    std::memcpy(store->write_buffer + store->write_length, data, length);
    store->write_length += length;
    return 0;
}

// The reader's buffer that holds the block, filled from the file if none does:
// the one used longest ago is refilled from the block on, as far as a read-ahead
// goes. Only positioned reads touch the file, so readers of their own may read
// a sealed store at once.
int read_spilled(const kit_dlist_store* store, kit_dlist_reader* reader, const Entry& entry, const uint8_t** data) {
    if (reader->store != store || reader->generation != store->generation) {
        for (ReadBuffer& r : reader->reads) r.length = 0;
        reader->store = store;
        reader->generation = store->generation;
    }
    ++reader->reads_done;
    ReadBuffer* buffer = &reader->reads[0];
    for (ReadBuffer& r : reader->reads) {
        if (r.holds(entry.offset, entry.length)) {
            r.last_use = reader->reads_done;
            *data = r.data + (entry.offset - r.start);
            return 0;
        }
        if (r.last_use < buffer->last_use) buffer = &r;
    }
    if (entry.offset + entry.length > store->file_end) return KIT_E_ioerror;  // not written out yet
    const size_t want = std::max(kReadAheadBytes, entry.length);
    if (buffer->capacity < want) {
        kit_free(buffer->data);
        *buffer = ReadBuffer{};
        buffer->data = static_cast<uint8_t*>(kit_alloc(want));
        if (buffer->data == nullptr) return KIT_E_VMerror;
        buffer->capacity = want;
    }
    const size_t length = size_t(std::min<uint64_t>(want, store->file_end - entry.offset));
    size_t got = 0;
    buffer->length = 0;
    while (got < length) {
        const ssize_t n = ::pread(store->fd, buffer->data + got, length - got, off_t(entry.offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    if (got < entry.length) return KIT_E_ioerror;
    buffer->start = entry.offset;
    buffer->length = got;
    buffer->last_use = reader->reads_done;
    *data = buffer->data;
    return 0;
}

}  // namespace

kit_dlist_store* kit_dlist_store_new(size_t limit_bytes, const char* temp_path) {
    auto* store = new (std::nothrow) kit_dlist_store;
    if (store == nullptr) return nullptr;
    try {
        if (temp_path != nullptr) store->path = temp_path;
    } catch (const std::bad_alloc&) {
        delete store;
        return nullptr;
    }
    store->limit = temp_path != nullptr ? limit_bytes : std::numeric_limits<size_t>::max();
    return store;
}

void kit_dlist_store_clear(kit_dlist_store* store) {
    for (void* a : store->allocations) kit_free(a);
    store->allocations.clear();
    store->blocks.clear();
    store->chunk_free = nullptr;
    store->chunk_left = 0;
    store->memory_bytes = 0;
    store->spilled_bytes = 0;
    release_buffers(store);
    if (store->fd >= 0 && ::ftruncate(store->fd, 0) != 0) {
        // An emptied file is only an economy; a fresh one would do as well.
        ::close(store->fd);
        store->fd = -1;
    }
    store->file_end = 0;
    ++store->generation;
}

void kit_dlist_store_free(kit_dlist_store* store) {
    if (store == nullptr) return;
    kit_dlist_store_clear(store);
    if (store->fd >= 0) ::close(store->fd);
    delete store;
}

int kit_dlist_store_append(kit_dlist_store* store, const void* data, size_t length, kit_dlist_block* block) {
    if (store->blocks.size() >= std::numeric_limits<kit_dlist_block>::max()) return KIT_E_limitcheck;
    try {
        // Room for the entry before anything is kept, growing by half again
        // (reserve alone would grow by one, and copy every entry each time).
        if (store->blocks.size() == store->blocks.capacity())
            store->blocks.reserve(std::max<size_t>(64, store->blocks.capacity() + store->blocks.capacity() / 2));
    } catch (const std::bad_alloc&) {
        return KIT_E_VMerror;
    }
    Entry entry{kEmpty, 0, length};
    if (length > 0 && (length > store->limit || store->memory_bytes > store->limit - length)) {
        if (const int rc = spill(store, data, length, &entry.offset); rc != 0) return rc;
        entry.memory = nullptr;
        store->spilled_bytes += length;
    } else if (length > 0) {
        entry.memory = keep_in_memory(store, data, length);
        if (entry.memory == nullptr) return KIT_E_VMerror;
        store->memory_bytes += length;
    }
    *block = kit_dlist_block(store->blocks.size());
    store->blocks.push_back(entry);
    return 0;
}

int kit_dlist_store_seal(kit_dlist_store* store) {
    if (store->write_buffer == nullptr) return 0;
    if (const int rc = flush(store); rc != 0) return rc;
    kit_free(store->write_buffer);
    store->write_buffer = nullptr;
    return 0;
}

int kit_dlist_store_read(kit_dlist_store* store, kit_dlist_block block, const uint8_t** data) {
    if (block >= store->blocks.size()) return KIT_E_rangecheck;
    const Entry& entry = store->blocks[block];
    if (entry.memory != nullptr) {
        *data = entry.memory;
        return 0;
    }
    if (const int rc = kit_dlist_store_seal(store); rc != 0) return rc;
    return read_spilled(store, &store->own, entry, data);
}

int kit_dlist_store_read_with(kit_dlist_store* store, kit_dlist_reader* reader, kit_dlist_block block,
                              const uint8_t** data) {
    if (reader == nullptr) return kit_dlist_store_read(store, block, data);
    if (block >= store->blocks.size()) return KIT_E_rangecheck;
    const Entry& entry = store->blocks[block];
    if (entry.memory != nullptr) {
        *data = entry.memory;
        return 0;
    }
    return read_spilled(store, reader, entry, data);
}

bool kit_dlist_store_in_memory(const kit_dlist_store* store, kit_dlist_block block) {
    return block < store->blocks.size() && store->blocks[block].memory != nullptr;
}

kit_dlist_reader* kit_dlist_reader_new() { return new (std::nothrow) kit_dlist_reader; }
void kit_dlist_reader_free(kit_dlist_reader* reader) { delete reader; }

size_t kit_dlist_store_length(const kit_dlist_store* store, kit_dlist_block block) {
    return block < store->blocks.size() ? store->blocks[block].length : 0;
}

size_t kit_dlist_store_count(const kit_dlist_store* store) { return store->blocks.size(); }
size_t kit_dlist_store_memory_bytes(const kit_dlist_store* store) { return store->memory_bytes; }
size_t kit_dlist_store_spilled_bytes(const kit_dlist_store* store) { return store->spilled_bytes; }
