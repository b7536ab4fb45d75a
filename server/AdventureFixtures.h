#pragma once

#include "lib/Error.h"

namespace gameserver {

class GameServer;

// The arena, world boss and explore services, from fixed data on the shipped tables, for the tests
// and the development server. The records a test scripts instead (a closed boss, a refusal, a
// push) are here too, so both sides agree on them.
class AdventureFixtures {
public:
    static constexpr int kRefused = 3;
    static void install(GameServer& game);

    // ARENA.enter: the role 1001 at ranking 3 among rivals 1-5 (two non-player teams), the same
    // five as the top list, a countdown of 3661 s, two stacks already bought.
    static qz::Json arena();

    // WORLDBOSS.openActivityScene: the event open (status 2), closed, or with no full hit points.
    static qz::Json bossOpen();
    static qz::Json bossClosed();
    static qz::Json bossNoMaxHp();
    static qz::Json bossRefresh();  // WORLDBOSS.refreshData
    // The pushes: status change, the data after a fight, another player's hit.
    static qz::Json bossStatusPush(double remainTime);
    static qz::Json bossDataPush(double hp, double lasttime);
    static qz::Json bossHarmPush(double harmValue);

    static constexpr int kExploreNpc = 1;  // the explore_npc row the server draws
};

}  // namespace gameserver
