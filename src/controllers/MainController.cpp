/*
 * Listens to the app, the session's pushes and the session's "Global" event, and turns what
 * arrives into changes of the role, the cards and the item stores, saving each changed record.
 * Handlers check the shape of a record before they use it, and log or ignore what does not fit. A
 * pushed fight also starts a replay; while in_pvp is set, level-ups wait in levelup_results until
 * the main scene is entered again. The listeners and timers capture the dispatcher itself, so
 * release has to end them before the object goes.
 */
#include "controllers/MainController.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "data/Common.h"
#include "data/ModelRegistry.h"
#include "data/TableMetaHelper.h"
#include "lib/App.h"
#include "lib/EventArgs.h"
#include "lib/Log.h"
#include "lib/Timer.h"
#include "models/ArenaModels.h"
#include "models/GuardModels.h"
#include "models/RoleModels.h"
#include "platform/Clock.h"
#include "platform/ErrorGuard.h"
#include "platform/scene/Director.h"
#include "views/DialogView.h"
#include "views/ZOrderConfig.h"

namespace qz {

namespace {

constexpr const char* kTag = "MainController";
// Heard in two places: the constructor's lasting listener and the one-time listener that finishes
// a replay.
constexpr const char* kMainSceneEnter = "MainScene_enter";

// An empty hook yields a default result, which callers rely on: a null controller means no replay,
// and false from isInBattle means not in battle. The constexpr test lets the same template serve
// hooks that return void.
template <class F>
auto callHook(const F& hook, const char* what, auto&&... args) {
    using Result = decltype(hook(std::forward<decltype(args)>(args)...));
    if (hook) return hook(std::forward<decltype(args)>(args)...);
    printLog(kTag, "%s is not available yet", what);
    if constexpr (!std::is_void_v<Result>) return Result{};
}

// A null value counts as missing, so a null in a push never overwrites a field guarded by this
// check.
bool present(const Json& record, const char* name) {
    const auto found = record.find(name);
    return found != record.end() && !found->is_null();
}

// The entries of a pushed list; a list that is there but not a list is logged and gives none.
const Json* listOf(const Json& data, const char* push, const char* name) {
    // A missing or null list is passed over silently; only a value of the wrong type is logged.
    // The check also makes the lookup below valid, since [] on a const Json requires the key to
    // exist.
    if (!data.is_object() || !present(data, name)) return nullptr;
    const Json& list = data[name];
    if (!list.is_array()) {
        printLog(kTag, "%s: %s is not a list, nothing is applied", push, name);
        return nullptr;
    }
    return &list;
}

// An entry of a pushed list that can be applied: a record with an id; any other is logged.
bool usableEntry(const Json& entry, const char* push, std::size_t index) {
    if (entry.is_object() && present(entry, "id")) return true;
    printLog(kTag, "%s: entry %d is %s, skipped", push, static_cast<int>(index) + 1,
             entry.is_object() ? "without id" : "not a record");
    return false;
}

// Applies `apply(entry, index)` to each usable entry of the pushed list, each under the guard: one
// entry that fails does not keep the others back.
template <class F>
void eachEntry(const Json& data, const char* push, const char* name, F&& apply) {
    const Json* list = listOf(data, push, name);
    if (!list) return;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const Json& entry = (*list)[i];
        if (usableEntry(entry, push, i)) platform::guard(push, [&] { apply(entry, i); });
    }
}

// The reply fields that "Global" copies into the role, by the role's field names.
constexpr std::array<std::pair<const char*, const char*>, 8> kCurrencies = {{
    {"roleCoin", "coin"},
    {"userMoney", "userMoney"},
    {"power", "power"},
    {"physical", "physical"},
    {"reiki", "reiki"},
    {"hunyu", "hunyu"},
    {"prestige", "prestige"},
    {"animalCoin", "animalCoin"},
}};

// get throws on a value such as a string or null, so callers test is_number first.
double number(const Json& value) {
    return value.get<double>();
}

}  // namespace

// The order matters: listenToPushes binds entry i to entry i of its handler table, so a push
// added, removed or moved here needs the same change there.
const std::vector<std::string>& MainController::pushes() {
    static const std::vector<std::string> kPushes = {
        "OUTFIT.callFromServer101", "MERCENARY.callFromServer100", "FIGHT.callFromServer100", "FIGHT.callFromServer101",
        "ROLE.callFromServer101",   "ROLE.callFromServer104",      "ROLE.callFromServer106",  "LOGIN.callFromServer100",
    };
    return kPushes;
}

// The hooks belong to no single dispatcher: what is set once also serves a dispatcher made later.
MainController::Hooks& MainController::hooks() {
    static Hooks kept;
    return kept;
}

MainController::MainController() {
    fight_result = Json();
    lottery_result = Json();
    if (App* current = App::current().get()) {
        // The handle is kept so that release can cancel a call still waiting out the 0.5 s delay;
        // the callback would otherwise run on a dispatcher that has gone.
        listenTo(*current, kMainSceneEnter,
                 [this] { enterTimers_.push_back(timer::setTimeout([this] { onMainSceneEnter(); }, kEnterDelay)); });
        listenTo(*current, App::kEnterBackgroundEvent,
                 [this] { _background_time = platform::wallClock().nowSeconds(); });
        listenTo(*current, App::kEnterForegroundEvent, [this] { onEnterForeground(); });
        listenTo(*current, "pvp_end", [this] { onPvpEnd(); });
    }
    listenToPushes();
    // The handle goes to release, which must stop the interval because its callback uses this
    // object.
    _power_handle = timer::setInterval(
        [this] {
            if (App* current = App::current().get()) current->emit("timingBeltRoll", kResyncPeriod);
            syncPower();
        },
        kResyncPeriod);
}

// A destructor calls this class's own release, not an override further down; the test avoids a
// second run after an explicit release.
MainController::~MainController() {
    if (!released()) release();
}

void MainController::listenToPushes() {
    // The session is remembered as well as used, so that release can tell whether it is still the
    // current one.
    session_ = Session::current();
    if (!session_) {
        printLog(kTag, "no session: pushes are not heard");
        return;
    }
    using Handler = void (MainController::*)(const Json&);
    // Same order and same length as pushes(); the loop below runs over this table and indexes the
    // names with it.
    static const std::array<Handler, 8> kHandlers = {
        &MainController::onOutfitNew,        &MainController::onMercenaryNew,   &MainController::onShowFight,
        &MainController::onGetLotteryResult, &MainController::onRoleGoldChange, &MainController::onRoleExpChange,
        &MainController::onNewRookie,        &MainController::onOtherLogin,
    };
    for (std::size_t i = 0; i < kHandlers.size(); ++i) {
        const Handler handler = kHandlers[i];
        // The returned handle is stored with its push name, as both are needed to remove exactly
        // this listener later.
        const Callback handle = session_->listenServiceEvent(
            pushes()[i], [this, handler](BaseClass&, const Json& record) { (this->*handler)(record); });
        pushListeners_.emplace_back(pushes()[i], handle);
    }
    // "Global" is an event of the session itself, when the session is an emitter.
    if (auto* source = dynamic_cast<EventSource*>(session_)) {
        listenTo(*source, "Global",
                 [this](const Args& args) { withJsonArg(args, 0, [this](const Json& reply) { onRevData(reply); }); });
    }
}

// Can be called repeatedly; later calls return at once. The timers and listeners are ended before
// the base release, while _power_handle and session_ still hold their values.
void MainController::release() {
    if (released()) return;
    timer::clearInterval(_power_handle);
    for (const TimerHandle handle : enterTimers_) timer::clearTimeout(handle);
    enterTimers_.clear();
    // Only its own listeners: a screen's listener of the same push stays through a reconnection.
    if (session_ && Session::current() == session_) {
        for (const auto& [service, handle] : pushListeners_)
            if (handle) session_->stopListenServiceEvent(service, handle);
    }
    pushListeners_.clear();
    releaseReplay();
    // Dropping the last strong reference expires the weak one held by a pending continue function,
    // which then returns without touching this object.
    alive_.reset();
    Controller::release();
}

// Everything returns to its starting value except otherLogin, which keeps what it had.
void MainController::clearOwnFields() {
    fight_result = Json();
    lottery_result = Json();
    levelup_results.clear();
    rookie = 0;
    in_pvp = false;
    _background_time.reset();
    _power_handle = TimerHandle();
    session_ = nullptr;
}

void MainController::releaseReplay() {
    if (!replay_) return;
    // The replay is moved into a local first: replay_ is already empty if its release leads back
    // here, and the local keeps the object alive until the call returns.
    const std::shared_ptr<Controller> replay = std::move(replay_);
    replay_.reset();
    replay->release();
}

// --- app events --------------------------------------------------------------------------------------

void MainController::onEnterForeground() {
    // Each background counts on its own: the time is forgotten at every return.
    const std::optional<double> since = std::exchange(_background_time, std::nullopt);
    // The limit itself still counts as short: gone at second 1000 and back at 2200 gives 1200 and
    // a resync, back at 2201 gives a reset. A return with no recorded background also just
    // resyncs.
    if (since && platform::wallClock().nowSeconds() - *since > kBackgroundLimit) {
        // The reset ends this dispatcher, so no member may be used after it.
        if (App* current = App::current().get()) current->reset();
        return;
    }
    syncPower();
}

void MainController::onMainSceneEnter() {
    // One level-up is shown per scene entry. With two queued, the second stays for the next entry.
    // The record is taken off the queue before the popup opens, so the popup cannot find it there
    // again.
    if (!levelup_results.empty()) {
        const Json levelUp = std::move(levelup_results.front());
        levelup_results.pop_front();
        showLevelUp(levelUp);
    }
    // Zero stands for no waiting step. The slot is cleared before the hook runs, so a step starts
    // once even if the hook causes another scene entry.
    if (rookie.is_number() && number(rookie) > 0) {
        const Json step = std::exchange(rookie, 0);
        callHook(hooks().rookieStart, "Rookie.start", step);
    }
}

void MainController::showLevelUp(const Json& levelUp) {
    callHook(hooks().roleUpgradeBox, "RoleUpgradeBox", levelUp, ZOrderConfig::RoleUpBox);
}

// Unlike the "play_end" path, this neither pops a scene nor raises "fight_view_released".
void MainController::onPvpEnd() {
    // A replay laid over a running fight ends here instead of with "play_end".
    if (!replay_) return;
    releaseReplay();
    in_pvp = false;
}

// --- resync ------------------------------------------------------------------------------------------

void MainController::syncPower() {
    Session* session = Session::current();
    if (!session) {
        printLog(kTag, "no session: no resync");
        return;
    }
    // One row describes one request: the role fields to fill and the reply keys they come from.
    // For INSTANCE.getPower, maxPower goes into max_power and nextTime into power_next_time.
    struct Fields {
        const char* service;
        const char* points;
        const char* max;
        const char* next;
        const char* replyPoints;
        const char* replyMax;
    };
    static const std::array<Fields, 2> kResyncs = {{
        {"INSTANCE.getPhysical", "physical", "max_physical", "physical_next_time", "physical", "maxPhysical"},
        {"INSTANCE.getPower", "power", "max_power", "power_next_time", "power", "maxPower"},
    }};
    for (const Fields& f : kResyncs) {
        // The callback captures the row by value and not this object, so a reply that arrives
        // after the dispatcher has gone does no harm.
        session->send(f.service, {{"no_loading", true}}, [f](const Json& error, const Json& reply) {
            // Success is the literal false; a null error compares unequal to it and is treated as
            // a failure. The role is looked up only now, as it may have changed since the request
            // was sent.
            if (error != false || !RoleModels::hasLoginedRole()) return;
            const auto role = RoleModels::curRole();
            if (!role) return;
            role->set(f.points, reply.value(f.replyPoints, Json()));
            role->set(f.max, reply.value(f.replyMax, Json()));
            role->set(f.next, reply.value("nextTime", Json()));
            role->save();
        });
    }
}

// --- pushes ------------------------------------------------------------------------------------------

void MainController::onOutfitNew(const Json& data) {
    constexpr const char* kPush = "OUTFIT.callFromServer101";
    // The config id decides the kind, and the kind decides the rule: equipment is created or
    // merged, a treasure is created or removed, and the four counted kinds also have their number
    // replaced.
    eachEntry(data, kPush, "outfitList", [&](const Json& entry, std::size_t i) {
        const Json configId = entry.value("baseOutfit.id", Json());
        const std::string kind = common::getTypeByConfigId(configId);
        const bool counted =
            kind == "nature" || kind == "treasure_fragment" || kind == "mercenary_fragment" || kind == "equip_fragment";
        if (kind != "equip" && kind != "treasure" && !counted) {
            printLog(kTag, "%s: entry %d is of no kind (%s), skipped", kPush, static_cast<int>(i) + 1, configId);
            return;
        }
        const ModelHooks* models = ModelRegistry::find(kind);
        // Three things can be absent here: the registry entry, its store function and the store
        // itself. Each skips just this entry.
        const std::shared_ptr<Store> store = models && models->store ? models->store() : nullptr;
        if (!store) {
            printLog(kTag, "%s: the %s store is not available yet, entry %d skipped", kPush, kind,
                     static_cast<int>(i) + 1);
            return;
        }
        const Json& id = entry["id"];
        const Json lapNum = entry.value("lapNum", Json());
        const RecordPtr held = store->exists(id);
        if (kind == "equip") {
            if (!held) {
                // A new piece gets only its id and config id; other pushed fields, lapNum among
                // them, are not passed on.
                store->create({{"id", id}, {"baseOutfit.id", configId}});
                return;
            }
            // A piece already held keeps its enhancement, wearer and position.
            for (const auto& [name, value] : entry.items())
                if (!value.is_null()) held->set(name, value);
            held->save();
            return;
        }
        if (!held) {
            store->create({{"id", id}, {"baseOutfit.id", configId}, {"lapNum", lapNum}});
        } else if (lapNum == 0) {
            // Zero means the last one is gone. A missing lapNum is null, which does not equal 0,
            // so it never removes a record.
            held->destroy();
        } else if (counted) {
            // The pushed number is the new total and not an addition: 3 held and 5 pushed gives 5.
            // A held treasure with a number other than 0 is left unchanged.
            held->set("lapNum", lapNum);
            held->save();
        }
    });
}

void MainController::onMercenaryNew(const Json& data) {
    // Only the two ids reach the new card; the rest of the entry is dropped. reCalc follows once
    // the card exists.
    eachEntry(data, "MERCENARY.callFromServer100", "mercenaryList", [](const Json& entry, std::size_t) {
        const auto card =
            GuardModels::create({{"id", entry["id"]}, {"baseMercenary.id", entry.value("baseMercenary.id", Json())}});
        if (card) card->reCalc();
    });
}

void MainController::onShowFight(const Json& report) {
    // The report is kept before the replay is tried, so getLastFightResult can answer even when no
    // replay can be made.
    fight_result = report;
    releaseReplay();
    replay_ = callHook(hooks().newFightPvp, "FightPvp", report);
    if (!replay_) return;
    in_pvp = true;
    // Identifies this replay later without keeping it alive; a strong pointer held by its own
    // listener could stop it from being freed.
    const std::weak_ptr<Controller> made = replay_;
    // The end runs in steps: "play_end" raises "fight_play_end" with a continue function, whoever
    // listens calls that when ready, the fight scene is popped, and the next main scene entry
    // releases the replay.
    listenToOnce(*replay_, "play_end", [this, made] {
        std::function<void()> next = [this, made, alive = std::weak_ptr<bool>(alive_)] {
            if (alive.expired()) return;
            platform::Director& director = platform::Director::shared();
            // The last remaining scene is never popped.
            if (director.getSceneCount() > 1) director.popScene();
            App* current = App::current().get();
            if (!current) return;
            // The same scene entry starts the constructor's 0.5 s timer, so queued level-ups
            // appear after the replay has been released.
            listenToOnce(*current, kMainSceneEnter, [this, made] {
                in_pvp = false;
                // A newer push may have put another replay in replay_ meanwhile; that one must
                // stay.
                if (made.lock() == replay_) releaseReplay();
                trigger("fight_view_released");
            });
        };
        emit("fight_play_end", next);
    });
}

void MainController::onGetLotteryResult(const Json& data) {
    constexpr const char* kPush = "FIGHT.callFromServer101";
    const Json* list = listOf(data, kPush, "cardRewardList");
    if (!list) return;
    const Json drawn = data.value("cardRewardId", Json());
    // The result is gathered in locals and stored only at the end: one unusable entry or unknown
    // row abandons the whole push, unlike eachEntry, which skips single entries. Dropping one cell
    // would shift the positions behind it.
    Json cells = Json::array();
    int drawnIdx = 0;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const Json& entry = (*list)[i];
        if (!usableEntry(entry, kPush, i)) return;
        const auto row = TableMetaHelper::getRow("card_reward", entry["id"]);
        if (!row) {
            printLog(kTag, "%s: card_reward has no row %s, the lottery result stays as it was", kPush, entry["id"]);
            return;
        }
        const Json items = common::parseRewardItems(row->value("reward", Json()));
        // Each row gives its first item; a row without items still gives a null cell, so cell i
        // keeps matching entry i.
        cells.push_back(items.is_array() && !items.empty() ? items[0] : Json());
        // Positions count from 1, and 0 means the drawn row is not in the list. The search does
        // not stop at a match, so the last one wins: rows 5, 8, 5 with 5 drawn give 3.
        if (entry["id"] == drawn) drawnIdx = static_cast<int>(i) + 1;
    }
    lottery_result = {{"cellDatas", cells}, {"drawnIdx", drawnIdx}};
}

void MainController::onRoleGoldChange(const Json& data) {
    if (!data.is_object()) return;
    const auto role = RoleModels::curRole();
    // Without a role nothing is written, the account record included.
    if (!role) return;
    // Values replace the old ones and are not added to them; a missing field leaves its value
    // alone.
    if (present(data, "roleCoin")) role->set("coin", data["roleCoin"]);
    if (present(data, "userMoney")) role->set("userMoney", data["userMoney"]);
    role->save();
    // The account record keeps its own copy of the VIP experience.
    App* current = App::current().get();
    const RecordPtr user = current ? current->user() : nullptr;
    if (user && present(data, "vipExp")) {
        user->set("vipExp", data["vipExp"]);
        user->save();
    }
}

void MainController::onRoleExpChange(const Json& data) {
    // A missing isLeader reads as null and is ignored like any value other than 1.
    if (!data.is_object() || data.value("isLeader", Json()) != 1) return;
    const auto role = RoleModels::curRole();
    if (!role) return;
    const Json level = data.value("level", Json());
    // This must come before the loop that writes the new level, or the two would be equal and no
    // level-up would be seen. Role level 9 and pushed level 10 count as one; an equal or lower
    // level is written without a popup.
    if (level.is_number() && role->field("level").is_number() && number(role->field("level")) < number(level)) {
        if (App* current = App::current().get()) current->emit("role_level_up", level);
        // roleAttrs shows the role as it was before this push, beside the new level.
        const Json levelUp = {{"roleAttrs", role->attributes()}, {"level", level}};
        if (in_pvp) {
            levelup_results.push_back(levelUp);
        } else {
            showLevelUp(levelUp);
        }
    }
    for (const char* name : {"exp", "level", "power", "max_power"})
        if (present(data, name)) role->set(name, data[name]);
    role->save();

    // The role is already saved at this point, so an unknown card costs only the card's own
    // update. The card takes exp and level, not the power fields.
    const auto leader = GuardModels::exists(data.value("id", Json()));
    if (!leader) {
        printLog(kTag, "ROLE.callFromServer104: the leader card %s is not held, the card is not updated",
                 data.value("id", Json()));
        return;
    }
    if (present(data, "exp")) leader->set("exp", data["exp"]);
    if (present(data, "level")) leader->set("level", data["level"]);
    leader->save();
    leader->reCalc();
}

void MainController::onNewRookie(const Json& data) {
    if (!data.is_object() || !present(data, "rookieId")) return;
    const Json step = data["rookieId"];
    // The step is saved into the role even when its start has to wait.
    if (const auto role = RoleModels::curRole()) {
        role->set("rookieId", step);
        role->save();
    }
    if (callHook(hooks().isInBattle, "Rookie.isInBattle")) {
        // There is one slot, so a later step replaces one still waiting; onMainSceneEnter starts
        // it.
        rookie = step;
        return;
    }
    callHook(hooks().rookieStart, "Rookie.start", step);
}

void MainController::onOtherLogin(const Json&) {
    // The record's content is not read: the arrival of the push is enough. The confirm callback
    // captures nothing, so it still works if the dispatcher is released while the dialog is open.
    otherLogin = true;
    const auto dialog = DialogView::alert(kOtherLoginText, ZOrderConfig::OtherLoginDialog);
    if (dialog)
        dialog->one("confirm", [] {
            if (App* current = App::current().get()) current->exit();
        });
}

void MainController::onRevData(const Json& reply) {
    // This runs for every "Global" reply, including those before a role is chosen, which are left
    // alone.
    if (!reply.is_object() || !RoleModels::hasLoginedRole()) return;
    const auto role = RoleModels::curRole();
    if (!role) return;
    bool copied = false;
    // A missing field is normal and stays silent; only a value that is present but not a number is
    // logged.
    const auto usable = [&](const char* name) {
        if (!present(reply, name)) return false;
        if (reply[name].is_number()) return true;
        printLog(kTag, "Global: %s is not a number, not copied", name);
        return false;
    };
    for (const auto& [from, to] : kCurrencies) {
        if (!usable(from)) continue;
        role->set(to, reply[from]);
        copied = true;
    }
    // The two remaining-time values go through the role's own setters instead of set.
    if (usable("eliteSurplusTime")) {
        role->setEliteSurplusTime(number(reply["eliteSurplusTime"]));
        copied = true;
    }
    if (usable("godSurplusTime")) {
        role->setGodSurplusTime(number(reply["godSurplusTime"]));
        copied = true;
    }
    // Most of the cost is avoided for replies without these fields, as the role is saved only
    // after a copy.
    if (copied) role->save();
    // Independent of the copying above: a reply with no currency can still raise this event.
    if (reply.value("isMoneyOne", Json()) == 1) {
        if (App* current = App::current().get()) current->trigger("hide_first_sp");
    }
}

std::pair<Json, Json> MainController::getLastFightResult() {
    // info stays null without a fight; the first assignment below turns it into an object.
    Json info;
    if (fight_result.is_object()) {
        const auto role = RoleModels::curRole();
        const Json victory = fight_result.value("victory", Json());
        // A null victory is never a win. The rival is the other side: the failure entry after a
        // win, the victory entry after a loss.
        const bool win = role && !victory.is_null() && victory == role->id();
        info["win"] = win;
        info["rival"] = win && present(fight_result, "failure") ? fight_result["failure"] : victory;
        const Json award = common::parseReward(fight_result.value("award", Json()));
        info["award"] = award;
        info["fragmentItem"] = Json();
        // Only the first treasure fragment among the award's items is reported; otherwise
        // fragmentItem stays null.
        if (award.is_object() && award.contains("items")) {
            for (const Json& item : award["items"]) {
                if (common::getTypeByConfigId(item.value("id", Json())) == "treasure_fragment") {
                    info["fragmentItem"] = item;
                    break;
                }
            }
        }
        // The challenge key is left out altogether when the arena holds no role info, so readers
        // must test for it.
        const Json& roleInfo = ArenaModels::roleInfo();
        if (roleInfo.is_object() && !roleInfo.empty()) {
            info["challenge"] = {{"ranking", roleInfo.value("ranking", Json())},
                                 {"prevRanking", roleInfo.value("prevRanking", Json())}};
        }
    }
    // The lottery result is handed over once: a second call gives null for it, while the fight
    // info can be read again.
    return {info, std::exchange(lottery_result, Json())};
}

}  // namespace qz
