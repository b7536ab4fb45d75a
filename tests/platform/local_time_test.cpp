#include <gtest/gtest.h>

#include "platform/LocalTime.h"
#include "support/PinnedZone.h"

namespace {

using testsupport::PinnedZone;

TEST(LocalTime, NextMidnightFollowsTheLocalCalendar) {
    struct Case {
        const char* zone;
        double at;        // seconds since the epoch
        double midnight;  // the expected next local midnight
    };
    const Case cases[] = {
        {"UTC0", 1700000000, 1700006400},                               // 2023-11-14 22:13:20 -> 11-15 00:00
        {"UTC0", 1700006400, 1700092800},                               // exactly midnight: the next one
        {"CST-8", 1700000000, 1700064000},                              // 2023-11-15 06:13:20 +08 -> 11-16 00:00 +08
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1711839600 - 3600, 1711839600},  // 2024-03-30 23:00 -> 03-31 00:00
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1711839600, 1711922400},         // the 23-hour day of 03-31
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1729980000, 1730070000},         // the 25-hour day of 2024-10-27
    };
    for (const auto& c : cases) {
        PinnedZone zone(c.zone);
        EXPECT_EQ(platform::LocalTime::nextMidnight(c.at), c.midnight) << c.zone << " " << c.at;
    }
}

}  // namespace
