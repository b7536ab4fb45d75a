#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/scene/Geometry.h"

namespace platform {

// What a particle file says (JSON of the "qz-particle" format at the .plist paths effects name,
// see docs/particle-format.md). Colours are 0..255 per channel, alpha included.
struct ParticleDescription {
    static constexpr const char* kFormat = "qz-particle";
    static constexpr int kVersion = 1;
    static constexpr std::size_t kMaxBytes = 64 * 1024;
    static constexpr std::size_t kMaxNesting = 4;
    static constexpr double kMaxParticles = 10000;
    static constexpr double kMaxRate = 10000;  // particles a second
    static constexpr double kMaxSeconds = 3600;
    static constexpr double kMaxMagnitude = 1e6;  // sizes, speeds, angles, gravity
    static constexpr double kForever = -1;

    struct Colour {
        double r = 255, g = 255, b = 255, a = 255;
    };

    std::string texture;  // joined to the file's folder
    double duration = kForever;
    double rate = 0;
    std::size_t maxParticles = 0;
    double life = 0, lifeSpread = 0;
    double startSize = 0, endSize = 0;
    Colour startColour, endColour;
    double speed = 0, speedSpread = 0;
    double angle = 0, angleSpread = 0;  // degrees from +x, counter-clockwise (90 is up)
    Vec2 gravity;

    // The document in `bytes`, or a thrown SceneError "FILE: PLACE: FAULT" (`file` also gives the
    // folder the texture is found in).
    static ParticleDescription parse(std::string_view bytes, const std::string& file);
};

}  // namespace platform
