// Small owners and helpers for the qbxopt tests.
#pragma once

#include "core/options/qbxopt.h"

#include <memory>
#include <string>
#include <vector>

namespace qbxopt_test {

struct DbDeleter {
    void operator()(QBXopt_db* db) const { qbxopt_free(db); }
};
using Db = std::unique_ptr<QBXopt_db, DbDeleter>;

struct TextDeleter {
    void operator()(void* p) const { qbxopt_xfree(p); }
};
using OwnedText = std::unique_ptr<char, TextDeleter>;

inline QBXopt_entry Entry(const char* name, const char* value, int type, const char* valid = nullptr,
                          const char* alias = nullptr, uint32_t flags = 0) {
    return {name, value, alias, flags, type, 0, nullptr, nullptr, valid, nullptr};
}

inline Db MakeDb(const QBXopt_entry* table = nullptr, uint32_t flags = 0) {
    return Db(qbxopt_initialize(table, flags));
}

// A text the library handed out, as a string (the text released).
inline std::string Take(char* text) {
    OwnedText owned(text);
    return owned ? std::string(owned.get()) : std::string("<null>");
}

// The keys in the order qbxopt_tags gives them.
inline std::vector<std::string> Keys(QBXopt_db* db) {
    std::vector<std::string> keys;
    char** tags = qbxopt_tags(db);
    for (char** tag = tags; tag && *tag; ++tag) keys.emplace_back(*tag);
    qbxopt_xfree(tags);
    return keys;
}

inline std::string Value(const QBXopt_db* db, const char* key) {
    const char* value = qbxopt_get(db, key);
    return value ? value : "<null>";
}

}  // namespace qbxopt_test

#include <cstdio>
#include <cstdlib>

namespace qbxopt_test {

// The option file qbxopt_write makes of the database.
inline std::string WrittenFile(QBXopt_db* db, uint32_t style = 0, int* result = nullptr) {
    char* bytes = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&bytes, &size);
    int written = qbxopt_write(db, out, style);
    std::fclose(out);
    if (result) *result = written;
    std::string text(bytes, size);
    std::free(bytes);
    return text;
}

// Reads the bytes as an option file into the database; the result of qbxopt_readfp.
inline int ReadFile(QBXopt_db* db, const std::string& bytes) {
    std::string copy = bytes;
    FILE* in = fmemopen(copy.data(), copy.size(), "r");
    int result = qbxopt_readfp(db, in);
    std::fclose(in);
    return result;
}

}  // namespace qbxopt_test
