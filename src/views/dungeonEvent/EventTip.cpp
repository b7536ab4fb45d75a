/*
 * Shows the word of the event's kind and drives the banner with timed actions: the halves enter
 * from opposite sides, rest, and travel on out while the word pops up and fades. The constructor
 * settles which word is visible; playAnimate() then sets everything moving and reads the kind from
 * the same option.
 */
#include "views/dungeonEvent/EventTip.h"

#include <array>
#include <string>

#include "lib/Display.h"
#include "platform/actions/Actions.h"

namespace qz {

namespace {

// The order is the mapping: kind 1 is the first entry. The strings are also outlet names in the
// layout.
constexpr std::array<const char*, 5> kWords = {"lucky", "question", "exchange", "rob", "thief"};

}  // namespace

const char* EventTip::wordOf(int eventType) {
    return eventType >= 1 && eventType <= 5 ? kWords[static_cast<std::size_t>(eventType - 1)] : "";
}

EventTip::EventTip(const Json& options) : ViewStatic(options) {
    loadCCB(kLayout);
    const int type = fields().value("event_type", Json(0)).is_number() ? fields()["event_type"].get<int>() : 0;
    // A kind outside 1 to 5 gives "", which equals no entry, so each word is hidden.
    for (const char* word : kWords)
        if (auto node = getNode(word)) node->setVisible(std::string(word) == wordOf(type));
}

void EventTip::playAnimate(std::function<void()> done) {
    const double W = display::width();
    const auto up = getNode("tip_up");
    const auto down = getNode("tip_down");
    const double w = up ? up->getContentSize().width : 0;
    // Each half makes this move twice. With W 640 and w 600 it is 620: the upper half goes from
    // -320 to 300, then to 920.
    const double sweep = (W + w) / 2;
    const int type = fields().value("event_type", Json(0)).is_number() ? fields()["event_type"].get<int>() : 0;
    if (auto word = getNode(wordOf(type))) {
        word->setScale(0);
        word->runAction(platform::Sequence::create({platform::DelayTime::create(1), platform::ScaleTo::create(0.3, 2),
                                                    platform::ScaleTo::create(0.2, 1), platform::DelayTime::create(1.5),
                                                    platform::FadeOut::create(0.1)}));
    }
    const auto half = [&](const platform::NodePtr& node, double x, double direction) {
        node->setPosition(x, 0);
        // 1 + 1.5 + 0.8 s add up to kDuration; change them together, or `done` runs early or late.
        node->runAction(platform::Sequence::create(
            {platform::EaseInOut::create(platform::MoveBy::create(1, {direction * sweep, 0}), 2),
             platform::DelayTime::create(1.5),
             platform::EaseIn::create(platform::MoveBy::create(0.8, {direction * sweep, 0}), 3),
             platform::RemoveSelf::create()}));
    };
    if (up) half(up, -W / 2, 1);
    if (down) half(down, W / 2, -1);
    // On the banner itself: a half removing itself stops its own actions, callbacks included.
    if (done)
        runAction(platform::Sequence::create(
            {platform::DelayTime::create(kDuration), platform::CallFunc::create(std::move(done))}));
}

}  // namespace qz
