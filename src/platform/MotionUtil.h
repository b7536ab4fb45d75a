#pragma once

#include <functional>
#include <vector>

namespace platform {

// The phone's motion sensor, through the native bridge: Android's MotionUtil "haveGyroscope"
// "()Z", "enabled" "(I)V" (its report is numbers joined by ",", handed on one by one) and
// "disable"; iOS's MotionUtil "enabled" {callback} and "disable". iOS always counts as having a
// gyroscope, every other kind as having none; without one `enabled` and `disable` do nothing.
class MotionUtil {
public:
    static constexpr const char* kAndroidClass = "com/drolm/camera/MotionUtil";
    static constexpr const char* kIosClass = "MotionUtil";

    using Report = std::function<void(const std::vector<double>& values)>;

    static bool haveGyroscope();
    static void enabled(Report report);
    static void disable();
};

}  // namespace platform
