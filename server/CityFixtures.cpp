/*
 * Answers the three worship services from one small state that install creates and its handlers
 * share, so a worship or a make-up shows in the next prostrateUI reply. refuse() gives a single
 * service a fixed refusal instead.
 */
#include "server/CityFixtures.h"

#include <memory>

namespace gameserver {

using qz::Json;

namespace {

// One server's worship: done today or not, and the days missed.
struct Worship {
    int counts = 0;
    int omitNum = CityFixtures::kMissed;
};

}  // namespace

void CityFixtures::install(GameServer& game) {
    auto worship = std::make_shared<Worship>();
    game.on("PROSTRATE.prostrateUI", [worship](GameServer::Exchange& ex) {
        // The next worship opens in an hour of the server's own clock.
        const double now = 1'700'000'000'000.0;
        ex.reply({{"message", 1},
                  {"nextTime", now + 3'600'000},
                  {"ctime", now},
                  {"status", 2},
                  {"counts", worship->counts},
                  {"omitNum", worship->omitNum}});
    });
    game.on("PROSTRATE.prostrate", [worship](GameServer::Exchange& ex) {
        // Nothing here sets counts back to 0, so a second worship on the same server is refused.
        if (worship->counts > 0) {
            ex.reply({{"message", kRefused}});
            return;
        }
        worship->counts = 1;
        ex.reply({{"message", 1}});
    });
    game.on("PROSTRATE.repair", [worship](GameServer::Exchange& ex) {
        if (worship->omitNum == 0) {
            ex.reply({{"message", kRefused}});
            return;
        }
        // One repair clears the missed days at once, from 2 to 0; the next one is refused.
        worship->omitNum = 0;
        ex.reply({{"message", 1}, {"omitNum", 0}});
    });
}

void CityFixtures::refuse(GameServer& game, const std::string& service) {
    game.replyWith(service, {{"message", kRefused}});
}

}  // namespace gameserver
