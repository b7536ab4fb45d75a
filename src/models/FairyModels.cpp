/*
 * Keeps the player's pets in a store and rebuilds their stats from the `animal`, `animal_evolve`
 * and `animal_exp` tables. Server records come in through `addPets`, from the reply to `load` or
 * from the push, and `buildFields` turns a record into a pet: base row, then realm data, then
 * level growth. Level and realm requests change the pet when the reply arrives, rerun the growth
 * step, save, and then have the fighting cards recalculated if this pet is the combatant. The
 * level cap is one static number shared by all pets; it is 0 until `load` sets it, so level
 * previews depend on `load` having run.
 */
#include "models/FairyModels.h"

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

#include "data/Common.h"
#include "data/TableMetaHelper.h"
#include "lib/App.h"
#include "lib/EventArgs.h"
#include "lib/IdKey.h"
#include "lib/Log.h"
#include "lib/StoreRegistry.h"
#include "models/AttrCache.h"
#include "models/GuardModels.h"
#include "models/GuardTables.h"
#include "models/HeldCount.h"
#include "models/ModelReply.h"
#include "models/ModelRequest.h"
#include "models/RoleModels.h"
#include "models/SkillModels.h"

namespace qz {

namespace {

constexpr const char* kClassName = "FairyModels";
constexpr const char* kTag = "FAIRY";
constexpr const char* kPush = "ANIMAL.callFromServer100";
// Ids from this one up are left out of the handbook, though the other table lookups still find
// them.
constexpr double kFirstNonCollectable = 100;

double num(const Json& record, const char* name) {
    return ModelReply::numberAt(record, name);
}

const Json& col(const Json& record, const char* name) {
    return ModelReply::at(record, name);
}

// Falls back to the JSON text when the value yields no key, so an error message can be built even
// for a null id.
std::string shown(const Json& value) {
    return idKey(value).value_or(value.dump());
}

// Throws on an unknown id. `addPets` looks the row up beforehand so that one unknown pet is
// skipped and doesn't stop the whole batch.
const Json& animalRow(const Json& configId) {
    const Json* row = GuardTables::row("animal", configId);
    if (!row) throw Error("animal row not found: " + shown(configId));
    return *row;
}

std::vector<const Json*> evolveRows(const Json& configId) {
    std::vector<const Json*> out;
    const auto key = idKey(configId);
    // Without the `key` test, a config id that yields no key would equal any row whose `animal_id`
    // yields none, since two empty optionals compare equal.
    for (const Json* row : TableMetaHelper::orderedRows("animal_evolve"))
        if (key && idKey(col(*row, "animal_id")) == key) out.push_back(row);
    return out;
}

const Json* evolveRow(const Json& configId, double realm) {
    for (const Json* row : evolveRows(configId))
        if (num(*row, "evolve_level") == realm) return row;
    return nullptr;
}

// Gives null when the table has no such level, and the callers differ on it:
// `getLevelUpConsumption` counts it as 0, `getLevelUpEarnings` stops climbing there.
const Json* expRow(double quality, double lv) {
    for (const Json* row : TableMetaHelper::orderedRows("animal_exp"))
        if (num(*row, "quality") == quality && num(*row, "lv") == lv) return row;
    return nullptr;
}

// Writes `realm`, `maxRealm` and `evoInfo` together, as `growthOf` later reads its growth from
// `evoInfo`. It can throw after `realm` is already written, so callers hand it a working copy and
// not a stored pet.
void setRealmOf(Json& pet, double realm) {
    const Json& configId = col(pet, "baseAnimal.id");
    const std::string where = numberText(realm) + ", " + shown(configId);
    pet["realm"] = ModelReply::numberJson(realm);
    const auto rows = evolveRows(configId);
    if (rows.empty()) throw Error("table row not found in animal_evolve: " + where);
    double top = realm;
    // With evolve rows at levels 0 to 3, `maxRealm` becomes 3 whatever the present realm is.
    for (const Json* row : rows) top = std::max(top, num(*row, "evolve_level"));
    pet["maxRealm"] = ModelReply::numberJson(top);
    const Json* row = evolveRow(configId, realm);
    if (!row) throw Error("table row not found in animal_evolve:" + where);
    pet["evoInfo"] = *row;
}

// Buff entries of `base` with each growth entry times n joined to the entry of the same name and
// kind, or appended.
Json mergeBuffs(Json base, const Json& growth, double n) {
    // Example: a base entry of value 10 and a matching growth entry of value 2 with n = 4 give 18.
    // `base` is taken by value, so the caller's entries stay as they were.
    for (const Json& g : growth) {
        const double add = num(g, "value") * n;
        auto same = std::find_if(base.begin(), base.end(), [&](const Json& e) {
            return col(e, "name") == col(g, "name") && num(e, "type") == num(g, "type");
        });
        if (same != base.end()) {
            (*same)["value"] = ModelReply::numberJson(num(*same, "value") + add);
        } else {
            // The appended entry holds the growth times n, not the raw growth. A later growth
            // entry of the same name and type finds it and adds to it.
            Json entry = g;
            entry["value"] = ModelReply::numberJson(add);
            base.push_back(std::move(entry));
        }
    }
    return base;
}

Json scaled(const Json& sums, double k) {
    Json out = Json::object();
    for (const auto& [name, value] : sums.items()) out[name] = ModelReply::numberJson(ModelReply::numberOr(value) * k);
    return out;
}

// Growth for one level, stats first and buffs second. It needs `evoInfo`, so `setRealmOf` must
// have run on the pet.
std::pair<Json, Json> growthOf(const Json& pet) {
    const Json& evo = col(pet, "evoInfo");
    return {AttrCache::up(col(evo, "basis_info")), AttrCache::entries(col(evo, "basis_buff"))};
}

// Sets each stat to base + growth * (level - 1): a base of 100 with growth 5 at level 11 gives
// 150. At level 1 there is no growth, so the pet is left exactly as it came in.
void levelsUp(Json& pet) {
    const double n = num(pet, "level") - 1;
    if (n == 0) return;
    // Going back to the table values first lets this run again after each level or realm change
    // without stacking the earlier growth. `id` is skipped because the row's is the config id,
    // while the pet's is its own.
    for (const auto& [name, value] : animalRow(col(pet, "baseAnimal.id")).items())
        if (name != "id") pet[name] = value;
    const auto [growth, buffGrowth] = growthOf(pet);
    for (const auto& [name, value] : growth.items()) {
        // A growth entry for a stat the pet lacks is logged and dropped, not created.
        if (!pet.contains(name)) {
            printLog(kTag, "attr not set:\"%s\"", name);
            continue;
        }
        pet[name] = ModelReply::numberJson(num(pet, name.c_str()) + ModelReply::numberOr(value) * n);
    }
    // Starts from the `buff_attr` column and not from the present `buffAttrs`, for the same
    // reason: growth already merged in must not be counted twice.
    pet["buffAttrs"] = mergeBuffs(AttrCache::entries(col(pet, "buff_attr")), buffGrowth, n);
}

// Only the first item of the `piece` column counts. The result is null when the column holds none,
// and callers test for that.
Json pieceItem(const Json& row) {
    const Json items = common::parseRewardItems(col(row, "piece"));
    if (!items.is_array() || items.empty()) return Json();
    return items.front();
}

// The callback is kept because unbinding needs the one that was bound. The app is held weakly, so
// this static state doesn't keep it alive.
struct State {
    ModelRequest::Listener push;
    std::weak_ptr<App> app;
    Callback levelUp;
};

State& state() {
    static State kept;
    return kept;
}

// If the app is already gone there is nothing to unbind from, and only the kept handles are
// cleared.
void forgetListeners() {
    State& s = state();
    ModelRequest::stop(s.push);
    if (auto app = s.app.lock(); app && s.levelUp) app->unbind("role_level_up", s.levelUp);
    s.levelUp = nullptr;
    s.app.reset();
}

void listen() {
    // Dropping the old listeners first keeps a second `load` from handling each push twice.
    forgetListeners();
    State& s = state();
    ModelRequest::listen(s.push, kPush, [](BaseClass&, const Json& record) { FairyModels::addPets(record, kPush); });
    // With no current app the cap stays at the value `load` gave it.
    if (const auto app = App::current()) {
        s.app = app;
        s.levelUp = app->bind("role_level_up", [](BaseClass&, const Args& args) {
            FairyModels::maxLevel() = arg<double>(args, 0, "role_level_up", "level");
        });
    }
}

}  // namespace

// --- the model class ---------------------------------------------------------------------------------

std::vector<std::string> FairyModels::attributeNames() {
    std::vector<std::string> names = TableMetaHelper::getKeys("animal");
    for (const char* name :
         {"id", "baseAnimal.id", "level", "realm", "exp", "status", "buffAttrs", "maxRealm", "evoInfo"})
        names.emplace_back(name);
    // `id` is both a table column and in the list above, so duplicates have to be removed.
    return ModelReply::unique(std::move(names));
}

StoreRef<FairyModels> FairyModels::setup() {
    auto ref = Model<FairyModels>::setup(kClassName, attributeNames());
    maxLevel() = 0;
    StoreRegistry::registerModel<FairyModels>(kClassName);
    return ref;
}

void FairyModels::destroyAll(const Json& options) {
    maxLevel() = 0;
    // The listeners go before the store does, since the push handler adds pets to it.
    forgetListeners();
    Model<FairyModels>::destroyAll(options);
}

// Orders by config id, then by the pet's own id, so two pets of one kind keep a fixed order.
bool FairyModels::comparator(const FairyModels& a, const FairyModels& b) {
    const double x = ModelReply::numberOr(a.field("baseAnimal.id")), y = ModelReply::numberOr(b.field("baseAnimal.id"));
    if (x != y) return x < y;
    return ModelReply::numberOr(a.field("id")) < ModelReply::numberOr(b.field("id"));
}

// Returned by reference because `setup`, `load` and the level-up listener assign through it.
double& FairyModels::maxLevel() {
    static double level = 0;
    return level;
}

// Takes two kinds of input, told apart by `baseAnimal.id`. A server entry is laid over its table
// row, so `id` ends up as the pet's own id. A bare `animal` row becomes a preview: its id moves to
// `baseAnimal.id`, and it gets id 0, level 1 and realm 0.
Json FairyModels::buildFields(const Json& fields) {
    Json pet;
    if (fields.contains("baseAnimal.id")) {
        pet = animalRow(fields["baseAnimal.id"]);
        for (const auto& [name, value] : fields.items()) pet[name] = value;
        pet.erase("crit");
    } else {
        pet = fields;
        pet["baseAnimal.id"] = col(fields, "id");
        pet["id"] = 0;
        pet["level"] = 1;
        pet["realm"] = 0;
        pet["exp"] = 0;
        pet["status"] = 0;
    }
    // The order matters: `levelsUp` needs the `evoInfo` set here, and `buffAttrs` must be filled
    // before it because it returns early at level 1.
    setRealmOf(pet, num(pet, "realm"));
    pet["buffAttrs"] = AttrCache::entries(col(pet, "buff_attr"));
    levelsUp(pet);
    return pet;
}

void FairyModels::ctor(const Json& fields) {
    if (fields.is_object()) {
        construct(buildFields(fields));  // built here: moved in, not copied
    } else {
        Record::ctor(fields);
    }
}

void FairyModels::load() {
    // The cap and the listeners are in place before the request goes out, so a push that arrives
    // ahead of the reply is still handled.
    maxLevel() = GuardModels::roleLevel();
    listen();
    // Static, so the reply handler can use it without a capture after this call has returned.
    static const std::string service = "ANIMAL.openAnimalUI";
    ModelReply::send(kTag, service, Json::object(), [](const Json& error, const Json& reply) {
        if (ModelReply::failed(error)) {
            store()->emit("load_error", error);
            return;
        }
        addPets(reply, service);
    });
}

// A malformed entry throws before `refresh` is reached, so a bad batch leaves the store untouched.
// A well-formed entry for an unknown animal is only logged and skipped.
void FairyModels::addPets(const Json& reply, const std::string& service) {
    Json list = Json::array();
    for (const Json& entry : ModelReply::list(reply, service, "animalList")) {
        if (!entry.is_object()) throw Error(service + ": an entry of animalList is no record");
        for (const char* name : {"id", "baseAnimal.id", "level", "exp", "realm", "status"}) {
            const auto found = entry.find(name);
            // Booleans are turned away by name; beyond that, whatever `numberOf` can read as a
            // number passes.
            if (found == entry.end() || found->is_boolean() || !TableMetaHelper::numberOf(*found))
                throw Error(service + ": animalList." + name + " is missing or no number");
        }
        const Json& configId = entry["baseAnimal.id"];
        if (!GuardTables::row("animal", configId)) {
            printLog(kTag, "animal row not found: %s", shown(configId));
            continue;
        }
        list.push_back(entry);
    }
    refresh(list);
}

// Status 1 marks the fighting pet. `goIntoBattle` clears the others, so taking the first match is
// enough; null means no pet fights.
FairyModels::Ptr FairyModels::getCombatant() {
    const auto found = select([](const FairyModels& p) { return ModelReply::numberOr(p.field("status")) == 1; });
    return found.empty() ? nullptr : found.front();
}

std::optional<Json> FairyModels::combatantUpInfo() {
    const auto pet = getCombatant();
    if (!pet) return std::nullopt;
    return pet->getUpInfo();
}

FairyModels::List FairyModels::getHandbook() {
    List list;
    for (const Json* row : TableMetaHelper::orderedRows("animal")) {
        const double id = num(*row, "id");
        if (id >= kFirstNonCollectable) continue;
        // One pet stands for its kind here, so owning two of the same kind still gives one entry.
        // `got` is set on the owned pet itself, while the unowned branch builds a new preview on
        // each call.
        const auto owned = findByAttribute("baseAnimal.id", col(*row, "id"));
        if (owned) {
            owned->set("got", true);
            list.push_back(owned);
        } else {
            auto pet = make(*row);
            pet->set("got", false);
            list.push_back(pet);
        }
    }
    return list;
}

// Places count the owned pets too: if the first two are owned and the third has enough pieces, the
// result is {3}. Holding exactly the needed count is enough.
std::vector<std::size_t> FairyModels::getCompoundList() {
    std::vector<std::size_t> out;
    const auto book = getHandbook();
    for (std::size_t i = 0; i < book.size(); ++i) {
        if (book[i]->field("got") == true) continue;
        const Json piece = pieceItem(book[i]->attributes());
        if (piece.is_null()) continue;
        if (HeldCount::of(col(piece, "id")) >= num(piece, "count")) out.push_back(i + 1);
    }
    return out;
}

// Searches the whole table without the handbook's id limit, and the first row in table order wins.
std::optional<std::pair<Json, double>> FairyModels::getPieceBindingFairy(const Json& itemId) {
    const auto key = idKey(itemId);
    for (const Json* row : TableMetaHelper::orderedRows("animal")) {
        const Json piece = pieceItem(*row);
        if (!piece.is_null() && idKey(col(piece, "id")) == key) return std::make_pair(*row, num(piece, "count"));
    }
    return std::nullopt;
}

Json FairyModels::getNaturesForDevouring() {
    Json list = Json::array();
    for (int id : {170002, 170003, 170004}) {
        auto row = TableMetaHelper::getRow("nature", id);
        if (!row) throw Error("nature row not found: " + std::to_string(id));
        const Json reward = common::parseReward(col(*row, "award"));
        // An award that isn't a record counts as 0 experience. The coin cost equals the
        // experience, one coin a point, so an item worth 500 costs 500.
        const double exp = reward.is_object() ? num(reward, "animalExp") : 0;
        (*row)["count"] = ModelReply::numberJson(HeldCount::of(id));
        (*row)["animalExp"] = ModelReply::numberJson(exp);
        (*row)["costCoin"] = ModelReply::numberJson(exp);
        list.push_back(std::move(*row));
    }
    return list;
}

// --- a pet ---------------------------------------------------------------------------------------------

bool FairyModels::isCombatant() const {
    return ModelReply::numberOr(field("status")) == 1;
}

Json FairyModels::getUpInfo() const {
    return common::getAttrsUpInfo(field("buffAttrs"));
}

// The column reads "id:unlock#id:unlock". For "301:1#302:20" a pet at level 10 has 301 open and
// 302 locked; 302 opens at exactly level 20.
Json FairyModels::getSkills() const {
    Json list = Json::array();
    const Json& text = field("skill");
    // A column with a single skill may hold a plain number, which is turned to text below. Any
    // other type means no skills.
    if (!text.is_string() && !text.is_number()) return list;
    const double level = ModelReply::numberOr(field("level"), 1);
    for (const auto& entry : common::splitList(text.is_string() ? text.get<std::string>() : shown(text), "#")) {
        const auto parts = common::splitList(entry, ":");
        if (parts.empty()) continue;
        const auto id = TableMetaHelper::numberOf(Json(parts[0]));
        if (!id) throw Error("animal " + shown(field("baseAnimal.id")) + ": skill entry is no number: " + entry);
        // An entry with no unlock part gets 0, so it is open from the start.
        const Json unlock = parts.size() > 1 ? Json(parts[1]) : Json(0);
        list.push_back({{"id", ModelReply::numberJson(*id)},
                        {"lock", level < ModelReply::numberOr(unlock)},
                        {"unlockLv", unlock}});
    }
    return list;
}

std::vector<SkillModels::Ptr> FairyModels::getSkillInfos() const {
    std::vector<SkillModels::Ptr> list;
    const auto base = idKey(field("base_skill"));
    for (const Json& skill : getSkills()) {
        auto info = SkillModels::find(skill["id"]);
        for (const char* name : {"lock", "unlockLv"})
            if (!info->lookup(name)) info->set(name, skill[name]);
        // Testing `base` first makes the flag false for each skill when the pet has no base skill.
        info->set("isBase", base && idKey(skill["id"]) == base);
        list.push_back(std::move(info));
    }
    return list;
}

Json FairyModels::getPieceInfo() const {
    Json piece = pieceItem(attributes());
    if (piece.is_null()) return piece;
    piece["ownCount"] = ModelReply::numberJson(HeldCount::of(col(piece, "id")));
    return piece;
}

std::pair<Json, Json> FairyModels::getNextLevelUpInfo() const {
    if (ModelReply::numberOr(field("level"), 1) > maxLevel()) printError("level beyond evolve limit");
    return growthOf(attributes());
}

// The table's experience is a running total up to the end of each level. If level 4 ends at 1000
// and level 5 at 1500, a level 5 pet with 1200 gives a span of 500 and 200 inside it. `level`
// changes only which rows are read; the experience is still the pet's.
std::tuple<double, double, double> FairyModels::getLevelUpConsumption(std::optional<double> level) const {
    const double lv = level.value_or(ModelReply::numberOr(field("level"), 1));
    const double exp = ModelReply::numberOr(field("exp"));
    // At the cap both numbers are the same, so progress shows as full.
    if (maxLevel() <= lv) return {exp, exp, maxLevel()};
    const double quality = ModelReply::numberOr(field("quality"));
    const Json* before = expRow(quality, lv - 1);
    const Json* at = expRow(quality, lv);
    // Level 1 has no row before it in the usual case, and its span then starts from 0.
    const double e1 = before ? num(*before, "exp") : 0;
    const double e2 = at ? num(*at, "exp") : 0;
    return {e2 - e1, exp - e1, maxLevel()};
}

// Climbs from the present level while the running total passes each level's end, then multiplies
// the growth per level by the levels gained. The result is the gain alone, not the new stats, and
// the pet is not changed.
FairyModels::Gains FairyModels::getLevelUpEarnings(double gained) const {
    const double level = ModelReply::numberOr(field("level"), 1);
    const double quality = ModelReply::numberOr(field("quality"));
    const double total = ModelReply::numberOr(field("exp")) + gained;
    double reached = level;
    for (double lv = level; lv < maxLevel(); ++lv) {
        const Json* row = expRow(quality, lv);
        if (!row) {
            printLog(kTag, "row not found in \"animal_exp\":lv-%s, quality-%s", numberText(lv), numberText(quality));
            break;
        }
        // The total must exceed the row's value: if level 5 ends at 1500, a total of 1500 stays at
        // 5 and 1501 reaches 6.
        if (num(*row, "exp") >= total) break;
        reached = lv + 1;
    }
    const double k = reached - level;
    const auto [growth, buffGrowth] = growthOf(attributes());
    Json buffs = Json::array();
    for (Json entry : buffGrowth) {
        entry["value"] = ModelReply::numberJson(num(entry, "value") * k);
        buffs.push_back(std::move(entry));
    }
    return {scaled(growth, k), buffs, k};
}

// Unlike `getLevelUpEarnings`, this gives whole values at the present level and not the
// difference: a base of 100 with growth 8 in the next realm gives 180 at level 11. The third value
// is the top realm, and at the top the stats and buffs are empty.
FairyModels::Gains FairyModels::getNextRealmUpInfo() const {
    const double next = ModelReply::numberOr(field("realm")) + 1;
    const double top = ModelReply::numberOr(field("maxRealm"));
    if (next > top) return {Json::object(), Json::array(), top};
    const Json* row = evolveRow(field("baseAnimal.id"), next);
    if (!row)
        throw Error("table row not found in animal_evolve:" + numberText(next) + ", " + shown(field("baseAnimal.id")));
    const Json& base = animalRow(field("baseAnimal.id"));
    const double n = ModelReply::numberOr(field("level"), 1) - 1;
    Json stats = Json::object();
    for (const auto& [name, value] : AttrCache::up(col(*row, "basis_info")).items())
        stats[name] = ModelReply::numberJson(num(base, name.c_str()) + ModelReply::numberOr(value) * n);
    Json buffs = mergeBuffs(AttrCache::entries(col(base, "buff_attr")), AttrCache::entries(col(*row, "basis_buff")), n);
    return {stats, buffs, top};
}

// The cost is read from the present realm's row, the one held in `evoInfo`. Among currency items
// only coin gets an `ownCount`, which is 0 without a current role.
std::pair<Json, double> FairyModels::getEvolveConsumption() const {
    const Json& cost = col(field("evoInfo"), "spent_coin");
    Json items = cost.is_null() ? Json::array() : common::parseRewardItems(cost);
    double last = 0;
    const auto role = RoleModels::curRole();
    for (Json& item : items) {
        if (col(item, "type") == "reward") {
            if (col(item, "key") == "coin") item["ownCount"] = role ? role->get("coin") : Json(0);
            continue;
        }
        item["ownCount"] = ModelReply::numberJson(HeldCount::of(col(item, "id")));
        // Overwritten by each later item, so item counts of 5 and then 8 return 8. It stays 0 when
        // the cost is currency only.
        last = num(item, "count");
    }
    return {items, last};
}

// Works on a copy, so a realm missing from the table throws before the pet is touched. The stats
// still follow the old realm until `makeLevelsUp` runs.
void FairyModels::setRealm(double realm) {
    Json pet = attributes();
    setRealmOf(pet, realm);
    for (const char* name : {"realm", "maxRealm", "evoInfo"}) set(name, pet[name]);
}

void FairyModels::makeLevelsUp() {
    Json pet = attributes();
    levelsUp(pet);
    // The pet's identity fields are left alone; the rest is written back from the rebuilt copy.
    for (const auto& [name, value] : pet.items())
        if (name != "id" && name != "cid") set(name, value);
}

// Does nothing for a pet that isn't fighting, since only the combatant's buffs reach the cards.
// The sort comes last so that it sees the recalculated cards.
void FairyModels::reinforceTeam() const {
    if (!isCombatant()) return;
    for (const auto& card :
         GuardModels::select([](const GuardModels& c) { return ModelReply::numberOr(c.field("status")) == 1; }))
        card->reCalc();
    GuardModels::sort();
}

// --- requests ------------------------------------------------------------------------------------------

void FairyModels::upLevel(bool fiveLevels) {
    // The handler holds the pet by shared pointer, so it lives until the reply comes. The new
    // level must be set before `makeLevelsUp`, which reads it, and the cards are recalculated
    // last, from the finished buffs.
    const Ptr self = std::static_pointer_cast<FairyModels>(this->self());
    static const std::string service = "ANIMAL.upLevel";
    ModelReply::send(kTag, service, {{"id", id()}, {"type", fiveLevels ? 2 : 1}},
                     [self](const Json& error, const Json& reply) {
                         if (ModelReply::failed(error)) return;
                         const double level = ModelReply::number(reply, service, "level");
                         const double exp = ModelReply::number(reply, service, "exp");
                         self->set("level", ModelReply::numberJson(level));
                         self->set("exp", ModelReply::numberJson(exp));
                         self->makeLevelsUp();
                         self->save();
                         self->reinforceTeam();
                     });
}

void FairyModels::upRealm() {
    const Ptr self = std::static_pointer_cast<FairyModels>(this->self());
    static const std::string service = "ANIMAL.upRealm";
    ModelReply::send(kTag, service, {{"id", id()}}, [self](const Json& error, const Json& reply) {
        if (ModelReply::failed(error)) return;
        const double realm = ModelReply::number(reply, service, "realm");
        // The realm goes first because the growth that `makeLevelsUp` applies comes from the new
        // `evoInfo`.
        self->setRealm(realm);
        self->makeLevelsUp();
        self->save();
        self->reinforceTeam();
    });
}

void FairyModels::goIntoBattle() {
    const Ptr self = std::static_pointer_cast<FairyModels>(this->self());
    ModelReply::send(kTag, "ANIMAL.setStatus", {{"id", id()}}, [self](const Json& error, const Json&) {
        if (ModelReply::failed(error)) return;
        // The others are taken out before this pet gets status 1, so `getCombatant` never finds
        // two here. The status must also be set before `reinforceTeam`, which returns at once for
        // a pet that isn't fighting.
        for (const auto& other :
             select([](const FairyModels& p) { return ModelReply::numberOr(p.field("status")) == 1; }))
            if (!other->eql(self)) other->updateAttribute("status", 0);
        self->set("status", 1);
        self->save();
        self->reinforceTeam();
    });
}

// Sends the config id and not the pet's own id, so it works on an unowned handbook entry. No reply
// handler is passed; pets enter the store through `addPets`.
void FairyModels::compound() const {
    ModelReply::send(kTag, "ANIMAL.compoundAnimal", {{"num", 1}, {"baseAnimalId", field("baseAnimal.id")}});
}

}  // namespace qz
