/*
 * Stores the account's roles and keeps the id of the one in the game, with its two timers, in a
 * single static state. Entering the game sets the id, saves the server's fields and starts the
 * timers, in that order, as each tick finds its role through the id and the stored record. Ticks
 * and setters write fields on a record and then save them. Ending the role clears the id and stops
 * the timers; set-up, destroying a role and destroying all of them go through it.
 */
#include "models/RoleModels.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "lib/App.h"
#include "lib/AppHooks.h"
#include "lib/IdKey.h"
#include "lib/Log.h"
#include "lib/Session.h"
#include "lib/StoreRegistry.h"
#include "lib/Timer.h"
#include "data/GameConfig.h"
#include "data/TableMetaHelper.h"
#include "sdk/Utils.h"

namespace qz {

namespace {

constexpr const char* kClassName = "RoleModels";

struct ModelState {
    Json curRoleId;  // null: no role has entered the game
    TimerHandle regenTimer;
    TimerHandle countDownTimer;
};

ModelState& state() {
    static ModelState kept;
    return kept;
}

double config(const char* key) {
    return GameConfig::shared().number(key);
}

// Absent counts as missing, and so does null: the wire leaves unset values out or null.
bool lacks(const Json& fields, const char* name) {
    const auto found = fields.find(name);
    return found == fields.end() || found->is_null();
}

// Turns whole values into JSON integers, so 5.0 is stored as 5 while 2.5 stays a real. The limit
// of 9e15 is just below 2^53, up to which a double holds every integer exactly.
Json wholeOrReal(double value) {
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 9e15)
        return Json(static_cast<long long>(value));
    return Json(value);
}

// The text the channel SDK gets for a value: ids and numbers without ".0", texts as they are.
std::string textOf(const Json& value) {
    if (value.is_null()) return "";
    if (auto key = idKey(value)) return *key;
    return value.dump();
}

// Without a session the request is logged and dropped, and the reply callback does not run;
// callers get no other sign of it.
void send(const std::string& service, const Json& args, Session::Reply reply) {
    Session* session = Session::current();
    if (!session) {
        printLog("ROLE", "no session: %s is not sent", service);
        return;
    }
    session->send(service, args, std::move(reply));
}

// Boolean false is the one value that means success; null, true, a text or an object all count as
// failure.
bool failed(const Json& error) {
    return !(error.is_boolean() && !error.get<bool>());
}

void raiseOnApp(const char* name) {
    if (const auto current = App::current()) current->trigger(name);
}

// The result refers into `row`, so the row must outlive its use.
const Json& rowColumn(const Json& row, const char* column, const char* table, const Json& id) {
    const auto found = row.find(column);
    if (found == row.end()) throw Error(std::string("table ") + table + ": row " + id.dump() + " has no " + column);
    return *found;
}

// Throws on a missing row or an unreadable number rather than returning 0, which would pass for
// real experience.
double expOfLevel(double lv) {
    const auto row = TableMetaHelper::getRow("role", lv, "lv");
    if (!row) throw Error("table role: no row with lv " + numberText(lv));
    const auto exp = TableMetaHelper::numberOf(rowColumn(*row, "exp", "role", row->value("id", Json())));
    if (!exp) throw Error("table role: the exp of lv " + numberText(lv) + " is no number");
    return *exp;
}

void bindEnd(Store& store) {
    // Any destroy of a role record ends the current role, whoever calls it.
    store.bind("beforeDestroy", [] { RoleModels::endCurrentRole(); });
}

}  // namespace

RoleModels::Hooks& RoleModels::hooks() {
    static Hooks kept;
    return kept;
}

// --- the model class -------------------------------------------------------------------------------

StoreRef<RoleModels> RoleModels::setup() {
    // Timers of an earlier set-up must stop before the store is set up again, since their ticks
    // look up the current role in it.
    endCurrentRole();
    StoreRef<RoleModels> ref = setup(kClassName, std::vector<std::string>(kAttributes.begin(), kAttributes.end()));
    bindEnd(*ref);
    StoreRegistry::registerStore(kClassName, [] { RoleModels::destroyAll(); });
    auto& app = AppHooks::shared();
    app.curRole = [] { return RecordPtr(curRole()); };
    app.hasLoginedRole = [] { return hasLoginedRole(); };
    return ref;
}

void RoleModels::load() {
    send("ROLE.getUserRole", Json::object(), [](const Json& error, const Json& reply) {
        if (failed(error)) return;
        const auto list = reply.find("roleList");
        // A reply without a role array is treated as an account with no roles, and the store is
        // emptied.
        const Json roles = list != reply.end() && list->is_array() ? *list : Json::array();
        refresh(roles, {{"clear", true}});
    });
}

void RoleModels::createRole(const std::string& name, int avatar) {
    send("ROLE.createUserRole", {{"name", name}, {"avatar", avatar}}, [](const Json& error, const Json& reply) {
        if (failed(error)) return;
        const auto list = reply.find("role");
        // The reply's `role` has to be a non-empty array with an object in front; otherwise
        // nothing is stored and "create_role" is not raised.
        if (list == reply.end() || !list->is_array() || list->empty() || !list->front().is_object()) {
            printLog("ROLE", "ROLE.createUserRole: the reply holds no role");
            return;
        }
        // Stored, so that the loading screen finds the new role as the first of the store.
        const Ptr made = create(list->front());
        store()->emit("create_role", RecordPtr(made));
    });
}

// Looks the id up at each call instead of keeping a pointer, so a replaced record is found. Null
// also comes back when the id is set but the store has no such record.
RoleModels::Ptr RoleModels::curRole() {
    const Json& id = state().curRoleId;
    if (!hasId(id)) return nullptr;
    return exists(id);
}

// Tests the id alone, not whether the store still holds the record.
bool RoleModels::hasLoginedRole() {
    return hasId(state().curRoleId);
}

const Json& RoleModels::curRoleId() {
    return state().curRoleId;
}

std::string RoleModels::getPresetName(int sex, std::mt19937_64& random) {
    if (sex != 0 && sex != 1) throw Error("getPresetName: the sex is 0 or 1, not " + std::to_string(sex));
    const Json& table = TableMetaHelper::getData("name");
    const auto rows = static_cast<long long>(TableMetaHelper::orderedRows("name").size());
    if (rows == 0) throw Error("table name has no rows");
    std::uniform_int_distribution<long long> pick(1, rows);
    // Both draws are made before the name is put together, which fixes their order; the operands
    // of + may be evaluated in either order, and a seeded engine could then give different names.
    // With i 7, j 42 and sex 0 the name is `first` of row 7 followed by `man` of row 42.
    const long long i = pick(random);
    const long long j = pick(random);
    auto cell = [&](long long id, const char* column) -> std::string {
        const auto row = table.find(std::to_string(id));
        if (row == table.end())
            throw Error("table name: no row " + std::to_string(id) + " (ids run 1 to the row count)");
        const Json& value = rowColumn(*row, column, "name", id);
        if (!value.is_string())
            throw Error("table name: " + std::string(column) + " of row " + std::to_string(id) + " is no text");
        return value.get<std::string>();
    };
    return cell(i, "first") + cell(j, sex == 0 ? "man" : "women");
}

void RoleModels::destroyAll(const Json& options) {
    endCurrentRole();
    Model<RoleModels>::destroyAll(options);
    bindEnd(*store());  // destroyAll dropped every listener, ours with them
}

void RoleModels::endCurrentRole() {
    state().curRoleId = nullptr;
    stopTimers();
}

bool RoleModels::timersRunning() {
    // One handle speaks for both timers, as they are started and stopped together.
    return static_cast<bool>(state().regenTimer);
}

// --- record methods --------------------------------------------------------------------------------

void RoleModels::enterGame() {
    // The captured shared pointer keeps the record alive until the reply comes.
    const Ptr self = std::static_pointer_cast<RoleModels>(this->self());
    send("ROLE.roleEnterGame", {{"roleId", id()}, {"no_loading", true}}, [self](const Json& error, const Json& reply) {
        if (failed(error)) return;
        // Set after the server's consent, so a refused entry leaves the earlier current role and
        // its timers as they were.
        state().curRoleId = self->id();
        self->load(reply);
        // Must come before the timers start: a tick reads the stored record, not this object's
        // unsaved fields.
        self->save();
        self->startTimers();
        self->trigger("roleEnterGame");
        // These stay null without an app or a user, and the SDK then gets empty texts.
        Json server_id;
        Json server_name;
        if (const auto current = App::current(); current && current->user()) {
            server_id = current->user()->field("server_id");
            server_name = current->user()->field("server_name");
        }
        Utils::shared().submitExtendData({{"roleId", textOf(self->id())},
                                          {"roleName", textOf(self->field("name"))},
                                          {"roleLevel", textOf(self->field("level"))},
                                          {"serverId", textOf(server_id)},
                                          {"serverName", textOf(server_name)}});
    });
}

void RoleModels::openRoleUI() {
    const Ptr self = std::static_pointer_cast<RoleModels>(this->self());
    send("ROLE.openRoleUI", Json::object(), [self](const Json& error, const Json& reply) {
        if (failed(error)) return;
        self->load(reply);
        self->save();
        self->trigger("open_roleui");
    });
}

// The table holds cumulative experience. At level 3 with 250 experience and 200 in the row of
// level 2, the result is {50, 200}. Level 1 has no row before it, so there all the experience
// counts as gained in the level.
std::pair<double, double> RoleModels::getCurLevelHaveExp() const {
    const double level = number("level");
    const double exp = number("exp");
    if (level <= 1) return {exp, 0};
    const double left = expOfLevel(level - 1);
    return {exp - left, left};
}

double RoleModels::getUpLevelExp() const {
    return expOfLevel(number("level"));
}

Json RoleModels::timesOf(const RoleModels& role, const char* points, const char* max, const char* next,
                         const char* recover) {
    const double have = role.number(points);
    const double most = role.number(max);
    if (have >= most) return {{"to_one_time", 0}, {"to_max_time", 0}};
    const double nextTime = role.number(next);
    // The next point takes what is left of the running countdown, and each further one a full
    // interval. With 3 of 10 points, 60 seconds left and an interval of 300, that is (10 - 3 - 1)
    // * 300 + 60 = 1860 seconds.
    const double toMax = std::max(0.0, (most - have - 1) * config(recover) + nextTime);
    return {{"to_one_time", wholeOrReal(nextTime)}, {"to_max_time", wholeOrReal(toMax)}};
}

Json RoleModels::getPowerTimes() const {
    return timesOf(*this, "power", "max_power", "power_next_time", kEnergyRecover);
}

Json RoleModels::getPhysicalTimes() const {
    return timesOf(*this, "physical", "max_physical", "physical_next_time", kPhysicalRecover);
}

void RoleModels::shopTimeChanged() {
    // A field that is missing or no number reads as 0 too, so it asks for attention just like a
    // countdown that has run out.
    raiseOnApp(number("eliteSurplusTime") != 0 && number("godSurplusTime") != 0 ? "onShopTimeChange"
                                                                                : "shop_attention");
    save();
}

void RoleModels::setEliteSurplusTime(double ms) {
    setNumber("eliteSurplusTime", ms);
    shopTimeChanged();
}

void RoleModels::setGodSurplusTime(double ms) {
    setNumber("godSurplusTime", ms);
    shopTimeChanged();
}

// Takes seconds, unlike the two shop countdowns, which are in milliseconds; `countDown` lowers
// them by 1 and 1000 to match.
void RoleModels::setSurplusTime(double seconds) {
    setNumber("surplusTime", seconds);
    save();
    trigger("onSurplusTimeChange");
}

double RoleModels::getEliteSurplusTime() const {
    return number("eliteSurplusTime");
}

double RoleModels::getGodSurplusTime() const {
    return number("godSurplusTime");
}

double RoleModels::getSurplusTime() const {
    return number("surplusTime");
}

void RoleModels::setDestinyLv(const Json& level) {
    set("destinyLv", level);
    save();
    // Called after the save, so a hook that looks up the current role finds the new level stored.
    if (const auto& hook = hooks().leaderDestinyLv) {
        hook(level);
    } else {
        printLog("ROLE", "the guard cards are not available: the leader keeps its destiny level");
    }
}

RoleModels& RoleModels::destroy(const Json& options) {
    endCurrentRole();
    Record::destroy(options);
    return *this;
}

// --- hooks of the store ----------------------------------------------------------------------------

void RoleModels::ctor(const Json& fields) {
    // Works on a copy to fill in the defaults; data that is no object gives a record made of
    // defaults alone.
    Json made = fields.is_object() ? fields : Json::object();
    if (lacks(made, "max_power")) made["max_power"] = wholeOrReal(config(kEnergyMax));
    if (lacks(made, "max_physical")) made["max_physical"] = wholeOrReal(config(kPhysicalMax));
    // A record always starts a full interval away from its next point, whatever the data says.
    made["power_next_time"] = wholeOrReal(config(kEnergyRecover));
    made["physical_next_time"] = wholeOrReal(config(kPhysicalRecover));
    for (const char* name : {"exp", "power", "physical", "reiki", "hunyu", "prestige", "animalCoin", "rookieId"}) {
        if (lacks(made, name)) made[name] = 0;
    }
    Record::ctor(made);
    // Sets a field on the record itself, so it has to follow the base constructor hook.
    copyIconHead(made);
}

void RoleModels::loaded(const Json& fields) {
    copyIconHead(fields);
}

// --- private ---------------------------------------------------------------------------------------

double RoleModels::number(const char* name) const {
    const Json* value = lookup(name);
    if (!value) return 0;
    return TableMetaHelper::numberOf(*value).value_or(0);
}

void RoleModels::setNumber(const char* name, double value) {
    set(name, wholeOrReal(value));
}

// Leaves the present icon alone when the fields name no mercenary, the table has no such row or
// the row has no icon. Partial loads therefore do not wipe it.
void RoleModels::copyIconHead(const Json& fields) {
    if (!fields.is_object() || lacks(fields, "baseMercenaryRoleId")) return;
    const auto row = TableMetaHelper::getRow("mercenary", fields["baseMercenaryRoleId"]);
    if (!row) return;
    if (const auto icon = row->find("icon_head"); icon != row->end()) set("icon_head", *icon);
}

void RoleModels::startTimers() {
    // Entering again without this would leave two pairs of timers running, and points and
    // countdowns would move at double speed.
    stopTimers();
    state().regenTimer = timer::setInterval([] { regenerate(); }, 1);
    state().countDownTimer = timer::setInterval([] { countDown(); }, 1);
}

void RoleModels::stopTimers() {
    ModelState& s = state();
    timer::clearInterval(s.regenTimer);
    timer::clearInterval(s.countDownTimer);
    // Cleared handles are what makes `timersRunning` false, so stopping the intervals alone is not
    // enough.
    s.regenTimer = {};
    s.countDownTimer = {};
}

void RoleModels::regenerateOne(RoleModels& role, const char* next, const char* points, const char* max,
                               const char* recover) {
    // A countdown of 3 becomes 2; a countdown of 1 reaches 0, restarts at the full interval and
    // gives a point in the same tick. With an interval of 300, a point thus comes on every 300th
    // tick. A missing countdown reads as 0 and restarts at once.
    const double left = role.number(next) - 1;
    if (left > 0) {
        role.setNumber(next, left);
        return;
    }
    role.setNumber(next, config(recover));
    // At the maximum the countdown keeps cycling without adding points.
    if (role.number(points) < role.number(max)) role.setNumber(points, role.number(points) + 1);
}

// Each tick works on a fresh view of what is stored now and saves what it changed, so a reply or a
// push that wrote the role (or replaced the stored record) between two ticks is never overwritten
// by values the timer held from before.
void RoleModels::regenerate() {
    const Ptr role = curRole();
    if (!role) return;
    regenerateOne(*role, "power_next_time", "power", "max_power", kEnergyRecover);
    regenerateOne(*role, "physical_next_time", "physical", "max_physical", kPhysicalRecover);
    role->save();
}

void RoleModels::countDown() {
    const Ptr role = curRole();
    if (!role) return;
    for (const char* name : {"eliteSurplusTime", "godSurplusTime"}) {
        const double ms = role->number(name);
        // The floor keeps a remainder under a second from going negative: 1500 becomes 500, then
        // 0.
        if (ms > 0) role->setNumber(name, std::max(0.0, ms - 1000));
    }
    const double surplus = role->number("surplusTime");
    // A value of 1 drops to 0 without an event; the tick after that raises "award_attention" and
    // holds the value at 0, so the event repeats each second until a new time is set. A negative
    // value is left alone and raises nothing.
    if (surplus >= 0) {
        if (surplus - 1 < 0) {
            role->setNumber("surplusTime", 0);
            role->trigger("award_attention");
        } else {
            role->setNumber("surplusTime", surplus - 1);
        }
    }
    // Repeats on every tick while either countdown is 0 or missing, so listeners must cope with
    // being called each second.
    if (role->number("eliteSurplusTime") == 0 || role->number("godSurplusTime") == 0) raiseOnApp("shop_attention");
    role->save();
}

}  // namespace qz
