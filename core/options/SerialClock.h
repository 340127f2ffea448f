#pragma once
#include <ctime>

// The clock that the serial numbers of output names are made from (the system's by default);
// a test fixes it to a known moment. Null puts the system clock back. Returns the previous one.
using SerialClock = std::time_t (*)();
SerialClock SetSerialClock(SerialClock clock);
