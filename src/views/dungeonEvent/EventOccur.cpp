/*
 * Common ground of the event windows: it reads the record the window was opened with, sends the
 * trigger request, and turns reward data into items the embedded icons can show. Leaving goes
 * through quit(), which fires its signal before the node is taken away. A missing row or setting
 * is answered with an empty optional, so a window can open with parts of its content absent. The
 * confirm and reply callbacks hold the window weakly and do nothing once it is gone.
 */
#include "views/dungeonEvent/EventOccur.h"

#include <random>
#include <utility>

#include "data/Common.h"
#include "data/GameConfig.h"
#include "data/TableMetaHelper.h"
#include "lib/App.h"
#include "lib/Log.h"
#include "lib/Session.h"
#include "lib/Utils.h"
#include "platform/actions/Actions.h"
#include "platform/scene/Label.h"
#include "platform/scene/Sprite.h"
#include "views/ViewStaticBase.h"
#include "views/YesOrNoTip.h"
#include "views/common/Article.h"
#include "views/common/CardHead.h"
#include "views/common/helper.h"

namespace qz {

EventOccur::EventOccur(const Json& options) : CCBView(options) {
    // `lo` must not exceed `hi`, as the distribution requires; random(1, 2) gives 1 or 2.
    random = [](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(randomEngine()); };
}

const Json& EventOccur::record() const {
    // Static because a reference is returned: a local object would be gone before the caller reads
    // it. Anything but an object under "record" also ends here, so callers can use find() and
    // value() with no type check.
    static const Json empty = Json::object();
    const auto found = fields().find("record");
    return found != fields().end() && found->is_object() ? *found : empty;
}

double EventOccur::recordNumber(const std::string& name, double fallback) const {
    const auto found = record().find(name);
    return found != record().end() && found->is_number() ? found->get<double>() : fallback;
}

void EventOccur::quit() {
    emit("skip_event");
    close();
}

void EventOccur::close() {
    // Tested at run time because EventOccur does not itself derive from ViewStaticBase, while a
    // concrete window may. Such a window leaves through its own remove().
    if (auto* view = dynamic_cast<ViewStaticBase*>(this)) {
        view->remove();
    } else {
        removeFromParent();
    }
}

void EventOccur::confirmQuit(std::function<void()> onStay) {
    // The tip may outlive the window. shared_from_this() needs a window already owned by a shared
    // pointer, so this cannot run in a constructor.
    const std::weak_ptr<EventOccur> weak = std::static_pointer_cast<EventOccur>(shared_from_this());
    auto tip = YesOrNoTip::showWithParent(kLeaveQuestion, [weak](const platform::NodePtr&) {
        if (auto self = weak.lock()) self->quit();
    });
    if (onStay) {
        // The tip's "close": cancelled, or its mask tapped.
        tip->bind("close", [onStay = std::move(onStay)] { onStay(); });
    }
}

void EventOccur::triggerEvent(int type, double questionId, double correct, OnReply onReply) {
    Session* session = Session::current();
    if (!session) {
        printLog("EVENT", "no session: INSTANCE.triggerEvent is not sent");
        return;
    }
    const std::weak_ptr<EventOccur> weak = std::static_pointer_cast<EventOccur>(shared_from_this());
    session->send("INSTANCE.triggerEvent", Json{{"type", type}, {"questionId", questionId}, {"correct", correct}},
                  [weak, onReply = std::move(onReply)](const Json& error, const Json& reply) {
                      // Success is exactly JSON false; any other value, null included, ends the
                      // call here and `onReply` never runs.
                      if (error != Json(false)) return;  // the session has shown the code
                      if (weak.lock()) onReply(reply);
                  });
}

std::optional<Json> EventOccur::firstItem(const Json& rewardString) {
    try {
        // Items after the first are dropped, since the icons filled from this show one item.
        const Json items = common::parseRewardItems(rewardString);
        if (items.is_array() && !items.empty()) return items.front();
    } catch (const Error& e) {
        printLog("ERR", "event reward not shown: %s", std::string(e.what()));
    }
    return std::nullopt;
}

std::optional<Json> EventOccur::eventReward(const Json& rewardId) {
    const auto row = TableMetaHelper::getRow("event_reward", rewardId);
    // A row without a `reward` field is treated like a missing row.
    if (!row || !row->contains("reward")) {
        printLog("ERR", "event_reward %s not found", rewardId.dump());
        return std::nullopt;
    }
    return row->at("reward");
}

std::optional<double> EventOccur::configNumber(const std::string& key) {
    if (!App::hasConfig()) return std::nullopt;
    const Json& value = GameConfig::shared().value(key);
    if (value.is_number()) return value.get<double>();
    // A number kept as text is accepted too: "50" gives one number and is returned, while "50:60"
    // gives two and is refused.
    if (value.is_string()) {
        try {
            const auto numbers = common::string2NumberList(value, ":");
            if (numbers.size() == 1) return numbers.front();
        } catch (const Error&) {
        }
    }
    return std::nullopt;
}

void EventOccur::playIconVfx(const std::string& outlet) {
    const auto holder = getNode(outlet);
    if (!holder) return;
    const Json setting = App::hasConfig() ? GameConfig::shared().value("EVENT_ICON_VFX") : Json();
    const std::string text = setting.is_string() ? setting.get<std::string>() : "";
    // For "spark:8" the colon is at 5, so the name is "spark" and `frames` becomes 8. An empty
    // name, a second number or a count outside 1 to 99 leaves `frames` at 0, which marks the
    // setting as malformed below.
    const auto colon = text.find(':');
    int frames = 0;
    if (colon != std::string::npos && colon > 0) {
        try {
            const auto count = common::string2NumberList(Json(text.substr(colon + 1)), ":");
            if (count.size() == 1 && count.front() >= 1 && count.front() <= 99)
                frames = static_cast<int>(count.front());
        } catch (const Error&) {
        }
    }
    if (frames == 0) {
        printLog("ERR", "EVENT_ICON_VFX is not \"name:count\": %s", setting.dump());
        return;
    }
    auto sprite = platform::Sprite::create();
    sprite->setName("icon_vfx");
    sprite->setPosition(holder->getContentSize().width / 2, holder->getContentSize().height / 2);
    holder->addChild(sprite);
    // One pass and its pause form a single unit to repeat: 8 frames at 0.125 s take 1 s, so the
    // loop lasts 2 s.
    auto pass = platform::Sequence::create(
        {platform::Animate::create(helper::getAnimation("vfx/", frames, text.substr(0, colon), kIconFrameDelay)),
         platform::DelayTime::create(kIconPause)});
    sprite->runAction(platform::RepeatForever::create(pass));
}

void EventOccur::setText(const std::string& outlet, const std::string& text) {
    if (auto label = getNode<platform::Label>(outlet)) label->setString(text);
}

void EventOccur::setShown(const std::string& outlet, bool shown) {
    if (auto node = getNode(outlet)) node->setVisible(shown);
}

void EventOccur::loadArticle(const std::string& outlet, const Json& item) {
    // The typed lookup doubles as a type test: an outlet that is neither class is left alone.
    if (auto article = getNode<Article>(outlet)) {
        article->loadInfo(item);
    } else if (auto head = getNode<CardHead>(outlet)) {
        head->loadInfo(item);
    }
}

}  // namespace qz
