#pragma once
#include <string>

class QBXOptsDb;

// A whole-number setting read within its bounds. A missing key gives the default; a value that
// is no number gives the default, a number beyond a bound that bound (a fraction the nearest
// whole number). A value that was not taken as it stands is said once on the program's log (its
// standard error stream), naming `where` the setting comes from.
long BoundedSetting(const QBXOptsDb& db, const char* key, long fallback, long low, long high, const std::string& where);
