#pragma once
#include "core/options/qbxopt.h"

// Named inks: the CMYK values with which spot plates are simulated on proofs.
// One process-wide table, ordered by exact (case-sensitive) name, created on the
// first definition and kept until the library is unloaded.

enum { INK_KIND_CMYK = 2 };

struct ink_record {
    int kind;  // INK_KIND_CMYK
    float cyan, magenta, yellow, black;
    float spare[4];  // zero for CMYK inks
};

int ink_define(const char* name, float c, float m, float y, float k);  // 0; a known name keeps its first values
void ink_insert(const char* name, const ink_record& record);
bool ink_lookup(const char* name, ink_record* out);
// 1 with the values of the ink; for an unknown "Gray" 1 with 0, 0, 0, 1; else 0
// and the outputs unchanged.
int ink_simulate(const char* name, float* c, float* m, float* y, float* k);
// As ink_simulate without the "Gray" rule; the profiles do not matter to CMYK inks.
int ink_simulate_plate(const char* name, float* c, float* m, float* y, float* k, const char* input_profile,
                       const char* output_profile);

// Defines one ink for every tag "Ink!<name>" of the database (in key order) whose
// value holds four numbers "c m y k"; a value with fewer numbers defines nothing.
void ink_define_from_options(QBXopt_db* options);

// Forgets every ink (tests of the static library; a new load starts empty).
void ink_table_reset();
