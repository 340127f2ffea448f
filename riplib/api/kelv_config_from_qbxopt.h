#pragma once
#include "riplib/api/kelv3nt.h"

// Fills the record from an option database and validates the options: 0, or -1
// after writing one message to standard output or standard error. The record
// starts all zero; texts point into the database, except tempfn, ofn and
// corvella_extract_fn, which are new copies in kit memory.
int kelv_config_from_qbxopt(QBXopt_db* options, kelv_config* config);
