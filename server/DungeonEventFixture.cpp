/*
 * Answers the three INSTANCE requests of a dungeon event: which event comes next, its lucky
 * reward, and the outcome of triggering it. Each handler is registered through `serve`, which
 * first looks for a queued refusal and otherwise lets the handler build the reply from the
 * fixture's script fields. `trigger` checks the `questionId` and `correct` pair by event type. In
 * these replies `message` 1 is success and another value is a refusal code.
 */
#include "server/DungeonEventFixture.h"

#include <algorithm>
#include <cmath>

#include "server/PushFixtures.h"

namespace gameserver {

using qz::Json;

namespace {

// A field that is absent or not a number reads as 0, so a type 3 request without `questionId` and
// `correct` passes the zero check in `trigger`.
double numberOf(const GameServer::Request& request, const char* name) {
    const auto found = request.record.find(name);
    return found != request.record.end() && found->is_number() ? found->get<double>() : 0;
}

}  // namespace

Json DungeonEventFixture::record(int type) {
    switch (type) {
        case 1:
            return {{"type", 1}, {"rewardList", {{{"id", 11}}, {{"id", 12}}, {{"id", 13}}}}};
        case 2:
            return {{"type", 2}, {"questionList", {{{"id", 1}}, {{"id", 2}}, {{"id", 3}}}}, {"rewardId", 1}};
        case 3:
            return {{"type", 3}, {"exchangeId", 1}};
        case 4:
            return {{"type", 4},     {"baseMercenaryId", 180151}, {"roleName", "路人甲"},
                    {"rewardId", 3}, {"roleId", kRobberId},       {"combat", 12345}};
        case 5:
            return {{"type", 5}};
        default:
            return {{"type", 0}};
    }
}

DungeonEventFixture::DungeonEventFixture(GameServer& game) : game_(game) {
    serve("INSTANCE.getInstanceEvent", [this](GameServer::Exchange& ex) {
        // Works on a copy, so the scripted event itself never gains the `message` field.
        Json reply = nextEvent;
        reply["message"] = 1;
        ex.reply(reply);
    });
    serve("INSTANCE.extractReward", [this](GameServer::Exchange& ex) {
        ex.reply({{"message", 1}, {"rewardId", luckyRewardId}});
    });
    serve("INSTANCE.triggerEvent", [this](GameServer::Exchange& ex) { trigger(ex); });
}

void DungeonEventFixture::refuseNext(const std::string& service, int code) {
    // Holds one code per service: a second call before the request arrives replaces the first.
    refusals_[service] = code;
}

void DungeonEventFixture::serve(const std::string& service, GameServer::Handler handler) {
    game_.on(service, [this, service, handler = std::move(handler)](GameServer::Exchange& ex) {
        if (const auto refusal = refusals_.find(service); refusal != refusals_.end()) {
            ex.reply({{"message", refusal->second}});
            // Erased after its code has been sent, so the following request reaches the handler
            // again.
            refusals_.erase(refusal);
            return;
        }
        handler(ex);
    });
}

void DungeonEventFixture::trigger(GameServer::Exchange& ex) {
    const int type = static_cast<int>(numberOf(ex.request, "type"));
    const double questionId = numberOf(ex.request, "questionId");
    const double correct = numberOf(ex.request, "correct");
    Json reply = {{"message", 1}};
    switch (type) {
        case 2: {
            if (questionId == -1 && correct == 0) {
                reply["award"] = allAnswers;
                break;
            }
            const auto award = questionAwards.find(static_cast<int>(questionId));
            // An unknown question is refused, as is a `correct` other than 1 or 2. A known
            // question with 2 succeeds but carries no award.
            if (award == questionAwards.end() || (correct != 1 && correct != 2)) {
                reply["message"] = 2;
            } else if (correct == 1) {
                reply["award"] = award->second;  // a row's first answer is the right one
            }
            break;
        }
        case 3:
            if (questionId != 0 || correct != 0)
                reply["message"] = 2;
            else
                reply["award"] = exchangeAward;
            break;
        case 4: {
            if (correct != 0) {
                reply["message"] = 2;
            } else if (questionId == -1) {
                if (payOffShort) reply["message"] = kGoldShort;
            } else if (questionId != kRobberId) {
                reply["message"] = 2;
            } else {
                if (robWon) reply["award"] = robAward;
                const Json report = PushFixtures::fight(robWon ? 1 : 0, robWon ? 0 : 1);
                // The fight report may arrive before or after the reply; `robPushFirst` picks the
                // order.
                if (robPushFirst) ex.push("FIGHT.callFromServer100", report);
                ex.reply(reply);
                if (!robPushFirst) ex.push("FIGHT.callFromServer100", report);
                // The reply has already gone out, and breaking instead would send a second one
                // below.
                return;
            }
            break;
        }
        case 5:
            if (questionId == -1 && correct == 0) {
                reply["award"] = "1002:" + std::to_string(static_cast<long long>(kThiefMax));
            } else if (questionId == 0 && correct >= 0) {
                // Rounds down, then caps: 7.9 counts as 7 unless `kThiefMax` is lower. Capping
                // before the cast keeps a huge double out of the integer conversion.
                reply["award"] =
                    "1002:" + std::to_string(static_cast<long long>(std::min(std::floor(correct), kThiefMax)));
            } else {
                reply["message"] = 2;
            }
            break;
        default:
            reply["message"] = 2;
    }
    ex.reply(reply);
}

}  // namespace gameserver
