/*
 * Runs the linked tests with a display set up before the first and ended after the last; Google
 * Test owns the environment object.
 */
#include <gtest/gtest.h>

#include "XvfbEnvironment.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
