/*
 * Lights the first n stars of a row of slots, at once with setStars or one by one with playStars.
 * The number is not stored: both walk the children of the layout's root and change their
 * visibility. The animation hides the whole row first, then gives each star its own delayed
 * sequence.
 */
#include "views/common/StarRating.h"

#include "lib/Music.h"
#include "platform/actions/CallFunc.h"
#include "platform/actions/DelayTime.h"
#include "platform/actions/FadeIn.h"
#include "platform/actions/RotateBy.h"
#include "platform/actions/ScaleTo.h"
#include "platform/actions/Sequence.h"
#include "platform/actions/Spawn.h"
#include "views/CcbMap.h"

namespace qz {

void StarRating::registerClass() {
    if (!ccb_map().has("StarRating")) ccb_map().add<StarRating>("StarRating");
}

StarRating::StarRating(const Json& options) : StarRating(options, "ccb/common/StarRating.ccbi") {}

StarRating::StarRating(const Json& options, const std::string& layout) : CCBView(options) {
    loadCCB(layout);
}

std::vector<platform::NodePtr> StarRating::slots() const {
    // Without a loaded root there are no slots, and the loops over them do nothing.
    if (!pRootNode) return {};
    return pRootNode->getChildren();
}

platform::NodePtr StarRating::starOf(const platform::Node& slot) {
    const auto& children = slot.getChildren();
    return children.empty() ? nullptr : children.front();
}

// With five slots and n = 3, stars-only hides stars 4 and 5 inside their slots; otherwise slots 4
// and 5 are hidden and their stars are left as they are.
void StarRating::setStars(int n, bool starsOnly) {
    int i = 0;
    for (const auto& slot : slots()) {
        ++i;
        const auto star = starOf(*slot);
        if (starsOnly) {
            if (star) star->setVisible(i <= n);
        } else if (i > n) {
            slot->setVisible(false);
        } else {
            slot->setVisible(true);
            if (star) star->setVisible(true);
        }
    }
}

void StarRating::playStars(int n) {
    ignoreAnchorPointForPosition(false);
    // For n = 3 the anchor is 0.3, the middle of the first three fifths, so in a row of five even
    // slots the shown ones are centred on the position.
    setAnchorPoint({0.5 * n / 5, 0.5});
    const auto all = slots();
    for (const auto& slot : all) {
        if (const auto star = starOf(*slot)) {
            // Stops an earlier run, whose delayed step would otherwise show a star that is hidden
            // now.
            star->stopAllActions();
            star->setVisible(false);
        }
        slot->setVisible(false);
    }
    for (int i = 1; i <= n && i <= static_cast<int>(all.size()); ++i) {
        const auto& slot = all[static_cast<std::size_t>(i - 1)];
        slot->setVisible(true);
        const auto star = starOf(*slot);
        if (!star) continue;
        platform::Node* s = star.get();  // the actions are the star's own
        // Star 3 waits 0.8 s, fades in for 0.1 s, then shrinks and turns for 0.2 s, so its sound
        // comes at 1.1 s.
        star->runAction(platform::Sequence::create({
            platform::DelayTime::create(kStarGap * (i - 1)),
            platform::CallFunc::create([s] {
                s->setVisible(true);
                // Scale 6 shrinks to 1 and the turn by 45 brings -45 back to 0.
                s->setScale(6);
                s->setRotation(-45);
                s->setOpacity(0);
            }),
            platform::FadeIn::create(0.1),
            platform::Spawn::create({platform::ScaleTo::create(0.2, 1), platform::RotateBy::create(0.2, 45)}),
            platform::CallFunc::create([] { Music::play("guard_get"); }),
        }));
    }
}

}  // namespace qz
