#pragma once
#include <cstddef>
#include <cstdint>

// Reference-counted kit objects and the values the operand stack holds.

enum kit_object_type {
    KIT_OBJ_STRING = 1,
    KIT_OBJ_PDFDOC = 2,
    KIT_OBJ_PATH = 3,
    KIT_OBJ_SHAPE = 4,
    KIT_OBJ_OTHER = 5,
};

// Header of every counted object. kit_destroy drops one reference and, at zero,
// calls destroy (which releases what the object owns) and frees the object.
struct kit_object {
    int refcount;
    int type;
    void (*destroy)(kit_object* self);
};

kit_object* kit_ref(kit_object* object);  // one more reference; returns object
void kit_destroy(kit_object* object);     // NULL is ignored

// An interned name: one record per distinct text, never freed while the kit runs.
struct kit_nameobj {
    const char* text;
    size_t length;
};
const kit_nameobj* kit_name(const char* text);  // NULL out of memory

enum kit_system_name_index {
    KIT_SN_DeviceGray,
    KIT_SN_DeviceRGB,
    KIT_SN_DeviceCMYK,
    KIT_SN_Cyan,
    KIT_SN_Magenta,
    KIT_SN_Yellow,
    KIT_SN_Black,
    KIT_SN_Red,
    KIT_SN_Green,
    KIT_SN_Blue,
    KIT_SN_Gray,
    KIT_SN_All,
    KIT_SN_None,
    KIT_SN_count
};
const kit_nameobj* kit_system_name(int index);  // NULL for an index out of range

enum kit_access { KIT_ACCESS_NONE = 0, KIT_ACCESS_READ = 1, KIT_ACCESS_WRITE = 2 };

struct kit_string_object {
    kit_object header;
    int access;  // kit_access bits
    size_t length;
    char* bytes;  // NUL-terminated copy, length bytes before the NUL
};
// A new string object (one reference) with read and write access; NULL out of memory.
kit_string_object* kit_string(const char* text);
kit_string_object* kit_string_bytes(const char* bytes, size_t length);

// A PDF document as the kit's PDF reader hands it over; the handle is the reader's.
struct kit_pdfdoc {
    kit_object header;
    void* handle;
};
kit_pdfdoc* kit_pdfdoc_new(void* handle);
