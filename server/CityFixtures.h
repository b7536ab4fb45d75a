#pragma once

#include <string>

#include "server/GameServer.h"

namespace gameserver {

// The main city's services, for the tests' server and the development server alike: the world
// boss status and its opening, and the worship (its state, a worship, a make-up), which keep one
// state per server. The daily tasks are EconomyFixtures'.
class CityFixtures {
public:
    static constexpr int kRefused = 5;
    static constexpr int kBossRemainMs = 3'600'000;
    static constexpr int kMissed = 2;

    static void install(GameServer& game);
    // That service is refused with kRefused from now on.
    static void refuse(GameServer& game, const std::string& service);
    // The push of a changed world boss status.
    static qz::Json bossStatusPush();
};

}  // namespace gameserver
