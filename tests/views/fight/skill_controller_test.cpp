/*
 * Runs single skill players on a battle view and checks when their events, pop-ups, hit points,
 * marks and energy appear. Most tests build an ActionRecord from the context's fighters, give it
 * to a SkillController and pump frames of 1/256 s; the last one gives report units to a
 * ReportSkillController, which is created from the view alone. Events and pop-ups go with their
 * times into one list that expectSeen compares in order. The skill table is written before the
 * context is built, and running players are released before the controller and the view go.
 */
#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "data/TableMetaHelper.h"
#include "lib/App.h"
#include "lib/RunningSkills.h"
#include "platform/Console.h"
#include "platform/Scheduler.h"
#include "platform/scene/Director.h"
#include "platform/scene/Sprite.h"
#include "platform/scene/SpriteFrame.h"
#include "platform/scene/TextureCache.h"
#include "platform/ui/LabelBMFont.h"
#include "scenes/Wiring.h"
#include "support/ModelsTest.h"
#include "support/TableFolder.h"
#include "views/fight/BattleWiring.h"
#include "views/fight/FightController.h"
#include "views/fight/Hero.h"
#include "views/fight/RecordingEventSink.h"
#include "views/fight/ReportSkillController.h"
#include "views/fight/SkillController.h"
#include "views/fight/StaticFightTables.h"
#include "views/fight/screen/FightView.h"

namespace {

using qz::Json;
using qz::RunningSkills;
using namespace qz::fight;
using qz::FightView;

constexpr double kFrame = 1.0 / 256;

// Skills with fixed timings of their own, beside the shipped ones.
const char* kSkills = R"({
  "9001": {"id": 9001, "name": "远射", "type": 1, "range": 1, "num": 1, "anger": 25, "is_nb": 0, "min_hasharm": 1,
           "max_hasharm": 1, "attack_type": 2, "attack_time": 0.5, "fly_time": 0.3, "harm_time": "0.1:0.4:0.7",
           "fly_vfx": 932, "action_name": "Attack"},
  "9002": {"id": 9002, "name": "近斩", "type": 1, "range": 1, "num": 1, "anger": 25, "is_nb": 0, "min_hasharm": 1,
           "max_hasharm": 1, "attack_type": 1, "attack_time": 0.3, "fly_time": 0, "harm_time": "0.2",
           "action_name": "Attack"},
  "9003": {"id": 9003, "name": "飞箭", "type": 1, "range": 1, "num": 1, "anger": 25, "is_nb": 0, "min_hasharm": 1,
           "max_hasharm": 1, "attack_type": 2, "attack_time": 0.2, "fly_time": 0.3, "harm_time": "0.1",
           "fly_vfx": 922, "action_name": "Attack"},
  "9004": {"id": 9004, "name": "无时", "type": 1, "range": 1, "num": 1, "anger": 25, "is_nb": 0, "min_hasharm": 1,
           "max_hasharm": 1, "attack_type": 1, "attack_time": 0.3, "fly_time": 0, "action_name": "Attack"},
  "9005": {"id": 9005, "name": "错弹", "type": 1, "range": 1, "num": 1, "anger": 25, "is_nb": 0, "min_hasharm": 1,
           "max_hasharm": 1, "attack_type": 2, "attack_time": 0.2, "fly_time": 0.3, "harm_time": "0.1",
           "fly_vfx": 9999, "action_name": "Attack"},
  "9006": {"id": 9006, "name": "倒时", "type": 1, "range": 1, "num": 1, "anger": 25, "is_nb": 0, "min_hasharm": 1,
           "max_hasharm": 1, "attack_type": 2, "attack_time": 0.2, "fly_time": 0.3, "harm_time": "-0.5",
           "fly_vfx": 932, "action_name": "Attack"},
  "9007": {"id": 9007, "name": "怒斩", "type": 1, "range": 1, "num": 1, "anger": 40, "is_nb": 1, "min_hasharm": 1,
           "max_hasharm": 1, "attack_type": 1, "attack_time": 0.3, "fly_time": 0, "harm_time": "0.2",
           "action_name": "Attack"}
})";

// Merges the extra rows into the shipped table and returns the whole as text; a row whose id is
// already there replaces the shipped one. The path is relative, so the tests must run in the
// folder that holds res/data.
std::string withShipped(const std::string& table, const char* extra) {
    std::ifstream in("res/data/" + table + ".json");
    std::stringstream s;
    s << in.rdbuf();
    Json all = Json::parse(s.str());
    const Json rows = Json::parse(extra);
    for (const auto& [id, row] : rows.items()) all[id] = row;
    return all.dump();
}

// Players on the real battle screen, over the shipped fighters: the left side is the npc team
// 3003 (2001, 2002 and the pet 4002), the right side 3002 (2004, 2002, 2005).
class SkillControllerTest : public testsupport::ModelsTest {
protected:
    SkillControllerTest() {
        // Comes first, so that the added skills are in the folder before the wiring and the
        // context are set up over the tables.
        folder.write("skill", withShipped("skill", kSkills));
        qz::Wiring::install();
        BattleWiring::install();
        FightView::speedStep() = 1;
        ctx = std::make_unique<BattleContext>(tables, nullptr, FightConfig{});
        ctx->HeroModels.loadWithTeamId(3003);
        ctx->NpcModels.loadWithTeamId(3002);
        view = qz::CCBLayer::create<FightView>(Json::object());
        platform::Director::shared().getRunningScenePtr()->addChild(view);
        controller = std::make_unique<FightController>(*ctx, *view, sink, SkillController::factory());
        frame();
        // Set after the view's first frame, so that the times expected below are plain seconds
        // whatever scale the view began with.
        platform::Scheduler::shared().setTimeScale(1);
    }
    // Players go first, because they hold raw pointers to the controller, the models and the view.
    // Speed step and time scale are static and shared, so both are put back for the next test.
    ~SkillControllerTest() override {
        RunningSkills::releaseAll();
        controller.reset();
        if (view) view->removeFromParent();
        platform::Scheduler::shared().setTimeScale(1);
        FightView::speedStep() = 1;
    }
    // By store order: left 0, 1 and the pet 2; right 0 to 2.
    FightUnit& left(std::size_t i) { return *ctx->HeroModels.units().at(i); }
    // at() throws for an index past the team's last unit.
    FightUnit& right(std::size_t i) { return *ctx->NpcModels.units().at(i); }
    // The state word a pop-up shows: "c" miss, "d" crit, "a" block, "b" invincible.
    static std::string word(const platform::Node& popUp) {
        for (const auto& child : popUp.getChildren()) {
            auto sprite = std::dynamic_pointer_cast<platform::Sprite>(child);
            if (!sprite) continue;
            // The name is taken from the sprite's own texture, else from its frame's texture, else
            // from the name noted as missing, so the word can be read even where no image was
            // loaded.
            const std::string key = sprite->getTexture() ? sprite->getTexture()->key()
                                    : sprite->getSpriteFrame() && sprite->getSpriteFrame()->getTexture()
                                        ? sprite->getSpriteFrame()->getTexture()->key()
                                        : sprite->getMissingName();
            const auto at = key.find("battlewords_");
            // "battlewords_" has 12 characters, so this takes the one letter after it:
            // "battlewords_c" gives "c".
            if (at != std::string::npos) return key.substr(at + 12, 1);
        }
        return "?";
    }
    // Each pop-up of the fighter: a number alone as its text, a word as its letter and number.
    static std::vector<std::string> popUps(const Hero& h) {
        std::vector<std::string> out;
        for (const auto& child : h.getChildren()) {
            // Other children of the fighter carry no popup field and are passed over.
            if (!child->fields().is_object() || !child->fields().contains("popup")) continue;
            if (auto number = std::dynamic_pointer_cast<platform::LabelBMFont>(child)) {
                out.push_back(number->getString());
                continue;
            }
            // A word keeps its number in a child of that name. A crit of -30 gives "d-30", a miss
            // without a number just "c".
            auto number = child->getChildByName<platform::LabelBMFont>("number");
            out.push_back(word(*child) + (number ? number->getString() : std::string()));
        }
        return out;
    }
    std::shared_ptr<Hero> node(const FightUnit& u) {
        return std::dynamic_pointer_cast<Hero>(view->getUnitNodeById(u.id));
    }
    // Damage is signed: -100 takes 100 hit points away.
    static HitRecord hit(const FightUnit& target, double damage) {
        HitRecord h;
        h.id = target.id;
        h.damage = damage;
        return h;
    }
    static ActionRecord action(const FightUnit& actor, long skill, std::vector<HitRecord> hits) {
        ActionRecord record;
        record.atker_id = actor.id;
        record.skill_id = skill;
        record.under_atkers = std::move(hits);
        return record;
    }
    std::shared_ptr<SkillController> player(ActionRecord record) {
        // The record must name a fighter of the context, since the result is used without a null
        // check.
        FightUnit& actor = *ctx->findUnit(record.atker_id);
        // The sides follow from the store that holds the actor: for right(2) own is NpcModels and
        // other is HeroModels.
        FightUnitModels& own = actor.parent() == &ctx->HeroModels ? ctx->HeroModels : ctx->NpcModels;
        FightUnitModels& other = &own == &ctx->HeroModels ? ctx->NpcModels : ctx->HeroModels;
        SkillController::Options options;
        // The options take raw pointers; the fixture owns what they point to and has to outlive
        // the player.
        options.controller = controller.get();
        options.team_models = &own;
        options.enemy_team_models = &other;
        options.view = view.get();
        options.data = std::move(record);
        return SkillController::create(std::move(options));
    }
    std::shared_ptr<SkillController> player(const FightUnit& actor, long skill, std::vector<HitRecord> hits) {
        return player(action(actor, skill, std::move(hits)));
    }
    // Records the player's events at the time they come.
    void watch(qz::Events& player, std::initializer_list<const char*> names) {
        // The name is copied into the callback, while now is read through this when the event
        // comes.
        for (const char* name : names)
            player.on(name, [this, name = std::string(name)] { seen.emplace_back(name, now); });
    }
    // Runs frames until `until`, noting each new pop-up of `target` (its text, or "word"), then a
    // change of its hit points.
    void run(double until, const std::shared_ptr<Hero>& target = nullptr) {
        // Read afresh on each call, so a change made between two calls, or before the first, is
        // not noted.
        double hp = target ? target->hp() : 0;
        // The argument is a point in time and not a length: run(4) at 0.5 pumps 3.5 s. The small
        // margin keeps rounding from adding a frame.
        while (now < until - 1e-9) {
            // Time moves on before the frame is pumped, so events raised in the frame carry its
            // end time. They are listed ahead of the frame's pop-ups, and those ahead of its
            // change in hit points.
            now += kFrame;
            clock.advance(kFrame, kFrame);
            if (!target) continue;
            for (const auto& child : target->getChildren()) {
                if (!child->fields().is_object() || !child->fields().contains("popup") || child->getTag() == 1)
                    continue;
                // The tag marks a pop-up as noted; without it the same one would be listed again
                // in each later frame.
                child->setTag(1);
                auto label = std::dynamic_pointer_cast<platform::LabelBMFont>(child);
                if (!label) label = child->getChildByName<platform::LabelBMFont>("number");
                seen.emplace_back(label ? label->getString() : "word", now);
            }
            if (target->hp() != hp) {
                hp = target->hp();
                seen.emplace_back("hp " + std::to_string(static_cast<int>(hp)), now);
            }
        }
    }
    void expectSeen(const std::vector<std::pair<std::string, double>>& expected) {
        // Stops here on a wrong count, before the loop could index past the end of seen.
        ASSERT_EQ(seen.size(), expected.size()) << dump();
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(seen[i].first, expected[i].first) << dump();
            EXPECT_NEAR(seen[i].second, expected[i].second, 0.03) << seen[i].first << "\n" << dump();
        }
    }
    std::string dump() const {
        std::string out;
        for (const auto& [what, at] : seen) out += what + " @" + std::to_string(at) + "\n";
        return out;
    }

    // Members are destroyed in reverse order, so the controller goes before the view, the context,
    // the sink and the tables that it and the context were built with.
    testsupport::TableFolder folder{"skill_controller"};
    StaticFightTables tables;
    RecordingEventSink sink;
    std::unique_ptr<BattleContext> ctx;
    std::shared_ptr<FightView> view;
    std::unique_ptr<FightController> controller;
    std::vector<std::pair<std::string, double>> seen;
    double now = 0;
};

TEST_F(SkillControllerTest, RangedAndMeleeActionsHandOverAndLandTheirHitsOnTime) {
    ASSERT_TRUE(qz::TableMetaHelper::getRow("skill", 9001)) << "the test's skills were not read";
    // One skill and the full list of what should be seen; "hp" stands for the text with the
    // target's remaining hit points, filled in further down.
    struct Case {
        const char* what;
        long skill;
        std::vector<std::pair<std::string, double>> expected;
    };
    // Ranged, skill 9001: the first hit at 0.5 + 0.3 + 0.1 = 0.9, the others counted from there at
    // 0.9 + 0.3 + 0.4 = 1.6 and 0.9 + 0.3 + 0.7 = 1.9. The 100 damage shows as three times -33.
    // The end is 0.9 + 0.3 + (0.7 + 0.3) + 1 = 3.2.
    const Case cases[] = {
        // Hand-over at the first hit; the later hits count fly_time again; only the first moves hp.
        {"ranged", 9001, {{"next_attack", 0.9}, {"-33", 0.9}, {"hp", 0.9}, {"-33", 1.6}, {"-33", 1.9}, {"end", 3.2}}},
        // Back at 1.0 (the pose's length), hand-over 0.1 s later.
        {"melee", 9002, {{"-100", 0.3}, {"hp", 0.3}, {"back", 1.0}, {"next_attack", 1.1}, {"end", 2.1}}},
        // No hit times: one hit at once.
        {"no harm_time", 9004, {{"-100", 0.3}, {"hp", 0.3}, {"back", 1.0}, {"next_attack", 1.1}, {"end", 2.1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seen.clear();
        now = 0;
        auto target = node(right(1));
        // Each case starts from full hit points, so the expected rest is the total less 100.
        target->setHp(target->totalHp());
        std::vector<std::pair<std::string, double>> expected = c.expected;
        for (auto& [what, at] : expected)
            if (what == "hp") what = "hp " + std::to_string(static_cast<int>(target->totalHp() - 100));
        auto actor = node(left(0));
        const platform::Vec2 home = actor->getPosition();
        auto p = player(left(0), c.skill, {hit(right(1), -100)});
        // all_end is watched although no case lists it: a hit of 100 does not decide the fight, so
        // its arrival would be a failure.
        watch(*p, {"next_attack", "end", "all_end"});
        bool away = false;
        SkillController::addSkill(p);
        EXPECT_EQ(RunningSkills::of("SkillController").count(p->name), 1u);
        while (now < 3.5) {
            // One frame per call, so the actor's position can be compared after each frame.
            run(now + kFrame, target);
            if (actor->getPosition() != home) away = true;
            // "back" is noted when the actor has left its place and stands exactly on it again.
            // The ranged skill does not move the actor and so has no such entry.
            if (away && actor->getPosition() == home) {
                away = false;
                seen.emplace_back("back", now);
            }
        }
        expectSeen(expected);
        EXPECT_TRUE(RunningSkills::of("SkillController").empty());
        // Holding p here lets the test look at the player after it has left the running list.
        EXPECT_TRUE(p->released());
        EXPECT_EQ(p->node(), nullptr);
    }
}

TEST_F(SkillControllerTest, AProjectileThatFliesToItsTargetIsAwaitedBeforeTheHandOver) {
    auto actor = node(left(0));
    auto p = player(left(0), 9003, {hit(right(1), -10)});
    platform::Node* field = actor->getParent();
    // Projectiles are told from the other children of the field by their z-order, 30 above the
    // actor's.
    auto shots = [&] {
        int n = 0;
        for (const auto& child : field->getChildren()) n += child->getLocalZOrder() == actor->getLocalZOrder() + 30;
        return n;
    };
    // Stays -1 if the hand-over never comes, which fails the check for 0 below.
    int shotsAtHandOver = -1;
    double handOver = 0;
    p->on("next_attack", [&] {
        shotsAtHandOver = shots();
        handOver = now;
    });
    SkillController::addSkill(p);
    bool flew = false;
    // Ends with the hand-over or after 1 s, so a projectile that never arrives cannot hang the
    // test.
    while (now < 1 && handOver == 0) {
        run(now + kFrame);
        flew = flew || shots() > 0;
    }
    EXPECT_TRUE(flew);
    EXPECT_EQ(shotsAtHandOver, 0) << "handed over before the projectile arrived";
    // Not the fixed wait of a projectile that is not awaited (attack_time + fly_time + first hit time).
    EXPECT_GT(handOver, 0.2);
    // The fixed wait would be 0.2 + 0.3 + 0.1 = 0.6, so an upper bound of 0.55 tells the two
    // apart.
    EXPECT_LT(handOver, 0.55);
}

TEST_F(SkillControllerTest, WordsNumbersDeathsAndEnergyOfTheFirstHit) {
    qz::app().bind("npc_dead", [this](const qz::Args& a) {
        // The second argument is the config id, sent as a double; any_cast throws if the type is
        // another.
        seen.emplace_back("npc_dead " + std::to_string(static_cast<long>(std::any_cast<double>(a.at(1)))), now);
    });
    qz::app().bind("hero_dead", [this](const qz::Args& a) {
        seen.emplace_back("hero_dead " + std::to_string(static_cast<long>(std::any_cast<double>(a.at(1)))), now);
    });
    HitRecord miss = hit(left(1), 0);
    miss.is_miss = true;
    HitRecord both = hit(right(0), -30);
    both.is_crit = true;
    both.is_block = true;
    HitRecord down = hit(right(1), -2000);
    down.is_die = true;
    // Set on the unit and not on the node, and read from the node after the hit.
    right(2)[FightUnit::energy] = 60;
    // Both players start at the same moment, and each lands its hit at the skill's attack_time of
    // 0.3.
    SkillController::addSkill(player(right(2), 9002, {miss}));
    SkillController::addSkill(player(left(0), 9002, {both, down, hit(right(2), -12)}));
    // Four frames past 0.3 give the pop-ups time to appear, yet leave the deaths, due at 0.8,
    // unreported.
    run(0.3 + 4 * kFrame);
    EXPECT_EQ(popUps(*node(left(1))), std::vector<std::string>{"c"}) << "a miss: its word with 0, no number";
    EXPECT_EQ(popUps(*node(right(0))), (std::vector<std::string>{"d-30", "a-30"})) << "crit and block, no number";
    EXPECT_EQ(popUps(*node(right(2))), std::vector<std::string>{"-12"});
    // right(2) also acts here, with a skill whose anger is 25, and still shows the 60 of its unit.
    EXPECT_EQ(node(right(2))->energy(), 60) << "a target's energy is its unit's";
    EXPECT_TRUE(seen.empty());
    run(0.8 + 4 * kFrame);
    // An npc going down on the enemy side: npc_dead with its config id, 0.5 s after the hit.
    ASSERT_EQ(seen.size(), 1u) << dump();
    EXPECT_EQ(seen[0].first, "npc_dead 2002");
    EXPECT_NEAR(seen[0].second, 0.8, 0.03);

    // One of the player's side: hero_dead too (this one is an npc as well).
    seen.clear();
    HitRecord mine = hit(left(1), -5000);
    mine.is_die = true;
    SkillController::addSkill(player(right(0), 9002, {mine}));
    // now goes on from the first part, so the times of this second part are counted from here.
    const double at = now;
    run(at + 0.8 + 4 * kFrame);
    ASSERT_EQ(seen.size(), 2u) << dump();
    EXPECT_EQ(seen[0].first, "npc_dead 2002");
    EXPECT_EQ(seen[1].first, "hero_dead 2002");
    EXPECT_NEAR(seen[1].second, at + 0.8, 0.03);
}

TEST_F(SkillControllerTest, AllEndComesFromTheLastPlayerToEnd) {
    auto shortOne = player(left(0), 9002, {hit(right(0), -10)});
    auto longOne = player(left(1), 9001, {hit(right(1), -10)});
    // The prefix tells apart in the shared list which of the two players raised an event.
    for (auto* p : {shortOne.get(), longOne.get()}) {
        const std::string who = p == shortOne.get() ? "short " : "long ";
        for (const char* name : {"end", "all_end"})
            p->on(name, [this, who, name = std::string(name)] { seen.emplace_back(who + name, now); });
    }
    SkillController::addSkill(shortOne);
    SkillController::addSkill(longOne);
    // Just past the short player's hit at 0.3, with both players still running.
    run(0.35);
    for (auto& u : ctx->NpcModels.units()) (*u)[FightUnit::hp] = 0;  // the short one's hit decided it
    run(3.5);
    // The short player ends at 2.1 with the fight decided, but the long one still runs, so all_end
    // waits for 3.2 and follows that player's own end.
    expectSeen({{"short end", 2.1}, {"long end", 3.2}, {"long all_end", 3.2}});
}

TEST_F(SkillControllerTest, ExpiredMarksGoFirstAndAnEffectThatKillsStopsTheRest) {
    auto first = node(right(0));
    first->setEffect("effect_7", 202, platform::Node::create());
    // Kept to compare with the icon found under the same id afterwards; a new icon proves that the
    // old one was taken off.
    const auto oldMark = first->effectIcon("effect_7");
    auto instance = [this](const std::string& id, long effect, const FightUnit& on) {
        EffectInstance e;
        e.id = id;
        e.effect = ctx->effect(effect);
        e.unit_id = on.id;
        return e;
    };
    ActionRecord record = action(left(0), 9002, {hit(right(0), -1)});
    // The same id expires and is set anew in one record. Were the new mark set first, the removal
    // would take it away again.
    record.less_effects = {instance("effect_7", 202, right(0))};
    EffectInstance killer = instance("effect_8", 206, right(1));
    killer.hasImpact = true;
    killer.impact_attribute = "hp";
    // More than any hit points here, so right(1) goes down while the effects are still being
    // applied.
    killer.impact_value = -100000;
    // The order matters: the first effect shows, the second kills its holder, and the third must
    // then be left out although its own holder is alive.
    record.take_effects = {instance("effect_7", 202, right(0)), killer, instance("effect_9", 202, right(2))};
    right(0)[FightUnit::energy] = 33;
    SkillController::addSkill(player(record));
    run(0.35);
    ASSERT_TRUE(first->effectIcon("effect_7"));
    EXPECT_NE(first->effectIcon("effect_7"), oldMark) << "the expired mark went before the new one";
    EXPECT_EQ(first->energy(), 33);
    EXPECT_TRUE(node(right(1))->isDie());
    // The mark of the killing effect is not shown either.
    EXPECT_EQ(node(right(1))->effectCount(), 0u);
    EXPECT_EQ(node(right(2))->effectCount(), 0u) << "shown after the effect that took its holder down";
}

TEST_F(SkillControllerTest, ReleasedPlayersRaiseNothingAndLeaveTheList) {
    // Released with the app's reset, and with the fight controller that owns them.
    auto listed = player(left(0), 9001, {hit(right(0), -10)});
    watch(*listed, {"next_attack", "end", "all_end"});
    SkillController::addSkill(listed);
    int calls = 0;
    // The factory wraps the same kind of player as an ActionPlayer, which reports through
    // callbacks where the other raises events.
    std::unique_ptr<ActionPlayer> owned = SkillController::factory()(
        *controller, ctx->HeroModels, ctx->NpcModels, *view, action(left(1), 9002, {hit(right(1), -10)}));
    owned->onNextAttack = owned->onEnd = owned->onAllEnd = [&] { ++calls; };
    owned->start();
    // Both players are in the running list, the wrapped one as well once start() has been called.
    EXPECT_EQ(RunningSkills::of("SkillController").size(), 2u);
    // Between the melee hit at 0.3 and the first hand-over at 0.9, so every watched event of both
    // players is still to come.
    run(0.5);
    RunningSkills::releaseAll();
    // The wrapped player has already been released through the list, so its owner lets go of a
    // finished player here.
    owned.reset();
    EXPECT_TRUE(listed->released());
    EXPECT_EQ(listed->node(), nullptr);
    // A second release must have no effect.
    listed->release();
    // Runs to 4 s, beyond the latest end of 3.2, so an event that outlived the release would be
    // seen.
    run(4);
    EXPECT_TRUE(seen.empty()) << dump();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(RunningSkills::of("SkillController").empty());
}

TEST_F(SkillControllerTest, ADataErrorIsLoggedOnceAndThePlayerGoesOnWithoutIt) {
    for (const auto& [skill, text] :
         std::vector<std::pair<long, std::string>>{{9005, "not vfx_id:9999"}, {9006, "hit_time < 0 skill_id:9006"}}) {
        SCOPED_TRACE(skill);
        // A new capture for each skill, so that the count below takes in the messages of its own
        // two players.
        platform::ConsoleCapture log;
        seen.clear();
        now = 0;
        // The faulty skill is played twice to show that the message is not repeated.
        for (int i = 0; i < 2; ++i) {
            auto p = player(left(0), skill, {hit(right(0), -10)});
            watch(*p, {"next_attack", "end"});
            SkillController::addSkill(p);
        }
        run(2);
        // The first hit at the hand-over; on after fly_time + the last hit time (fly_time again).
        const double end = skill == 9005 ? 1.9 : 1.5;
        expectSeen({{"next_attack", 0.2}, {"next_attack", 0.2}, {"end", end}, {"end", end}});
        for (const auto& e : errors) ADD_FAILURE() << e.message << " in " << e.where;
        std::size_t times = 0;
        // Counts each place where the text occurs, starting the next search one character after
        // the last find.
        for (auto at = log.text().find(text); at != std::string::npos; at = log.text().find(text, at + 1)) ++times;
        EXPECT_EQ(times, 1u) << log.text();
    }
}

TEST_F(SkillControllerTest, AReportUnitPlaysOnTheFighterNodesAlone) {
    ASSERT_TRUE(qz::TableMetaHelper::getRow("skill", 9007));
    auto actor = node(left(0));
    auto a = node(right(0));
    auto b = node(right(1));
    auto c = node(right(2));
    // All four names are watched, so an end or all_end from a report player would break the
    // comparison: it reports its finish as play_end.
    auto watchReport = [this](ReportSkillController& p) { watch(p, {"next_attack", "play_end", "end", "all_end"}); };

    // Without hits: its effects at once, the hand-over and the end 0.2 s later.
    b->setEffect("m1", 202, platform::Node::create());
    a->setHp(500);
    auto quiet = ReportSkillController::create(
        *view, {{"attackerId", left(0).id},
                {"baseSkillId", 9002},
                {"buffEffects",
                 {{{"fighterId", right(0).id}, {"baseEffectId", 206}, {"effectValue", -50}, {"effectId", "e1"}}}},
                {"lessEffects", {{{"fighterId", right(1).id}, {"effectId", "m1"}}}}});
    watchReport(*quiet);
    ReportSkillController::addSkill(quiet);
    // The effect works inside addSkill, before a frame has run: 500 - 50 = 450.
    EXPECT_EQ(a->hp(), 450);
    EXPECT_TRUE(a->effectIcon("e1"));
    EXPECT_FALSE(b->effectIcon("m1"));
    run(0.5, a);
    // No hp entry is expected, since the hit points changed before run() read them. The pop-up is
    // found in the first frame, at about 0.004 s.
    expectSeen({{"-50", 0}, {"next_attack", 0.2}, {"play_end", 0.2}});

    // With hits: set hit points, the type-6 mark's word, energy from the node, marks gone at the end.
    seen.clear();
    // Back to 0, so that the times below count from the start of the second player.
    now = 0;
    // This mark on b adds the "b" word to its hit, beside the "d" that comes from the hit's type
    // 2.
    b->setEffect("g1", 208, platform::Node::create());
    c->setEffect("m2", 202, platform::Node::create());
    actor->setEnergy(10);
    b->setHp(300);
    // The third hit names a fighter who is not on the view; the other two must land all the same.
    auto loud = ReportSkillController::create(
        *view, {{"attackerId", left(0).id},
                {"baseSkillId", 9002},
                {"attackEffects",
                 {{{"fighterId", right(0).id}, {"type", 0}, {"effectValue", -100}},
                  {{"fighterId", right(1).id}, {"type", 2}, {"effectValue", -20}},
                  {{"fighterId", "nobody"}, {"type", 0}, {"effectValue", -5}}}},
                {"buffEffects",
                 {{{"fighterId", right(2).id}, {"baseEffectId", 210}, {"effectValue", 30}, {"effectId", "e2"}}}},
                {"lessEffects", {{{"fighterId", right(2).id}, {"effectId", "m2"}}}}});
    watchReport(*loud);
    // Read before the player starts, so that the gain of 30 is measured from the untouched value.
    const double cEnergy = c->energy();
    ReportSkillController::addSkill(loud);
    EXPECT_EQ(actor->energy(), 35) << "the node's energy plus the skill's anger";
    run(0.35, a);
    // The quiet unit left 450, and this hit takes 100.
    EXPECT_EQ(a->hp(), 350);
    // The word for invincible does not hold back the damage: 300 - 20 = 280.
    EXPECT_EQ(b->hp(), 280);
    EXPECT_EQ(popUps(*b), (std::vector<std::string>{"d-20", "b-20"}));
    EXPECT_EQ(c->energy(), cEnergy + 30);
    // Just before the end at 2.1, when the expired mark has to be still in place; the next run
    // goes past the end.
    run(2.0);
    EXPECT_TRUE(c->effectIcon("m2")) << "expired marks go just before the end";
    run(2.3);
    EXPECT_FALSE(c->effectIcon("m2"));
    expectSeen({{"-100", 0.3}, {"hp 350", 0.3}, {"next_attack", 1.1}, {"play_end", 2.1}});
    // Report players are listed under a name of their own, apart from those of SkillController.
    EXPECT_TRUE(RunningSkills::of("ReportSkillController").empty());

    // A big skill empties the actor's energy.
    actor->setEnergy(80);
    // Skill 9007 has is_nb 1, so the energy goes to 0 where adding its anger would give 80 + 40.
    // The player is still running when the test ends and is released by the fixture.
    ReportSkillController::addSkill(
        ReportSkillController::create(*view, {{"attackerId", left(0).id},
                                              {"baseSkillId", 9007},
                                              {"attackEffects", {{{"fighterId", right(0).id}, {"effectValue", -1}}}}}));
    EXPECT_EQ(actor->energy(), 0);
}

}  // namespace
