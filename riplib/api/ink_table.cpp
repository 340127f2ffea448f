/*
 * Keeps named CMYK inks in one map that comes into being with the first insert; until then a
 * lookup just fails. Direct definitions and those taken from option tags both end in ink_insert,
 * and both simulate functions read through ink_lookup, so all of them see the same table.
 */
#include "riplib/api/ink_table.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

// Ink names are taken into a buffer of 255 characters.
constexpr size_t kMaxInkName = 255;

std::unique_ptr<std::map<std::string, ink_record>> g_inks;

}  // namespace

void ink_insert(const char* name, const ink_record& record) {
    if (!g_inks) g_inks = std::make_unique<std::map<std::string, ink_record>>();
    // emplace leaves an existing entry untouched, so the first definition of a name wins.
    g_inks->emplace(std::string(name).substr(0, kMaxInkName), record);
}

int ink_define(const char* name, float c, float m, float y, float k) {
    ink_record record{};
    record.kind = INK_KIND_CMYK;
    record.cyan = c;
    record.magenta = m;
    record.yellow = y;
    record.black = k;
    ink_insert(name, record);
    return 0;
}

bool ink_lookup(const char* name, ink_record* out) {
    if (!g_inks || g_inks->empty() || name == nullptr) return false;
    auto found = g_inks->find(name);
    if (found == g_inks->end()) return false;
    *out = found->second;
    return true;
}

int ink_simulate_plate(const char* name, float* c, float* m, float* y, float* k, const char*, const char*) {
    ink_record record;
    if (!ink_lookup(name, &record)) return 0;
    *c = record.cyan;
    *m = record.magenta;
    *y = record.yellow;
    *k = record.black;
    return 1;
}

int ink_simulate(const char* name, float* c, float* m, float* y, float* k) {
    if (ink_simulate_plate(name, c, m, y, k, nullptr, nullptr)) return 1;
    // The table is asked first, so a defined ink called "Gray" takes precedence over this built-in
    // full black.
    if (name == nullptr || std::strcmp(name, "Gray") != 0) return 0;
    *c = *m = *y = 0.0f;
    *k = 1.0f;
    return 1;
}

void ink_define_from_options(QBXopt_db* options) {
    if (options == nullptr) return;
    char** tags = qbxopt_tags(options);
    if (tags == nullptr) return;
    for (char** tag = tags; *tag != nullptr; ++tag) {
        // Tag "Ink!Gold" with value "0 0.2 0.8 0" defines the ink "Gold"; the 4 is the prefix
        // length here and below.
        if (std::strncmp(*tag, "Ink!", 4) != 0) continue;
        const char* value = qbxopt_get(options, *tag);
        float c, m, y, k;
        if (value != nullptr && std::sscanf(value, "%f %f %f %f", &c, &m, &y, &k) == 4)
            ink_define(*tag + 4, c, m, y, k);
    }
    // The map holds its own copies of the names, so the tag list can go.
    qbxopt_xfree(tags);
}

void ink_table_reset() { g_inks.reset(); }
