/*
 * Builds and keeps one side's fighting units. The loaders turn guard cards, npc rows or a team
 * into units through one shared builder, which reads the stats, compiles the skills and sets the
 * starting values. They gather finished units in a local list and swap it in at the end; only that
 * step hands out numbers, ids and the link to the store. Changes to the set of units are reported
 * to the context. Snapshot and restore copy units with their numbers and ids, so a restored
 * line-up answers to the same lookups.
 */
#include "views/fight/FightUnitModels.h"

#include "views/fight/BattleContext.h"
#include "views/fight/FightRow.h"
#include "views/fight/NpcTeamModels.h"

namespace qz::fight {

FightUnitModels::FightUnitModels(BattleContext& ctx, std::string className)
    : ctx_(ctx), className_(std::move(className)) {}

// The unit comes back detached: number, id and parent are set by `add`, so one dropped after a
// failed check uses up no number.
std::unique_ptr<FightUnit> FightUnitModels::makeUnit(const Json& row, std::string_view table, long rowId) const {
    auto u = std::make_unique<FightUnit>();
    // `rest` loses each stat column once it is read, so a stat that changes in the fight has no
    // second, stale value in the shared `row`.
    Json rest = row;
    for (std::size_t i = 0; i < FightUnit::kStatCount; ++i) {
        const std::string name(FightUnit::kStatNames[i]);
        u->stat[i] = FightRow::number(row, name, table, rowId);
        rest.erase(name);
    }
    rest.erase("skills");
    u->row = std::make_shared<const Json>(std::move(rest));
    // Zero means no skill and passes the row check; any other id must have a row.
    const auto skillId = [&](const char* column) {
        const long id = static_cast<long>(FightRow::number(row, column, table, rowId));
        if (id != 0 && !ctx_.tables.row("skill", id))
            FightRow::fail(table, rowId, column, "names skill " + std::to_string(id) + ", which has no row");
        ctx_.skill(id);  // compiles it, and its effects, once
        return id;
    };
    u->c_skill = skillId("c_skill");
    u->h_skill = skillId("h_skill");
    u->base_skill = skillId("base_skill");
    // A pet casts whenever its energy covers the cost; a cost of nothing would cast without end.
    if (const SkillModels* base = ctx_.skill(u->base_skill); base && base->anger >= 0)
        FightRow::fail(table, rowId, "base_skill",
                       "skill " + std::to_string(u->base_skill) + " costs no energy (anger must be below 0)");
    // These must follow the stat loop, since they overwrite what it read. `totalHp` takes the
    // row's `hp` as the full value, and `_crit` and `_dodge` keep the unscaled values that
    // `setMarkUp` multiplies.
    u->stat[FightUnit::attack_num] = 0;
    u->stat[FightUnit::energy] = 50;
    u->stat[FightUnit::totalEnergy] = 100;
    u->stat[FightUnit::totalHp] = u->stat[FightUnit::hp];
    u->stat[FightUnit::_crit] = u->stat[FightUnit::crit];
    u->stat[FightUnit::_dodge] = u->stat[FightUnit::dodge];
    return u;
}

// The array index sets the place: {0, 7, 0, 0, 0, 0} makes one unit, npc 7, at position 2. A zero
// leaves its slot empty without shifting the later ones.
std::vector<std::unique_ptr<FightUnit>> FightUnitModels::npcUnits(const std::array<long, 6>& npcIds) const {
    std::vector<std::unique_ptr<FightUnit>> made;
    for (std::size_t i = 0; i < npcIds.size(); ++i) {
        if (npcIds[i] == 0) continue;
        const Json* r = ctx_.tables.row("npc", npcIds[i]);
        if (!r) FightRow::fail("npc", npcIds[i], "id", "has no row");
        auto u = makeUnit(*r, "npc", npcIds[i]);
        u->baseNpcId = npcIds[i];
        u->position = static_cast<int>(i) + 1;
        made.push_back(std::move(u));
    }
    return made;
}

std::unique_ptr<FightUnit> FightUnitModels::npcPet(long animalId) const {
    const Json* r = ctx_.tables.row("animal", animalId);
    if (!r) FightRow::fail("animal", animalId, "id", "has no row");
    auto u = makeUnit(*r, "animal", animalId);
    u->baseAnimalId = animalId;
    u->isFairy = true;
    // Replaces the 50 energy that `makeUnit` gives, so an enemy pet starts with none.
    u->stat[FightUnit::energy] = 0;
    const std::string skills = FightRow::text(*r, "skill");
    Json list = Json::array();
    std::size_t start = 0;
    // Entries are split at '#', and the first ':' number of each is the skill id: "12:1#15:3"
    // gives skills 12 and 15. An empty text gives an empty list, and a '#' at the very end adds no
    // entry.
    while (start < skills.size()) {
        std::size_t end = skills.find('#', start);
        if (end == std::string::npos) end = skills.size();
        const std::string entry = skills.substr(start, end - start);
        // The entry is wrapped in a one-column record because the number parser reads from a row.
        const auto parts = FightRow::numbers(Json{{"skill", entry}}, "skill", ':', "animal", animalId);
        if (parts.empty() || !ctx_.skill(static_cast<long>(parts[0])))
            FightRow::fail("animal", animalId, "skill", "entry \"" + entry + "\" names no skill with a row");
        list.push_back(Json{{"id", static_cast<long>(parts[0])}, {"lock", false}});
        start = end + 1;
    }
    u->fairySkills = std::make_shared<const Json>(std::move(list));
    return u;
}

void FightUnitModels::replace(std::vector<std::unique_ptr<FightUnit>> units) {
    destroyAll();
    for (auto& u : units) add(std::move(u));
}

// Numbers are taken in insertion order, which `findNumber` relies on for its quick path. The
// parent must be set here, as a built unit has none.
void FightUnitModels::add(std::unique_ptr<FightUnit> u) {
    u->number = ctx_.nextUnitNumber(*this);
    u->id = className_ + "-" + std::to_string(u->number);
    u->setParent(this);
    units_.push_back(std::move(u));
    ctx_.unitsChanged();
}

FightUnitModels& FightUnitModels::loadWithGuardIds(const std::array<long, 6>& cardIds) {
    if (!ctx_.guards) throw Error(className_ + ": no guard cards to load from");
    std::vector<std::unique_ptr<FightUnit>> made;
    for (std::size_t i = 0; i < cardIds.size(); ++i) {
        const long cardId = cardIds[i];
        if (cardId == 0) continue;
        const Json* card = ctx_.guards->card(cardId);
        if (!card) FightRow::fail("guard card", cardId, "id", "is not in the guard store");
        auto u = makeUnit(*card, "guard card", cardId);
        u->sid = cardId;
        u->baseMercenaryId = static_cast<long>(FightRow::number(*card, "baseMercenary.id", "guard card", cardId));
        u->position = static_cast<int>(i) + 1;
        // makeTalent: type-3 talents that are active add their anger; talent additions per skill.
        const Json talents = ctx_.guards->talentInfo(cardId);
        if (!talents.is_array()) FightRow::fail("guard card", cardId, "talents", "is no list");
        for (const Json& t : talents) {
            if (!t.is_object()) FightRow::fail("guard card", cardId, "talents", "holds an entry that is no record");
            const bool active = t.value("active", false) == true;
            // Adds to the starting 50: two active type-3 talents with anger 10 and 5 give 65
            // energy.
            if (active && FightRow::number(t, "talent_type", "guard card", cardId) == 3)
                u->stat[FightUnit::energy] += FightRow::number(t, "anger", "guard card", cardId);
        }
        const Json additions = ctx_.guards->talentAdditionEffects(cardId);
        // Additions arrive by column name but are stored under the skill's id, so a column without
        // a skill has no key and is skipped. Each effect id is looked up now, so a bad one stops
        // the load before `replace`.
        for (const auto& [column, skillId] : {std::pair{"c_skill", u->c_skill}, std::pair{"h_skill", u->h_skill}}) {
            const auto it = additions.find(column);
            if (it == additions.end() || skillId == 0) continue;
            if (!it->is_array()) FightRow::fail("guard card", cardId, column, "talent effects are no list");
            std::vector<long> ids;
            for (const Json& e : *it) {
                if (!e.is_number())
                    FightRow::fail("guard card", cardId, column, "talent effect " + e.dump() + " is no id");
                const long effectId = e.get<long>();
                if (!ctx_.effect(effectId)) FightRow::fail("skill_effect", effectId, "id", "has no row");
                ids.push_back(effectId);
            }
            u->addition_effects[std::to_string(skillId)] = std::move(ids);
        }
        made.push_back(std::move(u));
    }
    replace(std::move(made));
    return *this;
}

FightUnitModels& FightUnitModels::loadWithIds(const std::array<long, 6>& npcIds) {
    replace(npcUnits(npcIds));
    return *this;
}

FightUnitModels& FightUnitModels::loadWithTeamId(long teamId) {
    const NpcTeamModels team = NpcTeamModels::find(ctx_.tables, teamId);
    if (!team.exists) FightRow::fail("npc_team", teamId, "id", "has no row");
    bool any = false;
    for (long npc : team.team_type) any = any || npc != 0;
    if (!any) FightRow::fail("npc_team", teamId, "team", "places no unit");
    // Units and pet are both built before `replace`, so a bad pet row cannot leave a half-loaded
    // team. The pet is added afterwards because `replace` empties the store, which also puts it
    // last.
    auto made = npcUnits(team.team_type);
    std::unique_ptr<FightUnit> pet = team.base_animal_id ? npcPet(team.base_animal_id) : nullptr;
    replace(std::move(made));
    combat = team.combat;
    if (pet) add(std::move(pet));
    return *this;
}

// The new pet is fully checked before the old one is removed, so a failing record leaves the
// current pet in place.
FightUnit& FightUnitModels::setFairy(const Json& pet) {
    if (!pet.is_object()) throw Error(className_ + ": the pet record is no record");
    const long petId = static_cast<long>(FightRow::number(pet, "id", "pet", 0));
    auto u = makeUnit(pet, "pet", petId);
    u->isFairy = true;
    u->is_own_fairy = true;
    const auto skills = pet.find("skills");
    Json list = Json::array();
    if (skills != pet.end()) {
        if (!skills->is_array()) FightRow::fail("pet", petId, "skills", "is no list");
        for (const Json& s : *skills) {
            // An entry that is no object counts as skill 0, so it goes through the same lookup as
            // a bad id.
            const long id = s.is_object() ? static_cast<long>(FightRow::number(s, "id", "pet", petId)) : 0;
            if (!ctx_.skill(id))
                FightRow::fail("pet", petId, "skills", "entry " + s.dump() + " names no skill with a row");
            list.push_back(s);
        }
    }
    u->fairySkills = std::make_shared<const Json>(std::move(list));
    if (FightUnit* old = getFairy()) {
        for (auto it = units_.begin(); it != units_.end(); ++it)
            if (it->get() == old) {
                // Erasing invalidates the iterator, so the loop must stop right after it.
                units_.erase(it);
                ctx_.unitsChanged();
                break;
            }
    }
    add(std::move(u));
    FightUnit& fairy = *units_.back();
    // Set after `add`, so that the unit has its parent and id when `save()` runs; 15 replaces the
    // 50 from `makeUnit`.
    fairy[FightUnit::energy] = 15;
    fairy.save();
    return fairy;
}

FightUnit* FightUnitModels::getFairy() const {
    for (const auto& u : units_)
        if (u->isFairy) return u.get();
    return nullptr;
}

std::vector<FightUnit*> FightUnitModels::members() const {
    std::vector<FightUnit*> out;
    out.reserve(units_.size());
    members(out);
    return out;
}

// `isDie()` is true for pets whatever their hp, so they are left out here along with the fallen.
void FightUnitModels::members(std::vector<FightUnit*>& out) const {
    for (const auto& u : units_)
        if (!u->isDie()) out.push_back(u.get());
}

// Unlike `members`, this keeps fallen units; only pets are left out.
std::vector<FightUnit*> FightUnitModels::all_members() const {
    std::vector<FightUnit*> out;
    out.reserve(units_.size());
    for (const auto& u : units_)
        if (!u->isFairy) out.push_back(u.get());
    return out;
}

// Pets are skipped because their position is not a slot. A fallen unit is still found at its
// place.
FightUnit* FightUnitModels::findWithIndex(int position) const {
    for (const auto& u : units_)
        if (!u->isFairy && u->position == position) return u.get();
    return nullptr;
}

FightUnit* FightUnitModels::find(std::string_view id) const {
    for (const auto& u : units_)
        if (u->id == id) return u.get();
    return nullptr;
}

FightUnit* FightUnitModels::findNumber(long number) const {
    // Numbers rise in insertion order, so the unit is usually at its offset from the first.
    if (!units_.empty()) {
        // With numbers 7, 8, 9, a search for 9 tries offset 2 and hits. A replaced pet leaves a
        // gap, as in 1, 2, 4: offset 3 for number 4 is out of range, and the scan below finds it.
        const long at = number - units_.front()->number;
        if (at >= 0 && at < static_cast<long>(units_.size()) && units_[static_cast<std::size_t>(at)]->number == number)
            return units_[static_cast<std::size_t>(at)].get();
    }
    for (const auto& u : units_)
        if (u->number == number) return u.get();
    return nullptr;
}

bool FightUnitModels::isAllDie() const {
    // An empty store does not count as defeated. Pets count as dead, so one left alone does not
    // keep its side in the fight.
    if (units_.empty()) return false;
    for (const auto& u : units_)
        if (!u->isDie()) return false;
    return true;
}

double FightUnitModels::getFightPower() const {
    if (className_ == "NpcModels") return combat;
    // Only living units add to the sum, so it falls as they die.
    double sum = 0;
    for (FightUnit* u : members()) sum += u->getFightPower(ctx_.config);
    return sum;
}

void FightUnitModels::setMarkUp(double factor) {
    for (const auto& u : units_) {
        (*u)[FightUnit::dodge] = (*u)[FightUnit::_dodge] * factor;
        (*u)[FightUnit::crit] = (*u)[FightUnit::_crit] * factor;
        u->save();
    }
}

// Pointers to the units dangle after this call.
void FightUnitModels::destroyAll() {
    units_.clear();  // listeners live on the units and go with them
    ctx_.unitsChanged();
}

std::vector<FightUnit> FightUnitModels::snapshot() const {
    std::vector<FightUnit> out;
    out.reserve(units_.size());
    for (const auto& u : units_) {
        out.push_back(*u);
        // A copied listener would let changes to the copy notify whoever watches the live unit.
        out.back().onChange = nullptr;
    }
    return out;
}

// Units restored from a snapshot have no listeners, in either branch, so whoever needs the change
// notice must set `onChange` again afterwards.
void FightUnitModels::restore(const std::vector<FightUnit>& units, double combatValue) {
    // The same line-up again (FightSim's every run): the units take the copies in place, so their
    // lists and texts keep their storage.
    if (units_.size() == units.size()) {
        for (std::size_t i = 0; i < units.size(); ++i) *units_[i] = units[i];
        // The unit objects stay at their addresses here, so the context is told only that its
        // marks are stale, not that the set of units changed.
        ctx_.marksStale();
    } else {
        units_.clear();
        for (const FightUnit& u : units) units_.push_back(std::make_unique<FightUnit>(u));
        ctx_.unitsChanged();
    }
    // The copies carry the parent they were taken with, which need not be this store.
    for (const auto& u : units_) u->setParent(this);
    combat = combatValue;
}

}  // namespace qz::fight
