#pragma once
#include "core/options/qbxopt.h"

#include <string>

// The process-wide table from colour names (compared without regard to case) to cassette ids,
// kept in step with its copy in the registry. Jobs read it while the preference pages refill it.

// The registry key of the table's copy; the print plug-in sets it. Until it is set the table
// lives in memory only.
void SetSpotCassetteRegistryPath(const std::string& path);
std::string GetSpotCassetteRegistryPath();

// With reset the table starts again from the built-in cassettes; without it, the registry copy
// is read the first time (completed by the built-in rows added since it was written). Then the
// keys of db (colour names with their ids) go in, and the table is written back. True on success.
bool SyncSpotCassetteTable(QBXopt_db* db, bool reset);

// The cassette id of a colour name, -1 when the table has none; loads the table first when
// this process has not yet.
int LookupSpotCassette(const char* name);

// The built-in rows a registry copy without a row count was written with.
constexpr int kSpotTableOldRowCount = 23;
