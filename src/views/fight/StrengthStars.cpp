#include "views/fight/StrengthStars.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "models/GuardModels.h"
#include "views/common/StarRating.h"

namespace qz {

int StrengthStars::count(double ratio) {
    // Above the expected strength still lights five; a ratio that is no finite number lights none.
    if (!std::isfinite(ratio)) return 0;
    return static_cast<int>(std::clamp(std::floor(ratio * 5), 0.0, 5.0));
}

void StrengthStars::fill(const CCBLayer& view) {
    const std::vector<double> ratios = GuardModels::getGeneralStrength();
    for (std::size_t i = 0; i < 4; ++i) {
        auto stars = view.getNode<StarRating>("stars" + std::to_string(i + 1));
        if (stars) stars->setStars(count(i < ratios.size() ? ratios[i] : 0), true);
    }
}

}  // namespace qz
