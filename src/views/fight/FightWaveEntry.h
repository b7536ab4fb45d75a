#pragma once

#include <functional>

#include "views/fight/FightEntryStage.h"

namespace qz::fight {

// The entry of a wave on the battle view: the background turns while the enemies walk in, the
// boss enters, the warning and start overlays show. Every delay runs on the stage's delay layer
// and every walk on the fighters, so the view's pause holds them. The view owns the entry, and
// the entry's callbacks run only on the view's nodes, so none outlives it.
class FightWaveEntry {
public:
    static constexpr long kDragonflyNpc = 190000;
    static constexpr double kWalkSeconds = 2;
    static constexpr double kOverlayLead = 0.2;
    static constexpr double kShakeBeforeStageEnd = 0.5;

    explicit FightWaveEntry(FightEntryStage& stage) : stage_(stage) {}

    // The whole entry over `seconds`; `done` once the start overlay has gone.
    void move(double seconds, std::function<void()> done);
    // The first boss enters with its "Stage"; `done` at once without a boss or a "Stage".
    void showBoss(std::function<void()> done);
    void hideBoss();
    // The boss warning 0.2 s later, when an enemy is a boss.
    void showBossWarning();
    // The skill bar, then the start overlay 0.2 s later, then `done`.
    void showStartAnim(std::function<void()> done);

private:
    void allPlay(const char* animation);
    void delay(double seconds, std::function<void()> fn);

    FightEntryStage& stage_;
};

}  // namespace qz::fight
