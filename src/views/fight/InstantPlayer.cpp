#include "views/fight/InstantPlayer.h"

#include <vector>

#include "views/fight/FightController.h"

namespace qz::fight {

namespace {

// Spare player blocks of this thread (a fight and its players run on one thread).
thread_local std::vector<std::unique_ptr<std::byte[]>> spareBlocks;

}  // namespace

void* InstantPlayer::operator new(std::size_t size) {
    if (size == sizeof(InstantPlayer) && !spareBlocks.empty()) {
        std::byte* block = spareBlocks.back().release();
        spareBlocks.pop_back();
        return block;
    }
    return new std::byte[size];
}

void InstantPlayer::operator delete(void* block, std::size_t size) {
    std::unique_ptr<std::byte[]> owned(static_cast<std::byte*>(block));
    // A handful covers a fight's players alive at once (nested pet casts, the next frame's reap).
    if (size == sizeof(InstantPlayer) && spareBlocks.size() < 16) spareBlocks.push_back(std::move(owned));
}

InstantPlayer::InstantPlayer(FightController& controller, FightView& view, ActionRecord&& record, FightLog* log)
    : controller_(controller), view_(view), record_(std::move(record)), log_(log) {}

void InstantPlayer::start() {
    if (log_) {
        FightLogEntry& entry = log_->emplace_back();
        entry.kind = FightLogEntry::Kind::Action;
        entry.action = std::move(record_);
    }
    // The view may outlive this player (a controller released mid-fight).
    view_.performWithDelay(
        [this, alive = controller_.aliveToken()] {
            if (alive.alive()) finish();
        },
        0);
}

void InstantPlayer::finish() {
    if (onEnd) onEnd();
    if (controller_.released()) return;
    if (controller_.isOver()) {
        if (controller_.runningPlayers() == 0 && onAllEnd) onAllEnd();
    } else if (onNextAttack) {
        onNextAttack();
    }
}

PlayerFactory InstantPlayer::factory(FightLog* log) {
    return [log](FightController& c, FightUnitModels&, FightUnitModels&, FightView& v, ActionRecord&& record) {
        return std::make_unique<InstantPlayer>(c, v, std::move(record), log);
    };
}

}  // namespace qz::fight
