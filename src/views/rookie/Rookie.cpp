/*
 * Starts new-player guides one at a time and reports them to the server. start() tests whether the
 * city is free, picks the table row and its steps, raises the running flag and opens a RookieView;
 * a guide that comes too early is left with the MainController. The flag stays up until onSave(),
 * which is called on the view's "end" or, for a row with an instance_id, on a won dungeon fight.
 * The flag and the pending save are process-wide, and reset() clears both.
 */
#include "views/rookie/Rookie.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "controllers/MainController.h"
#include "data/TableMetaHelper.h"
#include "lib/App.h"
#include "lib/Config.h"
#include "lib/Error.h"
#include "lib/Log.h"
#include "models/ModelRequest.h"
#include "scenes/MainScene.h"
#include "views/ZOrderConfig.h"
#include "views/fight/screen/FightView.h"
#include "views/rookie/RookieView.h"

namespace qz {

namespace {

constexpr const char* kTag = "ROOKIE";

struct State {
    bool running = false;
    // The save waiting for the next won dungeon fight: on that application object's bus.
    std::weak_ptr<App> saveBus;
    // The callback as bound, needed to unbind it again; empty while no save is pending.
    Callback saveOnWin;
};

State& state() {
    static State s;
    return s;
}

void dropPendingSave() {
    State& s = state();
    if (s.saveOnWin) {
        // The bus is held weakly: if that application object is gone, its bindings went with it
        // and only the fields are left to clear.
        if (const auto bus = s.saveBus.lock()) bus->unbind("on_pve_win", s.saveOnWin);
    }
    s.saveOnWin = nullptr;
    s.saveBus.reset();
}

std::vector<Json> stepsOf(const Json& rookieId) {
    std::vector<Json> steps;
    for (const Json* row : TableMetaHelper::orderedRows("step")) {
        // Compared as numbers, not as JSON values. The wanted id is a number here, so a row whose
        // `rookie` cannot be read does not match.
        if (TableMetaHelper::numberOf(row->value("rookie", Json())) == TableMetaHelper::numberOf(rookieId))
            steps.push_back(*row);
    }
    // Steps with equal ids keep their table order; an id that cannot be read sorts as 0.
    std::stable_sort(steps.begin(), steps.end(), [](const Json& a, const Json& b) {
        return TableMetaHelper::numberOf(a.value("id", Json())).value_or(0) <
               TableMetaHelper::numberOf(b.value("id", Json())).value_or(0);
    });
    return steps;
}

std::string idText(const Json& id) {
    const auto number = TableMetaHelper::numberOf(id);
    return number ? TableMetaHelper::keyOf(*number) : id.dump();
}

}  // namespace

// Only the empty string is unset among texts, so "0" counts as set, and so does an empty array or
// object.
bool Rookie::isSet(const Json& value) {
    if (value.is_null()) return false;
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0;
    if (value.is_string()) return !value.get<std::string>().empty();
    return true;
}

bool Rookie::running() {
    return state().running;
}

void Rookie::start(const Json& rookieId) {
    const auto number = TableMetaHelper::numberOf(rookieId);
    if (config().DEBUG_CLOSE_ROOKIE || !number || *number == 0) return;

    // Tested before the table is read, so an id can be parked here whose row turns out to be
    // missing when it is started again.
    if (state().running || isInBattle()) {
        printLog(kTag, "guide %s waits for the main city", idText(rookieId));
        if (MainController* dispatcher = MainController::getInstance()) {
            dispatcher->rookie = *number;
        } else {
            printLog(kTag, "no push dispatcher: guide %s is not kept", idText(rookieId));
        }
        return;
    }

    double id = *number;
    std::optional<Json> row = TableMetaHelper::getRow("rookie", id);
    // A guide not marked for the main city gives way to the next id when the city is already in
    // the open: 4 becomes 5, and 5 is also the id saved later. This happens once; the new row's
    // main_ui is not tested.
    if (row && !isSet(row->value("main_ui", Json())) && isInMainUI()) {
        id += 1;
        row = TableMetaHelper::getRow("rookie", id);
    }
    if (!row) {
        printLog(kTag, "rookie id: %s not found", TableMetaHelper::keyOf(id));
        return;
    }
    const std::vector<Json> steps = stepsOf(id);
    // Thrown before the running flag is raised, so an empty guide does not hold up later ones.
    if (steps.empty()) throw Error("rookie id:" + TableMetaHelper::keyOf(id) + "  no setps! ");

    state().running = true;
    const auto view = RookieView::create(steps);
    const Json savedId = id;
    if (isSet(row->value("instance_id", Json()))) {
        // Saved once the guide's dungeon fight is won, whether or not the overlay has ended.
        dropPendingSave();
        if (const auto bus = App::current()) {
            state().saveBus = bus;
            state().saveOnWin = bus->one("on_pve_win", [savedId] {
                // Cleared before the save, so a later dropPendingSave() does not try to unbind a
                // callback that has already fired.
                state().saveOnWin = nullptr;
                state().saveBus.reset();
                onSave(savedId);
            });
        }
    } else if (view) {
        view->one("end", [savedId] { onSave(savedId); });
    }
}

void Rookie::onSave(const Json& rookieId) {
    // The flag falls before the request goes out, so a guide started from now on is not parked
    // because of this one.
    state().running = false;
    ModelRequest::send(kSaveService, {{"rookieId", rookieId}});
}

bool Rookie::isInBattle() {
    const platform::Scene* scene = display::getRunningScene();
    return scene && scene->getTag() == FightView::FIGHT_SCENE_TAG;
}

bool Rookie::isInMainUI() {
    const platform::Scene* scene = display::getRunningScene();
    // Without a scene there is no city to point at, so the answer is no.
    if (!scene) return false;
    for (const auto& child : scene->getChildren()) {
        if (!child || !child->isVisible()) continue;
        const int z = child->getLocalZOrder();
        if (z <= ZOrderConfig::Main) continue;
        // The spinner's layer stays on the scene, shown or not, and the bulletin scrolls over the city.
        if (z == ZOrderConfig::LoadingView || z == ZOrderConfig::Bulletin || z == ZOrderConfig::CloudEffect) continue;
        return false;
    }
    return true;
}

void Rookie::reset() {
    state().running = false;
    dropPendingSave();
}

void Rookie::callMainCity(const std::string& name) {
    // A city that is gone and a scene of another class both give null here and end in the same log
    // line.
    const auto city = std::dynamic_pointer_cast<MainScene>(app().mainScene.lock());
    if (!city) {
        printLog("MAIN", "MainScene.%s is not available yet", name);
        return;
    }
    if (name == "hideBtnMenus") {
        city->hideBtnMenus();
    } else if (name == "scrollToLeft") {
        city->scrollToLeft();
    } else if (name == "scrollToRight") {
        city->scrollToRight();
    } else {
        printLog("MAIN", "MainScene.%s is not available yet", name);
    }
}

}  // namespace qz
