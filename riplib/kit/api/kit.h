#pragma once
// The whole kit interface.
#include "riplib/kit/api/kit_device.h"
#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_interpreter.h"
#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/api/kit_objects.h"
#include "riplib/kit/api/kit_operators.h"
#include "riplib/kit/api/kit_page.h"
#include "riplib/kit/api/kit_queries.h"
#include "riplib/kit/api/kit_records.h"
#include "riplib/kit/api/kit_region.h"
