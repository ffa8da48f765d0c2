#pragma once

#include <sys/types.h>

#include <gtest/gtest.h>

// Gives the test program a display of its own: an Xvfb started before the first test and
// ended after the last. Each CTest case runs the program alone, so each gets its own display.
// The system bus is pointed at nothing, so polkit is out of reach whatever the machine runs.
class XvfbEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;

private:
    pid_t m_server = -1;
};
