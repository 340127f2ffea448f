/*
 * Checks that Dimension's header compiles and a default Dimension is valid.
 */
#include <gtest/gtest.h>

#include "core/units/Dimension.h"

TEST(UnitsSmoke, Builds) { EXPECT_TRUE(Ostrel::Dimension().IsValid()); }
