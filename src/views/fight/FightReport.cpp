/*
 * Walks a fight report from the outside in and returns the text of the first thing wrong, or ""
 * when nothing is. check() tests the two main lists, then the fighters, then the bouts with their
 * attack units and effect lists, and the helpers add their own position to the message. The shape
 * of a value is tested before its content is read, because the Json reads used here need an object
 * or a list. The id and row lookups that the checks use are public, so other code can read a
 * fighter the same way.
 */
#include "views/fight/FightReport.h"

#include <cmath>
#include <set>

#include "data/TableMetaHelper.h"
#include "lib/Log.h"

namespace qz {

namespace {

bool isNumber(const Json& record, const char* name) {
    return record.is_object() && record.contains(name) && record[name].is_number();
}

// The named list of a record: absent is allowed only where `optional`.
std::string listError(const Json& record, const char* name, bool optional, const std::string& where) {
    // An explicit null counts as absent. Code that walks an optional list must therefore test
    // is_array() and not just contains().
    if (!record.contains(name) || record[name].is_null()) return optional ? "" : where + " has no " + name;
    return record[name].is_array() ? "" : where + ": " + name + " is no list";
}

// Positions in messages count from 1, so a bad record at i = 2 is reported as "entry 3". An empty
// list passes.
std::string entriesError(const Json& list, const std::string& where, bool withValue) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& e = list[i];
        const std::string at = where + " entry " + std::to_string(i + 1);
        if (!e.is_object()) return at + " is no record";
        if (FightReport::fid(e.value("fighterId", Json())).empty()) return at + " has no fighterId";
        if (withValue && !isNumber(e, "effectValue")) return at + ": effectValue is no number";
    }
    return "";
}

std::string fighterError(const Json& f, std::size_t i, std::set<std::string>& ids) {
    const std::string at = "fighter " + std::to_string(i + 1);
    if (!f.is_object()) return at + " is no record";
    const std::string id = FightReport::fid(f.value("fid", Json()));
    if (id.empty()) return at + " has no fid";
    // `ids` is shared by all fighters of one check. fid() turns numbers into text through double,
    // so 7 and 7.0 are the same id and the second fighter is refused.
    if (!ids.insert(id).second) return at + ": fid " + id + " is not unique";
    const Json camp = f.value("camp", Json());
    // The comparison is between Json values: the number 1 passes, the text "1" does not.
    if (camp != 1 && camp != 2) return at + ": camp is neither 1 nor 2";
    for (const char* name : {"startAnger", "startHp", "maxHp"})
        if (!isNumber(f, name)) return at + ": " + name + " is no number";
    // Only fighters that are no pets need a place index. It must be stored as an integer, so 2.0
    // is refused like 0 or 7.
    if (!FightReport::isPet(f)) {
        const Json index = f.value("index", Json());
        if (!index.is_number_integer() || index.get<long>() < 1 || index.get<long>() > 6)
            return at + ": index is not 1 to 6";
    }
    if (FightReport::isPet(f) && f.contains("skills")) {
        if (!f["skills"].is_array()) return at + ": skills is no list";
        for (const Json& s : f["skills"]) {
            const Json id = s.is_object() ? s.value("id", Json()) : Json();
            // hasSkillId() comes first: it lets empty places pass and makes sure that the id is a
            // number before the message converts it.
            if (FightReport::hasSkillId(s) && !TableMetaHelper::getRow("skill", id))
                return at + ": no skill row " + numberText(id.get<double>());
        }
    }
    // Once this holds for every fighter, row() has a table row to give for each of them.
    if (FightReport::row(f).is_null())
        return at + (FightReport::isPet(f) ? ": no animal row for baseAnimalId"
                                           : ": no mercenary or npc row for baseMercenaryId");
    return "";
}

std::string unitError(const Json& unit, const std::string& at) {
    if (!unit.is_object()) return at + " is no record";
    if (FightReport::fid(unit.value("attackerId", Json())).empty()) return at + " has no attackerId";
    if (!isNumber(unit, "baseSkillId")) return at + ": baseSkillId is no number";
    for (const char* name : {"attackEffects", "buffEffects", "lessEffects"}) {
        if (auto e = listError(unit, name, true, at); !e.empty()) return e;
    }
    // listError() has let absent and null lists through, so both are sorted out again here. Only
    // attackEffects entries must carry a numeric effectValue.
    if (unit.contains("attackEffects") && unit["attackEffects"].is_array()) {
        if (auto e = entriesError(unit["attackEffects"], at + " attackEffects", true); !e.empty()) return e;
    }
    for (const char* name : {"buffEffects", "lessEffects"}) {
        if (unit.contains(name) && unit[name].is_array()) {
            if (auto e = entriesError(unit[name], at + " " + name, false); !e.empty()) return e;
        }
    }
    return "";
}

}  // namespace

std::string FightReport::fid(const Json& id) {
    if (id.is_string()) return id.get<std::string>();
    if (id.is_number()) return numberText(id.get<double>());
    return "";
}

bool FightReport::hasSkillId(const Json& skill) {
    const Json id = skill.is_object() ? skill.value("id", Json()) : Json();
    return id.is_number() && id != 0;
}

// The fighter must be an object, since value() throws on other kinds of Json; fighterError() tests
// that before it calls here.
bool FightReport::isPet(const Json& fighter) {
    return fighter.value("isanimal", Json()) == 1;
}

Json FightReport::row(const Json& fighter) {
    if (isPet(fighter)) {
        const auto r = TableMetaHelper::getRow("animal", fighter.value("baseAnimalId", Json()));
        return r ? *r : Json();
    }
    const Json id = fighter.value("baseMercenaryId", Json());
    // The order decides when both tables have the id: the mercenary row wins.
    for (const char* table : {"mercenary", "npc"}) {
        if (auto r = TableMetaHelper::getRow(table, id)) return *r;
    }
    return Json();
}

std::string FightReport::check(const Json& report) {
    if (!report.is_object()) return "the report is no record";
    for (const char* name : {"fighters", "boutUnits"}) {
        if (auto e = listError(report, name, false, "the report"); !e.empty()) return e;
    }
    std::set<std::string> ids;
    // Reading a missing key of a const Json is undefined, so the listError() loop above has to
    // stay ahead of this.
    const Json& fighters = report["fighters"];
    for (std::size_t i = 0; i < fighters.size(); ++i) {
        if (auto e = fighterError(fighters[i], i, ids); !e.empty()) return e;
    }
    const Json& bouts = report["boutUnits"];
    for (std::size_t b = 0; b < bouts.size(); ++b) {
        const std::string at = "bout " + std::to_string(b + 1);
        const Json& bout = bouts[b];
        if (!bout.is_object()) return at + " is no record";
        if (auto e = listError(bout, "attackUnits", false, at); !e.empty()) return e;
        if (auto e = listError(bout, "lessEffects", true, at); !e.empty()) return e;
        if (bout.contains("lessEffects") && bout["lessEffects"].is_array()) {
            if (auto e = entriesError(bout["lessEffects"], at + " lessEffects", false); !e.empty()) return e;
        }
        const Json& units = bout["attackUnits"];
        for (std::size_t u = 0; u < units.size(); ++u) {
            // The place is built up level by level, for example "bout 2 attack unit 1
            // attackEffects entry 3: effectValue is no number".
            if (auto e = unitError(units[u], at + " attack unit " + std::to_string(u + 1)); !e.empty()) return e;
        }
    }
    return "";
}

}  // namespace qz
