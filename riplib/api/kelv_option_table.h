#pragma once
#include "core/options/qbxopt.h"

// The library's option vocabulary: the options kelv_config_from_qbxopt reads,
// with their defaults. Ends with an entry whose name is NULL.
extern const QBXopt_entry kelv_option_table[];
