/*
 * Tests the star rows in their still form and in the animation that lands the stars one after
 * another. Each row is reduced to a short string of slot states, which makes the difference
 * between a hidden slot and an unlit star visible. The animation test restarts a running sequence
 * and then stops the clock shortly before and after each expected landing, checking the star's
 * transform and the sound played.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "views/common/ShortStarRating.h"
#include "views/common/StarRating.h"
#include "views/common/StarRatingV.h"
#include "views/common/WidgetFixture.h"

namespace {

class StarRatingTest : public testsupport::WidgetFixture {
protected:
    // One letter per slot: "-" hidden slot, "o" shown slot with its star hidden, "*" lit.
    static std::string row(const qz::StarRating& rating) {
        std::string out;
        for (const auto& slot : rating.slots()) {
            const auto star = qz::StarRating::starOf(*slot);
            // The slot is tested first because a star keeps its own visible flag inside a hidden
            // slot, where it cannot be seen.
            out += !slot->isVisible() ? '-' : star->isVisible() ? '*' : 'o';
        }
        return out;
    }
};

TEST_F(StarRatingTest, BothFormsOfSetStars) {
    auto stars = add(qz::CCBLayer::create<qz::StarRating>());
    stars->setStars(3);
    EXPECT_EQ(row(*stars), "***--");
    stars->setStars(5);
    EXPECT_EQ(row(*stars), "*****");
    // With the flag set the slots are left alone and just the stars change, so the two beyond 3
    // stay as empty places.
    stars->setStars(3, true);
    EXPECT_EQ(row(*stars), "***oo");
    stars->setStars(1);
    stars->setStars(4, true);  // hidden slots stay hidden
    EXPECT_EQ(row(*stars), "*----");

    for (const auto& other : std::vector<std::shared_ptr<qz::StarRating>>{
             qz::CCBLayer::create<qz::StarRatingV>(), qz::CCBLayer::create<qz::ShortStarRating>()}) {
        // Both variants keep five slots even without the flag, and 0 leaves them all empty.
        other->setStars(2);
        EXPECT_EQ(row(*other), "**ooo");
        other->setStars(0);
        EXPECT_EQ(row(*other), "ooooo");
    }
}

TEST_F(StarRatingTest, PlayStarsLandsOneStarEveryPointFourSeconds) {
    auto stars = add(qz::CCBLayer::create<qz::StarRating>());
    stars->setStars(5);
    stars->playStars(5);
    advance(0.2);
    stars->playStars(3);  // a restart stops what was pending
    EXPECT_EQ(stars->getAnchorPoint(), platform::Vec2(0.3, 0.5));
    EXPECT_EQ(row(*stars), "ooo--");
    // Counts stars from 1, to match the loop and the landing order.
    auto star = [&](int i) { return qz::StarRating::starOf(*stars->slots()[static_cast<std::size_t>(i - 1)]); };
    // The effect list keeps growing, so the checks compare against an earlier count instead of
    // expecting a fixed total.
    auto sounds = [&] {
        int n = 0;
        for (const auto& e : audio.effects()) n += e == "res/music/guard_get.mp3";
        return n;
    };
    const int before = sounds();  // the first run may have landed its first star
    double t = 0;
    const std::vector<double> landings = {0.3, 0.7, 1.1};
    for (int i = 1; i <= 3; ++i) {
        const double land = landings[static_cast<std::size_t>(i - 1)];
        // `t` is where the clock stands since the restart. For the second star it moves from 0.35
        // to 0.65, just before the landing at 0.7, and then on to 0.75.
        clock.advance(land - 0.05 - t, 1.0 / 100);
        // Before landing a star is not at its final scale, and its sound has not been played yet.
        EXPECT_NE(star(i)->getScale(), 1) << i;
        EXPECT_EQ(sounds() - before, i - 1) << i;
        clock.advance(0.1, 1.0 / 100);
        t = land + 0.05;
        EXPECT_TRUE(star(i)->isVisible()) << i;
        EXPECT_DOUBLE_EQ(star(i)->getScale(), 1) << i;
        EXPECT_NEAR(star(i)->getRotation(), 0, 1e-9) << i;
        EXPECT_EQ(star(i)->getOpacity(), 255) << i;
        EXPECT_EQ(sounds() - before, i) << i;
    }
    // Leaves time for leftovers of the first run, which would light slots 4 and 5 or add sounds
    // beyond the three.
    advance(2);
    EXPECT_EQ(row(*stars), "***--");
    EXPECT_EQ(sounds() - before, 3);
}

}  // namespace
