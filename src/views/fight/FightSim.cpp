/*
 * Runs complete fights without a screen. The constructor loads both sides and keeps a snapshot,
 * and each run goes back to it, seeds the random source and drives a FightController with a
 * recording view until nothing is left to do.
 */
#include "views/fight/FightSim.h"

#include "views/fight/FightController.h"
#include "views/fight/InstantPlayer.h"
#include "views/fight/RecordingFightView.h"

namespace qz::fight {

FightSim::FightSim(const FightTables& tables, const FightGuardSource* guards, FightConfig config, Options options)
    : ctx_(tables, guards, config), options_(std::move(options)) {
    // `options` has been moved from by now, so only options_ may be read. A non-zero heroTeam
    // takes precedence over heroCards.
    if (options_.heroTeam)
        ctx_.HeroModels.loadWithTeamId(options_.heroTeam);
    else
        ctx_.HeroModels.loadWithGuardIds(options_.heroCards);
    if (!options_.pet.is_null()) ctx_.HeroModels.setFairy(options_.pet);
    ctx_.NpcModels.loadWithTeamId(options_.enemyTeam);
    loaded_ = ctx_.snapshot();
}

const FightLog& FightSim::run(std::uint64_t seed) {
    ctx_.restore(loaded_);
    ctx_.seed(seed);
    events_.events.clear();
    // The last fight's records lend their storage to this one's actions.
    for (FightLogEntry& entry : log_) {
        // The records must be handed back before log_ is cleared, which would free them.
        if (entry.kind == FightLogEntry::Kind::Action) ctx_.giveBack(std::move(entry.action));
        if (entry.kind == FightLogEntry::Kind::RoundEffects) ctx_.giveBack(std::move(entry.effects));
    }
    log_.clear();
    const bool wasAuto = FightController::is_auto();
    // The auto flag is shared by all controllers, so the caller's value is put back after the run.
    FightController::is_auto() = options_.autoMode;
    view_.reset();
    {
        FightController controller(ctx_, view_, events_, InstantPlayer::factory(&log_), &log_);
        controller.start();
        view_.runUntilIdle();
    }
    FightController::is_auto() = wasAuto;
    return log_;
}

}  // namespace qz::fight
