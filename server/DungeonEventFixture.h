#pragma once

#include <map>
#include <string>

#include "lib/Error.h"
#include "server/GameServer.h"

namespace gameserver {

// The dungeon events on the game server: the event a level's fight meets ("INSTANCE.getInstanceEvent"),
// the lucky boxes' draw ("INSTANCE.extractReward") and every other event answer
// ("INSTANCE.triggerEvent"), judged on the shipped tables. Scripts make a service refuse with a code
// or change what the next answer holds.
class DungeonEventFixture {
public:
    static constexpr int kRobberId = 2002;
    static constexpr int kGoldShort = 100000050;  // 50 gold missing
    static constexpr double kThiefMax = 20000;

    explicit DungeonEventFixture(GameServer& game);

    // The event record of each kind (0 none, 1 lucky boxes, 2 quiz, 3 exchange, 4 rob, 5 thief).
    static qz::Json record(int type);

    // What "INSTANCE.getInstanceEvent" answers next (the quiz by default).
    qz::Json nextEvent = record(2);
    // The row "INSTANCE.extractReward" names.
    int luckyRewardId = 13;
    // The award of each quiz question answered right (its first answer), and of every answer bought.
    std::map<int, std::string> questionAwards = {{1, "1002:100"}, {2, "110013:1"}, {3, "1002:50"}};
    std::string allAnswers = "1002:150#110013:1";
    std::string exchangeAward = "110013:2";
    // The rob: won or lost; the report pushed after the reply, or before it.
    bool robWon = true;
    bool robPushFirst = false;
    std::string robAward = "1002:5000";
    // The pay-off answers a gold shortage.
    bool payOffShort = false;

    void refuseNext(const std::string& service, int code);

private:
    void serve(const std::string& service, GameServer::Handler handler);
    void trigger(GameServer::Exchange& ex);

    GameServer& game_;
    std::map<std::string, int> refusals_;
};

}  // namespace gameserver
