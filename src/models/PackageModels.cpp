/*
 * Holds the award lists and their claim state in one static record, outside the model's store.
 * `load` sorts the table rows first and then asks the server; the reply marks each level and login
 * row as claimed, locked or ready and counts the ready ones. Those counts and the sign flag decide
 * which of two prompt events goes to the app. Later changes come from the "role_level_up" listener
 * and from screens reporting a claim, which lower the counts themselves. The store carries the
 * refresh and error events.
 */
#include "models/PackageModels.h"

#include <algorithm>
#include <memory>

#include "lib/App.h"
#include "lib/EventArgs.h"
#include "lib/Log.h"
#include "lib/StoreRegistry.h"
#include "models/ModelRequest.h"
#include "models/RoleModels.h"
#include "data/TableMetaHelper.h"

namespace qz {

namespace {

struct State {
    Json level = Json::array(), login = Json::array(), sign = Json::array();
    Json loginNum = 0, signNum = 0, isSign = 1, onlineNum = 0;
    int levelCount = 0, loginCount = 0;
    Json data;
    // Weak, so this static state does not keep the app alive; `reset` and `load` lock it to unbind
    // the listener from the app it was bound on.
    std::weak_ptr<App> app;
    Callback levelUp;
};

State& state() {
    static State s;
    return s;
}

constexpr auto number = &ModelRequest::number;

// The table's rows ascending by the column, each given `type`.
Json sortedRows(const char* table, const char* column, const char* type) {
    std::vector<Json> rows = TableMetaHelper::getRows(table);
    // Stable, so rows with equal thresholds keep their table order. The ascending order is what
    // makes the first ready row the one with the lowest threshold.
    std::stable_sort(rows.begin(), rows.end(),
                     [column](const Json& a, const Json& b) { return number(a[column]) < number(b[column]); });
    Json out = Json::array();
    for (auto& row : rows) {
        if (type) row["type"] = type;
        out.push_back(std::move(row));
    }
    return out;
}

// A claimed-flag set as an exact 64-bit integer; a value that is none is an empty set.
std::uint64_t bitsOf(const Json& value, const char* field) {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer()) return static_cast<std::uint64_t>(value.get<std::int64_t>());
    if (value.is_number_float() || value.is_string()) {
        // The limit lies just under 2^64 (about 1.845e19), because casting a double outside the
        // target's range is undefined.
        if (const auto n = TableMetaHelper::numberOf(value); n && *n >= 0 && *n < 1.8e19)
            return static_cast<std::uint64_t>(*n);
    }
    if (!value.is_null()) printError("ROLE.openAwardUI: %s is no bit set: %s", field, value.dump());
    return 0;
}

// Bit n stands for the row with id n: bits 5 (binary 101) mean that ids 0 and 2 are claimed. Ids
// outside 0 to 63 count as unclaimed, since a shift by 64 or more is undefined.
bool claimed(std::uint64_t bits, const Json& id) {
    const double n = number(id);
    return n >= 0 && n < 64 && ((bits >> static_cast<unsigned>(n)) & 1u) != 0;
}

// Without a current role the level is 0, so unclaimed level rows with a threshold above 0 come out
// locked.
double roleLevel() {
    const auto role = RoleModels::curRole();
    return role ? number(role->field("level")) : 0;
}

// Status of every row: a claimed bit gives 2 whatever the threshold; else 1 above it, else 0 and
// counted. Returns the count.
int statuses(Json& rows, std::uint64_t bits, const char* column, double reached) {
    int count = 0;
    for (auto& row : rows) {
        if (claimed(bits, row["id"])) {
            row["status"] = PackageModels::kClaimed;
        } else if (number(row[column]) > reached) {
            row["status"] = PackageModels::kLocked;
        } else {
            row["status"] = PackageModels::kCanGet;
            ++count;
        }
    }
    return count;
}

// Returns a copy of the row, or JSON null when none is ready; changing the copy does not change
// the list.
Json firstCanGet(const Json& rows) {
    for (const auto& row : rows)
        if (number(row.value("status", Json())) == PackageModels::kCanGet) return row;
    return nullptr;
}

}  // namespace

StoreRef<PackageModels> PackageModels::setup() {
    auto ref = Model<PackageModels>::setup(kClassName, {});
    // The lists, counts and listener live outside the store, so the registered callback has to
    // clear them besides destroying the records.
    StoreRegistry::registerStore(kClassName, [] {
        PackageModels::destroyAll();
        PackageModels::reset();
    });
    return ref;
}

void PackageModels::reset() {
    State& s = state();
    // The listener must go before the state is cleared, since the handle needed to unbind it is
    // lost with the state.
    if (auto app = s.app.lock(); app && s.levelUp) app->unbind("role_level_up", s.levelUp);
    s = {};
}

const Json& PackageModels::levelAward() {
    return state().level;
}
const Json& PackageModels::loginAward() {
    return state().login;
}
const Json& PackageModels::signAward() {
    return state().sign;
}
int PackageModels::levelCount() {
    return state().levelCount;
}
int PackageModels::loginCount() {
    return state().loginCount;
}
double PackageModels::onlineNum() {
    return number(state().onlineNum);
}
const Json& PackageModels::data() {
    return state().data;
}

void PackageModels::load() {
    State& s = state();
    // A repeated load drops the earlier listener first; otherwise one level-up would run
    // `onLevelUp` once per load.
    if (auto old = s.app.lock(); old && s.levelUp) old->unbind("role_level_up", s.levelUp);
    s.levelUp = nullptr;
    if (const auto app = App::current()) {
        s.app = app;
        s.levelUp = app->bind("role_level_up", [](BaseClass&, const Args& args) {
            onLevelUp(arg<double>(args, 0, "role_level_up", "level"));
        });
    }
    s.level = sortedRows("level_award", "level", "level");
    s.sign = sortedRows("sign_award", "signNum", "sign");
    s.login = sortedRows("login_award", "login_num", "login");
    // Comes last because the reply writes its statuses into the lists filled above.
    getData();
}

void PackageModels::getData() {
    ModelRequest::send("ROLE.openAwardUI", Json::object(), [](const Json& error, const Json& reply) {
        // On failure the lists, statuses and counts stay as they are, and the store's listeners
        // get the error.
        if (ModelRequest::failed(error)) {
            store()->emit("load_error", error);
            return;
        }
        apply(reply);
    });
}

void PackageModels::apply(const Json& reply) {
    State& s = state();
    s.loginNum = reply.value("loginNum", Json(0));
    s.signNum = reply.value("signNum", Json(0));
    // A reply without `isSign` falls back to 1, which `haveSign` reads as nothing to sign for.
    s.isSign = reply.value("isSign", Json(1));
    s.onlineNum = reply.value("onlineNum", Json(0));
    s.data = reply;
    if (reply.contains("surplusTime"))
        if (const auto role = RoleModels::curRole()) role->setSurplusTime(number(reply["surplusTime"]));
    s.loginCount = statuses(s.login, bitsOf(reply.value("loginAwardStatus", Json()), "loginAwardStatus"), "login_num",
                            number(s.loginNum));
    s.levelCount =
        statuses(s.level, bitsOf(reply.value("levelAwardStatus", Json()), "levelAwardStatus"), "level", roleLevel());
    // Both counts must be set by now, as the prompt depends on them together.
    prompt();
    store()->trigger("refresh");
}

// Recounts from zero instead of adding, so the same level reported twice gives the same count.
// With rows for levels 10, 20 and 30 and the 10 already claimed, reaching 20 makes one row ready
// and leaves the 30 untouched.
void PackageModels::onLevelUp(double level) {
    State& s = state();
    s.levelCount = 0;
    for (auto& row : s.level) {
        if (number(row["level"]) > level) continue;
        if (number(row.value("status", Json())) == kClaimed) continue;
        row["status"] = kCanGet;
        ++s.levelCount;
    }
    prompt();
}

bool PackageModels::haveLogin() {
    return state().loginCount > 0;
}
bool PackageModels::haveLevel() {
    return state().levelCount > 0;
}
bool PackageModels::haveSign() {
    return number(state().isSign) == 0;
}
bool PackageModels::isNeedPrompt() {
    return haveLogin() || haveLevel() || haveSign();
}

// Sends one of the two events at every call, even if the answer has not changed, so listeners must
// accept repeats.
void PackageModels::prompt() {
    if (const auto app = App::current()) app->trigger(isNeedPrompt() ? "package_prompt" : "cancel_package_prompt");
}

// Marks the row claimed and returns a copy, or null for an unknown id. The ready count is left
// alone; `levelCountMinus` lowers it and renews the prompt.
Json PackageModels::getLevel(const Json& rowId) {
    for (auto& row : state().level) {
        if (number(row["id"]) != number(rowId)) continue;
        row["status"] = kClaimed;
        return row;
    }
    return nullptr;
}

void PackageModels::levelCountMinus() {
    state().levelCount = std::max(0, state().levelCount - 1);
    prompt();
}

void PackageModels::loginCountMinus() {
    state().loginCount = std::max(0, state().loginCount - 1);
    prompt();
}

// A null argument keeps the stored value. No prompt is raised here; `signIn` does that, so it
// belongs after this call.
void PackageModels::setSign(const Json& isSign, const Json& signNum) {
    if (!isSign.is_null()) state().isSign = isSign;
    if (!signNum.is_null()) state().signNum = signNum;
}

void PackageModels::signIn() {
    prompt();
}

// `onlineNum` plus 1 is the key of the next award: after 2 awards row 3 is returned, and JSON null
// once the table has no such row.
Json PackageModels::getOnlineAward() {
    return TableMetaHelper::getRow("online_award", Json(number(state().onlineNum) + 1)).value_or(Json());
}

void PackageModels::setOnlineNum(double n) {
    state().onlineNum = n;
    // Looks one row ahead, as `getOnlineAward` does, so the event comes as soon as the count
    // reaches the last row.
    if (!TableMetaHelper::getRow("online_award", Json(n + 1))) store()->trigger("no_online_award");
}

Json PackageModels::getFirstLevelAwardCanGet() {
    return firstCanGet(state().level);
}
Json PackageModels::getFirstLoginAwardCanGet() {
    return firstCanGet(state().login);
}

}  // namespace qz
