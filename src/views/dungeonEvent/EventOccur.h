#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "views/CCBView.h"

namespace qz {

// What the five event windows share: the event record they were opened with (`record`), the way
// out ("skip_event", then close), the leave confirm, the looping icon effect, the event request and
// the random source their draws come from.
class EventOccur : public CCBView {
    QZ_CLASS(EventOccur, CCBView)

    static constexpr const char* kLeaveQuestion = "中途结束事件将无法获得奖励，确定退出吗";
    static constexpr double kIconFrameDelay = 0.125;
    static constexpr double kIconPause = 1;

    // A whole number from lo to hi, both included.
    using Random = std::function<int(int lo, int hi)>;
    // The reply of a request that succeeded.
    using OnReply = std::function<void(const Json& reply)>;

    explicit EventOccur(const Json& options = Json::object());

    const Json& record() const;
    // A field of the record as a number; `fallback` when it is absent or no number.
    double recordNumber(const std::string& name, double fallback = 0) const;

    // Fires "skip_event", then closes.
    void quit();
    // The yes-or-no tip before leaving; its confirm quits. `onStay` runs when the player stays.
    void confirmQuit(std::function<void()> onStay = {});
    void close();

    // "INSTANCE.triggerEvent" with its three numbers; an error code calls nothing.
    void triggerEvent(int type, double questionId, double correct, OnReply onReply);
    // The first reward item of a reward string; none for an empty, unreadable or missing one (logged).
    static std::optional<Json> firstItem(const Json& rewardString);
    // The `reward` of a row of `event_reward`; none when the row is missing (logged).
    static std::optional<Json> eventReward(const Json& rewardId);
    // The system setting as a number; none when it is missing or no number.
    static std::optional<double> configNumber(const std::string& key);
    // The frames named by EVENT_ICON_VFX ("name:count") in the outlet, looping with a pause; a
    // malformed setting is logged and plays nothing.
    void playIconVfx(const std::string& outlet);
    // A label's text and a node's visibility by outlet; a missing outlet changes nothing.
    void setText(const std::string& outlet, const std::string& text);
    void setShown(const std::string& outlet, bool shown);
    // Shows the item in an embedded icon (an Article or a CardHead outlet).
    void loadArticle(const std::string& outlet, const Json& item);

    // Where the window's draws come from: the app's generator unless a test sets its own.
    Random random;
};

}  // namespace qz
