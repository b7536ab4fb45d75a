#pragma once

#include "lib/Error.h"

namespace qz {

// How many of a config id the player holds: the `lapNum` of every stack or record of that id in
// its kind's store summed (a record without `lapNum` counts 1), so that an item split over several
// stacks counts whole. A kind whose store is not there yet holds none (logged once).
class HeldCount {
public:
    static double of(const Json& configId);
};

}  // namespace qz
