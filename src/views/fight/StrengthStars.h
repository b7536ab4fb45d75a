#pragma once

#include "views/CCBLayer.h"

namespace qz {

// The four strength ratings of a lost fight ("stars1" to "stars4": guard cards, equipment,
// destiny, treasures), each lighting floor(ratio x 5) of its five stars, the empty places shown.
class StrengthStars {
public:
    static int count(double ratio);
    static void fill(const CCBLayer& view);
};

}  // namespace qz
