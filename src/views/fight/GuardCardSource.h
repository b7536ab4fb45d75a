#pragma once

#include <unordered_map>

#include "views/fight/FightGuardSource.h"

namespace qz::fight {

// The client's cards: the guard store's records as they are when a side loads (final stats,
// skills, talents). A card the store lacks is nullptr, which the load reports.
class GuardCardSource : public FightGuardSource {
public:
    const Json* card(long id) const override;
    Json talentInfo(long id) const override;
    Json talentAdditionEffects(long id) const override;

private:
    // The last read of each card, so that the pointer handed out stays valid through a load.
    mutable std::unordered_map<long, Json> cards_;
};

}  // namespace qz::fight
