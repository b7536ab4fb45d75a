/*
 * Drives one explore fight from loading to clean-up. start() creates the driver and begin()
 * preloads, builds and pushes the battle scene; startFight() fills the shared battle context and
 * starts the controller. The end comes in through onFightEnd(), which asks the server for the
 * award after a win, and every way out passes through back() and then release(). `ended_` and
 * `leaving_` make the outcome and the exit happen once, while `alive_` silences callbacks that
 * arrive after the release.
 */
#include "views/explore/FightExplore.h"

#include <array>
#include <cmath>

#include "data/Common.h"
#include "data/GameConfig.h"
#include "lib/App.h"
#include "lib/Display.h"
#include "lib/Log.h"
#include "lib/Music.h"
#include "lib/RunningSkills.h"
#include "lib/Timer.h"
#include "lib/Utils.h"
#include "models/EmbattleModels.h"
#include "models/GuardModels.h"
#include "models/ModelRequest.h"
#include "platform/scene/AnimationCache.h"
#include "platform/scene/Director.h"
#include "platform/scene/Sprite.h"
#include "platform/scene/SpriteFrameCache.h"
#include "platform/scene/TextureCache.h"
#include "views/common/DragonBonesNode.h"
#include "views/fight/BattleWiring.h"
#include "views/fight/CombatantPet.h"
#include "views/fight/FightController.h"
#include "views/fight/FightLose.h"
#include "views/fight/FightPve.h"
#include "views/fight/FightWin.h"
#include "views/fight/InstantPlayer.h"
#include "views/fight/NpcTeamModels.h"
#include "views/fight/StaticFightTables.h"
#include "views/fight/screen/FightView.h"

namespace qz {

namespace {

constexpr auto number = &ModelRequest::number;

// The scene ids of FIGHT_PVP_SCENES ("1,2,3").
std::vector<long> pvpScenes() {
    std::vector<long> ids;
    const Json value = GameConfig::shared().value("FIGHT_PVP_SCENES");
    // The setting may be a plain number, which gives one id, or a comma list. In "1,x,3" the x is
    // logged and skipped, leaving 1 and 3. Other values give an empty list.
    if (value.is_number()) ids.push_back(static_cast<long>(number(value)));
    if (!value.is_string()) return ids;
    for (const auto& part : split(value.get<std::string>(), ",")) {
        try {
            ids.push_back(std::stol(part));
        } catch (const std::exception&) {
            printLog("EXPLORE", "FIGHT_PVP_SCENES: %s is no scene id", part);
        }
    }
    return ids;
}

}  // namespace

std::shared_ptr<FightExplore> FightExplore::start(const Json& options, const platform::TexturePtr& picture,
                                                  std::function<void()> ended) {
    auto driver = std::make_shared<FightExplore>(options, picture);
    // Must be set before begin(): the preload callback gives this pointer to the view, and back()
    // uses it to stay alive. The "end" listener is also attached first, so that an early failure
    // is heard.
    driver->self_ = driver;
    if (ended) driver->one("end", [ended] { ended(); });
    driver->begin();
    return driver;
}

Json FightExplore::fightStaticData(int type, const Json& npcTeamId, const std::vector<Json>& heros,
                                   const std::function<double()>& random) {
    Json data = {{"no_map", type != 1}};
    if (type == 1) {
        const auto scenes = pvpScenes();
        if (scenes.empty()) {
            data["no_map"] = true;
        } else {
            // Three scenes and a random of 0.5 give 1.5, so index 1, the second scene. A random of
            // exactly 1 would give index 3, which the min below brings back to 2.
            const auto pick = static_cast<std::size_t>(std::floor(random() * scenes.size()));
            data["scene_id"] = scenes[std::min(pick, scenes.size() - 1)];
        }
    }
    Json units = Json::array();
    const fight::StaticFightTables tables;
    if (npcTeamId.is_number()) {
        // A team that cannot be found leaves its units out of the list; the rest of the data is
        // still built.
        try {
            const auto team = fight::NpcTeamModels::find(tables, static_cast<long>(number(npcTeamId)));
            for (long id : team.team_type)
                if (id != 0) units.push_back(id);
        } catch (const Error& e) {
            printLog("EXPLORE", "npc team %s: %s", logText(npcTeamId), std::string(e.what()));
        }
    }
    for (const Json& cardId : heros) {
        // The line-up holds ids of the player's cards, while the preload wants the ids of their
        // configs. Empty slots and cards that no longer exist are skipped.
        if (number(cardId) == 0) continue;
        const auto card = GuardModels::exists(cardId);
        if (card) units.push_back(card->field("baseMercenary.id"));
    }
    data["unit_ids"] = units;
    const Json pet = fight::CombatantPet::record();
    // "baseAnimal.id" is one flat key with a dot in it, not a path. Without a pet the list is
    // empty rather than missing.
    data["fairy_ids"] =
        pet.is_object() && pet.contains("baseAnimal.id") ? Json::array({pet["baseAnimal.id"]}) : Json::array();
    return data;
}

FightExplore::FightExplore(const Json& options, platform::TexturePtr picture)
    : Controller(options), camera_texture2d(std::move(picture)) {
    npcTeamId = options.value("npcTeamId", Json());
    // Everything but 2, a missing value included, counts as the normal explore.
    explore_type = static_cast<int>(number(options.value("explore_type", Json(1)))) == 2 ? 2 : 1;
    random = [] { return random_in(0, 1); };
    // Read once here, so the units preloaded and the heroes loaded later come from the same
    // line-up.
    heros = EmbattleModels::getTeamType();
}

// Defined here and not in the header, where FightController is only declared: the unique_ptr needs
// the full type to delete it.
FightExplore::~FightExplore() = default;

void FightExplore::begin() {
    // What the last screens left and nothing holds goes before the fight loads its own.
    platform::AnimationCache::shared().removeAll();
    platform::SpriteFrameCache::shared().removeUnusedSpriteFrames();
    platform::TextureCache::shared().removeUnusedTextures();
    DragonBonesNode::removeAllUnUsedBone();
    // The scene is drawn once here, and the same data goes to the preload and to createScene(), so
    // what is loaded is what is shown.
    const Json data = fightStaticData(explore_type, npcTeamId, heros, random);
    std::weak_ptr<bool> alive = alive_;
    FightView::preload(data, [this, alive, data] {
        // The preload may finish after the driver was released; then no scene is built.
        if (alive.expired()) return;
        Json params = data;
        auto [scene, view] = FightView::createScene(params);
        fightView = view;
        // The view and the driver now refer to each other; release() clears both sides.
        view->fight_controller = self_.lock();
        view->hidePauseBtn();
        view->showUI();
        if (explore_type == 2) {
            view->hideMap();
            // The picture covers the screen as the preview did, by the larger of the two ratios,
            // and lies behind the battle at -1. Without a frame the fight simply has no picture.
            if (camera_texture2d) {
                auto picture = platform::Sprite::createWithTexture(camera_texture2d);
                picture->setName("camera_picture");
                picture->setPosition({display::cx(), display::cy()});
                picture->setScale(std::max(display::width() / camera_texture2d->getPixelsWide(),
                                           display::height() / camera_texture2d->getPixelsHigh()));
                scene->addChild(picture, -1);
            }
        }
        platform::Director::shared().pushScene(scene);
        Music::playBattleBg();
        startFight();
    });
}

void FightExplore::startFight() {
    if (!fightView) return;
    auto& ctx = fight::BattleWiring::fightContext();
    fightView->removeAllUnits();
    // Six slots, zero where the line-up is shorter; entries past the sixth are not loaded.
    std::array<long, 6> cards{};
    for (std::size_t i = 0; i < cards.size() && i < heros.size(); ++i) cards[i] = static_cast<long>(number(heros[i]));
    try {
        ctx.HeroModels.loadWithGuardIds(cards);
        const Json pet = fight::CombatantPet::record();
        if (pet.is_object()) ctx.HeroModels.setFairy(pet);
        ctx.NpcModels.loadWithTeamId(static_cast<long>(number(npcTeamId)));
    } catch (const Error& e) {
        printLog("EXPLORE", "the fight cannot load: %s", std::string(e.what()));
        // A fight that cannot load still leaves by the normal exit, so the scene is popped and
        // "end" is raised. Nothing was sent to the server.
        back();
        return;
    }
    // A factory set on FightView wins; otherwise InstantPlayer plays the actions.
    pFightController = std::make_unique<fight::FightController>(
        ctx, *fightView, fight::BattleWiring::events(),
        FightView::playerFactory() ? FightView::playerFactory() : fight::InstantPlayer::factory(nullptr));
    std::weak_ptr<bool> alive = alive_;
    pFightController->onFightEnd = [this, alive] {
        if (alive.expired()) return;
        // The fight is lost when all of the player's heroes are dead.
        onFightEnd(fight::BattleWiring::context().HeroModels.isAllDie());
    };
    pFightController->onRoundOut = [this, alive] {
        // Running out of rounds counts as a loss, whoever is still standing.
        if (!alive.expired()) onFightEnd(true);
    };
    fightView->showStartAnim([this, alive] {
        // The controller starts only after the opening animation, and may have been released while
        // it played.
        if (!alive.expired() && pFightController) pFightController->start();
    });
}

void FightExplore::onFightEnd(bool lost) {
    // One outcome per fight: a second end (a round-out after the last blow) asks nothing more.
    if (ended_) return;
    ended_ = true;
    if (lost) {
        showResult(false, Json());
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    ModelRequest::send("EXPLORE.explore", {{"type", explore_type}},
                       [this, alive](const Json& error, const Json& reply) {
                           if (alive.expired()) return;
                           // Without the server's word there is no award to show: back to the city, as a close does.
                           if (ModelRequest::failed(error)) {
                               back();
                               return;
                           }
                           showResult(true, common::parseReward(reply.value("award", Json())));
                       });
}

void FightExplore::showResult(bool win, const Json& award) {
    // Both results are cast to their common base so that one handler can serve them: closing
    // either dialog leads to back().
    const std::shared_ptr<CCBView> dialog =
        win ? std::static_pointer_cast<CCBView>(FightWin::createView({{"no_again", true}, {"award_info", award}}))
            : std::static_pointer_cast<CCBView>(FightLose::createView({{"no_again", true}}));
    std::weak_ptr<bool> alive = alive_;
    dialog->one("close", [this, alive] {
        if (!alive.expired()) back();
    });
}

void FightExplore::back() {
    if (leaving_) return;
    leaving_ = true;
    auto& director = platform::Director::shared();
    // Pops only when the fight view sits in a scene and another scene lies below. If the preload
    // never got as far as a view, nothing was pushed and nothing is popped.
    if (fightView && fightView->getParent() && director.getSceneCount() > 1) director.popScene();
    // Held until the release: the timer keeps the driver alive for its 0.1 s.
    auto self = self_.lock();
    timer::setTimeout(
        [self] {
            if (self) self->release();
        },
        kReleaseDelay);
}

void FightExplore::release() {
    if (released()) return;
    // Raised first, while the driver is still whole. ExploreView's listener closes the camera view
    // and drops its pointer to this driver.
    emit("end");
    // The controller works on the battle context and the view, so it goes before the models are
    // destroyed and the view is let go.
    if (pFightController) pFightController->release();
    pFightController.reset();
    Music::playSenceBg();
    auto& ctx = fight::BattleWiring::context();
    ctx.HeroModels.destroyAll();
    ctx.NpcModels.destroyAll();
    RunningSkills::releaseAll();
    // Clears the view's link back to this driver before the view itself is dropped.
    if (fightView) fightView->fight_controller.reset();
    fightView.reset();
    camera_texture2d.reset();
    // From here on, pending replies, dialogs and animation callbacks find their weak pointer
    // expired.
    alive_ = nullptr;
    Controller::release();
}

}  // namespace qz
