/*
 * Answers a wave entry through the screen's factory and the fighter; without the factory's
 * duration function, durations are 0.
 */
#include "views/fight/screen/FightViewFighter.h"

namespace qz {

double FightViewFighter::animationDuration(const std::string& name) const {
    return factory_.animationDuration ? factory_.animationDuration(*node_, name) : 0;
}

void FightViewFighter::play(const std::string& name, std::function<void()> done) {
    fighter_.play(name, std::move(done));
}

}  // namespace qz
