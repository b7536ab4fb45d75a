#pragma once

#include "views/common/StarRating.h"

namespace qz {

// A star rating whose slots always keep their visibility: star i shows exactly when i <= n.
class ShortStarRating : public StarRating {
    QZ_CLASS(ShortStarRating, StarRating)

    static void registerClass();

    explicit ShortStarRating(const Json& options = Json::object());

    void setStars(int n, bool starsOnly = true) override;
};

}  // namespace qz
