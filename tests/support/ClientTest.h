#pragma once

#include <gtest/gtest.h>

#include "platform/Console.h"
#include "platform/ErrorGuard.h"
#include "platform/VirtualClock.h"

namespace testsupport {

// The usual fixture: a fresh scheduler, a virtual wall clock, the console captured and escaped
// errors collected instead of logged.
class ClientTest : public ::testing::Test {
protected:
    ClientTest();
    ~ClientTest() override;

    platform::VirtualClock clock;
    platform::ConsoleCapture console;
    std::vector<platform::EscapedError> errors;

private:
    platform::ErrorHandler previousHandler_;
};

}  // namespace testsupport
