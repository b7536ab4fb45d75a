#pragma once

#include <memory>

#include "platform/scene/Node.h"
#include "platform/touch/EventListenerTouchOneByOne.h"

namespace platform {

class MenuItem;

// Holds menu items and routes taps to them: a touch that begins on an enabled, visible item and
// ends on the same item activates it. Items are its direct children.
class Menu : public Node {
public:
    static std::shared_ptr<Menu> create();
    const char* kindName() const override { return "Menu"; }

    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    // The front-most enabled, visible item under the touch, or null.
    MenuItem* itemForTouch(const Touch& touch) const;

    void onEnter() override;
    void cleanup() override;

private:
    bool enabled_ = true;
    NodeHandle selected_;
    TouchListenerPtr listener_;
};

}  // namespace platform
