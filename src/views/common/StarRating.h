#pragma once

#include <string>
#include <vector>

#include "platform/scene/Node.h"
#include "views/CCBView.h"

namespace qz {

// A row of star slots: the layout's root holds the slots in order, the first child of each slot
// is its star, and a star is lit by making it visible.
class StarRating : public CCBView {
    QZ_CLASS(StarRating, CCBView)

    static constexpr double kStarGap = 0.4;  // seconds between two stars of playStars
    static void registerClass();

    explicit StarRating(const Json& options = Json::object());

    // Stars-only: each slot keeps its visibility and star i shows exactly when i <= n. Otherwise
    // the slots above n are hidden and slots and stars up to n shown.
    virtual void setStars(int n, bool starsOnly = false);
    // The first n slots, their stars flying in one after another with the sound "guard_get".
    void playStars(int n);

    std::vector<platform::NodePtr> slots() const;
    static platform::NodePtr starOf(const platform::Node& slot);

protected:
    StarRating(const Json& options, const std::string& layout);
};

}  // namespace qz
