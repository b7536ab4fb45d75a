#pragma once

#include "server/GameServer.h"

namespace gameserver {

// The gift code and the announcement, for the tests' server and the development server alike.
// "VIP.useGiftCode": "AB12" redeems kAward, "USED" is refused with kUsedCode, any other code with 2.
// "ROLE.getAdminMessage" answers the announcement script in force (the marked-up text by default).
class PopupFixtures {
public:
    static constexpr const char* kAward = "1001:100$110011:2";
    static constexpr int kUsedCode = 1102;  // has its row in the "message" table
    static constexpr int kNoticeRefused = 3;
    static const char* const kNotice;

    enum class Notice { Content, NoContent, Refused };

    static void install(GameServer& game);
    static void notice(GameServer& game, Notice script);
};

}  // namespace gameserver
