#pragma once

namespace platform {

// Calendar reads of the local time zone (TZ).
class LocalTime {
public:
    // The first local midnight after a wall-clock time (seconds since the epoch), from the local
    // calendar, so a day with a daylight-saving change keeps its real length.
    static double nextMidnight(double seconds);
};

}  // namespace platform
