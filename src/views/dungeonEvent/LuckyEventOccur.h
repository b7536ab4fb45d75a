#pragma once

#include "views/ViewStatic.h"
#include "views/dungeonEvent/EventOccur.h"

namespace qz {

// The lucky boxes: three boxes hold the three offered prizes; the player opens one, the server
// names the prize it held, and the other two show what they held.
class LuckyEventOccur : public ViewStatic<LuckyEventOccur, EventOccur> {
    QZ_CLASS(LuckyEventOccur, EventOccur)

    static constexpr const char* kLayout = "ccb/views/dungeonEvent/LuckyEventOccur.ccbi";
    static constexpr const char* kOpenBox = "ui/dungeon/turntable_giftbox_b.png";
    static constexpr int kBoxes = 3;

    explicit LuckyEventOccur(const Json& options = Json::object());

    // The scene graph's own draw stays reachable beside this one.
    using platform::Node::draw;
    void draw();
    // A tap on box i (1 to 3).
    void pick(int box);

    // The offered prizes: {rowId, reward, item} each, in list order.
    const Json& offered() const { return offered_; }
    // What box i (1 to 3) shows: the row id, or null while it is closed or empty.
    const Json& shownIn(int box) const { return shown_.at(static_cast<std::size_t>(box - 1)); }

private:
    void open(int box, const Json& rewardId);

    Json offered_ = Json::array();
    Json shown_ = Json::array({nullptr, nullptr, nullptr});
    bool drawn_ = false;
    bool picked_ = false;
};

}  // namespace qz
