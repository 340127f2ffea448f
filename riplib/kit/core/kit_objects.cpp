/*
 * Builds the kit's reference-counted objects and keeps the table of interned names. An object is
 * zeroed kit memory that opens with a kit_object header, starts with one reference and carries a
 * callback for what it owns; when the last reference goes, kit_destroy runs that callback and then
 * frees the object itself. Names are not counted: the table owns them and kit_objects_reset drops
 * them all at once, so no name pointer may be used after it.
 */
#include "riplib/kit/api/kit_objects.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/api/kit_records.h"
#include "riplib/kit/core/kit_core_state.h"

namespace {

// name.text points into the buffer of text, so a record must stay where it was made and its text
// must not change. The table holds it through a unique_ptr for that reason.
struct InternedName {
    std::string text;
    kit_nameobj name;
};

// Names live until the kit is reset, so a name pointer compares by identity.
std::map<std::string, std::unique_ptr<InternedName>, std::less<>>& names() {
    static std::map<std::string, std::unique_ptr<InternedName>, std::less<>> table;
    return table;
}

// Indexed by the KIT_SN values, so the order here has to match theirs: index 3 gives Cyan.
const char* const kSystemNames[KIT_SN_count] = {
    "DeviceGray", "DeviceRGB", "DeviceCMYK", "Cyan", "Magenta", "Yellow", "Black",
    "Red",        "Green",     "Blue",       "Gray", "All",     "None",
};

void free_string(kit_object* self) { kit_free(reinterpret_cast<kit_string_object*>(self)->bytes); }
void free_path(kit_object* self) {
    auto* path = reinterpret_cast<kit_path*>(self);
    // The path a placed path came from is held by a reference, which has to be dropped before the
    // object is freed.
    kit_path_unplace(path);
    kit_free(path->segments);
}
void free_shape(kit_object* self) { kit_free(reinterpret_cast<kit_shape*>(self)->spans); }

// T must have its header as first member, because the header's address is what kit_destroy hands
// to the callback and to kit_free. No constructor runs; fields left unset read as null or 0.
template <typename T>
T* new_object(int type, void (*destroy)(kit_object*)) {
    auto* object = static_cast<T*>(kit_zalloc(sizeof(T)));
    if (object == nullptr) return nullptr;
    object->header.refcount = 1;
    object->header.type = type;
    object->header.destroy = destroy;
    return object;
}

}  // namespace

// Bands rendered in parallel share the recorded objects: counts change atomically.
kit_object* kit_ref(kit_object* object) {
    // Relaxed order is enough, as whoever adds a reference already holds one.
    if (object != nullptr) __atomic_add_fetch(&object->refcount, 1, __ATOMIC_RELAXED);
    return object;
}

void kit_destroy(kit_object* object) {
    // Of two holders, the first takes the count from 2 to 1 and returns, the second reaches 0 and
    // destroys. Acquire-release order lets that last thread see what the others wrote before they
    // let go.
    if (object == nullptr || __atomic_sub_fetch(&object->refcount, 1, __ATOMIC_ACQ_REL) > 0) return;
    if (object->destroy != nullptr) object->destroy(object);
    kit_free(object);
}

const kit_nameobj* kit_name(const char* text) {
    if (text == nullptr) return nullptr;
    static std::mutex lock_of_names;
    // Held across both lookup and insertion, so two threads asking for the same new name get one
    // record.
    std::lock_guard<std::mutex> lock(lock_of_names);
    auto& table = names();
    auto found = table.find(std::string_view(text));
    if (found != table.end()) return &found->second->name;
    try {
        auto entry = std::make_unique<InternedName>();
        entry->text = text;
        entry->name.text = entry->text.c_str();
        entry->name.length = entry->text.size();
        const kit_nameobj* result = &entry->name;
        // The key is a copy of the text. Moving entry passes on the ownership but leaves the
        // record in place, so result stays valid.
        table.emplace(entry->text, std::move(entry));
        return result;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

const kit_nameobj* kit_system_name(int index) {
    if (index < 0 || index >= KIT_SN_count) return nullptr;
    return kit_name(kSystemNames[index]);
}

kit_string_object* kit_string_bytes(const char* bytes, size_t length) {
    auto* string = new_object<kit_string_object>(KIT_OBJ_STRING, free_string);
    if (string == nullptr) return nullptr;
    // One byte more than length holds the closing zero, which length does not count.
    string->bytes = static_cast<char*>(kit_alloc(length + 1));
    if (string->bytes == nullptr) {
        kit_free(string);
        return nullptr;
    }
    if (length > 0) std::memcpy(string->bytes, bytes, length);
    string->bytes[length] = '\0';
    string->length = length;
    string->access = KIT_ACCESS_READ | KIT_ACCESS_WRITE;
    return string;
}

kit_string_object* kit_string(const char* text) {
    return text == nullptr ? nullptr : kit_string_bytes(text, std::strlen(text));
}

kit_pdfdoc* kit_pdfdoc_new(void* handle) {
    auto* doc = new_object<kit_pdfdoc>(KIT_OBJ_PDFDOC, nullptr);
    if (doc != nullptr) doc->handle = handle;
    return doc;
}

namespace {
// A counted object that owns an array of count elements (none for count <= 0).
template <typename T, typename E>
T* new_array_object(int type, void (*destroy)(kit_object*), int count, E* T::*array, int T::*size) {
    auto* object = new_object<T>(type, destroy);
    if (object == nullptr || count <= 0) return object;
    object->*array = static_cast<E*>(kit_zalloc(sizeof(E) * size_t(count)));
    if (object->*array == nullptr) {
        kit_free(object);
        return nullptr;
    }
    // Set only once the array exists, so the count never promises elements that are not there.
    object->*size = count;
    return object;
}
}  // namespace

kit_path* kit_path_new(int nsegments) {
    return new_array_object(KIT_OBJ_PATH, free_path, nsegments, &kit_path::segments, &kit_path::nsegments);
}

void kit_path_unplace(kit_path* path) {
    if (path == nullptr || path->placed_from == nullptr) return;
    kit_destroy(&path->placed_from->header);
    // Cleared so that a second call, such as the one from free_path, does not drop the reference
    // twice.
    path->placed_from = nullptr;
}

kit_shape* kit_shape_new(int nspans) {
    return new_array_object(KIT_OBJ_SHAPE, free_shape, nspans, &kit_shape::spans, &kit_shape::nspans);
}

void kit_objects_reset() { names().clear(); }
