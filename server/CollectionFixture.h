#pragma once

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lib/Error.h"
#include "server/GameServer.h"

namespace gameserver {

// One player's collection on the game server: guard cards, team, equipment and destiny, answered
// and kept current for the bag, card, team and equipment services. Scripts make a service refuse
// with a code, close the connection, or leave out or mistype a field of its next reply.
class CollectionFixture {
public:
    static constexpr int kOwnRole = 1001;

    explicit CollectionFixture(GameServer& game);

    qz::Json cards = qz::Json::array();    // as BAG.openBag 7 sends them
    qz::Json outfits = qz::Json::array();  // as BAG.openBag 1 sends them
    qz::Json destiny = {{"destinyLv", 1}, {"stars", 12}};
    qz::Json rival = qz::Json::object();     // openMercenaryUI of another role
    qz::Json items = qz::Json::array();      // BAG.openBag 3
    qz::Json fragments = qz::Json::array();  // BAG.openBag 4, 5 and 6 (equipment, card, treasure pieces)
    qz::Json treasures = qz::Json::array();  // BAG.openBag 2
    qz::Json lootInfo = qz::Json::array();   // TREASURE.openLootTreasure `infoList`
    qz::Json avoid = {{"outfitNum", 2}, {"surplusTime", 3600}};
    qz::Json pets = qz::Json::array();       // as ANIMAL.openAnimalUI sends them
    qz::Json instances = qz::Json::array();  // baseInstanceList of INSTANCE.getInstanceInfo
    double lastFightTime = 0;                // of the last mop-up, wall-clock seconds
    double physical = 8;                     // the fixture role's, as INSTANCE.reducePhysical spends it
    double levelPhysical = 6;                // what a fight of any level costs (the shipped `phy`)
    double coin = 5000;                      // the fixture role's silver, as won fights add to it

    // --- scripts -------------------------------------------------------------------------------------
    void refuseNext(const std::string& service, int code);
    void dropNext(const std::string& service);
    // The next request of the service is recorded and never answered.
    void silenceNext(const std::string& service);
    void leaveOut(const std::string& service, const std::string& field);
    void mistype(const std::string& service, const std::string& field);
    // The levels the next OUTFIT.strong requests gain (1 when none is queued).
    std::deque<int> strongGains;

private:
    using Answer = std::function<qz::Json(const GameServer::Request&)>;
    // The item, fragment and treasure bags, refining and the treasure services.
    void serveBags();
    void serveTreasures();
    qz::Json bag(double bagType) const;
    // Sent after the reply of the request being answered.
    void pushAfter(const std::string& service, qz::Json record);
    double nextId();
    void serve(const std::string& service, Answer answer);
    void servePets();
    void serveDungeon();
    qz::Json* pet(const qz::Json& id);
    qz::Json* instanceLevel(const qz::Json& levelId);
    qz::Json* card(const qz::Json& id);
    qz::Json* outfit(const qz::Json& id);
    qz::Json team() const;

    GameServer& game_;
    std::map<std::string, int> refusals_;
    std::set<std::string> drops_;
    std::set<std::string> silences_;
    std::map<std::string, std::pair<std::string, bool>> edits_;  // field, mistyped (else left out)
    std::vector<std::pair<std::string, qz::Json>> pushes_;
    double lastId_ = 9000;
};

}  // namespace gameserver
