/*
 * Checks that the resource compiler and C++ agree on each constant in the generated table, and
 * that the table isn't nearly empty.
 */
#include <gtest/gtest.h>

#include "rc_value.h"

TEST(ResourceConstants, TheResourceCompilersValuesAreTheLayers) {
  ASSERT_GT(kRcPairs.size(), 50u) << "the generated table lost the layer's headers";
  for (const RcPair& p : kRcPairs) EXPECT_EQ(p.rc, p.layer) << p.name;
}
