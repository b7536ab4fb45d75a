/*
 * Swaps the TZ variable of the whole process and calls tzset() after each change, so that the C
 * library's local time follows.
 */
#include "support/PinnedZone.h"

#include <cstdlib>
#include <ctime>

namespace testsupport {

PinnedZone::PinnedZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) {
        // Copied, because setenv() may invalidate getenv()'s pointer.
        saved_ = old;
        had_ = true;
    }
    ::setenv("TZ", zone, 1);
    ::tzset();
}

PinnedZone::~PinnedZone() {
    if (had_) {
        ::setenv("TZ", saved_.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

}  // namespace testsupport
