/*
 * Checks that the tests build and link, using one findText call.
 */
#include <gtest/gtest.h>

#include "common/gbk_text.h"

TEST(Smoke, Builds) { EXPECT_EQ(ms::findText("abc", "c"), 3); }
