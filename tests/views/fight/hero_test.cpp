/*
 * Puts fighters under the fixture's shared root, triggers a pose, hit, flight or pop-up, and then
 * steps the virtual clock to just before or just after the expected end to read positions, scales,
 * children, sounds or log text. Waits usually overshoot an end by a few hundredths of a second, so
 * a changed duration means changing the matching waits too. Pop-ups and status icons hang on the
 * fighter itself, while speech balloons and flying effects hang on root, which is why several
 * tests compare root's child count before and after. Callbacks are checked through counters, since
 * a refused pose must still report back.
 */
#include "views/fight/Hero.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include "lib/Error.h"
#include "platform/scene/Label.h"
#include "platform/scene/Sprite.h"
#include "platform/ui/LabelBMFont.h"
#include "support/TableFolder.h"
#include "views/common/WidgetFixture.h"
#include "views/fight/FightHelper.h"
#include "views/fight/VfxHelper.h"

namespace {

using qz::fight::FightHelper;
using qz::fight::Hero;
using qz::fight::VfxHelper;

// Fighters of the shipped placeholder skeletons: Stand 1.0, Move 0.8, Attack 1.0, Skill 1.5,
// Damege 0.4, Dead 0.8 s; "points" rows with hp_points, head_points "0,190", body_points "0,100".
class HeroTest : public testsupport::WidgetFixture {
protected:
    // The two sides differ in three ways: the model id, the "enemy" flag, and a scaleX of -1 at x
    // 700 instead of 260. The mirroring is set after create, so anything that reads the sign of
    // the scale sees it only from then on. Depth 5 is the base for the depth checks further down:
    // 4 is behind a fighter, 6 in front. Root shares ownership, so a test may ignore the returned
    // pointer.
    std::shared_ptr<Hero> hero(bool enemy = false, const std::string& bone = "npc_190001", double hp = 100) {
        auto unit = Hero::create({{"id", enemy ? "NpcModels-1" : "HeroModels-1"},
                                  {"bone", bone},
                                  {"hp", hp},
                                  {"totalHp", 100},
                                  {"enemy", enemy}});
        if (enemy) unit->setScaleX(-1);
        unit->setPosition(enemy ? 700 : 260, 200);
        root->addChild(unit, 5);
        return unit;
    }
    // Pop-ups are told from the fighter's other children by a "popup" key in their fields. The
    // is_object test comes first because a node's fields need not be an object. Child order is
    // kept, so the last element stands for the newest pop-up.
    static std::vector<std::shared_ptr<platform::Node>> popUps(const Hero& unit) {
        std::vector<std::shared_ptr<platform::Node>> out;
        for (const auto& child : unit.getChildren())
            if (child && child->fields().is_object() && child->fields().contains("popup")) out.push_back(child);
        return out;
    }
    // The number of the last pop-up as "text font", or "" when it shows the word alone.
    static std::string number(const Hero& unit) {
        const auto shown = popUps(unit);
        if (shown.empty()) return "<none>";
        auto label = std::dynamic_pointer_cast<platform::LabelBMFont>(shown.back());
        if (!label) label = shown.back()->getChildByName<platform::LabelBMFont>("number");
        if (!label) return "";
        return label->getString() + " " + label->getBMFontFilePath();
    }
};

// The clock stands still while all eight pop-ups are made, so they share one start time and must
// also vanish together.
TEST_F(HeroTest, StateWordsAndNumbersPickTextAndFontAndGoAfterTheirMotion) {
    auto unit = hero();
    struct Case {
        const char* word;
        double value;
        const char* shown;
    };
    // The values trace the formatting: 0 shows no number, 0.05 and -0.2 are shares and become +5%
    // and -20%, while 3.6 and -12 are amounts and become a rounded +4 and a plain -12. The sign
    // does not settle the font alone, since -0.2 for "a" is red but -12 for "g" is yellow.
    for (const Case& c :
         {Case{"c", 0, ""}, Case{"d", 0.05, "+5% font/battle_blue.fnt"}, Case{"a", -0.2, "-20% font/battle_red.fnt"},
          Case{"d", 3.6, "+4 font/battle_blue.fnt"}, Case{"g", -12, "-12 font/battle_yellow.fnt"}}) {
        unit->showState(c.word, c.value);
        EXPECT_EQ(number(*unit), c.shown) << c.word << " " << c.value;
        // The word picture has to stay the first child of a state pop-up, because the unchecked
        // cast to Sprite below relies on it.
        const auto word = popUps(*unit).back()->getChildren().front();
        EXPECT_EQ(imageOf(static_cast<platform::Sprite&>(*word)),
                  std::string("ui/words/battlewords_") + c.word + ".png");
    }
    // Halves round upwards, not away from zero: -12.5 gives -12 and 7.5 gives +8. Unlike a state
    // value, a damage of 0 is still printed, without a sign and in red.
    for (const auto& [value, shown] : std::vector<std::pair<double, std::string>>{
             {0, "0 font/battle_red.fnt"}, {-12.5, "-12 font/battle_red.fnt"}, {7.5, "+8 font/battle_blue.fnt"}}) {
        unit->showDamage(value);
        EXPECT_EQ(number(*unit), shown) << value;
    }
    const auto last = popUps(*unit).back();
    EXPECT_DOUBLE_EQ(last->getPositionX(), 200);
    // The pop-up starts one label height above a third of the 400 px box, so the expected y
    // depends on the font's own height and is read from the label.
    EXPECT_DOUBLE_EQ(last->getPositionY(), 400.0 / 3 + last->getContentSize().height);
    EXPECT_EQ(popUps(*unit).size(), 8u);  // not queued: they overlap
    // The two waits bracket a motion of 0.8 s: at 0.78 s all eight pop-ups are still there, at
    // 0.82 s none is.
    advance(0.78);
    EXPECT_EQ(popUps(*unit).size(), 8u);
    advance(0.04);
    EXPECT_TRUE(popUps(*unit).empty());
}

TEST_F(HeroTest, BarsShowHpShareAndPipsPerQuarterOfEnergy) {
    auto unit = hero();
    // One pip stands for 25 energy and partial quarters are dropped: 99 / 25 = 3.96 lights 3, 100
    // lights 4. 250 would be ten pips, but the layout has only eight, so the display stops there.
    for (const auto& [energy, pips] : std::vector<std::pair<double, int>>{{99, 3}, {100, 4}, {250, 8}, {-5, 0}}) {
        unit->setEnergy(energy);
        int shown = 0;
        for (int i = 1; i <= 8; ++i) shown += unit->button->getNode("energy_" + std::to_string(i))->isVisible();
        EXPECT_EQ(shown, pips) << energy;
    }
    EXPECT_EQ(unit->energy(), 0);  // raised to 0, no upper clamp before
    // Health goes 100, 25, then 0 and not -475: the loss is cut at zero. Starting again from 40
    // below shows that the bar also grows back from empty.
    unit->addHp(-75);
    unit->addHp(-500);
    EXPECT_EQ(unit->hp(), 0);
    unit->setHp(40);
    const auto bg = unit->button->getNode("hp_bar_bg");
    const auto fill = unit->button->getNode("hp_bar");
    // The fill is measured by its bounding box, which includes scaling and cropping, against the
    // unscaled width of its background; 40 of 100 hp must give exactly 0.4 of it.
    EXPECT_NEAR(fill->getBoundingBox().size.width, 0.4 * bg->getContentSize().width, 1e-9);
    EXPECT_FALSE(unit->button->getNode("enemy_hp_bar_bg")->isVisible());
    // The trail is a second bar that lags behind the real one. It stays visible after setHp, and
    // within 0.32 s it has reached the new 40 percent and hides itself.
    const auto& trail = unit->button->trail();
    EXPECT_TRUE(trail->isVisible());
    advance(0.32);
    EXPECT_FALSE(trail->isVisible());
    EXPECT_DOUBLE_EQ(trail->getPercentage(), 40);
    auto foe = hero(true);
    EXPECT_FALSE(foe->button->getNode("hp_bar_bg")->isVisible());
    EXPECT_GT(foe->button->getScaleX(), 0);  // the skeleton is mirrored, the bar is not
}

// Two clocks run side by side here: the "Skill" pose of 1.5 s and, started at the same instant,
// the wait of a refused "Dead" of 0.8 s. The refusal affects only the animation; sound, callback
// and hiding still happen on time.
TEST_F(HeroTest, GuardRefusesDuringAPoseAndOnTheDeadButStillCallsBack) {
    auto unit = hero();
    std::vector<std::string> seen;
    // Each handler copies its name but shares the list, so the list shows which poses really
    // started or ended. A refused pose must leave no "_before" entry.
    for (const std::string name : {"Skill_before", "Skill_after", "Dead_before", "Stand_before"})
        unit->bind(name, [&seen, name] { seen.push_back(name); });
    int posed = 0;
    unit->play("Skill", [&] { ++posed; });
    EXPECT_TRUE(unit->_special_playing);
    // Sounds made by starting the skill are dropped first, so that the exact comparison below sees
    // the hit's sound alone.
    audio.clear();
    FightHelper::playHitAnim(*unit, false, [] { FAIL() << "a survivor's hit calls no done"; });
    EXPECT_EQ(audio.effects(), std::vector<std::string>{"res/music/hit_blade.mp3"});
    EXPECT_EQ(unit->play_name, "Skill");
    // The health is set to zero before the death hit is played, so from here on the fighter counts
    // as dead, while its skill pose is still running.
    unit->setHp(0);
    int died = 0;
    FightHelper::playHitAnim(*unit, true, [&] { ++died; });
    EXPECT_EQ(unit->play_name, "Skill");  // no "Dead" cuts the pose short
    advance(0.78);
    EXPECT_EQ(died, 0);
    advance(0.04);  // the duration of "Dead"
    EXPECT_EQ(died, 1);
    EXPECT_FALSE(unit->isVisible());
    // This brings the total to 1.52 s, just past the skill's 1.5 s. The pose ends normally and
    // clears its flag although the fighter is already dead and hidden.
    advance(0.7);
    EXPECT_EQ(posed, 1);
    EXPECT_FALSE(unit->_special_playing);
    int stood = 0;
    // The pose flag is down again, so this refusal comes from the fighter being dead. The name
    // stays "Skill", yet the callback arrives after the 1.0 s that "Stand" would have taken.
    unit->play("Stand", [&] { ++stood; });
    EXPECT_EQ(unit->play_name, "Skill");
    advance(1.02);
    EXPECT_EQ(stood, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"Skill_before", "Skill_after"}));
}

TEST_F(HeroTest, HitReactionPlaysDamegeThenStandsAndADeathClearsTheIcons) {
    auto unit = hero();
    FightHelper::playHitAnim(*unit, false, [] { FAIL(); });
    EXPECT_EQ(unit->play_name, "Damege");
    // "Damege" lasts 0.4 s, after which the fighter must return to "Stand" by itself; the
    // survivor's callback is still not called.
    advance(0.42);
    EXPECT_EQ(unit->play_name, "Stand");

    unit->setEffect("effect_2", 205, platform::Sprite::create());
    const auto first = unit->effectIcon("effect_2");
    // Setting an effect under a key already in use keeps the first icon and ignores the new
    // sprite, so a repeated effect does not stack pictures.
    unit->setEffect("effect_2", 205, platform::Sprite::create());
    EXPECT_EQ(unit->effectIcon("effect_2"), first);
    // Icon positions count from the corner of the 400 px box, with the point's offset added to its
    // middle: 200 + 0 across and 190 up.
    EXPECT_EQ(first->getPosition(), platform::Vec2(200, 190));  // head_points of a stun
    EXPECT_TRUE(unit->hasEffectType(1));
    unit->setEffect("effect_3", 202, platform::Sprite::create());
    unit->removeEffect("effect_3");
    // Removing the same key twice is harmless: the second call finds nothing, and the stun icon
    // remains as the only one.
    unit->removeEffect("effect_3");
    EXPECT_EQ(unit->effectCount(), 1u);
    unit->setHp(0);
    int died = 0;
    FightHelper::playHitAnim(*unit, true, [&] { ++died; });
    // The icons go at once when the death starts, not after its 0.8 s. The local pointer keeps the
    // first icon alive, so its missing parent can still be checked.
    EXPECT_EQ(unit->effectCount(), 0u);
    EXPECT_EQ(first->getParent(), nullptr);
    unit->setEffect("effect_4", 205, platform::Sprite::create());
    EXPECT_EQ(unit->effectCount(), 0u);  // none on the dead
    advance(0.82);
    EXPECT_EQ(died, 1);

    auto foe = hero(true);
    foe->setEffect("effect_5", 202, platform::Sprite::create());
    const auto icon = foe->effectIcon("effect_5");
    // The icon's own -1 cancels the fighter's -1, so the picture is drawn the right way round on
    // the mirrored side.
    EXPECT_EQ(icon->getScaleX(), -1);
    EXPECT_EQ(icon->getPosition(), platform::Vec2(200, 100));  // the offset is not mirrored
}

// Bad data must not stall a fight: code that waits for a pose is still called back, after a
// duration of zero.
TEST_F(HeroTest, MissingSkeletonAnimationOrPointsRowGiveAnEmptyFighterWithZeroTimes) {
    auto unit = hero(false, "no_such_bone");
    EXPECT_EQ(unit->getContentSize(), platform::Size(400, 400));
    EXPECT_EQ(unit->point("hp_points"), platform::Vec2(0, 0));
    EXPECT_EQ(unit->getActionTime("Attack"), 0);
    int done = 0;
    unit->play("Attack", [&] { ++done; });
    unit->play("Stand", [&] { ++done; });
    advance(0.02);
    EXPECT_EQ(done, 2);
    // A second fighter with the same bone must not repeat the warning, just as the second "Nope"
    // below must not. The counts at the end prove both with exactly one line each.
    hero(false, "no_such_bone");
    auto fighter = hero();
    fighter->play("Nope", [&] { ++done; });
    fighter->play("Nope", [&] { ++done; });
    advance(0.02);
    EXPECT_EQ(done, 4);
    const std::string log = console.text();
    auto count = [&](const std::string& what) {
        std::size_t n = 0;
        // The search resumes one character after the last match, so it moves on each time and ends
        // when nothing more is found.
        for (auto at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("no points row for skeleton no_such_bone"), 1u);
    EXPECT_EQ(count("skeleton npc_190001 has no animation Nope"), 1u);
}

TEST_F(HeroTest, MovesDodgesFacesAndShakesOnTheVirtualClock) {
    auto unit = hero();
    auto foe = hero(true);
    // A fighter stops 160 px in front of its target on the side it came from: 700 - 160 = 540 from
    // the left, 260 + 160 = 420 from the right. It must be sent back before the foe moves, since
    // the foe aims at its current position.
    unit->moveToFace(*foe);
    EXPECT_EQ(unit->getPosition(), platform::Vec2(540, 200));
    EXPECT_EQ(unit->getLocalZOrder(), 6);
    unit->backToOrigin();
    EXPECT_EQ(unit->getPosition(), platform::Vec2(260, 200));
    EXPECT_EQ(unit->getLocalZOrder(), 5);
    foe->moveToFace(*unit);
    EXPECT_EQ(foe->getPositionX(), 420);
    foe->backToOrigin();

    FightHelper::playMissAnim(*unit);
    FightHelper::playMissAnim(*foe);
    // Each fighter dodges 80 px away from its opponent, 260 to 180 and 700 to 780, and is home
    // again after twice that time.
    advance(0.2);
    EXPECT_NEAR(unit->getPositionX(), 180, 1e-9);
    EXPECT_NEAR(foe->getPositionX(), 780, 1e-9);
    advance(0.21);
    EXPECT_NEAR(unit->getPositionX(), 260, 1e-9);

    unit->toBig();
    advance(0.31);
    EXPECT_NEAR(unit->getScaleX(), 1.2, 1e-9);
    unit->toNormal();
    foe->toBig();
    advance(0.31);
    EXPECT_NEAR(unit->getScaleX(), 1, 1e-9);
    EXPECT_NEAR(foe->getScaleX(), -1.2, 1e-9);  // relative to the saved scale, sign kept

    auto* scene = platform::Director::shared().getRunningScene();
    // The scene itself is moved, up 30 and then down 30. At 0.23 s the action still runs and at
    // 0.25 s it has ended with y back at exactly 0; a leftover offset would shift every later
    // shake.
    VfxHelper::shakeScreen();
    advance(0.03);
    EXPECT_NEAR(scene->getPositionY(), 30, 1e-9);
    advance(0.06);
    EXPECT_NEAR(scene->getPositionY(), -30, 1e-9);
    advance(0.14);
    EXPECT_EQ(scene->getNumberOfRunningActions(), 1u);
    advance(0.02);
    EXPECT_EQ(scene->getNumberOfRunningActions(), 0u);
    EXPECT_NEAR(scene->getPositionY(), 0, 1e-9);
}

TEST_F(HeroTest, FlightMotionsByEffectAction) {
    // Each shot starts at (100, 100) unless told otherwise. It must be placed and added to root
    // before runVFXAction, which reads the start position from the node.
    auto shot = [&](long id, platform::Vec2 from = {100, 100}) {
        auto node = VfxHelper::getVFXNode(id);
        node->setPosition(from);
        root->addChild(node, 3);
        return node;
    };
    // 922: straight and aimed; 0.8 x 960 = 768 px takes t.
    auto arrow = shot(922);
    // The result is the real flight time. 868 - 100 = 768 px takes the full 0.6 s, and half that
    // distance, 384 px, takes 0.3 s, so speed stays constant, not duration.
    EXPECT_DOUBLE_EQ(VfxHelper::runVFXAction(arrow, {868, 100}, 922, 0.6), 0.6);
    EXPECT_DOUBLE_EQ(VfxHelper::runVFXAction(shot(922), {484, 100}, 922, 0.6), 0.3);
    auto up = shot(922);
    VfxHelper::runVFXAction(up, {200, 200}, 922, 0.6);
    // Aiming up and to the right gives -45, so positive angles turn clockwise.
    EXPECT_DOUBLE_EQ(up->getRotation(), -45);
    advance(0.62);
    EXPECT_NEAR(arrow->getPositionX(), 868, 1e-9);
    // The arrow is hidden on arrival but remains in root; removing it is left to the caller.
    EXPECT_FALSE(arrow->isVisible());

    // 1 jumps (932) or spins along a curve (923), both ending at the target.
    auto stone = shot(932);
    auto fireball = shot(923);
    VfxHelper::runVFXAction(stone, {500, 100}, 932, 0.8);
    VfxHelper::runVFXAction(fireball, {500, 100}, 923, 0.8);
    advance(0.41);
    EXPECT_GT(stone->getPositionY(), 300);
    EXPECT_NEAR(fireball->getRotation(), 0.41 / 0.4 * 180, 0.5);  // half a turn every 0.4 s
    advance(0.41);
    EXPECT_EQ(stone->getPosition(), platform::Vec2(500, 100));
    EXPECT_EQ(fireball->getPosition(), platform::Vec2(500, 100));

    // 3 flies off the screen at its own y.
    for (const auto& [toX, endX] : std::vector<std::pair<double, double>>{{500, 1400}, {0, -500}}) {
        auto node = shot(930);
        EXPECT_DOUBLE_EQ(VfxHelper::runVFXAction(node, {toX, 300}, 930, 0.5), 0.5);
        advance(0.52);
        EXPECT_EQ(node->getPosition(), platform::Vec2(endX, 100));
    }

    // 4 stretches a 580 px beam over the distance and pulses it ten times.
    auto beam = shot(924);
    // The beam covers 390 - 100 = 290 px, half of its 580 px, hence scale 0.5. The anchor on its
    // left edge lets it grow from the shooter instead of from its middle. Ten pulses in 1.0 s put
    // the first peak at 0.05 s.
    VfxHelper::runVFXAction(beam, {390, 100}, 924, 1.0);
    EXPECT_EQ(beam->getAnchorPoint(), platform::Vec2(0, 0.5));
    EXPECT_DOUBLE_EQ(beam->getScaleX(), 0.5);
    advance(0.05);
    EXPECT_NEAR(beam->getScaleX(), 0.6, 1e-9);
    advance(0.97);
    EXPECT_NEAR(beam->getScaleX(), 0.5, 1e-9);
    EXPECT_EQ(beam->getNumberOfRunningActions(), 1u);  // only its own frames are left

    // 6 and 7 stand at the target, 9 at the centre, in front.
    for (const auto& [id, at] :
         std::vector<std::pair<long, platform::Vec2>>{{927, {600, 150}}, {931, {600, 150}}, {926, {480, 320}}}) {
        auto node = shot(id);
        // Hidden first, so that the check below proves that the action itself shows the node.
        node->setVisible(false);
        EXPECT_DOUBLE_EQ(VfxHelper::runVFXAction(node, {600, 150}, id, 0.4), 0.4);
        EXPECT_EQ(node->getPosition(), at) << id;
        EXPECT_EQ(node->getLocalZOrder(), 90);
        EXPECT_TRUE(node->isVisible());
    }

    // 8 hides its node and flies seven copies along the fan; x shifts are cosmetic, y is not.
    for (const bool right : {true, false}) {
        auto volley = shot(925);
        // The copies are recognised as children that were not there before the volley, which works
        // without relying on their order or names.
        std::set<platform::Node*> earlier;
        for (const auto& child : root->getChildren()) earlier.insert(child.get());
        const std::size_t before = root->getChildrenCount();
        VfxHelper::runVFXAction(volley, {right ? 800.0 : -800.0, 100}, 925, 1.0);
        EXPECT_FALSE(volley->isVisible());
        ASSERT_EQ(root->getChildrenCount(), before + 7);
        advance(0.5);
        std::multiset<long> rises;
        for (const auto& copy : root->getChildren())
            if (copy && !earlier.count(copy.get())) rises.insert(std::lround(copy->getPositionY() - 100));
        std::multiset<long> expected;
        // After half of the 1.0 s a copy has flown 500 px, so its rise is 500 times the sine of
        // its angle. For k = 0 that is -25 degrees to the right and 205 to the left, about -211 px
        // in both cases. A multiset compares the rises in no fixed order while keeping equal ones.
        for (int k = 0; k < 7; ++k) {
            const double degrees = right ? -25 + 8 * k : 205 - 8 * k;
            expected.insert(std::lround(500 * std::sin(degrees * 3.14159265358979323846 / 180)));
        }
        EXPECT_EQ(rises, expected);
        advance(0.52);
        // The seven copies remove themselves, but the hidden original was already counted in
        // "before" and is still in root.
        EXPECT_EQ(root->getChildrenCount(), before);
    }

    EXPECT_THROW(
        {
            try {
                VfxHelper::getVFXNode(77);
            } catch (const qz::Error& e) {
                EXPECT_STREQ(e.what(), "not vfx_id:77");
                // Rethrowing lets one call be checked for both its message and its exception type.
                throw;
            }
        },
        qz::Error);
}

TEST_F(HeroTest, AttackPoseProjectileAndEffectsAtSkeletonPoints) {
    auto unit = hero();
    auto foe = hero(true);
    // A rage skill: zoom, balloon, the "Skill" pose, then Stand and back to normal.
    FightHelper::playAtkAnim(*unit, 106);
    EXPECT_EQ(unit->play_name, "Skill");
    std::shared_ptr<platform::Node> balloon;
    for (const auto& node : root->getChildren()) {
        auto sprite = std::dynamic_pointer_cast<platform::Sprite>(node);
        if (sprite && imageOf(*sprite) == "ui/battle/dialog_skill.png") balloon = sprite;
    }
    ASSERT_TRUE(balloon);
    EXPECT_EQ(balloon->getLocalZOrder(), 100);
    EXPECT_EQ(balloon->getPosition(), platform::Vec2(260, 200 + 400.0 / 3));
    // One wait covers two things: the balloon is gone after about half a second, and the zoom to
    // 1.2 is complete while the pose still runs. The next second takes the total past the 1.5 s of
    // "Skill".
    advance(0.52);
    EXPECT_EQ(balloon->getParent(), nullptr);
    EXPECT_NEAR(unit->getScaleX(), 1.2, 1e-9);
    advance(1.0);
    EXPECT_EQ(unit->play_name, "Stand");
    advance(0.22);
    EXPECT_NEAR(unit->getScaleX(), 1, 1e-9);

    // On the right side balloon and text are both mirrored, so the text reads left to right.
    FightHelper::playAtkAnim(*foe, 106);
    std::shared_ptr<platform::Node> mirrored;
    for (const auto& node : root->getChildren()) {
        auto sprite = std::dynamic_pointer_cast<platform::Sprite>(node);
        if (sprite && imageOf(*sprite) == "ui/battle/dialog_skill.png") mirrored = sprite;
    }
    ASSERT_TRUE(mirrored);
    EXPECT_EQ(mirrored->getScaleX(), -1);
    EXPECT_EQ(mirrored->getChildren().front()->getScaleX(), -1);
    EXPECT_EQ(std::static_pointer_cast<platform::Label>(mirrored->getChildren().front())->getString(), "嗜血");
    // The foe's pose and zoom must be over before its points are read, because hand points follow
    // the current scale and position.
    advance(2.0);

    // The melee effect of that skill stood at the caster's hand point, above the caster.
    auto melee = FightHelper::playVfxToUnit(*foe, 921, "hand_points");
    EXPECT_EQ(melee->getPosition(), platform::Vec2(650, 310));  // mirrored: x - 50, y + 110
    EXPECT_EQ(melee->getScaleX(), -1);
    EXPECT_EQ(melee->getLocalZOrder(), 25);

    // An arrow to the target's body point: gone, and done, after its straight flight.
    int hit = 0;
    // The melee effect above is part of this count. The wait below is only 0.02 s, far less than
    // its 0.5 s, so a return to the old count can only come from the arrow.
    const std::size_t before = root->getChildrenCount();
    FightHelper::playFlyVFXToUnit(*unit, *foe, 102, [&] { ++hit; });
    EXPECT_EQ(root->getChildrenCount(), before + 1);
    EXPECT_EQ(root->getChildren().back()->getLocalZOrder(), 35);
    EXPECT_EQ(audio.effects().back(), "res/music/fly_arrow.mp3");
    advance(0.02);
    EXPECT_EQ(hit, 1);  // the skill's fly_time is 0, so the flight takes no time
    EXPECT_EQ(root->getChildrenCount(), before);
}
TEST_F(HeroTest, EffectNodesByTypeEndAsTheirRowsSay) {
    struct Case {
        long id;
        double gone;  // seconds until it removes itself; 0 = it stays
    };
    // 920: 4 frames at 12 a second, once; 902: frames, looping; 921: a skeleton "Effect" of 0.5 s;
    // 922: a skeleton-less flight node stays for its mover to remove.
    for (const Case& c : {Case{920, 4.0 / 12}, Case{902, 0}, Case{921, 0.5}, Case{922, 0}}) {
        auto node = VfxHelper::getVFXNode(c.id);
        root->addChild(node);
        // Looping and flight nodes get two seconds to show that they stay. The local pointer keeps
        // a removed node alive, so its parent can still be read.
        advance((c.gone > 0 ? c.gone : 2) + 0.05);
        EXPECT_EQ(node->getParent() == nullptr, c.gone > 0) << c.id;
    }
    auto icon = std::dynamic_pointer_cast<platform::Sprite>(VfxHelper::getVFXNode(903));
    EXPECT_EQ(icon->getColor(), (platform::Color3B{255, 240, 75}));  // the row's tint
    EXPECT_EQ(icon->getAnchorPoint(), platform::Vec2(0.5, 0.5));

    // Particles wait for a particle system: each file is told once and nothing is added.
    auto sparks = VfxHelper::getVFXNode(929);
    root->addChild(sparks);
    advance(0.4);
    EXPECT_EQ(sparks->getChildrenCount(), 0u);
    const std::string log = console.text();
    // Equal first and last positions mean at most one message, but they are also equal when there
    // is none; the check against npos rules that out.
    EXPECT_EQ(log.find("no particle system for particles/fire.json"),
              log.rfind("no particle system for particles/fire.json"));
    EXPECT_NE(log.find("no particle system for particles/fire.json"), std::string::npos);
}

TEST_F(HeroTest, EffectInfoAndTheBonusEffectBelowTheFeet) {
    auto unit = hero();
    qz::Json stun = {{"impact_attribute", "sp"}, {"impact_value", -0.3}, {"baseId", 205}};
    // A stun shows its own word picture instead of the one for the attribute it lowers, with -0.3
    // printed as -30%.
    unit->showEffectInfo(stun);
    ASSERT_EQ(popUps(*unit).size(), 1u);
    EXPECT_EQ(number(*unit), "-30% font/battle_red.fnt");
    EXPECT_EQ(imageOf(static_cast<platform::Sprite&>(*popUps(*unit).back()->getChildren().front())),
              "ui/words/battlewords_stun.png");
    unit->showEffectInfo(qz::Json{{"impact_attribute", "hp"}, {"impact_value", -40}, {"baseId", 202}});
    EXPECT_EQ(number(*unit), "-40 font/battle_red.fnt");
    // Without an attribute there is nothing to announce, so the count stays at two.
    unit->showEffectInfo(qz::Json{{"baseId", 202}});
    EXPECT_EQ(popUps(*unit).size(), 2u);

    const std::size_t before = root->getChildrenCount();
    // The effect joins the fighter's parent, one depth behind it (4 against 5) and 70 px lower:
    // 200 - 70 = 130. Its anchor at the bottom middle makes that point the foot of the picture.
    unit->playVfxBelow("ANIMAL_ATTR_VFX", 70);
    ASSERT_EQ(root->getChildrenCount(), before + 1);
    std::shared_ptr<platform::Node> below;
    for (const auto& child : root->getChildren())
        if (child && child != unit && child->getLocalZOrder() == 4) below = child;
    ASSERT_TRUE(below);
    EXPECT_EQ(below->getPosition(), platform::Vec2(260, 130));
    EXPECT_EQ(below->getAnchorPoint(), platform::Vec2(0.5, 0));
    advance(0.55);  // 6 frames at 12 a second, once
    EXPECT_EQ(below->getParent(), nullptr);
}

TEST_F(HeroTest, ABarLayoutWithoutAnOutletIsAnErrorNamingIt) {
    testsupport::TableFolder folder("hero_button");
    std::filesystem::create_directories(folder.root / "ccb/views/fight");
    // The stream is a temporary that closes at the end of this statement, so the layout is
    // completely written before create reads it. The energy outlets are absent too, yet the
    // message must name enemy_hp_bar.
    std::ofstream(folder.root / "ccb/views/fight/HeroButton.ccbi")
        << R"({"format": "qz-layout", "version": 1, "controller": "HeroButton", "root": {"kind": "Node",
              "children": [{"kind": "Sprite", "outlet": "hp_bar_bg"}, {"kind": "Sprite", "outlet": "hp_bar"},
                           {"kind": "Sprite", "outlet": "enemy_hp_bar_bg"}]}})";
    try {
        qz::fight::HeroButton::create();
        FAIL() << "built without enemy_hp_bar";
    } catch (const qz::Error& e) {
        EXPECT_STREQ(e.what(), "outlet enemy_hp_bar missing from ccb/views/fight/HeroButton.ccbi");
    }
}

}  // namespace
