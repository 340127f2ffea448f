#pragma once
// A device string a job wrote itself (setpagedevice with its own /OutputDevice)
// opens a device only within what the configuration allows: it names no file
// the configuration does not, and its numbers keep within the bounds the option
// database holds the configuration to. The strings qbxdevice built from the
// configuration are the host's own and open as they stand.
#include <string>

#include "riplib/api/kelv3nt.h"

// qbxdevice gave the string out in this load.
void kelv_device_string_issued(const char* text);
bool kelv_device_string_is_issued(const char* text);
void kelv_device_strings_reset();

// Empty when the job's string may open its device as `bounded` (the string with
// the sizes the configuration caps brought down to their caps); else why not.
std::string kelv_job_device_string_problem(const std::string& text, const kelv_config& config, std::string* bounded);
