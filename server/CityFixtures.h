#pragma once

#include <string>

#include "server/GameServer.h"

namespace gameserver {

// The main city's worship services (its state, a worship, a make-up), for the tests' server and
// the development server alike, keeping one state per server. The world boss status is
// AdventureFixtures', the daily tasks EconomyFixtures'.
class CityFixtures {
public:
    static constexpr int kRefused = 5;
    static constexpr int kMissed = 2;

    static void install(GameServer& game);
    // That service is refused with kRefused from now on.
    static void refuse(GameServer& game, const std::string& service);
};

}  // namespace gameserver
