#pragma once
// The kit's error codes. Each error is numbered 8 * k + 10 by its place k in the
// list of error names below; devices and operators return these codes to the kit.

#define KIT_ERROR_NAMES(X) \
    X(dictfull)            \
    X(dictstackoverflow)   \
    X(configurationerror)  \
    X(dictstackunderflow)  \
    X(execstackoverflow)   \
    X(execstackunderflow)  \
    X(interrupt)           \
    X(invalidaccess)       \
    X(invalidexit)         \
    X(invalidfileaccess)   \
    X(invalidfont)         \
    X(invalidrestore)      \
    X(invalidcontext)      \
    X(ioerror)             \
    X(limitcheck)          \
    X(nocurrentpoint)      \
    X(invalidid)           \
    X(rangecheck)          \
    X(stackoverflow)       \
    X(stackunderflow)      \
    X(syntaxerror)         \
    X(timeout)             \
    X(typecheck)           \
    X(undefined)           \
    X(undefinedfilename)   \
    X(undefinedresource)   \
    X(undefinedresult)     \
    X(unmatchedmark)       \
    X(VMerror)             \
    X(unregistered)        \
    X(unsupported)

enum kit_error_place {
#define KIT_ERROR_PLACE(name) kit_place_##name,
    KIT_ERROR_NAMES(KIT_ERROR_PLACE)
#undef KIT_ERROR_PLACE
        kit_error_count
};

enum kit_error {
    KIT_OK = 0,
#define KIT_ERROR_CODE(name) KIT_E_##name = 8 * kit_place_##name + 10,
    KIT_ERROR_NAMES(KIT_ERROR_CODE)
#undef KIT_ERROR_CODE
};

// Codes the devices and the host test by number: the table above must keep them.
static_assert(KIT_E_configurationerror == 26, "unusable colour set-up");
static_assert(KIT_E_interrupt == 58);
static_assert(KIT_E_invalidaccess == 66);
static_assert(KIT_E_ioerror == 114);
static_assert(KIT_E_limitcheck == 122);
static_assert(KIT_E_rangecheck == 146);
static_assert(KIT_E_syntaxerror == 170, "empty list");
static_assert(KIT_E_typecheck == 186);
static_assert(KIT_E_VMerror == 234);

// The error's name ("typecheck"), or NULL for a code that is not an error code.
const char* kit_error_name(int code);
