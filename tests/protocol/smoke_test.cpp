/*
 * Checks the length of the pairing salt built into the program.
 */
#include <gtest/gtest.h>

#include "build_settings.h"

#include <cstring>

TEST(BuildSettings, PairingSaltIsNineteenBytes)
{
    EXPECT_EQ(std::strlen(kest::build::pairingSalt), 19u);
}
