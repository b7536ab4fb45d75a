#pragma once

#include <functional>
#include <memory>

#include "platform/scene/Node.h"

namespace platform {

// One entry of a Menu: a node with a callback that the menu runs when the item is tapped.
class MenuItem : public Node {
public:
    using Callback = std::function<void(MenuItem& item)>;

    static std::shared_ptr<MenuItem> create(Callback callback = {});
    const char* kindName() const override { return "MenuItem"; }

    // Setting one replaces the earlier.
    void setCallback(Callback callback) { callback_ = std::move(callback); }
    bool hasCallback() const { return static_cast<bool>(callback_); }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    bool isSelected() const { return selected_; }
    void selected() { selected_ = true; }
    void unselected() { selected_ = false; }
    // Runs the callback when enabled.
    void activate();

private:
    Callback callback_;
    bool enabled_ = true;
    bool selected_ = false;
};

}  // namespace platform
