#pragma once

#include <array>
#include <memory>
#include <optional>

#include "platform/scene/Geometry.h"
#include "platform/touch/EventListenerTouchOneByOne.h"
#include "views/CCBView.h"

namespace qz {

// A number stepper (`number`, `minus_btn`, `add_btn`) between 1 (by the minus button) and a
// maximum. Holding a button repeats its step. Raises "on_load", "on_add" and "on_minus" (also
// when the number did not change).
class NumberBox : public CCBView {
    QZ_CLASS(NumberBox, CCBView)

    static constexpr int kMinusButton = 1;
    static constexpr int kAddButton = 2;
    static constexpr double kHoldInterval = 0.15;
    static constexpr double kHoldMoveLimit = 50;

    // Its row in ccb_map, so that layouts embedding "NumberBox" get the stepper.
    static void registerClass();

    explicit NumberBox(const Json& options = Json::object());
    ~NumberBox() override;

    // {num, max_num}: a field left out keeps its value.
    void loadInfo(const Json& info);
    void add();
    void minus();
    void toMax();
    // 1, or 0 when the maximum is not above 0.
    void toMin();
    int getNum() const { return num; }
    // Only the maximum; the label and the buttons follow at the next step.
    void setMaxNum(int maximum) { max_num = maximum; }
    bool canBuy() const { return num > 0; }
    // Arms press-and-hold on the minus (1) or the add (2) button.
    void setHold(int button);

    int num = 1;
    int max_num = 99;

private:
    struct Hold {
        std::optional<platform::Vec2> start;
        bool moved = false;
        std::weak_ptr<platform::Action> repeat;
        platform::TouchListenerPtr listener;
    };
    void showNum();
    void updateButtons();
    void stopHold(Hold& hold);
    bool shownWithAncestors() const;
    std::array<Hold, 2> holds_;
};

}  // namespace qz
