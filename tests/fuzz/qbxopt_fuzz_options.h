// The option table and checks shared by the qbxopt fuzzers: one option of every
// type, and aliases that reach each other, so that typed paths and alias
// application are exercised.
#pragma once

#include "core/options/qbxopt.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace qbxopt_fuzz {

inline const QBXopt_entry kOptions[] = {
    {"al", "", "-flag 1 -count 0x10 -ping 1", 0, qbxopt_alias, 0, nullptr, nullptr, nullptr, nullptr},
    {"count", "1", nullptr, 0, qbxopt_int, 0, "copies", nullptr, "0-100", nullptr},
    {"flag", "false", nullptr, 0, qbxopt_boolean, 0, nullptr, nullptr, nullptr, nullptr},
    {"inks", "", nullptr, 0, qbxopt_list, 0, nullptr, nullptr, nullptr, nullptr},
    {"mode", "fine", nullptr, 0, qbxopt_single_choice, 0, nullptr, nullptr, "fine,coarse", nullptr},
    {"parts", "a", nullptr, 0, qbxopt_multi_choice, 0, nullptr, nullptr, "a,b,c", nullptr},
    {"ping", "", "-pong 1", 0, qbxopt_alias, 0, nullptr, nullptr, nullptr, nullptr},
    {"pong", "", "-ping 1", 0, qbxopt_alias, 0, nullptr, nullptr, nullptr, nullptr},
    {"ratio", "0.5", nullptr, QBXOPT_STATIC, qbxopt_float, 0, nullptr, nullptr, nullptr, nullptr},
    {"scale", "100%", nullptr, 0, qbxopt_quantity, 0, nullptr, nullptr, nullptr, nullptr},
    {"secret", "s", nullptr, QBXOPT_HIDDEN, qbxopt_string, 0, nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, 0, 0, 0, nullptr, nullptr, nullptr, nullptr}};

// Every writer over the database; none may fail on what the readers accepted.
inline void ExerciseWriters(QBXopt_db* db) {
    for (uint32_t style : {0u, QBXOPT_BOOL_DIGITS, QBXOPT_SWITCHES}) qbxopt_xfree(qbxopt_mkcmd(db, style));
    qbxopt_xfree(qbxopt_usage(db, 0));
    char** argv = nullptr;
    int count = qbxopt_mkargv(db, &argv);
    if (argv) {
        if (argv[count] != nullptr) std::abort();
        for (int i = 0; i < count; ++i) qbxopt_xfree(argv[i]);
        qbxopt_xfree(argv);
    }
    QBXopt_db* copy = qbxopt_copy(db);
    if (!copy) std::abort();
    qbxopt_reset(copy);
    qbxopt_free(copy);
}

// Whether the writers can carry this key at all: the option file ends a key at
// '=' or ':' and trims it, a command string ends a tag at a blank.
inline bool IsPortableKey(const char* key) {
    size_t length = std::strlen(key);
    if (length == 0 || key[0] == '#' || key[0] == ' ' || key[0] == '\t' || key[length - 1] == ' ' ||
        key[length - 1] == '\t')
        return false;
    for (const char* p = key; *p; ++p) {
        if (*p == '=' || *p == ':' || *p == ' ' || static_cast<unsigned char>(*p) < 0x20) return false;
    }
    return true;
}

// A list with an empty item: the command string leaves empty items out and a
// first empty item cannot be added back, so such lists are not expected to survive.
inline bool HasEmptyItem(const QBXopt_node* node) {
    const char* value = node->value;
    size_t length = std::strlen(value);
    return node->type == qbxopt_list && length > 0 &&
           (value[0] == ',' || value[length - 1] == ',' || std::strstr(value, ",,") != nullptr);
}

// Every portable, written option of a must hold the same value in b.
inline void ExpectSameValues(QBXopt_db* a, QBXopt_db* b) {
    char** tags = qbxopt_tags(a);
    for (char** tag = tags; tag && *tag; ++tag) {
        const QBXopt_node* node = qbxopt_find(a, *tag);
        if (!IsPortableKey(*tag) || (node->flags & QBXOPT_HIDDEN) || node->type == qbxopt_alias ||
            node->type == qbxopt_pointer || HasEmptyItem(node))
            continue;
        const char* there = qbxopt_get(b, *tag);
        if (!there || std::strcmp(there, node->value) != 0) std::abort();
    }
    qbxopt_xfree(tags);
}

}  // namespace qbxopt_fuzz
