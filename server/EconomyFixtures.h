#pragma once

#include "server/GameServer.h"

namespace gameserver {

// The fixture services of the rewards, shops, arena, chat and mail, answered from fixed data that
// matches the shipped tables, and the records of their pushes. The tests' server and the
// development server both install them.
class EconomyFixtures {
public:
    static void install(GameServer& game);

    // Push records (send them with GameServer::push).
    static qz::Json vipPush();       // VIP.callFromServer100
    static qz::Json chatPush();      // CHAT.callFromServer100: a world message
    static qz::Json bulletinPush();  // CHAT.callFromServer101: notice 7101
    static qz::Json playTimePush();  // ROLE.callFromServer102: the 3-hour warning
    static qz::Json mailPush();      // EMAIL.callFromServer100: a new notice
    static qz::Json emails();        // what EMAIL.getAllEmails answers
};

}  // namespace gameserver
