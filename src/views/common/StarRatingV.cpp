/*
 * Uses its own layout and sends each setStars call to StarRating as stars-only, so slots are not
 * hidden.
 */
#include "views/common/StarRatingV.h"

#include "views/CcbMap.h"

namespace qz {

void StarRatingV::registerClass() {
    if (!ccb_map().has("StarRatingV")) ccb_map().add<StarRatingV>("StarRatingV");
}

StarRatingV::StarRatingV(const Json& options) : StarRating(options, "ccb/common/StarRatingV.ccbi") {}

void StarRatingV::setStars(int n, bool) {
    StarRating::setStars(n, true);
}

}  // namespace qz
