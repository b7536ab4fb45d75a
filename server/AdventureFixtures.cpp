/*
 * Registers the answers of the arena, world boss and explore services on a GameServer and builds
 * the records they carry. Services whose answer does not change get a finished record through
 * replyWith; those that check the request, keep state or send pushes get a handler through on. Two
 * small states, the boss event's bonus and switch and the explore count, are created by install
 * and shared by the handlers that read or change them, so another install starts them afresh. In
 * the handlers that push, the reply goes out first.
 */
#include "server/AdventureFixtures.h"

#include <memory>

#include "server/GameServer.h"
#include "server/PushFixtures.h"

namespace gameserver {

using qz::Json;

namespace {

// Takes the record by value and sets message to 1, where a refusal carries kRefused (3) instead;
// without an argument the reply is that message alone.
Json ok(Json reply = Json::object()) {
    reply["message"] = 1;
    return reply;
}

// Rows stand in ranking order. Those with a baseNpcId carry no role fields, and role 1001 sits at
// 3, which arena() repeats as its own ranking, so the two must change together.
Json standings() {
    return {{{"baseId", 180102},
             {"role.name", "乙"},
             {"role.level", 30},
             {"role.combat", 9000},
             {"role.id", 1002},
             {"ranking", 1}},
            {{"baseNpcId", 3001}, {"ranking", 2}},
            {{"baseId", 180101},
             {"role.name", "赵子龙"},
             {"role.level", 12},
             {"role.combat", 900},
             {"role.id", 1001},
             {"ranking", 3}},
            {{"baseId", 180102},
             {"role.name", "丙"},
             {"role.level", 11},
             {"role.combat", 800},
             {"role.id", 1003},
             {"ranking", 4}},
            {{"baseNpcId", 3002}, {"ranking", 5}}};
}

// What the boss event holds for the connection: the bonus, the automatic switch, the cooldown.
struct Boss {
    // 20 and 0 are also what bossOpen() writes, so the first scene opened equals that fixture.
    int addition = 20;
    int automatic = 0;
    int surplus = 0;
};

}  // namespace

Json AdventureFixtures::arena() {
    return ok({{"ranking", 3},
               {"surplusTime", 3661},
               {"role.prestige", 300},
               {"infoList", standings()},
               {"topList", standings()},
               {"lifeBuyInfoList", {{{"id", 1}, {"num", 2}}}},
               {"dayBuyInfoList", {{{"id", 3}, {"num", 4}}}}});
}

Json AdventureFixtures::bossOpen() {
    // The role's harm (1234) and rank (7) appear twice, here at the top and in the ranks row of
    // role 1001; keep both in step.
    return ok({{"bossCurrentHp", 5000},
               {"bossMaxHp", 10000},
               {"bossName", "B"},
               {"bossLevel", 30},
               {"bossNpcId", 3001},
               {"status", 2},
               {"currentAddition", 20},
               {"currentHarmValue", 1234},
               {"currentRank", 7},
               {"remainTime", 65000},
               {"lasttime", 0},
               {"surplusTime", 0},
               {"currentAutomatic", 0},
               {"currentRoleName", "赵子龙"},
               {"ranks",
                {{{"name", "乙"}, {"harmValue", 9000}, {"rank", 1}, {"roleId", 1002}},
                 {{"name", "丙"}, {"harmValue", 4000}, {"rank", 2}, {"roleId", 1003}},
                 {{"name", "丁"}, {"harmValue", 3000}, {"rank", 3}, {"roleId", 1004}},
                 {{"name", "赵子龙"}, {"harmValue", 1234}, {"rank", 7}, {"roleId", 1001}}}}});
}

Json AdventureFixtures::bossClosed() {
    // Starting from the open record keeps the fields not overwritten below, such as the hit points
    // and the ranks.
    Json reply = bossOpen();
    reply["status"] = 1;
    reply["remainTime"] = 3600000;
    reply["lastInfoList"] = {{{"name", "乙"}}, {{"name", "丙"}}, {{"name", "丁"}}, {{"name", "戊"}}};
    reply["killerName"] = "乙";
    return reply;
}

Json AdventureFixtures::bossNoMaxHp() {
    Json reply = bossOpen();
    // bossCurrentHp stays 5000, so a reader that divides it by the maximum meets a zero divisor.
    reply["bossMaxHp"] = 0;
    return reply;
}

Json AdventureFixtures::bossRefresh() {
    // One step on from bossOpen(): hit points fall from 5000 to 4000, the role's harm rises from
    // 1234 to 2234 and its rank goes from 7 to 5. The fields have other names here (currentHp,
    // maxHp, rank).
    return ok({{"currentHp", 4000},
               {"maxHp", 10000},
               {"rank", 5},
               {"currentRoleName", "赵子龙"},
               {"currentHarmValue", 2234},
               {"ranks",
                {{{"name", "乙"}, {"harmValue", 9000}, {"rank", 1}, {"roleId", 1002}},
                 {{"name", "赵子龙"}, {"harmValue", 2234}, {"rank", 5}, {"roleId", 1001}}}}});
}

Json AdventureFixtures::bossStatusPush(double remainTime) {
    return {{"remainTime", remainTime}};
}

Json AdventureFixtures::bossDataPush(double hp, double lasttime) {
    return {{"hp", hp}, {"lasttime", lasttime}};
}

Json AdventureFixtures::bossHarmPush(double harmValue) {
    return {{"harmValue", harmValue}};
}

void AdventureFixtures::install(GameServer& game) {
    game.replyWith("ARENA.enter", arena());
    // The server's fight follows the reply: its report, then the card lottery.
    game.on("ARENA.challengeRole", [](GameServer::Exchange& ex) {
        const Json& args = ex.request.record;
        // value() throws on anything but an object, hence the check. A missing ranking becomes
        // null and is refused below, as is a floating 3.0.
        const Json ranking = args.is_object() ? args.value("ranking", Json()) : Json();
        if (!ranking.is_number_integer()) {
            ex.reply({{"message", kRefused}});
            return;
        }
        ex.reply(ok({{"ranking", ranking}}));
        ex.push("FIGHT.callFromServer100", PushFixtures::replay(1001, 1002));
        ex.push("FIGHT.callFromServer101", PushFixtures::lottery());
    });
    game.replyWith("ARENA.exchangeNature", ok());

    // Shared ownership, because the handlers run after install has returned.
    auto boss = std::make_shared<Boss>();
    game.on("WORLDBOSS.openActivityScene", [boss](GameServer::Exchange& ex) {
        // Built anew for each request, then overlaid with the live bonus and switch.
        Json reply = bossOpen();
        reply["currentAddition"] = boss->addition;
        reply["currentAutomatic"] = boss->automatic;
        ex.reply(reply);
    });
    // Fixed at the status and remaining time of bossOpen().
    game.replyWith("WORLDBOSS.serachStatus", ok({{"status", 2}, {"remainTime", 65000}}));
    game.on("WORLDBOSS.fightWorldBoss", [](GameServer::Exchange& ex) {
        ex.reply(ok());
        Json report = PushFixtures::replay(1001, 0);
        report["award"] = "1004:50";  // 50 prestige
        ex.push("FIGHT.callFromServer100", report);
        ex.push("WORLDBOSS.refreshWorldBossData", bossDataPush(1000, 60));
    });
    game.replyWith("WORLDBOSS.refreshData", bossRefresh());
    game.on("WORLDBOSS.openAutoFight", [boss](GameServer::Exchange& ex) {
        const Json& args = ex.request.record;
        // A number equal to 1 switches it on; 0, a missing field, a boolean true or a record that
        // is no object switches it off.
        boss->automatic = args.is_object() && args.value("open", Json(0)) == 1 ? 1 : 0;
        ex.reply(ok({{"automatic", boss->automatic}}));
    });
    game.on("WORLDBOSS.moneyAddition", [boss](GameServer::Exchange& ex) {
        // addValue is the new total, not the step: from 20, a money addition answers 30 and a coin
        // addition after it 35. There is no upper bound.
        boss->addition += 10;
        ex.reply(ok({{"addValue", boss->addition}}));
    });
    game.on("WORLDBOSS.coinAddition", [boss](GameServer::Exchange& ex) {
        boss->addition += 5;
        ex.reply(ok({{"addValue", boss->addition}, {"surplusTime", 30}}));
    });
    game.replyWith("WORLDBOSS.moneyRevive", ok());
    game.replyWith("WORLDBOSS.revive", ok({{"lasttime", 0}}));
    game.replyWith("WORLDBOSS.closeActivityScene", ok());
    // Pushes, never asked for; answered with their record all the same.
    game.replyWith("WORLDBOSS.changeWorldBossStatus", bossStatusPush(65000));
    game.replyWith("WORLDBOSS.refreshWorldBossData", bossDataPush(0, 0));

    auto count = std::make_shared<int>(3);
    game.on("EXPLORE.openExplore", [count](GameServer::Exchange& ex) { ex.reply(ok({{"count", *count}})); });
    game.on("EXPLORE.getExploreNpc", [count](GameServer::Exchange& ex) {
        // The count stops at 0 but an npc is still answered: from 3, four draws give 2, 1, 0 and
        // 0.
        if (*count > 0) --*count;
        ex.reply(ok({{"count", *count}, {"npcId", kExploreNpc}}));
    });
    // The outcome is the client's word: the server grants on request.
    game.replyWith("EXPLORE.explore", ok({{"award", "1001:500#90001:1"}}));
}

}  // namespace gameserver
