/*
 * Drives one level's battle from its preload to the result dialog. begin checks the line-up and
 * preloads, the scene's enter event starts the first wave, and runToNext builds a fresh
 * FightController for each wave. A wave's end leads to the next wave or to a report on the level
 * record, whose fight_result event opens the win or lose dialog. The driver owns itself through
 * keep_ until release, so delayed work checks released() or goes through a weak pointer.
 */
#include "views/fight/FightPve.h"

#include <cctype>
#include <cmath>
#include <utility>

#include "lib/App.h"
#include "lib/Display.h"
#include "lib/Log.h"
#include "lib/Music.h"
#include "lib/RunningSkills.h"
#include "models/EmbattleModels.h"
#include "models/FairyModels.h"
#include "models/GuardModels.h"
#include "models/ModelReply.h"
#include "models/RoleModels.h"
#include "platform/Scheduler.h"
#include "platform/scene/AnimationCache.h"
#include "platform/scene/SpriteFrameCache.h"
#include "platform/scene/TextureCache.h"
#include "sdk/AnalyticsUtil.h"
#include "views/common/DragonBonesNode.h"
#include "views/fight/BattleWiring.h"
#include "views/fight/CombatantPet.h"
#include "views/fight/FightLose.h"
#include "views/fight/FightWin.h"
#include "views/fight/InstantPlayer.h"
#include "views/fight/NpcTeamModels.h"
#include "views/fight/screen/FightView.h"

namespace qz {

namespace {

constexpr const char* kTag = "FIGHT";

double num(const Json& value) {
    return ModelReply::numberOr(value);
}

void toast(const std::string& text) {
    if (const auto app = App::current()) {
        app->showMsg(text);
    } else {
        printLog(kTag, "%s", text);
    }
}

// A raised hook: false when nobody listens or a listener declined; true when one took over.
bool raiseHook(const std::string& name, const Args& args) {
    const auto app = App::current();
    // Without a listener the caller carries on with its own default step, just as when a listener
    // returns false.
    if (!app || !app->hasListener(name)) return false;
    return app->trigger(name, args);
}

void raise(const std::string& name, const Args& args) {
    if (const auto app = App::current()) app->trigger(name, args);
}

// The record's `scene`: a number, or a name ending in one ("fight_bg_2").
Json sceneId(const Json& scene) {
    if (scene.is_number()) return scene;
    if (scene.is_string()) {
        const std::string text = scene.get<std::string>();
        std::size_t at = text.size();
        while (at > 0 && std::isdigit(static_cast<unsigned char>(text[at - 1]))) --at;
        // "fight_bg_2" leaves at on the last character and gives 2. A name with no trailing digit
        // falls through to scene 1, and so does one with six or more, which also keeps stoi within
        // range.
        if (at < text.size() && text.size() - at < 6) return std::stoi(text.substr(at));
    }
    return 1;
}

}  // namespace

fight::PlayerFactory FightPve::players() {
    // A factory set by the battle screen takes precedence; otherwise fights use the InstantPlayer
    // one.
    const fight::PlayerFactory& screen = FightView::playerFactory();
    return screen ? screen : fight::InstantPlayer::factory(nullptr);
}

std::function<void()>& FightPve::storyUnload() {
    // Allocated once and not deleted, so the hook can still be used while other statics are being
    // destroyed.
    static auto* hook = new std::function<void()>();
    return *hook;
}

std::shared_ptr<FightPve> FightPve::create(Options options) {
    auto driver = std::make_shared<FightPve>(std::move(options));
    // Must be set before begin, which takes its weak reference from keep_. From here the driver
    // lives until release, even if the caller drops the returned pointer.
    driver->keep_ = driver;
    driver->begin();
    return driver;
}

FightPve::FightPve(Options options) : options_(std::move(options)) {
    if (!options_.record) throw Error("FightPve: no level record");
    if (!options_.npc_teams.is_array()) options_.npc_teams = Json::array();
    // The level id falls back to the record's own id, so the lookup of npc_time and the analytics
    // calls have one to use.
    if (options_.level_id.is_null()) options_.level_id = options_.record->id();
}

FightPve::~FightPve() {
    // Scheduled callbacks capture a bare this and must not outlive the driver.
    platform::Scheduler::shared().unscheduleOwner(this);
}

bool FightPve::eventComes(int index, int count, int r) {
    double c = 0;
    if (count <= 1 || index == count - 1) {
        c = 1;
    } else if (index < count - 1) {
        c = 1.0 / (count - 1);
    }
    // With count 4, index 1 gives c = 1/3, so a roll of 1 to 33 passes and 34 fails. Index 3 gives
    // c = 1 and passes any roll up to 100. An index of 4 leaves c at 0, which a roll of 1 or more
    // fails.
    return r <= 100 * c;
}

bool FightPve::loadable() const {
    fight::BattleContext& ctx = fight::BattleWiring::context();
    for (const Json& teamId : options_.npc_teams) {
        const auto team = fight::NpcTeamModels::find(ctx.tables, static_cast<long>(num(teamId)));
        bool any = false;
        // Zero marks an empty slot; a team needs at least one filled slot to count as loadable.
        for (long id : team.team_type) any = any || id != 0;
        if (!team.exists || !any) {
            printError("FightPve: level %s, npc team %s places no unit", options_.record->id().dump(), teamId.dump());
            return false;
        }
    }
    for (long id : heros)
        if (id != 0) return true;
    printError("FightPve: level %s, the line-up has no card", options_.record->id().dump());
    return false;
}

Json FightPve::staticData() const {
    const LevelModels& record = *options_.record;
    Json units = Json::array();
    fight::BattleContext& ctx = fight::BattleWiring::context();
    for (const Json& teamId : options_.npc_teams)
        for (long id : fight::NpcTeamModels::find(ctx.tables, static_cast<long>(num(teamId))).team_type)
            if (id != 0) units.push_back(id);
    for (long cardId : heros) {
        if (cardId == 0) continue;
        // The line-up holds card ids, while the preload looks units up by config id, so each card
        // is translated here. An id without a card is left out.
        if (const auto card = GuardModels::exists(cardId)) units.push_back(card->field("baseMercenary.id"));
    }
    Json pets = Json::array();
    if (const auto pet = FairyModels::getCombatant()) pets.push_back(pet->field("baseAnimal.id"));
    Json data = {{"scene_id", sceneId(record.field("scene"))}, {"unit_ids", units}, {"fairy_ids", pets}};
    // Copied only when set, so an empty column does not overwrite the battle view's default with
    // null.
    for (const char* key : {"rotation_time", "rotation_angle"})
        if (!record.field(key).is_null()) data[key] = record.field(key);
    return data;
}

void FightPve::begin() {
    for (std::size_t i = 0; const Json& id : EmbattleModels::getTeamType()) heros[i++] = static_cast<long>(num(id));
    batchCount = static_cast<int>(options_.npc_teams.size());
    batchIndex = 0;
    isPlay = false;
    // A level that cannot be played is released at once, and create then returns a driver that is
    // already released.
    if (!loadable()) {
        release();
        return;
    }
    // The caches are emptied before the preload. Done afterwards, it could throw out the new
    // textures, which no node uses yet.
    platform::AnimationCache::shared().removeAll();
    platform::SpriteFrameCache::shared().removeUnusedSpriteFrames();
    platform::TextureCache::shared().removeUnusedTextures();
    DragonBonesNode::removeAllUnUsedBone();

    const Json data = staticData();
    // Loading may finish after the driver is gone, so the callbacks hold a weak reference and give
    // up when it has expired or been released.
    std::weak_ptr<FightPve> self = keep_;
    FightView::preload(data, [self, data] {
        const auto driver = self.lock();
        if (!driver || driver->released()) return;
        auto [scene, view] = FightView::createScene(data);
        driver->fightView = view;
        // The view and the driver now own each other. release breaks the cycle by clearing both
        // sides.
        view->fight_controller = driver;
        view->bind("quit", [self] {
            if (const auto d = self.lock()) d->release();
        });
        if (!FairyModels::getCombatant()) view->unableAuto();
        // Registered before pushScene, so the enter event cannot be missed.
        display::listenOnceNodeEvent(*scene, "enter", [self] {
            if (const auto d = self.lock(); d && !d->released()) d->enterScene();
        });
        display::pushScene(scene);
    });
    listenTo(*options_.record, "fight_result", [this](const Args& args) {
        onResult(arg<int>(args, 0, "fight_result", "endType"), arg<Json>(args, 1, "fight_result", "reply"));
    });
}

void FightPve::enterScene() {
    Music::playBattleBg();
    // Set before runToNext, which hands these events to the new controller.
    fight::BattleWiring::events().view = fightView;
    runToNext();
    // runToNext releases the driver when there is no wave to play, and the event must not be
    // raised with a view that has been reset.
    if (released() || enteredDungeon_) return;
    enteredDungeon_ = true;
    raise("enterDungeon", {fightView, options_.record->id()});
}

void FightPve::runToNext() {
    // Waves count from 1, so wave 1 uses npc_teams[0]. Going past the last wave ends the whole
    // battle.
    ++batchIndex;
    if (batchIndex > batchCount) {
        release();
        return;
    }
    fightView->removeAllUnits();
    fightView->updateBatch(batchIndex, batchCount);
    fight::BattleContext& ctx = fight::BattleWiring::fightContext();
    // Both sides are loaded before the controller is created from the context. The heroes are
    // loaded anew from the same line-up for each wave.
    ctx.HeroModels.loadWithGuardIds(heros);
    const Json pet = fight::CombatantPet::record();
    if (pet.is_object()) ctx.HeroModels.setFairy(pet);
    ctx.NpcModels.loadWithTeamId(static_cast<long>(num(options_.npc_teams[batchIndex - 1])));
    pFightController =
        std::make_shared<fight::FightController>(ctx, *fightView, fight::BattleWiring::events(), players());
    // The controller calls back through a bare this; it is held by the driver, and release
    // detaches from it before the driver ends.
    pFightController->onFightEnd = [this] { onFightEnd(); };
    pFightController->onRoundOut = [this] { onRoundOut(); };

    double npcTime = 0;
    // If the level is not found, npcTime stays 0 and the advance takes no time.
    if (const auto level = LevelModels::exists(options_.level_id)) npcTime = num(level->field("npc_time"));
    fightView->move(npcTime, [this] { startFight(); });

    // isPlay limits the event to once per driver, and again does not clear it. The roll comes last
    // in the condition, so a random number is drawn only while an event is still pending;
    // reordering would change the later draws from the same generator.
    if (!options_.event.is_null() && !isPlay && eventComes(batchIndex, batchCount, ctx.random().oneTo(100))) {
        isPlay = true;
        std::weak_ptr<FightPve> self = keep_;
        fightView->performWithDelay(
            [self] {
                const auto d = self.lock();
                if (!d || d->released()) return;
                raise("fight_event", {d->fightView, d->options_.event});
            },
            0.1);
    }
}

void FightPve::startFight() {
    // The advance takes time, and the driver may have been released before it ends.
    if (released() || !pFightController) return;
    const auto go = [this] {
        if (released() || !pFightController) return;
        // A listener that returns true takes over and must start the controller it was given;
        // otherwise the fight starts right here.
        if (!raiseHook("startFight", {pFightController, fightView, options_.npc_teams, batchIndex}))
            pFightController->start();
    };
    // The attribute effect plays before the first wave only. go repeats the released check because
    // it runs after that effect.
    if (batchIndex != 1) return go();
    const Json upInfo = fight::CombatantPet::upInfo();
    pFightController->playAnimalAttrUpVfx(upInfo.is_null() ? nullptr : &upInfo, go);
}

void FightPve::retire() {
    if (!pFightController) return;
    pFightController->release();
    // Called from the controller's own callbacks: it is dropped after they return.
    retired_.push_back(std::move(pFightController));
    // A delay of 0 hands the clearing to the scheduler, which keeps the controller alive until the
    // callback now running has returned.
    after(0, [this] { retired_.clear(); });
}

void FightPve::onFightEnd() {
    // Both results are read before retire, which moves pFightController away and leaves it null.
    const bool lost = pFightController->pHero->isAllDie();
    const bool won = pFightController->pNpc->isAllDie();
    retire();
    // A loss is tested first, so if both sides are down the battle counts as lost.
    if (lost) return report(2);
    if (won && batchIndex < batchCount) return runToNext();
    const Json lastTeam = options_.npc_teams.empty() ? Json() : options_.npc_teams.back();
    std::weak_ptr<FightPve> self = keep_;
    const std::function<void()> done = [self] {
        if (const auto d = self.lock()) d->report(1);
    };
    // A listener that takes over receives done and reports the win by calling it. If nobody does,
    // the win is reported directly, so the two paths do not both report.
    if (!raiseHook("pve_end", {lastTeam, done})) report(1);
}

void FightPve::onRoundOut() {
    retire();
    // Running out of rounds is reported with the same code as a defeat, after half a second.
    after(0.5, [this] { report(2); });
}

void FightPve::report(int endType) {
    // Reports can come from a delay or from a listener holding done, so the driver may have been
    // released by then.
    if (released()) return;
    options_.record->battleReport(options_.star, endType);
}

void FightPve::onResult(int endType, const Json& reply) {
    if (released()) return;
    std::weak_ptr<FightPve> self = keep_;
    // The dialog handlers copy the weak reference, so they stay valid after this method returns
    // and do not keep the driver alive.
    const auto hook = [&](const std::shared_ptr<CCBView>& dialog) {
        dialog->bind("close", [self] {
            if (const auto d = self.lock(); d && !d->released()) d->back();
        });
        dialog->bind("again", [self] {
            if (const auto d = self.lock(); d && !d->released()) d->again();
        });
    };
    // Codes 0 and 2 open the lose dialog; any other code counts as a win.
    if (endType == 0 || endType == 2) {
        hook(FightLose::createView(Json::object()));
        AnalyticsUtil::failLevel(options_.level_id);
    } else {
        hook(FightWin::createView(reply));
        AnalyticsUtil::finishLevel(options_.level_id);
        raise("on_pve_win", {options_.level_id});
    }
}

void FightPve::back() {
    // The view pops with the scene; the driver goes a second later.
    fightView.reset();
    display::popScene();
    // Goes through after, so if something else releases the driver within that second, this timer
    // is cancelled.
    after(1, [this] { release(); });
}

void FightPve::again() {
    const LevelModels& record = *options_.record;
    // With 3 allowed and 3 fought the difference is 0 and the retry is refused; with 2 fought it
    // is 1 and may go on.
    if (num(record.field("times")) - num(record.field("fightCount")) < 1) {
        toast("挑战次数不足！");
        return back();
    }
    const auto role = RoleModels::curRole();
    // Without a current role the stamina counts as 0, so a level that costs any is refused.
    if (num(record.field("phy")) > (role ? num(role->field("physical")) : 0)) {
        toast("体力不足！");
        return back();
    }
    AnalyticsUtil::startLevel(options_.level_id);
    ModelReply::send(kTag, "INSTANCE.reducePhysical", {{"baseInstanceNpcId", record.id()}});
    batchCount = static_cast<int>(options_.npc_teams.size());
    // The retry reuses the scene and view already on screen. Resetting the counter makes runToNext
    // begin with wave 1, without another preload.
    batchIndex = 0;
    runToNext();
}

void FightPve::after(double seconds, std::function<void()> fn) {
    // Registered with this as the owner, so release and the destructor can cancel it. That is what
    // makes capturing a bare this valid.
    platform::Scheduler::shared().scheduleOnce(
        [this, fn = std::move(fn)](double) {
            if (!released()) fn();
        },
        seconds, this);
}

void FightPve::release() {
    // Several paths lead here, such as the quit event, the delay in back and the end of the waves;
    // calls after the first do nothing.
    if (released()) return;
    // Held to the end: dropping the self-reference may be the last one.
    const auto hold = keep_;
    // Timers go first, so no delayed step can run against the state being cleared below.
    platform::Scheduler::shared().unscheduleOwner(this);
    if (pFightController) pFightController->release();
    pFightController.reset();
    fight::BattleWiring::events().view.reset();
    // The view's link is cleared only if it still points to this driver, so a driver set there
    // later is left alone.
    if (fightView && fightView->fight_controller.get() == this) fightView->fight_controller.reset();
    fightView.reset();
    Controller::release();
    Music::playSenceBg();
    // The context is used only once the wiring is installed, since a driver can be released
    // without it.
    if (fight::BattleWiring::installed()) {
        fight::BattleContext& ctx = fight::BattleWiring::context();
        ctx.HeroModels.destroyAll();
        ctx.NpcModels.destroyAll();
    }
    RunningSkills::releaseAll();
    if (storyUnload()) {
        storyUnload()();
    } else {
        printLog(kTag, "Story.unload is not available yet");
    }
    // Ends the self-ownership last; hold keeps the object valid until this method returns.
    keep_.reset();
    // Scheduled drops of retired controllers are gone with the timers; the list goes with `hold`.
}

}  // namespace qz
