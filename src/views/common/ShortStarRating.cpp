/*
 * Differs from StarRating in its layout and in ignoring the second argument of setStars, so that
 * call never hides a slot.
 */
#include "views/common/ShortStarRating.h"

#include "views/CcbMap.h"

namespace qz {

void ShortStarRating::registerClass() {
    if (!ccb_map().has("ShortStarRating")) ccb_map().add<ShortStarRating>("ShortStarRating");
}

ShortStarRating::ShortStarRating(const Json& options) : StarRating(options, "ccb/common/ShortStarRating.ccbi") {}

void ShortStarRating::setStars(int n, bool) {
    StarRating::setStars(n, true);
}

}  // namespace qz
