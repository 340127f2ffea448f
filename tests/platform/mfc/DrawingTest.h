// Ids of the resources that only the drawing tests use.
#pragma once

#define IDB_TEST_STRIP 9501
