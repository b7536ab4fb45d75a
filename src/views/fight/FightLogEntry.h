#pragma once

#include <string>
#include <vector>

#include "views/fight/ActionRecord.h"

namespace qz::fight {

// One line of a fight's action list: a round's start, the effects re-applied at it, an action, a
// pass, or the end. Typed; `toJson` gives the one-record-per-line form of the golden lists.
class FightLogEntry {
public:
    enum class Kind { Round, RoundEffects, Action, Pass, End };
    Kind kind = Kind::Round;
    int round = 0;                        // Round
    std::vector<EffectInstance> effects;  // RoundEffects
    ActionRecord action;                  // Action
    std::string unit_id;                  // Pass
    bool roundOut = false;                // End: "round_out", else "fight_end"
    bool win = false;                     // End: the enemy is all down

    Json toJson() const;
    static std::vector<Json> toJson(const std::vector<FightLogEntry>& log);
    // One JSON record per line.
    static std::string jsonLines(const std::vector<FightLogEntry>& log);
};

using FightLog = std::vector<FightLogEntry>;

}  // namespace qz::fight
