/*
 * Lays each fragment record over its `nature` row, sorts fragments by how ready they are, and
 * turns a fragment into the thing it makes. The link is the second number of `goods`: canCompound
 * looks only at the two counts, while targetRecord and the info methods follow that number to an
 * equipment, treasure or guard row. Guard targets are computed in a preview store derived from the
 * guard store, so the guard store has to be set up before one is asked for. The two requests at
 * the end are sent without a reply handler, so nothing here changes the held counts after them.
 */
#include "models/FragmentModels.h"

#include <memory>
#include <utility>

#include "data/Common.h"
#include "data/TableMetaHelper.h"
#include "lib/IdKey.h"
#include "models/EquipModels.h"
#include "models/GuardModels.h"
#include "models/GuardTables.h"
#include "models/ModelReply.h"
#include "models/NatureModels.h"
#include "models/TreasureModels.h"

namespace qz {

namespace {

constexpr const char* kClassName = "FragmentModels";
constexpr const char* kTag = "FRAGMENT";

double num(const Record& record, const char* name) {
    return ModelReply::numberIn(record, name);
}

// Serves as a sort key only: 30 held of 40 needed gives 0.75. The need is tested before the
// division, so a fragment that needs 0 yields its held count instead, or 1 when none is held.
double share(const Record& fragment) {
    const double need = num(fragment, "compound_num");
    const double have = num(fragment, "lapNum");
    if (need <= 0) return have > 0 ? have : 1;  // nothing needed: as good as complete
    return have / need;
}

// The second number of `goods`: what the fragment makes.
Json targetOf(const Json& goods) {
    if (goods.is_null()) return Json();
    const auto parts = common::string2NumberList(goods, ":");
    // A `goods` of 5:1200:1 gives 1200; a text with fewer than two numbers gives null.
    return parts.size() >= 2 ? ModelReply::numberJson(parts[1]) : Json();
}

Json column(const Json* row, const char* name) {
    return row ? row->value(name, Json()) : Json();
}

// Previews live in a store derived from the guard store, made again when the guard store is; it
// holds the last preview only.
GuardModels::Ptr previewCard(const Json& target) {
    // The weak pointer notices that the guard store was replaced without itself keeping the old
    // one alive. An expired parent locks to null, which differs from the new store, so the preview
    // store is made again.
    static std::weak_ptr<Store> parent;
    static std::shared_ptr<Store> kept;
    if (!kept || parent.lock() != GuardModels::store()) {
        parent = GuardModels::store();
        kept = GuardModels::store()->sub("GuardPreview");
    }
    const StoreRef<GuardModels> previews(kept);
    // Emptied first, so an earlier preview is no longer in the store once the next one is asked
    // for.
    previews.deleteAll();
    const auto card = previews.create({{"baseMercenary.id", target}});
    // create is given the target id alone; without reCalc the card would lack the growth and
    // bonuses the stat pipeline adds.
    card->reCalc();
    return card;
}

// All three kinds get the same hooks, so a count or bag size asked for one kind covers the
// fragments of all three.
void registerFragmentKind(const char* kind) {
    ModelHooks hooks;
    hooks.className = kClassName;
    hooks.count = [] { return FragmentModels::count(); };
    hooks.bagSize = [] { return FragmentModels::bagSize(); };
    hooks.makeShowRecord = [](const Json& item, const std::string&) {
        return FragmentModels::targetRecord(item.value("baseOutfit.id", Json()));
    };
    hooks.store = [] { return FragmentModels::store(); };
    ModelRegistry::registerKind(kind, std::move(hooks));
}

}  // namespace

std::vector<std::string> FragmentModels::attributeNames() {
    return NatureModels::attributeNames();  // both bags declare the same list
}

StoreRef<FragmentModels> FragmentModels::setup() {
    auto ref = setupBag(kClassName, attributeNames(), "equip_fragment");
    for (const char* kind : {"equip_fragment", "mercenary_fragment", "treasure_fragment"}) registerFragmentKind(kind);
    return ref;
}

bool FragmentModels::comparator(const FragmentModels& a, const FragmentModels& b) {
    const bool ca = a.canCompound(), cb = b.canCompound();
    if (ca != cb) return ca;
    const double qa = num(a, "quality"), qb = num(b, "quality");
    if (qa != qb) return qa > qb;
    // Both cards agree on canCompound here. For two that can be combined the share is skipped: 50
    // of 40 and 80 of 40 at equal quality are ordered by id.
    if (!ca) {
        const double sa = share(a), sb = share(b);
        if (sa != sb) return sa > sb;
    }
    return num(a, "id") < num(b, "id");
}

void FragmentModels::ctor(const Json& fields) {
    if (!fields.is_object()) {
        Record::ctor(fields);
        return;
    }
    Json item = overRow("nature", fields);
    // Absent and null counts both become 0. A row without compound_num therefore counts as
    // combinable, since 0 held meets a need of 0.
    for (const char* name : {"lapNum", "compound_num"})
        if (!item.contains(name) || item[name].is_null()) item[name] = 0;
    construct(std::move(item));
}

void FragmentModels::load() {
    for (const int bagType : {4, 5, 6}) loadBag(kTag, bagType, "nature");
}

// The three bags share one store, so the kind has to be picked out by base_outfit_type, here and
// in the next two lists.
FragmentModels::List FragmentModels::getEquipFragments() {
    return select([](const FragmentModels& f) { return num(f, "base_outfit_type") == kEquip; });
}

FragmentModels::List FragmentModels::getGuardFragments() {
    return select([](const FragmentModels& f) { return num(f, "base_outfit_type") == kGuard; });
}

FragmentModels::List FragmentModels::getTreasureFragments() {
    return select([](const FragmentModels& f) { return num(f, "base_outfit_type") == kTreasure; });
}

// Builds the matching list and tests whether it is empty, so each call walks the store again;
// nothing is cached that a changed count could make stale.
bool FragmentModels::canCompoundEquip() {
    return !select([](const FragmentModels& f) {
                return num(f, "base_outfit_type") == kEquip && f.canCompound();
            }).empty();
}

bool FragmentModels::canCompoundGuard() {
    return !select([](const FragmentModels& f) {
                return num(f, "base_outfit_type") == kGuard && f.canCompound();
            }).empty();
}

// Goes from fragment id to `nature` row to target id, then lets base_outfit_type choose the model
// that builds the record. A kind other than the three gives null, as a missing row does.
RecordPtr FragmentModels::targetRecord(const Json& fragmentId) {
    const Json* row = GuardTables::row("nature", fragmentId);
    if (!row) return nullptr;
    const Json target = targetOf(row->value("goods", Json()));
    const double kind = ModelReply::numberOr(row->value("base_outfit_type", Json()));
    if (kind == kEquip) return EquipModels::make({{"baseOutfit.id", target}});
    if (kind == kTreasure) return TreasureModels::make({{"baseOutfit.id", target}});
    if (kind == kGuard) return previewCard(target);
    return nullptr;
}

bool FragmentModels::canCompound() const {
    return num(*this, "lapNum") >= num(*this, "compound_num");
}

Json FragmentModels::getEnlistBaseId() const {
    return targetOf(field("goods"));
}

// The target's row supplies the look and the fragment supplies the counts. Without a row the look
// columns are null, but the counts are still filled.
Json FragmentModels::getEquipFragmentInfo() const {
    const Json* row = GuardTables::row("equip", getEnlistBaseId());
    // 39 held of 40 gives true, 40 of 40 gives false: the opposite of canCompound.
    return {{"uncollect", num(*this, "lapNum") < num(*this, "compound_num")},
            {"quality", column(row, "quality")},
            {"name", column(row, "name")},
            {"icon", column(row, "icon")},
            {"type", column(row, "type")},
            {"collect_count", field("lapNum")},
            {"count", field("compound_num")}};
}

Json FragmentModels::getGuardFragmentInfo() const {
    const Json* row = GuardTables::row("mercenary", getEnlistBaseId());
    return {{"uncollect", !canCompound()},       {"stars", column(row, "quality")},
            {"quality", column(row, "quality")}, {"career", column(row, "career")},
            {"name", column(row, "name")},       {"icon_head", column(row, "icon_head")},
            {"collect_count", field("lapNum")},  {"count", field("compound_num")}};
}

RecordPtr FragmentModels::getEquipInfo() const {
    return EquipModels::make({{"baseOutfit.id", getEnlistBaseId()}});
}

RecordPtr FragmentModels::getTreasureInfo() const {
    return TreasureModels::make({{"baseOutfit.id", getEnlistBaseId()}});
}

// Takes the place of the card kept by the previous preview, including one handed out by
// targetRecord.
Json FragmentModels::getGuardInfo() const {
    return previewCard(getEnlistBaseId())->getGuardInfo();
}

void FragmentModels::compoundEquips() const {
    ModelReply::send(kTag, "OUTFIT.compound", {{"num", 1}, {"baseOutfitId", field("baseOutfit.id")}});
}

// The id sent is the fragment's own config id, not that of the guard it makes.
void FragmentModels::enlistGuard() const {
    ModelReply::send(kTag, "MERCENARY.compoundMercenary", {{"num", 1}, {"baseOutfitId", field("baseOutfit.id")}});
}

}  // namespace qz
