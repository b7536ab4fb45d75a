/*
 * Turns typed fight log entries into JSON, one object per entry, with the entry's kind deciding
 * which fields are read. Both list forms go through the single-entry toJson, so they agree on keys
 * and order.
 */
#include "views/fight/FightLogEntry.h"

namespace qz::fight {

Json FightLogEntry::toJson() const {
    Json j(Json::value_t::object);
    switch (kind) {
        case Kind::Round:
            j["round"] = round;
            break;
        case Kind::RoundEffects: {
            Json& list = j["round_effects"];
            // Set to an array before filling, so a round without effects is written as [] and not
            // as null.
            list = Json::array();
            for (const EffectInstance& e : effects) list.push_back(e.toJson());
            break;
        }
        case Kind::Action:
            j["action"] = action.toJson();
            break;
        case Kind::Pass:
            j["pass"] = unit_id;
            break;
        case Kind::End:
            // A round limit with the enemy still standing gives {"end":"round_out","win":false}.
            j["end"] = roundOut ? "round_out" : "fight_end";
            j["win"] = win;
            break;
    }
    return j;
}

std::vector<Json> FightLogEntry::toJson(const std::vector<FightLogEntry>& log) {
    std::vector<Json> out;
    out.reserve(log.size());
    for (const FightLogEntry& e : log) out.push_back(e.toJson());
    return out;
}

std::string FightLogEntry::jsonLines(const std::vector<FightLogEntry>& log) {
    std::string out;
    for (const FightLogEntry& e : log) {
        // dump without an indent keeps a record on one line. The last record also gets a newline,
        // and an empty log gives an empty string.
        out += e.toJson().dump();
        out += '\n';
    }
    return out;
}

}  // namespace qz::fight
