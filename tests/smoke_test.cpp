/*
 * Passes when screenSurface is non-null after the CoreTest fixture's set-up.
 */
#include "tests/support/TestSupport.h"
TEST_F(CoreTest, StartsWithScreen) { EXPECT_NE(screenSurface, nullptr); }
