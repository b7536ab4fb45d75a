#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "views/fight/ActionPlayer.h"
#include "views/fight/FightLogEntry.h"

namespace qz::fight {

// Plays an action in no time: it writes the record to the log and hands over at the next frame.
class InstantPlayer : public ActionPlayer {
public:
    InstantPlayer(FightController& controller, FightView& view, ActionRecord&& record, FightLog* log);
    void start() override;
    // A factory making instant players that write to `log` (may be null).
    static PlayerFactory factory(FightLog* log);
    // A fight makes and drops one player per action: their blocks are kept for the next ones.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);

private:
    void finish();
    FightController& controller_;
    FightView& view_;
    ActionRecord record_;
    FightLog* log_;
};

}  // namespace qz::fight
