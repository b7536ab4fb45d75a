#pragma once

#include <string>

namespace testsupport {

// Pins the local time zone (TZ) while it lives, and puts the old one back.
class PinnedZone {
public:
    explicit PinnedZone(const char* zone);
    ~PinnedZone();
    PinnedZone(const PinnedZone&) = delete;
    PinnedZone& operator=(const PinnedZone&) = delete;

private:
    std::string saved_;
    bool had_ = false;
};

}  // namespace testsupport
