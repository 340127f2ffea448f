#pragma once
#include "core/options/qbxopt.h"

class QBXOptsDb;

// The job options of a RIP job, ended by an entry without a name.
extern const QBXopt_entry kRIPOptionTable[];
extern const int kRIPOptionCount;

// The RIP preferences' defaults for a viewer unit code (2 inches, 3 millimetres, 4 picas; other
// codes write no default page size): "libdir", "totalsize", "psLevel", "defPageWidth" and
// "defPageHeight".
void SetRIPPrefsDefaults(QBXOptsDb& prefs, int unit);
