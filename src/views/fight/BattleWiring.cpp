#include "views/fight/BattleWiring.h"

#include <functional>
#include <memory>
#include <utility>

#include "controllers/MainController.h"
#include "lib/StoreRegistry.h"
#include "platform/scene/ParticleSystem.h"
#include "scenes/GameHooks.h"
#include "views/fight/AppFightConfig.h"
#include "views/fight/FightGuide.h"
#include "views/fight/FightPreLoad.h"
#include "views/fight/FightPvp.h"
#include "views/fight/GuardCardSource.h"
#include "views/fight/ReportSkillController.h"
#include "views/fight/SkillController.h"
#include "views/fight/StaticFightTables.h"
#include "views/fight/VfxHelper.h"
#include "views/fight/screen/FightView.h"
#include "views/fight/screen/HeroFighters.h"

namespace qz::fight {

namespace {

class Client {
public:
    StaticFightTables tables;
    GuardCardSource guards;
    AppFightEventSink events;
    std::unique_ptr<BattleContext> context;
};

Client& client() {
    static Client c;
    return c;
}

// The pushed fight report of the dispatcher replays in a FightPvp.
void installReplay() {
    MainController::hooks().newFightPvp = [](const Json& report) -> std::shared_ptr<Controller> {
        return FightPvp::create(report);
    };
    // Each attack unit of a replay plays through a report player.
    FightPvp::playUnit() = [](qz::FightView& view, const Json& unit, std::function<void()> nextAttack,
                              std::function<void()> playEnd) {
        const auto player = ReportSkillController::create(view, unit);
        player->one("next_attack", std::move(nextAttack));
        player->one("play_end", std::move(playEnd));
        ReportSkillController::addSkill(player);
    };
}

// A new role's first fight, which EnterGame starts instead of the main city.
void installTutorial() {
    GameHooks::shared().fightGuide = [](const Json& options) { FightGuide::start(options); };
}

}  // namespace

void BattleWiring::install() {
    Client& c = client();
    // Kept across installs: unit ids are never reused while the app runs.
    if (!c.context) c.context = std::make_unique<BattleContext>(c.tables, &c.guards, FightConfig{});
    StoreRegistry::registerStore("SkillModels", [] {
        if (client().context) client().context->forgetTables();
    });
    // The particle entries of effect rows play through the platform's particle system.
    VfxHelper::particleMaker() = [](const std::string& file) -> platform::NodePtr {
        return platform::ParticleSystem::create(file);
    };
    // The battle screen's fighters are the skeleton fighters.
    qz::FightView::fighterFactory() = qz::HeroFighters::factory();
    qz::FightView::preloadHook() = [](const Json& params, std::function<void()> done) {
        FightPreLoad::load(params, std::move(done));
    };
    // Fights on the screen play their actions with the timed players.
    qz::FightView::playerFactory() = SkillController::factory();
    installReplay();
    installTutorial();
}

bool BattleWiring::installed() {
    return client().context != nullptr;
}

BattleContext& BattleWiring::context() {
    if (!client().context) throw Error("the battle is not wired (BattleWiring::install)");
    return *client().context;
}

BattleContext& BattleWiring::fightContext() {
    BattleContext& ctx = context();
    ctx.config = AppFightConfig::read();
    return ctx;
}

AppFightEventSink& BattleWiring::events() {
    return client().events;
}

}  // namespace qz::fight
