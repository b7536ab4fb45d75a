#pragma once

#include <optional>

#include "lib/Model.h"

namespace qz {

// The ranking arena: the player's standing, the rivals and the top list of the last "ARENA.enter",
// and the prestige exchange, one record per row of "arena_trade" with the limits left.
class ArenaModels : public Model<ArenaModels> {
public:
    static constexpr const char* kClassName = "ArenaModels";

    static StoreRef<ArenaModels> setup();

    // Empties `roleInfo`; ARENA.enter; on success the role's prestige, the records and "loaded"
    // with {ranking, surplusTime, rivals, peakers, awards}.
    static void load();
    // Stores {ranking} when given, then sends the stored record; nothing stored sends nothing.
    static void challengeRole(std::optional<Json> ranking = std::nullopt);
    // The parsed reward of the "arena" band holding the ranking, or null.
    static Json getRankingRewards(const Json& ranking);
    static const Json& roleInfo();
    static const Json& fightParams();
    // The exchange rows with their limits left after a reply: every row in ascending id.
    static Json exchangeRows(const Json& reply);
    static void reset();

    // --- record methods ----------------------------------------------------------------------------
    void exchange(int count);

    void ctor(const Json& fields) override;

private:
    // `price` above the role's prestige, or a limit at 0 or below.
    static bool isLocked(const Json& row);
};

}  // namespace qz
