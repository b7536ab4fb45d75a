#pragma once

#include <cstdint>
#include <random>
#include <span>
#include <utility>
#include <vector>

namespace qz::fight {

// The battle's one source of chance. Every derived draw is computed here from `uniform()`, never
// through a standard distribution or std::shuffle, whose results differ between libraries: the same
// seed must give the same fight everywhere. Tests override `uniform()` with scripted draws.
class FightRandom {
public:
    explicit FightRandom(std::uint64_t seed = 0) : engine_(seed) {}
    virtual ~FightRandom() = default;

    void seed(std::uint64_t seed) { engine_.seed(seed); }
    // A draw from [0, 1): the top 53 bits of one engine output.
    virtual double uniform();
    // min + u * (max - min).
    double between(double min, double max) { return min + uniform() * (max - min); }
    // 1..n.
    long oneTo(long n);

    // Fisher-Yates from the last place.
    template <class T>
    void shuffle(std::vector<T>& items) {
        shuffle(std::span<T>(items));
    }
    template <class T>
    void shuffle(std::span<T> items) {
        for (std::size_t i = items.size(); i-- > 1;) {
            const auto j = static_cast<std::size_t>(uniform() * static_cast<double>(i + 1));
            std::swap(items[i], items[j < i + 1 ? j : i]);
        }
    }

private:
    std::mt19937_64 engine_;
};

}  // namespace qz::fight
