#pragma once

#include <cstdint>
#include <random>

namespace platform {

// The random stream of what only looks random (particles, scattered copies of an effect). It is
// never the fight's source: drawing from it changes no outcome, so a fight shown on screen decides
// what the headless one decides. Tests seed it to fix what they draw.
class CosmeticRandom {
public:
    static CosmeticRandom& shared();

    void seed(std::uint64_t value) { engine_.seed(value); }
    // Uniform in [0, 1).
    double uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
    // Uniform in [low, high).
    double between(double low, double high) { return low + uniform() * (high - low); }
    // Uniform in [centre - spread, centre + spread).
    double around(double centre, double spread) {
        return spread == 0 ? centre : between(centre - spread, centre + spread);
    }

private:
    std::mt19937_64 engine_{0x9e3779b97f4a7c15ULL};
};

}  // namespace platform
