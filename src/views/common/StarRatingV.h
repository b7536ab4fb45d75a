#pragma once

#include "views/common/StarRating.h"

namespace qz {

// A star rating whose slots always keep their visibility: star i shows exactly when i <= n.
class StarRatingV : public StarRating {
    QZ_CLASS(StarRatingV, StarRating)

    static void registerClass();

    explicit StarRatingV(const Json& options = Json::object());

    void setStars(int n, bool starsOnly = true) override;
};

}  // namespace qz
