#include "views/fight/InstantPlayer.h"

#include "views/fight/FightController.h"

namespace qz::fight {

InstantPlayer::InstantPlayer(FightController& controller, FightView& view, const Json& record, std::vector<Json>* log)
    : controller_(controller), view_(view), record_(&record), log_(log) {}

void InstantPlayer::start() {
    // The record is the caller's until start returns; what is kept is the log's copy.
    if (log_) log_->push_back(Json{{"action", *record_}});
    record_ = nullptr;
    view_.performWithDelay([this] { finish(); }, 0);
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

PlayerFactory InstantPlayer::factory(std::vector<Json>* log) {
    return [log](FightController& c, FightUnitModels&, FightUnitModels&, FightView& v, const Json& record) {
        return std::make_unique<InstantPlayer>(c, v, record, log);
    };
}

}  // namespace qz::fight
