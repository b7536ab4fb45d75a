/*
 * Keeps the team as small records that share their id with a card in `GuardModels`, where status 1
 * marks a member and status 2 a buddy. Placing, removing and binding all ask the server first and
 * change local state only in a successful reply. Such a reply updates the team record, the card's
 * own copy of status and slot, and then the card's computed values through `reCalc`. Items belong
 * to a slot number and not to a card, so the binding checks compare an item's `position` with the
 * record's `indexItem`. Events are sent last, when these updates are done.
 */
#include "models/EmbattleModels.h"

#include <cmath>
#include <utility>

#include "data/ModelRegistry.h"
#include "data/TableMetaHelper.h"
#include "lib/IdKey.h"
#include "lib/Log.h"
#include "lib/StoreRegistry.h"
#include "models/EquipModels.h"
#include "models/GuardModels.h"
#include "models/ModelReply.h"
#include "models/RoleModels.h"

namespace qz {

namespace {

constexpr const char* kClassName = "EmbattleModels";
constexpr const char* kTag = "EMBATTLE";

double num(const Record& record, const char* name) {
    return ModelReply::numberIn(record, name);
}

// A value without a key equals nothing, not even another value without one, so a missing id cannot
// match a missing id.
bool same(const Json& a, const Json& b) {
    const auto x = idKey(a);
    return x && x == idKey(b);
}

// The treasure store is reached by its registered name, and the result is null until that model is
// registered and its store exists. Callers have to test for that.
std::shared_ptr<Store> treasures() {
    const ModelHooks* kind = ModelRegistry::find("treasure");
    if (!kind || !kind->store || !kind->store()) return nullptr;
    return kind->store();
}

// A team record whose card is not in the card store is passed over.
void rebuild(const Json& cardId) {
    if (const auto card = GuardModels::exists(cardId)) card->reCalc();
}

// Members rebuilt unsorted, then the one sort.
void rebuildAll(const EmbattleModels::List& team) {
    for (const auto& record : team) rebuild(record->id());
    GuardModels::store()->sort();
}

// The card carries its own copy of the placement, so the three fields are cleared together before
// `reCalc` works out its values outside the team. The card store is not sorted here; callers do
// that through `rebuildAll`.
void leaveTeam(const Json& cardId) {
    if (const auto card = GuardModels::exists(cardId)) {
        card->set("status", 0);
        card->set("position", 0);
        card->set("indexItem", 0);
        card->reCalc();
    }
}

}  // namespace

StoreRef<EmbattleModels> EmbattleModels::setup() {
    auto ref = setup(kClassName, std::vector<std::string>(kAttributes.begin(), kAttributes.end()));
    StoreRegistry::registerModel<EmbattleModels>(kClassName);
    return ref;
}

// Ascending by member slot.
bool EmbattleModels::comparator(const EmbattleModels& a, const EmbattleModels& b) {
    return num(a, "indexItem") < num(b, "indexItem");
}

void EmbattleModels::load() {
    const auto role = RoleModels::curRole();
    const Json roleId = role ? role->id() : Json();
    ModelReply::send(kTag, "MERCENARY.openMercenaryUI", {{"roleId", roleId}}, [](const Json& error, const Json& reply) {
        if (ModelReply::failed(error)) {
            store()->emit("load_error", error);
            return;
        }
        // The whole list is built before `refresh`, so an entry that is no record throws while the
        // store still holds its old team.
        Json list = Json::array();
        for (const Json& entry : ModelReply::list(reply, "MERCENARY.openMercenaryUI", "infoList")) {
            if (!entry.is_object()) throw Error("MERCENARY.openMercenaryUI: an entry of infoList is no record");
            Json record = Json::object();
            // Just the five declared attributes are taken over, and one absent from the entry
            // stays absent instead of becoming null.
            for (const char* name : kAttributes)
                if (entry.contains(name)) record[name] = entry[name];
            list.push_back(std::move(record));
        }
        refresh(list, {{"clear", true}});
    });
}

EmbattleModels::List EmbattleModels::members() {
    return select([](const EmbattleModels& r) { return num(r, "status") == 1; });
}

EmbattleModels::List EmbattleModels::buddies() {
    return select([](const EmbattleModels& r) { return num(r, "status") == 2; });
}

// Slots are numbered separately for members and buddies, so the status is part of the search. The
// first match in store order wins, and null means the slot is empty.
EmbattleModels::Ptr EmbattleModels::getByIndex(const Json& slot, double status) {
    const double at = ModelReply::numberOr(slot);
    const auto found =
        select([&](const EmbattleModels& r) { return num(r, "indexItem") == at && num(r, "status") == status; });
    return found.empty() ? nullptr : found.front();
}

EmbattleModels::Ptr EmbattleModels::getByPosition(const Json& position, double status) {
    const double at = ModelReply::numberOr(position);
    const auto found =
        select([&](const EmbattleModels& r) { return num(r, "position") == at && num(r, "status") == status; });
    return found.empty() ? nullptr : found.front();
}

// Gives the team record, member or buddy, and not the card; `getGuard` on the result leads to the
// card.
EmbattleModels::Ptr EmbattleModels::getGuardByConfigId(const Json& configId) {
    const auto found = select([&](const EmbattleModels& r) { return same(r.field("baseMercenary.id"), configId); });
    return found.empty() ? nullptr : found.front();
}

RecordPtr EmbattleModels::getGuardByIndex(const Json& slot, double status) {
    const auto record = getByIndex(slot, status);
    return record ? record->getGuard() : nullptr;
}

RecordPtr EmbattleModels::getGuardByPosition(const Json& position, double status) {
    const auto record = getByPosition(position, status);
    return record ? record->getGuard() : nullptr;
}

// Six places indexed by `position - 1`, holding card ids, with 0 for an empty place. A member at
// position 3 lands in `team[2]`. It goes by `position` and not by the slot in `indexItem`.
std::vector<Json> EmbattleModels::getTeamType() {
    std::vector<Json> team(6, 0);
    for (const auto& record : members()) {
        const double at = num(*record, "position");
        // The range test comes before the cast, so a position of 0 or 7 cannot index outside the
        // six places.
        if (at >= 1 && at <= 6) team[static_cast<std::size_t>(at) - 1] = record->id();
    }
    return team;
}

// Buddies add nothing of their own here. The sum is rounded once at the end: 10.4 and 10.4 give
// 21, where rounding each card first would give 20.
double EmbattleModels::getFightPower() {
    double sum = 0;
    for (const auto& record : members())
        if (const auto card = GuardModels::exists(record->id())) sum += card->getFightPower();
    // std::round: half away from zero.
    return std::round(sum);
}

// The largest `position_size` among the rows of this type whose `needs` the role level meets, so
// the row order does not matter. With rows of needs 1, size 2 and needs 10, size 3, level 5 opens
// 2 slots and level 10 opens 3. With no matching row the answer is 0.
double EmbattleModels::getPositionSize(double type) {
    const double level = GuardModels::roleLevel();
    double open = 0;
    for (const Json* row : TableMetaHelper::orderedRows("position_config"))
        if (ModelReply::numberOr(row->value("type", Json())) == type &&
            ModelReply::numberOr(row->value("needs", Json())) <= level)
            open = std::max(open, ModelReply::numberOr(row->value("position_size", Json())));
    return open;
}

namespace {

// Six entries, one per slot, in one of three states: filled, open but empty, or closed. Members
// are looked up by `indexItem` and buddies by `position`, which is also the key each caller asks
// for.
Json slotInfo(double type, const char* key) {
    const double open = EmbattleModels::getPositionSize(type);
    Json list = Json::array();
    for (int s = 1; s <= 6; ++s) {
        const auto record = type == 1 ? EmbattleModels::getByIndex(s, 1) : EmbattleModels::getByPosition(s, 2);
        Json entry = {{key, s}};
        // A filled slot is active even when the role level alone would not open it. Its `guard` is
        // null if the card is not in the card store.
        if (record) {
            entry["active"] = true;
            entry["guard"] = record->getGuard() ? record->getGuard()->attributes() : Json();
        } else if (s <= open) {
            entry["active"] = true;
        } else {
            // The level that opens slot s is the `needs` of the row whose size is exactly s.
            // Without such a row the entry has no `need_level`, so readers must allow for its
            // absence.
            entry["active"] = false;
            for (const Json* row : TableMetaHelper::orderedRows("position_config"))
                if (ModelReply::numberOr(row->value("type", Json())) == type &&
                    ModelReply::numberOr(row->value("position_size", Json())) == s)
                    entry["need_level"] = row->value("needs", Json());
        }
        list.push_back(std::move(entry));
    }
    return list;
}

}  // namespace

Json EmbattleModels::getAlignInfo() {
    return slotInfo(1, "indexItem");
}

Json EmbattleModels::getBuddieInfo() {
    return slotInfo(2, "position");
}

// Strictly greater, so one more card fits: 3 open slots with 2 members give true, and with 3
// members false.
bool EmbattleModels::canIntoMembers() {
    return getPositionSize(1) > static_cast<double>(members().size());
}

bool EmbattleModels::canIntoBuddies() {
    return getPositionSize(2) > static_cast<double>(buddies().size());
}

bool EmbattleModels::canBindOutfit() {
    for (const auto& record : members())
        if (record->canBindItem()) return true;
    return false;
}

// Puts a card in a member slot, replacing whoever stands there. The server chooses the `position`,
// while the slot stays the one that was asked for.
void EmbattleModels::into(const Json& cardId, double slot) {
    static const std::string service = "MERCENARY.setPosition";
    ModelReply::send(kTag, service, {{"type", 3}, {"position", slot}, {"mercenaryId", cardId}},
                     [cardId, slot](const Json& error, const Json& reply) {
                         if (ModelReply::failed(error)) return;
                         // Read before any record changes, so a reply without a usable number
                         // cannot leave the team half updated.
                         const Json position = ModelReply::numberJson(ModelReply::number(reply, service, "position"));
                         const auto card = GuardModels::find(cardId);
                         if (const auto old = getByIndex(slot, 1)) {
                             // The id is copied first because it is still needed once the record
                             // is destroyed. If the card already held this very slot, it keeps its
                             // place and must not be cleared by `leaveTeam`.
                             const Json oldId = old->id();
                             old->destroy();
                             if (!same(oldId, cardId)) leaveTeam(oldId);
                         }
                         // A card has one team record at most.
                         if (const auto before = exists(cardId)) before->destroy();
                         card->set("status", 1);
                         card->set("position", position);
                         card->set("indexItem", ModelReply::numberJson(slot));
                         // Sorting is put off, since `rebuildAll` sorts the card store once after
                         // the values are final.
                         card->save({{"sort", false}});
                         create({{"status", 1},
                                 {"id", cardId},
                                 {"indexItem", ModelReply::numberJson(slot)},
                                 {"position", position},
                                 {"baseMercenary.id", card->field("baseMercenary.id")}});
                         // Runs after `create`, so the new member is in the list. A displaced card
                         // is no longer in it and was already recalculated in `leaveTeam`.
                         rebuildAll(members());
                         store()->trigger("team_change");
                     });
}

// Same order of steps as `into`: the card's old team record goes first, then the card is updated
// and a new record made. A member who becomes a buddy therefore frees the member slot.
void EmbattleModels::intoBuddies(const Json& cardId, double position) {
    static const std::string service = "MERCENARY.setPosition";
    ModelReply::send(kTag, service, {{"type", 2}, {"position", position}, {"mercenaryId", cardId}},
                     [cardId, position](const Json& error, const Json& reply) {
                         if (ModelReply::failed(error)) return;
                         const Json given = ModelReply::numberJson(ModelReply::number(reply, service, "position"));
                         const auto card = GuardModels::find(cardId);
                         if (const auto before = exists(cardId)) before->destroy();
                         card->set("status", 2);
                         card->set("position", given);
                         // A buddy holds no member slot.
                         card->set("indexItem", 0);
                         card->save({{"sort", false}});
                         create({{"status", 2},
                                 {"id", cardId},
                                 {"position", ModelReply::numberJson(position)},
                                 {"baseMercenary.id", card->field("baseMercenary.id")}});
                         // Buddies are rebuilt along with the members here, unlike in `into`.
                         rebuildAll(all());
                         store()->trigger("intoBuddies");
                     });
}

RecordPtr EmbattleModels::getGuard() const {
    return GuardModels::exists(id());
}

// Reports the record's present position and status to the server without handling the reply;
// nothing local changes.
void EmbattleModels::syncPosition() {
    ModelReply::send(kTag, "MERCENARY.setPosition",
                     {{"position", field("position")}, {"type", field("status")}, {"mercenaryId", id()}});
}

// Position 0 in the request takes the card out of its place.
void EmbattleModels::demount() {
    // The shared pointer keeps the record alive until the reply, and past `destroy`, so that the
    // event can still carry it.
    const Ptr self = std::static_pointer_cast<EmbattleModels>(this->self());
    ModelReply::send(kTag, "MERCENARY.setPosition", {{"position", 0}, {"type", field("status")}, {"mercenaryId", id()}},
                     [self](const Json& error, const Json&) {
                         if (ModelReply::failed(error)) return;
                         const Json cardId = self->id();
                         self->destroy();
                         leaveTeam(cardId);
                         // Runs after the record is gone, so the rest of the team is recalculated
                         // without the removed card.
                         rebuildAll(all());
                         store()->emit("demount", RecordPtr(self));
                     });
}

// The item that could fill this type in the record's slot, or null if the type is already worn
// there or no free item has it. Free items come in store order, so the first match has the highest
// `grow` when the store is sorted.
RecordPtr EmbattleModels::canBindEquipByType(double type) const {
    const Json slot = field("indexItem");
    for (const auto& item : EquipModels::getEquipsByPosition(slot))
        if (num(*item, "type") == type) return nullptr;
    for (const auto& item : EquipModels::getFreeEquips())
        if (num(*item, "type") == type) return item;
    return nullptr;
}

RecordPtr EmbattleModels::canBindTreasureByType(double type) const {
    const auto store = treasures();
    if (!store) return nullptr;
    const double slot = num(*this, "indexItem");
    if (!store
             ->select([&](const Record& r, std::size_t) {
                 // Slot 0 marks an unworn treasure. Without the `slot != 0` test, a record with no
                 // slot would take every free treasure for one it wears.
                 return slot != 0 && num(r, "position") == slot && num(r, "base_outfit_type") == type;
             })
             .empty())
        return nullptr;
    const auto free = store->select(
        [&](const Record& r, std::size_t) { return num(r, "position") == 0 && num(r, "base_outfit_type") == type; });
    return free.empty() ? nullptr : free.front();
}

// Types 2 to 5 are equipment and 6 and 7 treasures, the same split as in `quickEquips`.
RecordPtr EmbattleModels::canBindByType(double type) const {
    return type < 6 ? canBindEquipByType(type) : canBindTreasureByType(type);
}

bool EmbattleModels::canBindItem() const {
    for (int type = 2; type <= 7; ++type)
        if (canBindByType(type)) return true;
    return false;
}

void EmbattleModels::bindEquipByType(double type) {
    if (const auto item = canBindEquipByType(type)) bindEquip(item->id());
}

void EmbattleModels::bindTreasureByType(double type) {
    if (const auto item = canBindTreasureByType(type)) bindTreasure(item->id());
}

// One request per type that is empty and has a free item. Each type picks from its own items, so
// the requests cannot compete for one item, whatever the order of the replies.
void EmbattleModels::quickEquips() {
    for (int type = 2; type <= 5; ++type) bindEquipByType(type);
    for (int type = 6; type <= 7; ++type) bindTreasureByType(type);
}

// Shared by both item kinds; the flag selects the store, the card methods and the event name. The
// request names both the card and its slot.
void EmbattleModels::bindItem(const Json& itemId, bool treasure) {
    const Ptr self = std::static_pointer_cast<EmbattleModels>(this->self());
    ModelReply::send(
        kTag, "BAG.useOutfit",
        {{"bagType", 1}, {"num", 1}, {"outfitId", itemId}, {"mRoleId", id()}, {"position", field("indexItem")}},
        [self, itemId, treasure](const Json& error, const Json&) {
            if (ModelReply::failed(error)) return;
            const auto items = treasure ? treasures() : EquipModels::store();
            if (!items) throw Error("the treasure store is not available yet");
            // Where the item was worn has to be read before `addEquip` or `addTreasure` gives it
            // to the new card.
            const double worn = ModelReply::numberOr(items->find(itemId)->field("position"));
            if (worn > 0) {
                // An item worn in another slot is first taken off that member, whose values are
                // recalculated too. Otherwise the old holder would go on counting an item that it
                // lost.
                if (const auto holder = getGuardByIndex(worn)) {
                    auto card = std::static_pointer_cast<GuardModels>(holder);
                    treasure ? card->removeTreasure(itemId) : card->removeEquip(itemId);
                    card->reCalc();
                }
            }
            auto card = std::static_pointer_cast<GuardModels>(self->getGuard());
            treasure ? card->addTreasure(itemId) : card->addEquip(itemId);
            card->reCalc();
            GuardModels::store()->sort();
            self->trigger(treasure ? "treasure_change" : "equip_change");
        });
}

void EmbattleModels::bindEquip(const Json& itemId) {
    bindItem(itemId, false);
}

void EmbattleModels::bindTreasure(const Json& itemId) {
    bindItem(itemId, true);
}

// The server needs the item id alone; the record supplies the card to recalculate and is the
// sender of the event.
void EmbattleModels::unbindItem(const Json& itemId, bool treasure) {
    const Ptr self = std::static_pointer_cast<EmbattleModels>(this->self());
    ModelReply::send(kTag, treasure ? "TREASURE.unloadTreasure" : "OUTFIT.unloadEquipment", {{"outfitId", itemId}},
                     [self, itemId, treasure](const Json& error, const Json&) {
                         if (ModelReply::failed(error)) return;
                         auto card = std::static_pointer_cast<GuardModels>(self->getGuard());
                         treasure ? card->removeTreasure(itemId) : card->removeEquip(itemId);
                         card->reCalc();
                         self->trigger(treasure ? "treasure_change" : "equip_change");
                     });
}

void EmbattleModels::unBindEquip(const Json& itemId) {
    unbindItem(itemId, false);
}

void EmbattleModels::unBindTreasure(const Json& itemId) {
    unbindItem(itemId, true);
}

}  // namespace qz
