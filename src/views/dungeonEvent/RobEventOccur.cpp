/*
 * Fills the window from the event record and the configuration, then lets the player fight or pay.
 * The two flags attacking_ and paying_ shut each other out, so only one request runs at a time. A
 * fight ends in settle(), called from both the server reply and the end of the replay and acting
 * on the later one. A payment ends in its own reply. Replies hold the window weakly and do nothing
 * once it is gone.
 */
#include "views/dungeonEvent/RobEventOccur.h"

#include <cmath>

#include "data/TableMetaHelper.h"
#include "lib/App.h"
#include "lib/Log.h"
#include "lib/Session.h"
#include "platform/scene/Label.h"
#include "views/common/helper.h"

namespace qz {

namespace {

// Rounds down, so 12.9 reads "12".
std::string whole(double value) {
    return std::to_string(static_cast<long long>(std::floor(value)));
}

}  // namespace

RobEventOccur::RobEventOccur(const Json& options) : ViewStatic(options) {
    loadCCB(kLayout);
    setText("name", record().value("roleName", Json("")).is_string() ? record()["roleName"].get<std::string>() : "");
    setText("fight_num", whole(recordNumber("combat")));
    setText("money", whole(configNumber("INSTANCE_HINDER_MONEY").value_or(0)));
    if (const auto reward = eventReward(record().value("rewardId", Json())))
        if (const auto item = firstItem(*reward)) loadArticle("award_icon", *item);
    const Json figureId = record().value("baseMercenaryId", Json());
    const auto row = TableMetaHelper::getRow("mercenary", figureId);
    const auto character = getNode("character");
    // The figure is decoration: without a row, a bone name or an outlet it is skipped, and a
    // failure to build it is only logged, so the buttons below are still wired.
    if (row && row->value("bone", Json()).is_string() && character) {
        try {
            auto figure = helper::getAnimationOfRole(figureId, "Stand");
            // A scene_scale of 0.5 gives 0.5 * 1.3 = 0.65; a value that is not a number counts as
            // 1.
            const double scale =
                row->value("scene_scale", Json(1)).is_number() ? (*row)["scene_scale"].get<double>() : 1;
            figure->setScale(scale * kFigureScale);
            figure->setPosition(character->getContentSize().width / 2, 0);
            character->addChild(figure);
        } catch (const Error& e) {
            printLog("ERR", "rob figure not shown: %s", std::string(e.what()));
        }
    }
    playIconVfx("effect");
    setHandler("attack_btn", [](BaseClass& self, platform::Node&) { static_cast<RobEventOccur&>(self).attack(); });
    setHandler("give_money_btn",
               [](BaseClass& self, platform::Node&) { static_cast<RobEventOccur&>(self).giveMoney(); });
    setHandler("quit_btn", [](BaseClass& self, platform::Node&) { static_cast<RobEventOccur&>(self).quit(); });
}

void RobEventOccur::attack() {
    Session* session = Session::current();
    if (attacking_ || paying_ || !session) return;
    // Set before sending and not cleared afterwards, so a second tap cannot start another fight or
    // a payment.
    attacking_ = true;
    emit("on_attack");
    const std::weak_ptr<RobEventOccur> weak = std::static_pointer_cast<RobEventOccur>(shared_from_this());
    session->send("INSTANCE.triggerEvent", Json{{"type", 4}, {"questionId", recordNumber("roleId")}, {"correct", 0}},
                  [weak](const Json& error, const Json& reply) {
                      const auto self = weak.lock();
                      if (!self) return;
                      if (error != Json(false)) {
                          // No report follows a refused attack, so no "pvp_end" either.
                          self->quit();
                          return;
                      }
                      // Recorded even when the reply carries no award string: award_ then stays
                      // unset, which settle() reads as a defeat.
                      self->replied_ = true;
                      const auto award = reply.find("award");
                      if (award != reply.end() && award->is_string()) self->award_ = *award;
                      self->settle();
                  });
    // The replay lays its own view over the fight; the window waits out of sight.
    if (auto* mask = getParent()) mask->setVisible(false);
    stopAllActions();
    listenToOnce(app(), "pvp_end", [this] {
        replayEnded_ = true;
        settle();
    });
}

void RobEventOccur::settle() {
    if (!replied_ || !replayEnded_) return;
    if (!award_) {
        emit("attack_lose");
    } else {
        // An award that is present but empty is still a win; the prize then comes from the
        // record's rewardId instead of the reply.
        const std::optional<Json> reward =
            award_->get<std::string>().empty() ? eventReward(record().value("rewardId", Json())) : award_;
        emit("attack_win", reward.value_or(Json("")));
    }
    close();
}

void RobEventOccur::giveMoney() {
    Session* session = Session::current();
    if (attacking_ || paying_ || !session) return;
    paying_ = true;
    const std::weak_ptr<RobEventOccur> weak = std::static_pointer_cast<RobEventOccur>(shared_from_this());
    // A questionId of -1 stands for paying, where attack() sends the robber's roleId.
    session->send("INSTANCE.triggerEvent", Json{{"type", 4}, {"questionId", -1}, {"correct", 0}},
                  [weak](const Json& error, const Json&) {
                      const auto self = weak.lock();
                      if (!self) return;
                      // Cleared before the error check, so after a refused payment the player can
                      // pay again or attack.
                      self->paying_ = false;
                      if (error != Json(false)) return;  // shown by the session; the robber still waits
                      self->emit("give_money",
                                 eventReward(self->record().value("rewardId", Json())).value_or(Json("")));
                      self->close();
                  });
}

}  // namespace qz
