/*
 * Scales engine outputs to fractions below 1, and those to whole numbers from 1.
 */
#include "views/fight/FightRandom.h"

#include <cmath>

namespace qz::fight {

double FightRandom::uniform() {
    return static_cast<double>(engine_() >> 11) * 0x1.0p-53;
}

long FightRandom::oneTo(long n) {
    return static_cast<long>(std::floor(uniform() * static_cast<double>(n))) + 1;
}

}  // namespace qz::fight
