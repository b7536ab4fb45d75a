/*
 * Runs the lucky draw in three steps: draw() resolves the record's prizes and arms the boxes,
 * pick() fixes the choice and asks the server, and open() spreads the prizes over the boxes to fit
 * the answer. The first two are each let through once by their own flag. The link between the
 * steps is offered_, whose row ids are matched against the id the server returns. The award screen
 * follows on a short timer, only when that match succeeded.
 */
#include "views/dungeonEvent/LuckyEventOccur.h"

#include <string>

#include "data/TableMetaHelper.h"
#include "lib/Log.h"
#include "lib/NodeExt.h"
#include "lib/Session.h"
#include "platform/actions/Actions.h"
#include "platform/scene/Sprite.h"

namespace qz {

namespace {

std::string numbered(const char* prefix, int i) {
    return prefix + std::to_string(i);
}

}  // namespace

LuckyEventOccur::LuckyEventOccur(const Json& options) : ViewStatic(options) {
    loadCCB(kLayout);
    setHandler("draw_btn", [](BaseClass& self, platform::Node&) { static_cast<LuckyEventOccur&>(self).draw(); });
    const Handler leave = [](BaseClass& self, platform::Node&) { static_cast<LuckyEventOccur&>(self).quit(); };
    setHandler("pass_by_btn", leave);
    setHandler("confirm_btn_2", leave);
    setHandler("close_btn",
               [](BaseClass& self, platform::Node&) { static_cast<LuckyEventOccur&>(self).confirmQuit(); });
}

void LuckyEventOccur::draw() {
    // A second run would append the same prizes to offered_ again.
    if (drawn_) return;
    drawn_ = true;
    runAnimation("Pick");
    const Json list = record().value("rewardList", Json::array());
    for (const Json& entry : list.is_array() ? list : Json::array()) {
        const Json id = entry.is_object() ? entry.value("id", Json()) : Json();
        const auto row = TableMetaHelper::getRow("card_reward", id);
        const auto item = row ? firstItem(row->value("reward", Json())) : std::nullopt;
        // A prize with no row or no readable item is left out, so offered_ can hold fewer entries
        // than there are boxes; open() allows for that.
        if (!item) {
            printLine("cannot find id : " + id.dump());
            continue;
        }
        // `rowId` is for matching the reply, `item` for the boxes, and the raw `reward` for the
        // award screen.
        offered_.push_back({{"rowId", id}, {"reward", (*row)["reward"]}, {"item", *item}});
    }
    // Weak because the taps are stored on the window's own boxes: a strong pointer there would
    // keep the window alive through its children.
    const std::weak_ptr<LuckyEventOccur> weak = std::static_pointer_cast<LuckyEventOccur>(shared_from_this());
    for (int i = 1; i <= kBoxes; ++i)
        if (const auto box = getNode(numbered("box_", i)))
            NodeExt(box).makeTap([weak, i] {
                if (const auto self = weak.lock()) self->pick(i);
            });
}

void LuckyEventOccur::pick(int box) {
    if (picked_) return;
    // Set before the request, so a tap during the wait cannot ask for a second prize.
    picked_ = true;
    // One pick only.
    for (int i = 1; i <= kBoxes; ++i)
        if (const auto node = getNode(numbered("box_", i))) NodeExt(node).removeTap();
    Session* session = Session::current();
    if (!session) return;
    const std::weak_ptr<LuckyEventOccur> weak = std::static_pointer_cast<LuckyEventOccur>(shared_from_this());
    session->send("INSTANCE.extractReward", Json::object(), [weak, box](const Json& error, const Json& reply) {
        const auto self = weak.lock();
        if (!self || error != Json(false)) return;  // the session has shown the code; the boxes stay shut
        self->open(box, reply.value("rewardId", Json()));
    });
}

void LuckyEventOccur::open(int box, const Json& rewardId) {
    runAnimation("Show");
    if (const auto sprite = getNode<platform::Sprite>(numbered("box_", box))) sprite->setTexture(kOpenBox);
    if (const auto light = getNode(numbered("light_", box))) {
        light->setVisible(true);
        // 90 degrees a second, a full turn every 4 s.
        light->runAction(platform::RepeatForever::create(platform::RotateBy::create(1, 90)));
    }
    // A copy, because the won entry is taken out below while offered() must go on giving the full
    // list.
    Json rest = offered_;
    Json won;
    // Ids are compared as numbers, whatever JSON type each side uses. The entry is copied before
    // erase() invalidates the iterator, and the loop stops there, so a duplicate row stays in
    // `rest` for another box.
    for (auto it = rest.begin(); it != rest.end(); ++it)
        if (TableMetaHelper::numberOf((*it)["rowId"]) == TableMetaHelper::numberOf(rewardId)) {
            won = *it;
            rest.erase(it);
            break;
        }
    if (won.is_null()) {
        // Not one of the offered rows: the picked box stays empty, the others show theirs.
        printLog("EVENT", "rewardId %s was not offered", rewardId.dump());
    } else {
        loadArticle(numbered("award_", box), won["item"]);
        // Boxes count from 1, the array from 0.
        shown_[static_cast<std::size_t>(box - 1)] = won["rowId"];
    }
    std::size_t next = 0;
    // The other boxes take what is left in list order. With A, B, C offered and C won in box 2,
    // box 1 shows A and box 3 shows B. When `rest` runs out, the remaining boxes keep null.
    for (int i = 1; i <= kBoxes; ++i) {
        if (i == box) continue;
        if (next >= rest.size()) break;
        loadArticle(numbered("award_", i), rest[next]["item"]);
        shown_[static_cast<std::size_t>(i - 1)] = rest[next]["rowId"];
        ++next;
    }
    if (won.is_null()) return;
    const std::weak_ptr<LuckyEventOccur> weak = std::static_pointer_cast<LuckyEventOccur>(shared_from_this());
    // The reward is captured by value since `won` no longer exists when the timer fires.
    NodeExt(shared_from_this())
        .performWithDelay(
            [weak, reward = won["reward"]] {
                const auto self = weak.lock();
                if (!self) return;
                self->runAnimation("Award");
                if (const auto item = firstItem(reward)) self->loadArticle("reward", *item);
            },
            0.7);
}

}  // namespace qz
