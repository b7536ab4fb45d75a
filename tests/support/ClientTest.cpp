/*
 * Resets the shared scheduler around a test and collects escaped errors; the earlier handler must
 * return, since the temporary one captures this.
 */
#include "support/ClientTest.h"

#include "platform/Scheduler.h"

namespace testsupport {

ClientTest::ClientTest() {
    platform::Scheduler::shared().reset();
    previousHandler_ = platform::setErrorHandler([this](const platform::EscapedError& e) { errors.push_back(e); });
}

ClientTest::~ClientTest() {
    platform::Scheduler::shared().reset();
    platform::setErrorHandler(std::move(previousHandler_));
}

}  // namespace testsupport
