#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/skeleton/SkeletonData.h"

namespace platform {

// Reads skeleton documents (JSON of the "qz-skeleton" format, see docs/skeleton-format.md). The
// reader is strict: every fault throws SkeletonError naming the file and the place in it.
class SkeletonLoader {
public:
    static constexpr const char* kFormat = "qz-skeleton";
    static constexpr int kVersion = 1;

    // Bounds on what one document may hold.
    static constexpr std::size_t kMaxBytes = 4 * 1024 * 1024;
    static constexpr int kMaxNesting = 16;
    static constexpr std::size_t kMaxNameLength = 128;
    static constexpr std::size_t kMaxBones = 256;
    static constexpr std::size_t kMaxSlots = 256;
    static constexpr std::size_t kMaxAttachmentsPerSlot = 64;
    static constexpr std::size_t kMaxAnimations = 128;
    static constexpr std::size_t kMaxKeyframesPerTrack = 4096;
    static constexpr std::size_t kMaxEventsPerAnimation = 1024;
    static constexpr double kMinDuration = 0.001;
    static constexpr double kMaxDuration = 3600;
    static constexpr int kMaxLoop = 1000000;
    static constexpr double kMaxMagnitude = 1e6;  // coordinates, angles, scales
    static constexpr double kMaxRate = 100;

    // `file` through the search paths.
    static std::shared_ptr<SkeletonData> load(const std::string& file);
    // The document in `bytes`; `file` names it in errors.
    static std::shared_ptr<SkeletonData> parse(const std::string& bytes, const std::string& file);
};

}  // namespace platform
