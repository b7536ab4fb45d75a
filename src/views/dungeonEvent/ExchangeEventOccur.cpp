/*
 * Offers one trade taken from the record's exchange row and sends at most one request for it. The
 * constructor resolves the row into offer_, and an empty offer_ switches the trade off everywhere
 * else. exchange() and giveMoney() are two ways to the same send(): the first asks only when the
 * bag lacks the item, the second goes through the gold check. The reply, not the offer, decides
 * which item the award screen shows.
 */
#include "views/dungeonEvent/ExchangeEventOccur.h"

#include "data/TableMetaHelper.h"
#include "lib/Log.h"
#include "models/NatureModels.h"
#include "platform/scene/Label.h"
#include "views/YesOrNoTip.h"
#include "views/common/CardHead.h"
#include "views/popups/PropsMiss.h"

namespace qz {

namespace {

// A failed search counts as not held, so exchange() then asks about the gold price instead of
// sending at once.
bool held(const Json& configId) {
    try {
        return static_cast<bool>(NatureModels::findByAttribute("baseOutfit.id", configId));
    } catch (const Error& e) {
        printLog("ERR", "the bag cannot be searched: %s", std::string(e.what()));
        return false;
    }
}

}  // namespace

ExchangeEventOccur::ExchangeEventOccur(const Json& options) : ViewStatic(options) {
    loadCCB(kLayout);
    const auto row = TableMetaHelper::getRow("event_exchange", record().value("exchangeId", Json()));
    if (!row) {
        printLog("EVENT", "event_exchange %s not found: nothing is offered",
                 record().value("exchangeId", Json()).dump());
    } else {
        const auto need = firstItem(row->value("needs", Json()));
        const auto have = firstItem(row->value("reward", Json()));
        const auto money = TableMetaHelper::numberOf(row->value("money", Json()));
        // All or nothing: if the needed item, the offered item or the price cannot be read, offer_
        // stays empty and no part of the trade is shown.
        if (need && have && money) {
            offer_ = {{"money", *money}, {"need", *need}, {"have", *have}};
            loadArticle("have", *have);
            loadArticle("need", *need);
        }
    }
    playIconVfx("effect");
    runAnimation("Occur");
    if (const auto figure = TableMetaHelper::getRow("mercenary", kFigure)) {
        if (auto head = getNode<CardHead>("head")) {
            head->loadInfo(*figure);
            head->hideLv();
        }
    }
    if (auto money = getNode<platform::Label>("money"))
        money->setString(offer_.contains("money") ? numberText(offer_["money"].get<double>()) : "");
    // One handler serves both ways out, passing by and confirming after the award; each ends in
    // quit().
    const Handler leave = [](BaseClass& self, platform::Node&) { static_cast<ExchangeEventOccur&>(self).quit(); };
    setHandler("pass_by_btn", leave);
    setHandler("confirm_btn", leave);
    if (offer_.empty()) {
        // Nothing to trade: only the ways out work.
        for (const char* outlet : {"exchange_btn", "give_money_btn"})
            if (auto button = getNode(outlet)) button->setVisible(false);
        return;
    }
    setHandler("exchange_btn",
               [](BaseClass& self, platform::Node&) { static_cast<ExchangeEventOccur&>(self).exchange(); });
    setHandler("give_money_btn",
               [](BaseClass& self, platform::Node&) { static_cast<ExchangeEventOccur&>(self).giveMoney(); });
}

void ExchangeEventOccur::exchange() {
    // sent_ is still false while a question is open, so this stops presses only after a request
    // has gone out.
    if (sent_ || offer_.empty()) return;
    const Json& need = offer_["need"];
    // With the item in the bag there is nothing to ask, and the request leaves at once.
    if (held(need.value("id", Json()))) {
        send();
        return;
    }
    const std::weak_ptr<ExchangeEventOccur> weak = std::static_pointer_cast<ExchangeEventOccur>(shared_from_this());
    const std::string name = need.value("name", Json("")).is_string() ? need["name"].get<std::string>() : "";
    YesOrNoTip::showWithParent(format(kInsteadQuestion, name, offer_["money"].get<double>()),
                               [weak](const platform::NodePtr&) {
                                   if (const auto self = weak.lock()) self->send();
                               });
}

void ExchangeEventOccur::giveMoney() {
    if (sent_ || offer_.empty()) return;
    const std::weak_ptr<ExchangeEventOccur> weak = std::static_pointer_cast<ExchangeEventOccur>(shared_from_this());
    // Nothing is sent here: send() runs only if PropsMiss::gold calls back, and only while the
    // window still exists.
    PropsMiss::gold(offer_["money"].get<double>(), [weak] {
        if (const auto self = weak.lock()) self->send();
    });
}

void ExchangeEventOccur::send() {
    // Checked again because a question and a gold check opened earlier can both end here. The flag
    // is set before the request leaves, so a second confirm during the wait sends nothing.
    if (sent_) return;
    sent_ = true;
    const std::weak_ptr<ExchangeEventOccur> weak = std::static_pointer_cast<ExchangeEventOccur>(shared_from_this());
    // The request is the same for item and gold; it does not tell the server which button was
    // pressed.
    triggerEvent(3, 0, 0, [weak](const Json& reply) {
        const auto self = weak.lock();
        if (!self) return;
        self->runAnimation("Award");
        if (const auto item = firstItem(reply.value("award", Json()))) self->loadArticle("reward", *item);
    });
}

}  // namespace qz
