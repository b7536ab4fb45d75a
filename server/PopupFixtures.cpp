/*
 * Registers canned answers for gift codes and the announcement on a game server, where notice()
 * can later select another announcement.
 */
#include "server/PopupFixtures.h"

#include <string>

namespace gameserver {

using qz::Json;

const char* const PopupFixtures::kNotice =
    "<div fontcolor=#ffd700 fontsize=24>维护公告</div>"
    "<div>\n今晚 22:00 停服维护一小时，</div>"
    "<div fontcolor=#00ff00 outline=1,#000000>补偿 100 金币</div>";

void PopupFixtures::install(GameServer& game) {
    game.on("VIP.useGiftCode", [](GameServer::Exchange& ex) {
        // The conditional yields a temporary Json, which the const reference keeps alive to the
        // end of the handler. A missing code is null, matches neither text and is answered with 2.
        const Json& code = ex.request.record.contains("giftCode") ? ex.request.record["giftCode"] : Json();
        if (code == "AB12") {
            ex.reply({{"message", 1}, {"award", kAward}});
        } else if (code == "USED") {
            ex.reply({{"message", kUsedCode}});
        } else {
            ex.reply({{"message", 2}});
        }
    });
    // Gives the announcement service an answer from the start, before a script is chosen.
    notice(game, Notice::Content);
}

void PopupFixtures::notice(GameServer& game, Notice script) {
    switch (script) {
        case Notice::Content:
            game.replyWith("ROLE.getAdminMessage", {{"message", 1}, {"content", kNotice}});
            break;
        case Notice::NoContent:
            game.replyWith("ROLE.getAdminMessage", {{"message", 1}});
            break;
        case Notice::Refused:
            game.replyWith("ROLE.getAdminMessage", {{"message", kNoticeRefused}});
            break;
    }
}

}  // namespace gameserver
