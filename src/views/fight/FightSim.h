#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "views/fight/BattleContext.h"
#include "views/fight/FightLogEntry.h"
#include "views/fight/RecordingEventSink.h"
#include "views/fight/RecordingFightView.h"

namespace qz::fight {

// Plays whole fights headless: loads both sides once, then per seed restores them and runs the fight
// to its end with the recording view and instant players. The result is the fight's action list.
class FightSim {
public:
    class Options {
    public:
        std::array<long, 6> heroCards{};  // guard card ids by position, or
        long heroTeam = 0;                // an npc team playing the player's side
        Json pet;                         // the player's pet record, or null
        long enemyTeam = 0;
        bool autoMode = true;
    };

    FightSim(const FightTables& tables, const FightGuardSource* guards, FightConfig config, Options options);

    // The action list of the fight of `seed`; valid until the next run.
    const FightLog& run(std::uint64_t seed);
    // The app events of the last run.
    const std::vector<RecordingEventSink::Event>& events() const { return events_.events; }
    // The stores as the last run left them.
    const BattleContext& context() const { return ctx_; }
    static std::string jsonLines(const FightLog& actions) { return FightLogEntry::jsonLines(actions); }

private:
    BattleContext ctx_;
    Options options_;
    BattleContext::Snapshot loaded_;
    RecordingEventSink events_;
    FightLog log_;
    RecordingFightView view_{false};  // reset for each run: its nodes and lists keep their storage
};

}  // namespace qz::fight
