/*
 * Builds the model stores and fills the hook objects, registries and unloader table through which
 * separate layers reach each other. install() runs the groups in order: start-up stages, models,
 * economy stores, screens, session, scenes. Most of what it stores is lambdas that look up their
 * store, dialog or scene at the moment of the call, so they follow whatever instance exists then.
 * Stores are set up before the screens that read them, and the stage callback runs later, when the
 * start-up chain reaches it.
 */
#include "scenes/Wiring.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "controllers/MainController.h"
#include "controllers/SocketController.h"
#include "data/GameConfig.h"
#include "data/TableMetaHelper.h"
#include "lib/App.h"
#include "lib/AppHooks.h"
#include "lib/Config.h"
#include "lib/Entry.h"
#include "models/ArenaModels.h"
#include "models/AstrologyModels.h"
#include "models/ChatModels.h"
#include "models/DestinyModels.h"
#include "models/EmbattleModels.h"
#include "models/EquipModels.h"
#include "models/FairyModels.h"
#include "models/FragmentModels.h"
#include "models/GiftBoxModels.h"
#include "models/GuardModels.h"
#include "models/LevelChapterModels.h"
#include "models/LevelModels.h"
#include "models/MailModels.h"
#include "models/NatureModels.h"
#include "models/NpcTeamModels.h"
#include "models/PackageModels.h"
#include "models/RecruitModels.h"
#include "models/RefiningModels.h"
#include "models/RoleModels.h"
#include "models/SecretShopModels.h"
#include "models/ShopModels.h"
#include "models/SkillEffectModels.h"
#include "models/SkillModels.h"
#include "models/TaskModels.h"
#include "models/TreasureModels.h"
#include "models/UserModels.h"
#include "net/GameSocket.h"
#include "platform/skeleton/WorldClock.h"
#include "scenes/FunctionBtns.h"
#include "scenes/GameHooks.h"
#include "scenes/LoginScene.h"
#include "scenes/MainScene.h"
#include "scenes/RoleScene.h"
#include "scenes/TeamInfoStandIn.h"
#include "update/HotUpdate.h"
#include "views/DialogView.h"
#include "views/Loading.h"
#include "views/ScreenHooks.h"
#include "views/Tipsbox.h"
#include "views/UserState.h"
#include "views/ZOrderConfig.h"
#include "views/common/Article.h"
#include "views/common/ArticleCount.h"
#include "views/common/CardHead.h"
#include "views/common/ColumnarBar.h"
#include "views/common/DragonBonesNode.h"
#include "views/common/EquipBox.h"
#include "views/common/EquipCard.h"
#include "views/common/GuardCard.h"
#include "views/common/NumberBox.h"
#include "views/common/ScrollListPane.h"
#include "views/common/ShortStarRating.h"
#include "views/common/StarRating.h"
#include "views/common/StarRatingV.h"
#include "views/common/TreasureBox.h"
#include "views/common/TurnTable.h"
#include "views/popups/MissView.h"
#include "views/popups/PropsMiss.h"
#include "views/shared/RoleUpgradeBox.h"

namespace qz {

namespace {

// The application module needs the account module: loaded at start, and again after the soft
// restart unloaded it, so that the new application object gets a new account record.
void requireAccount() {
    // The check lets both callers run in either order: installModels() creates the record first,
    // and the stage then finds it and leaves it alone. After an unload the stage creates it anew.
    if (!UserModels::user()) UserModels::setup();
}

void installStages() {
    HotUpdate::registerStage();  // with the unloader of "update.main"
    // This stores the callback and does not run it; the switches it reads are taken from config()
    // each time the stage runs.
    Entry::setStage(Entry::kApp, [] {
        // The build switches are read by now, and read again after a patch: the protocol dump
        // follows the DEBUG_NET in force.
        GameSocket::debugNet() = config().DEBUG_NET;
        requireAccount();
        App::load();
    });
}

// The collections: guard cards, equipment, team, destiny rows and skill effects.
void installCollections() {
    GuardModels::setup();
    EquipModels::setup();
    EmbattleModels::setup();
    SkillEffectModels::setup();
    DestinyModels::setup();
    DestinyModels::load();
    RoleModels::hooks().leaderDestinyLv = &GuardModels::leaderDestinyChanged;
    // What the shared popups show of the leader and the team: copies, never the stored cards.
    auto& screens = ScreenHooks::shared();
    screens.leaderCard = []() -> std::optional<Json> {
        const auto leader = GuardModels::getLeader();
        // Without a leader the popup gets nullopt, which it can tell apart from a card with no
        // attributes.
        return leader ? std::optional<Json>(leader->attributes()) : std::nullopt;
    };
    screens.leaderLevelUpInfo = [](double levels) -> std::optional<Json> {
        const auto leader = GuardModels::getLeader();
        // Two cases end as null here, no leader and no level-up info for that many levels, and
        // both reach the caller as nullopt.
        const auto raised = leader ? leader->getLevelUpInfoWithLevel(levels) : nullptr;
        return raised ? std::optional<Json>(raised->attributes()) : std::nullopt;
    };
    screens.fightPower = [] { return EmbattleModels::getFightPower(); };
}

void installModels() {
    // The account comes before the role store and the other stores, as it does before App::load()
    // in the stage.
    requireAccount();
    RoleModels::setup();
    auto& unloaders = AppHooks::shared().unloaders;
    unloaders["models.UserModels"] = [] { UserModels::unload(); };
    // One key holds one function, so both clean-ups share this lambda; a second assignment to
    // "models.init" would replace the first.
    unloaders["models.init"] = [] {
        GameConfig::shared().reset();
        DestinyModels::forget();
    };
    installCollections();
    Wiring::installBagModels();
    Wiring::installPetsAndDungeon();
}

// The reward, shop, arena, chat and mail stores, each registered for the soft restart.
void installEconomyModels() {
    NpcTeamModels::setup();
    ArenaModels::setup();
    ChatModels::setup();
    MailModels::setup();
    ShopModels::setup();
    SecretShopModels::setup();
    GiftBoxModels::setup();
    RecruitModels::setup();
    PackageModels::setup();
    TaskModels::setup();
    AstrologyModels::setup();
    auto& screens = ScreenHooks::shared();
    screens.secretShopTokenNum = [] { return SecretShopModels::tokenNum(); };
    screens.secretShopEvents = []() -> EventSource* { return SecretShopModels::store().get(); };
    // The amount widens from a 64-bit integer to double, which is exact up to 2^53.
    screens.buyCoin = [](std::int64_t amount, int shopRow, const std::string& question) {
        PropsMiss::buyCoin(static_cast<double>(amount), shopRow, question);
    };
}

void installScreens() {
    Loading::installHooks();
    Tipsbox::installHooks();
    UserState::registerClass();
    ScrollListPane::registerClass();
    ColumnarBar::registerClass();
    NumberBox::registerClass();
    Article::registerClass();
    ArticleCount::registerClass();
    CardHead::registerClass();
    EquipBox::registerClass();
    EquipCard::registerClass();
    GuardCard::registerClass();
    TreasureBox::registerClass();
    StarRating::registerClass();
    StarRatingV::registerClass();
    ShortStarRating::registerClass();
    TurnTable::registerClass();
    TeamInfoStandIn::install();
    // The icon is loaded before it is attached. The local pointer ends with the lambda, and from
    // then on the outlet keeps the icon as its child.
    MissView::hooks().loadItem = [](platform::Node& outlet, const Json& item) {
        auto icon = CCBLayer::create<Article>();
        icon->loadInfo(item);
        outlet.addChild(icon);
    };

    auto& app = AppHooks::shared();
    // The hook takes name then folder, while create() takes folder then name. Both are strings, so
    // the compiler would not notice if the two were swapped.
    app.newSkeleton = [](const std::string& name, const std::string& folder) -> platform::NodePtr {
        return DragonBonesNode::create(folder, name);
    };
    app.removeAllUnUsedBone = [] { DragonBonesNode::removeAllUnUsedBone(); };
    app.resumeSkeletonClock = [] { platform::WorldClock::shared().play(); };

    // A missing row, a missing "display" column and a value that is not text all give nullopt, so
    // the string is read just when there is one.
    ScreenHooks::shared().messageDisplay = [](std::int64_t code) -> std::optional<std::string> {
        const auto row = TableMetaHelper::getRow("message", Json(code));
        if (!row) return std::nullopt;
        const auto display = row->find("display");
        if (display == row->end() || !display->is_string()) return std::nullopt;
        return display->get<std::string>();
    };
}

void installSession() {
    // These two slots serve the application's teardown; the session gets its own way to destroy
    // the dispatcher below.
    AppHooks::shared().destroySocketController = [] { SocketController::destroyInstance(); };
    AppHooks::shared().destroyMainController = [] { MainController::destroyInstance(); };
    auto& session = SocketController::hooks();
    MainController::hooks().roleUpgradeBox = [](const Json& levelUp, int) {
        // levelUp has to be a Json object, since value() throws on other types. A missing or
        // non-numeric level opens the box with 0: {"level": 12} passes 12, but {"level": "12"}
        // passes 0. The hook's second argument is ignored.
        const Json level = levelUp.value("level", Json());
        RoleUpgradeBox::open(levelUp.value("roleAttrs", Json::object()), level.is_number() ? level.get<double>() : 0);
    };
    // The session starts and ends the push dispatcher through this pair, without including its
    // class.
    session.initMainController = [] { MainController::init(); };
    session.destroyMainController = [] { MainController::destroyInstance(); };
    session.otherLogin = [] {
        // No dispatcher counts as no other login, so the session may ask before one is started or
        // after it is destroyed.
        const MainController* dispatcher = MainController::getInstance();
        return dispatcher && dispatcher->otherLogin;
    };
    session.alert = [](const std::string& text) { DialogView::alert(text); };
    session.netOffAlert = [](const std::string& text, std::function<void()> retry) {
        const auto dialog = DialogView::alert(text, ZOrderConfig::NetOffDialog);
        // The handler is attached with one(), so a single confirmation retries once. The lambda
        // keeps its own copy of retry, because the parameter is gone by the time the player
        // answers.
        if (dialog && retry) dialog->one("confirm", [retry] { retry(); });
    };
    session.message = [](const Json& code) {
        // Integers are read directly to keep their full 64-bit range; other numbers go through
        // double and lose their fraction. Null, text and the like show the toast for no code.
        if (code.is_number_integer()) {
            Tipsbox::message(code.get<std::int64_t>());
        } else if (code.is_number()) {
            Tipsbox::message(static_cast<std::int64_t>(code.get<double>()));
        } else {
            Tipsbox::message(std::nullopt);
        }
    };
}

// The main city: its scene by name, its menu widget, and what the lower layers reach of it.
void installMainCity() {
    MainScene::registerScene();
    FunctionBtns::registerClass();
    // Lower layers open the main city through this hook and need not know the scene class.
    GameHooks::shared().showMainScene = [] { MainScene::show(); };
    // Returns a plain pointer that does not keep the node alive, and null while no main scene is
    // current. Callers should ask again each time instead of storing it.
    ScreenHooks::shared().mainCity = []() -> platform::Node* {
        const auto city = MainScene::current();
        return city ? city->city() : nullptr;
    };
}

// The login, role creation and main-city scenes by name.
void installScenes() {
    // Registration comes before any entry by name; this group merely records the scenes and opens
    // none.
    LoginScene::registerScene();
    RoleScene::registerScene();
    installMainCity();
}

}  // namespace

// The item, fragment and treasure bags, refining and the skills: their stores, the treasures'
// bonuses for the guard pipeline, and the item counts and uses the shortfall prompts reach.
void Wiring::installBagModels() {
    NatureModels::setup();
    FragmentModels::setup();
    TreasureModels::setup();
    RefiningModels::setup();
    SkillModels::setup();
    // The hook receives the base Record, so the cast checks the type first. A record of another
    // class yields an empty object, which adds no bonus keys.
    GuardModels::hooks().treasureUpInfo = [](const Record& treasure, int kind) {
        const auto* held = dynamic_cast<const TreasureModels*>(&treasure);
        return held ? held->getUpInfo(kind) : Json::object();
    };
    ScreenHooks::shared().outfitCount = [](int itemId) {
        // The store's count is narrowed to int for the hook's signature.
        return static_cast<int>(NatureModels::getOutfitCount(itemId));
    };
    auto& props = PropsMiss::hooks();
    props.use = [](int itemId, std::int64_t count) { NatureModels::use(itemId, static_cast<double>(count)); };
    // Three answers are possible: nullopt when the bag holds no stack of the item, false when a
    // stack exists but cannot be used, and true when it can. The prompt can so tell "none owned"
    // from "not usable".
    props.canUse = [](int itemId) -> std::optional<bool> {
        // The item id sits in a nested record, hence the dotted path; itemId is matched against
        // that base id, not against the stack's own.
        const auto stack = NatureModels::findByAttribute("baseOutfit.id", itemId);
        if (!stack) return std::nullopt;
        return stack->canUse();
    };
}

// The spirit pets and the dungeon's chapters and levels; the fighting pet's buffs reach the cards.
void Wiring::installPetsAndDungeon() {
    FairyModels::setup();
    LevelChapterModels::setup();
    LevelModels::setup();
    // Asked at each call, so a change of the fighting pet counts the next time a card is computed,
    // without wiring the hook again.
    GuardModels::hooks().combatantUpInfo = [] { return FairyModels::combatantUpInfo(); };
}

// Models go before screens and session, whose hooks read the stores. A new group that reads a
// store belongs after the group that sets it up.
void Wiring::install() {
    installStages();
    installModels();
    installEconomyModels();
    installScreens();
    installSession();
    installScenes();
}

}  // namespace qz
