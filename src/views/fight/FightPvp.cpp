/*
 * Drives the replay as a chain of callbacks. start() checks the report and preloads, then either a
 * pushed scene or an overlay leads to begin(), which places the fighters and plays the intro. From
 * there nextBout() and playNextUnit() call each other, moving the cursors nextBout_ and nextUnit_,
 * until onPlayerEnd() finds nothing left and schedules finish(). Timer, preload and player
 * callbacks are wrapped by guarded(), so they do nothing once release() has dropped alive_.
 */
#include "views/fight/FightPvp.h"

#include <algorithm>
#include <utility>

#include "data/Common.h"
#include "data/GameConfig.h"
#include "data/TableMetaHelper.h"
#include "lib/App.h"
#include "lib/Display.h"
#include "lib/Log.h"
#include "lib/Music.h"
#include "lib/RunningSkills.h"
#include "lib/Timer.h"
#include "platform/scene/Director.h"
#include "platform/skeleton/WorldClock.h"
#include "views/fight/BattleWiring.h"
#include "views/fight/FightReport.h"
#include "views/fight/FightUnit.h"
#include "views/fight/Hero.h"
#include "views/fight/screen/FightView.h"

namespace qz {

namespace {

constexpr const char* kTag = "FIGHT";

bool battleSceneRunning() {
    const platform::Scene* scene = platform::Director::shared().getRunningScene();
    return scene && scene->getTag() == FightView::FIGHT_SCENE_TAG;
}

// A missing or non-array member reads as an empty list, so loops over it do nothing. The result is
// a reference into record, which must outlive it.
const Json& listOf(const Json& record, const char* name) {
    static const Json kEmpty = Json::array();
    return record.is_object() && record.contains(name) && record[name].is_array() ? record[name] : kEmpty;
}

// One id of the comma list of FIGHT_PVP_SCENES, drawn by the battle's random source.
int pickScene() {
    std::vector<double> scenes;
    try {
        scenes = common::string2NumberList(GameConfig::shared().value("FIGHT_PVP_SCENES"), ",");
    } catch (const Error& e) {
        // A list that fails to parse leaves scenes empty, which falls back to scene 1 below.
        printLog(kTag, "FIGHT_PVP_SCENES is no list of scene ids (%s)", e.what());
    }
    if (scenes.empty()) return 1;
    const long drawn = fight::BattleWiring::context().random().oneTo(static_cast<long>(scenes.size()));
    // oneTo() counts from 1: with three ids, a draw of 3 reads scenes[2].
    return static_cast<int>(scenes[static_cast<std::size_t>(drawn - 1)]);
}

// Reads startHp, maxHp and startAnger untested, so the fighter must carry them as numbers. Full
// energy is fixed at 100 for fighters and pets alike.
fight::FightUnit unitOf(const Json& fighter) {
    Json row = FightReport::row(fighter);
    const bool pet = FightReport::isPet(fighter);
    const std::string id = FightReport::fid(fighter["fid"]);
    row["isFairy"] = pet;
    row["id"] = id;
    row["camp"] = fighter["camp"];
    fight::FightUnit unit;
    unit.id = id;
    unit.isFairy = pet;
    unit[fight::FightUnit::hp] = fighter["startHp"].get<double>();
    unit[fight::FightUnit::totalHp] = fighter["maxHp"].get<double>();
    unit[fight::FightUnit::energy] = fighter["startAnger"].get<double>();
    unit[fight::FightUnit::totalEnergy] = 100;
    unit.row = std::make_shared<const Json>(std::move(row));
    return unit;
}

// A pet's bonuses to its side: "attrId:value#...", each as (attribute name, value).
std::vector<std::pair<std::string, double>> bonusesOf(const Json& pet) {
    std::vector<std::pair<std::string, double>> bonuses;
    const Json text = pet.value("animalAddValue", Json());
    if (!text.is_string()) return bonuses;
    for (const std::string& entry : common::splitList(text.get<std::string>(), "#")) {
        std::vector<double> fields;
        try {
            fields = common::string2NumberList(entry, ":");
        } catch (const Error&) {
        }
        // An entry that threw has no fields, so it fails the size test and is logged and skipped
        // like an unknown attribute; the other entries still count.
        const auto row = fields.size() == 2 ? TableMetaHelper::getRow("attr", fields[0]) : std::nullopt;
        if (!row || !row->value("name", Json()).is_string()) {
            printLog(kTag, "pet %s: bonus \"%s\" names no attribute, not shown", FightReport::fid(pet["fid"]), entry);
            continue;
        }
        bonuses.emplace_back((*row)["name"].get<std::string>(), fields[1]);
    }
    return bonuses;
}

}  // namespace

FightPvp::PlayUnit& FightPvp::playUnit() {
    static PlayUnit kept;
    return kept;
}

std::shared_ptr<FightPvp> FightPvp::create(const Json& report) {
    // self_ has to be set before start(), because sceneMode() locks it to hand the driver to the
    // view. It is weak, so the returned pointer is what keeps the driver alive at first.
    auto driver = std::make_shared<FightPvp>(Json{{"fight_data", report}});
    driver->self_ = driver;
    driver->start();
    return driver;
}

FightPvp::FightPvp(const Json& options) : Controller(options) {
    report_ = options.value("fight_data", Json());
}

FightPvp::~FightPvp() {
    if (!released()) release();
}

// The wrapper holds a weak reference to alive_, not to the driver, so a pending callback neither
// prolongs the driver's life nor touches it after release().
std::function<void()> FightPvp::guarded(std::function<void()> fn) {
    return [alive = std::weak_ptr<bool>(alive_), fn = std::move(fn)] {
        if (!alive.expired()) fn();
    };
}

void FightPvp::later(std::function<void()> fn, double seconds) {
    // Without a view fn is dropped, not run at once.
    if (fightView) fightView->performWithDelay(guarded(std::move(fn)), seconds);
}

void FightPvp::start() {
    const bool over = battleSceneRunning();
    if (const std::string why = FightReport::check(report_); !why.empty()) {
        refuse(why);
        return;
    }
    roundCount = static_cast<int>(GameConfig::shared().number("FIGHT_MAX_BOUTS"));
    Json unitIds = Json::array(), fairyIds = Json::array();
    for (const Json& f : listOf(report_, "fighters")) {
        if (FightReport::isPet(f)) {
            fairyIds.push_back(f.value("baseAnimalId", Json()));
        } else {
            unitIds.push_back(f.value("baseMercenaryId", Json()));
        }
    }
    // Fighters and pets are preloaded from separate id lists. no_map is set when a battle scene is
    // already running, since the overlay is shown without its own map.
    staticData = {
        {"scene_id", pickScene()}, {"unit_ids", unitIds}, {"fairy_ids", fairyIds}, {"is_pvp", true}, {"no_map", over}};
    FightView::preload(staticData, guarded([this] { onPreloaded(); }));
}

void FightPvp::refuse(const std::string& why) {
    printLog(kTag, "the fight report is not played: %s", why);
    // A refusal ends with the same signal as a played fight, so listeners need no separate failure
    // path. The mode is read now, not when the timer fires.
    const bool over = battleSceneRunning();
    // At the next frame: the dispatcher binds its "play_end" once it has the driver.
    timer::setTimeout(guarded([this, over] {
                          if (over) {
                              if (App* current = App::current().get()) current->trigger("pvp_end");
                          } else {
                              emit("play_end");
                          }
                      }),
                      0);
}

void FightPvp::onPreloaded() {
    if (battleSceneRunning()) {
        overlayMode();
    } else {
        sceneMode();
    }
}

void FightPvp::sceneMode() {
    auto [scene, view] = FightView::createScene(staticData);
    fightView = view;
    // From here the view and the driver own each other; release() cuts this cycle.
    view->fight_controller = self_.lock();
    listenToOnce(*view, "quit", [this] { release(); });
    listenToOnce(*view, "pass_fight", [this] { finish(); });
    // The listeners are attached before pushScene(), so begin() cannot miss the scene's entry.
    listenToOnce(*view, "node_onEnter", [this] { begin(); });
    view->hidePauseBtn();
    view->lockAutoBtn();
    display::pushScene(scene);
}

void FightPvp::overlayMode() {
    // Makes finish() remove the view and trigger "pvp_end" instead of emitting "play_end".
    in_pve = true;
    fightView = FightView::createView(staticData);
    listenToOnce(*fightView, "pass_fight", [this] { finish(); });
    fightView->lockSpeed();
    fightView->hidePauseBtn();
    fightView->lockAutoBtn();
    fightView->hideMap();
    // No scene of its own is entered here, so a timer starts the replay in place of
    // "node_onEnter".
    overlayTimer_ = timer::setTimeout(guarded([this] { begin(); }), kOverlayDelay);
}

void FightPvp::begin() {
    Music::playBattleBg();
    place();
    fightView->updateRound(0, roundCount);
    fightView->showStartAnim(guarded([this] {
        fightView->showPass();
        // showBonuses() runs first, as the argument, and its result is the wait before the first
        // bout; without bonuses that is 0.
        later([this] { nextBout(); }, showBonuses());
    }));
}

void FightPvp::place() {
    for (const Json& f : listOf(report_, "fighters")) {
        const fight::FightUnit unit = unitOf(f);
        // Camp 2 stands on the left, any other camp on the right.
        const bool left = f["camp"] == 2;
        if (!FightReport::isPet(f)) {
            const int index = f["index"].get<int>();
            if (left) {
                fightView->addLeftUnit(index, unit);
            } else {
                fightView->addRightUnit(index, unit);
            }
            continue;
        }
        if (!left) {
            fightView->setRightFairy(unit);
            continue;
        }
        fightView->setLeftFairy(unit);
        // feedLeftPet() uses this id to find the pet and to recognise its own attacks.
        attack_animal_id = unit.id;
        Json skills = Json::array();
        for (const Json& s : listOf(f, "skills")) {
            // isClear 0 loads the skill locked; a skill without the field compares as null and
            // stays unlocked.
            if (FightReport::hasSkillId(s))
                skills.push_back({{"id", s["id"]}, {"lock", s.value("isClear", Json()) == 0}});
        }
        fightView->loadLeftFairySkills(skills);
        fightView->onFairyEnergyChange(unit[fight::FightUnit::energy]);
    }
}

double FightPvp::showBonuses() {
    std::size_t longest = 0;
    const Json& fighters = listOf(report_, "fighters");
    for (const Json& pet : fighters) {
        if (!FightReport::isPet(pet)) continue;
        const auto bonuses = bonusesOf(pet);
        if (bonuses.empty()) continue;
        longest = std::max(longest, bonuses.size());
        for (const Json& other : fighters) {
            // Comparing addresses works because both loops walk the same array. The pet itself is
            // left out, the rest of its camp gets the bonus.
            if (&other == &pet || other["camp"] != pet["camp"]) continue;
            fight::FighterNode* node = fightView->getUnitById(FightReport::fid(other["fid"]));
            if (!node) continue;
            node->playVfxBelow("ANIMAL_ATTR_VFX", kBonusVfxDepth);
            const std::string id = FightReport::fid(other["fid"]);
            for (std::size_t j = 1; j <= bonuses.size(); ++j) {
                const auto& bonus = bonuses[j - 1];
                later(
                    [this, id, name = bonus.first, value = bonus.second] {
                        // The node is looked up again by id, as it may be gone when the delay
                        // ends.
                        if (fight::FighterNode* n = fightView->getUnitById(id)) n->showState(name, value);
                    },
                    static_cast<double>(j + 1) * kBonusStep);
            }
        }
    }
    // One second per bonus of the longest list: with 4 bonuses the last shows at 5 * 0.3 = 1.5 s
    // and the bout starts at 4 s.
    return static_cast<double>(longest);
}

void FightPvp::nextBout() {
    // Effects listed by the previous bout are removed when the next one begins, and also after the
    // last bout, since this runs before the end test.
    for (const Json& mark : lessEffects_) {
        auto* hero = dynamic_cast<fight::Hero*>(fightView->getUnitNodeById(FightReport::fid(mark["fighterId"])).get());
        if (hero) hero->removeEffect(FightReport::fid(mark.value("effectId", Json())));
    }
    lessEffects_ = Json::array();
    const Json& bouts = listOf(report_, "boutUnits");
    if (nextBout_ >= bouts.size()) {
        onPlayerEnd();
        return;
    }
    boutunit = bouts[nextBout_++];
    nextUnit_ = 0;
    lessEffects_ = listOf(boutunit, "lessEffects");
    ++roundIndex;
    fightView->updateRound(roundIndex, roundCount);
    playNextUnit();
}

// Besides judging the unit, this drops entries whose target is not placed, or whose buff effect is
// unknown, so the caller must pass a copy it may change.
bool FightPvp::playable(Json& unit) const {
    const std::string actor = FightReport::fid(unit["attackerId"]);
    if (!fightView->getUnitById(actor)) {
        printLog(kTag, "bout %d: attack unit of %s, who was not placed, skipped", roundIndex, actor);
        return false;
    }
    if (!TableMetaHelper::getRow("skill", unit["baseSkillId"])) {
        printLog(kTag, "bout %d: attack unit of %s with unknown skill %s, skipped", roundIndex, actor,
                 unit["baseSkillId"]);
        return false;
    }
    for (const char* name : {"attackEffects", "buffEffects", "lessEffects"}) {
        if (!unit.contains(name) || !unit[name].is_array()) continue;
        Json kept = Json::array();
        for (const Json& e : unit[name]) {
            const std::string target = FightReport::fid(e["fighterId"]);
            const bool knownEffect = std::string(name) != "buffEffects" ||
                                     TableMetaHelper::getRow("skill_effect", e.value("baseEffectId", Json()));
            if (fightView->getUnitById(target) && knownEffect) {
                kept.push_back(e);
            } else {
                printLog(kTag, "bout %d: %s entry on %s skipped (no such fighter or effect)", roundIndex, name, target);
            }
        }
        unit[name] = std::move(kept);
    }
    return true;
}

// The pet's own attack changes its energy by the skill's anger value, another left fighter's by
// the configured amount, and a right fighter's not at all.
void FightPvp::feedLeftPet(const std::string& actor, const Json& unit) {
    auto* pet = dynamic_cast<fight::Hero*>(fightView->getUnitNodeById(attack_animal_id).get());
    if (!pet) return;
    double gain = 0;
    if (actor == attack_animal_id) {
        const auto skill = TableMetaHelper::getRow("skill", unit["baseSkillId"]);
        const Json anger = skill ? skill->value("anger", Json()) : Json();
        gain = anger.is_number() ? anger.get<double>() : 0;
    } else if (fightView->isLeftByUId(actor) == true) {
        gain = GameConfig::shared().number("FIGHT_ANIMAL_ADD_ANGER");
    } else {
        return;
    }
    pet->setEnergy(pet->energy() + gain);
    fightView->onFairyEnergyChange(pet->energy());
}

void FightPvp::playNextUnit() {
    const Json& units = listOf(boutunit, "attackUnits");
    while (nextUnit_ < units.size()) {
        Json unit = units[nextUnit_++];
        if (!playable(unit)) continue;
        feedLeftPet(FightReport::fid(unit["attackerId"]), unit);
        ++running_;
        // The flags are shared so that copies of a callback count as one: a repeated call would
        // otherwise skip a unit or lower running_ twice.
        auto handOn = std::make_shared<bool>(false);
        auto ended = std::make_shared<bool>(false);
        std::function<void()> next = guarded([this, handOn] {
            if (std::exchange(*handOn, true)) return;
            playNextUnit();
        });
        std::function<void()> end = guarded([this, ended] {
            if (std::exchange(*ended, true)) return;
            --running_;
            onPlayerEnd();
        });
        if (playUnit()) {
            playUnit()(*fightView, unit, std::move(next), std::move(end));
        } else {
            printLog(kTag, "%s is not available yet: attack unit not shown", kPlayerClass);
            // next goes before end, as with a player whose action outlasts its turn. On the last
            // unit next reaches onPlayerEnd() with running_ still 1, and end then brings it to 0
            // and closes the replay.
            later(
                [next, end] {
                    next();
                    end();
                },
                0);
        }
        return;
    }
    nextBout();
}

void FightPvp::onPlayerEnd() {
    const bool boutsLeft = nextBout_ < listOf(report_, "boutUnits").size();
    const bool unitsLeft = nextUnit_ < listOf(boutunit, "attackUnits").size();
    // Both the last hand-on and the last finished action lead here, in either order; ending_ lets
    // one of them schedule the finish.
    if (ending_ || boutsLeft || unitsLeft || running_ > 0) return;
    ending_ = true;
    later([this] { finish(); }, kEndDelay);
}

void FightPvp::finish() {
    // "pass_fight" can arrive while the end delay is still pending, so the second caller must find
    // the work done.
    if (std::exchange(finished_, true)) return;
    if (!in_pve) {
        emit("play_end");
        return;
    }
    if (fightView) fightView->removeFromParent();
    platform::WorldClock::shared().play();
    // The dispatcher releases the driver on it: nothing after this.
    if (App* current = App::current().get()) current->trigger("pvp_end");
}

void FightPvp::release() {
    if (released()) return;
    // Holds the driver until this method returns, since the view may drop the last other reference
    // below.
    const auto keep = self_.lock();
    alive_.reset();
    timer::clearTimeout(overlayTimer_);
    // The map is emptied before its players are released, so a player that unregisters itself
    // cannot disturb the loop.
    auto running = std::exchange(RunningSkills::of(kPlayerClass), RunningSkills::Map{});
    for (auto& [name, player] : running)
        if (player) player->release();
    if (fightView && fightView->fight_controller.get() == this) fightView->fight_controller.reset();
    fightView.reset();
    boutunit = Json();
    report_ = Json();
    staticData = Json();
    // "quit" comes here without passing finish(), so the clock is set going here as well.
    platform::WorldClock::shared().play();
    Controller::release();
}

}  // namespace qz
