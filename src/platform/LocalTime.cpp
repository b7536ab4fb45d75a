#include "platform/LocalTime.h"

#include <cmath>
#include <ctime>

namespace platform {

double LocalTime::nextMidnight(double seconds) {
    const std::time_t now = static_cast<std::time_t>(std::floor(seconds));
    std::tm day{};
    localtime_r(&now, &day);
    day.tm_mday += 1;
    day.tm_hour = 0;
    day.tm_min = 0;
    day.tm_sec = 0;
    day.tm_isdst = -1;  // let the calendar say whether the next day is on summer time
    return static_cast<double>(std::mktime(&day));
}

}  // namespace platform
