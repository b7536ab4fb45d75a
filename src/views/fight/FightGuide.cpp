/*
 * Runs the tutorial fight from loading to the return to the city. `begin` checks the teams and
 * preloads, the new scene's entry plays an intro, and `runToNext` then builds each wave: fresh
 * units in the shared battle context, a new FightController and a new FightRookie script. A wave's
 * end leads to the next wave; the script's end or the last wave leads to `onFightEnd`. The guide
 * and its view hold each other, so `release` must run to break that tie, and delayed steps go
 * through `guarded` so that they stop with it.
 */
#include "views/fight/FightGuide.h"

#include <utility>

#include "data/TableMetaHelper.h"
#include "lib/App.h"
#include "lib/Display.h"
#include "lib/Log.h"
#include "lib/Music.h"
#include "lib/NodeExt.h"
#include "lib/RunningSkills.h"
#include "platform/actions/CallFunc.h"
#include "platform/actions/Sequence.h"
#include "platform/scene/AnimationCache.h"
#include "platform/scene/Sprite.h"
#include "platform/scene/SpriteFrameCache.h"
#include "platform/scene/TextureCache.h"
#include "scenes/GameHooks.h"
#include "views/common/DragonBonesNode.h"
#include "views/common/helper.h"
#include "views/fight/BattleWiring.h"
#include "views/fight/FightRookie.h"
#include "views/fight/InstantPlayer.h"
#include "views/fight/NpcTeamModels.h"
#include "views/fight/screen/FightView.h"

namespace qz {

namespace {

constexpr const char* kTag = "FIGHT";

fight::FightUnitModels& heroes() {
    return fight::BattleWiring::context().HeroModels;
}

}  // namespace

// The pointer is allocated once and never freed, so no guide is destroyed during program exit.
std::shared_ptr<FightGuide>& FightGuide::current() {
    static auto* kept = new std::shared_ptr<FightGuide>();
    return *kept;
}

void FightGuide::start(const Json& options) {
    // The slot is emptied first, while the local pointer keeps the old guide alive until its
    // release has finished.
    if (auto running = std::exchange(current(), nullptr)) running->release();
    // Stored before `begin`, which hands `current()` to the view and may already release the guide
    // if the fight cannot start.
    current() = std::make_shared<FightGuide>(options);
    current()->begin();
}

// Null as well when the battle wiring is not installed or the avatar's row has no `head`. If
// several avatars stand, the last one counts.
Json FightGuide::avatarHead() {
    Json head;
    if (!fight::BattleWiring::installed()) return head;
    for (const fight::FightUnit* unit : heroes().members()) {
        if (isAvatar(unit->baseNpcId) && unit->row) head = unit->row->value("head", Json());
    }
    return head;
}

FightGuide::FightGuide(const Json& options) : Controller(options) {
    if (options.contains("npcteams") && options["npcteams"].is_array()) npcteams = options["npcteams"];
    myteamid = static_cast<long>(TableMetaHelper::numberOf(options.value("myteamid", Json())).value_or(0));
}

FightGuide::~FightGuide() {
    if (!released()) release();
}

// The wrapper holds only a weak reference to `alive_`. `release` resets that pointer, after which
// the wrapped function, which usually uses a bare `this`, is no longer called.
std::function<void()> FightGuide::guarded(std::function<void()> fn) {
    return [alive = std::weak_ptr<bool>(alive_), fn = std::move(fn)] {
        if (!alive.expired()) fn();
    };
}

void FightGuide::toMainCity(const std::string& why) {
    printLog(kTag, "the tutorial fight cannot start (%s): the main city opens instead", why);
    GameHooks::openMainScene();
    // Last, because it can drop the final reference to this guide.
    release();
}

// Collects the ids to preload for every wave and for the player's own team. Zero marks an empty
// place and is skipped: members 5, 0, 7 add 5 and 7. An unknown team throws, which `begin` turns
// into the way to the city.
Json FightGuide::getFightStaticData() {
    const auto& tables = fight::BattleWiring::context().tables;
    Json units = Json::array(), fairies = Json::array();
    const auto add = [&](long teamId) {
        const fight::NpcTeamModels team = fight::NpcTeamModels::find(tables, teamId);
        if (!team.exists) throw Error("npc_team has no row " + std::to_string(teamId));
        for (const long member : team.team_type)
            if (member != 0) units.push_back(member);
        if (team.base_animal_id != 0) fairies.push_back(team.base_animal_id);
    };
    for (const Json& id : npcteams) add(static_cast<long>(TableMetaHelper::numberOf(id).value_or(0)));
    add(myteamid);
    return {{"scene_id", kSceneId},
            {"rotation_angle", kRotationAngle},
            {"rotation_time", kRotationTime},
            {"unit_ids", units},
            {"fairy_ids", fairies}};
}

void FightGuide::begin() {
    batchCount = static_cast<int>(npcteams.size());
    batchIndex = 0;
    if (batchCount == 0) return toMainCity("BATTLE_ROOKIE_NPCTEAM names no team");
    Json params;
    try {
        params = getFightStaticData();
    } catch (const Error& e) {
        return toMainCity(e.what());
    }
    // Released from the top down: cached animations hold sprite frames and frames hold textures,
    // so clearing in another order would leave some still in use.
    platform::AnimationCache::shared().removeAll();
    platform::SpriteFrameCache::shared().removeUnusedSpriteFrames();
    platform::TextureCache::shared().removeUnusedTextures();
    DragonBonesNode::removeAllUnUsedBone();
    FightView::preload(params, guarded([this, params] {
                           auto [scene, view] = FightView::createScene(params);
                           fightView = view;
                           // The view now shares ownership of the guide, while `fightView` keeps
                           // the view alive.
                           view->fight_controller = current();
                           view->unableAuto();
                           view->hidePauseBtn();
                           view->lockSpeed();
                           // Registered before the scene is replaced, so the view's entry cannot
                           // be missed.
                           listenToOnce(*view, "node_onEnter", [this] { onPush(); });
                           display::replaceScene(scene);
                       }));
}

void FightGuide::onPush() {
    auto intro = DragonBonesNode::create("anims", kIntro);
    intro->setPosition(display::cx(), display::cy());
    intro->gotoAndPlay("Stand");
    fightView->addNode(intro, 100);
    const platform::NodeHandle introHandle = intro;
    // The first wave waits for exactly the length of the intro. The handle does not own the node,
    // so an intro already removed is simply passed over.
    fightView->performWithDelay(guarded([this, introHandle] {
                                    if (auto node = introHandle.lock()) node->removeFromParent();
                                    Music::playBattleBg();
                                    runToNext();
                                }),
                                intro->getAnimationDuration("Stand"));
}

void FightGuide::runToNext() {
    // Counts from 1: wave 1 uses `npcteams[0]`, and with three teams the fourth call goes to the
    // end.
    ++batchIndex;
    // Past the last wave without the script's end: the city, as after it.
    if (batchIndex > batchCount) return onFightEnd();
    // The old controller must go before the units are destroyed, since its queue points at them
    // and its release still reaches into the pets.
    clean();
    fightView->removeAllUnits();
    fightView->updateBatch(batchIndex, batchCount);
    fight::BattleContext& ctx = fight::BattleWiring::fightContext();
    ctx.HeroModels.destroyAll();
    ctx.NpcModels.destroyAll();
    fight::NpcTeamModels::find(ctx.tables, myteamid).makeToHeroModels(ctx.HeroModels);
    const long enemy = static_cast<long>(TableMetaHelper::numberOf(npcteams[batchIndex - 1]).value_or(0));
    fight::NpcTeamModels::find(ctx.tables, enemy).makeToNpcModels(ctx.NpcModels);
    fight::BattleWiring::events().view = fightView.get();
    // The screen's timed players; in no time while none is wired.
    const fight::PlayerFactory& screen = FightView::playerFactory();
    const fight::PlayerFactory made = screen ? screen : fight::InstantPlayer::factory(nullptr);
    // Built after both teams are filled, because the constructor compares their power and places
    // their units on the view.
    pFightController = std::make_unique<fight::FightController>(ctx, *fightView, fight::BattleWiring::events(), made);
    // A wave run out of rounds moves on too: nothing else would.
    pFightController->onFightEnd = guarded([this] { onFightNext(); });
    pFightController->onRoundOut = guarded([this] { onFightNext(); });
    // The controller exists during the entry but takes no turn until the move is over.
    fightView->move(kEntrySeconds, guarded([this] { startFight(); }));
    // Only the first wave opens with the avatar alone; the others stay hidden until the script
    // sends "show_other_heros".
    if (batchIndex == 1) {
        for (const fight::FightUnit* unit : ctx.HeroModels.members()) {
            if (unit->baseNpcId == 0 || isAvatar(unit->baseNpcId)) continue;
            if (auto node = fightView->getUnitNodeById(unit->id)) node->setVisible(false);
        }
    }
    FightRookie::destroyInstance();
    FightRookie& rookie = FightRookie::init(batchIndex);
    listenToOnce(rookie, "show_other_heros", [this] { showOtherHeros(); });
    if (App* bus = App::current().get()) bus->trigger("fight_guide_start", Args{std::any(fightView.get())});
    // Listeners of the event above may have replaced the script or released this guide, so both
    // are checked before waiting for its "end".
    if (FightRookie* script = FightRookie::getInstance(); script == &rookie && !released())
        listenToOnce(rookie, "end", [this] { onFightEnd(); });
}

void FightGuide::onFightNext() {
    // Not inside the controller's own end: the next wave releases it.
    fightView->performWithDelay(guarded([this] { runToNext(); }), 0);
}

void FightGuide::showOtherHeros() {
    for (const fight::FightUnit* unit : heroes().members()) {
        if (unit->baseNpcId == 0 || isAvatar(unit->baseNpcId)) continue;
        const platform::NodePtr node = fightView->getUnitNodeById(unit->id);
        // A fighter without a node, or whose node has left the scene, gets no flash.
        if (!node || !node->getParent()) continue;
        node->setVisible(true);
        auto flash = platform::Sprite::create();
        flash->setName(kHeroFlash);
        flash->setAnchorPoint({0.5, 0.21});
        flash->setPosition(node->getPosition());
        flash->setScale(1.5);
        node->getParent()->addChild(flash, node->getLocalZOrder() + 1);
        const platform::NodeHandle handle = flash;
        flash->runAction(
            platform::Sequence::create({std::static_pointer_cast<platform::FiniteTimeAction>(
                                            helper::getAnimate("vfx/", kHeroFlashFrames, kHeroFlash, kHeroFlashDelay)),
                                        platform::CallFunc::create([handle] {
                                            if (auto f = handle.lock()) f->removeFromParent();
                                        })}));
    }
}

void FightGuide::startFight() {
    if (pFightController) pFightController->start();
}

void FightGuide::onFightEnd() {
    // Both the script's end and the step past the last wave can arrive here; only the first starts
    // the way out.
    if (std::exchange(ending_, true)) return;
    fightView->performWithDelay(guarded([this] {
                                    FightRookie::destroyInstance();
                                    // Keeps the guide alive until this callback is done, since
                                    // `release` clears `current()`.
                                    const auto keep = current();
                                    GameHooks::openMainScene();
                                    release();
                                }),
                                kEndDelay);
}

void FightGuide::clean() {
    if (pFightController) pFightController->release();
    pFightController.reset();
}

// The order matters: `alive_` goes first to silence pending callbacks, the controller goes before
// the units it points to, and `current()` is cleared last because that may destroy this object.
void FightGuide::release() {
    if (released()) return;
    alive_.reset();
    clean();
    // Breaks the shared ownership between view and guide, but only if the view still belongs to
    // this guide.
    if (fightView && fightView->fight_controller.get() == this) fightView->fight_controller.reset();
    fightView.reset();
    FightRookie::destroyInstance();
    Controller::release();
    Music::playSenceBg();
    if (fight::BattleWiring::installed()) {
        heroes().destroyAll();
        fight::BattleWiring::context().NpcModels.destroyAll();
    }
    // The map is swapped for an empty one first, so a player that changes it while being released
    // does not disturb this loop.
    auto running = std::exchange(RunningSkills::of("SkillController"), RunningSkills::Map{});
    for (auto& [name, player] : running)
        if (player) player->release();
    if (current().get() == this) current().reset();
}

}  // namespace qz
