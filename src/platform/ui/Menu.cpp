/*
 * Turns touches into item activations through one swallowing listener, made on enter and dropped
 * on cleanup. The item found when a touch begins is remembered weakly, and the end of the touch
 * activates it only if it is still the item under the touch.
 */
#include "platform/ui/Menu.h"

#include "platform/scene/Director.h"
#include "platform/touch/EventDispatcher.h"
#include "platform/ui/MenuItem.h"

namespace platform {

std::shared_ptr<Menu> Menu::create() {
    return Node::make<Menu>();
}

MenuItem* Menu::itemForTouch(const Touch& touch) const {
    const auto& children = getChildren();
    // Goes from the last child to the first, so of two overlapping items the later child wins.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(it->get());
        if (!item || !item->isVisible() || !item->isEnabled()) continue;
        const Vec2 p = item->convertTouchToNodeSpace(touch);
        const Size& size = item->getContentSize();
        if (p.x >= 0 && p.y >= 0 && p.x <= size.width && p.y <= size.height) return item;
    }
    return nullptr;
}

void Menu::onEnter() {
    Node::onEnter();
    if (listener_) return;
    listener_ = EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(true);
    listener_->onTouchBegan = [this](Touch& touch, Event&) {
        if (!enabled_) return false;
        // A hidden ancestor leaves the menu's own flag set, so the whole chain is checked.
        for (const Node* n = this; n; n = n->getParent()) {
            if (!n->isVisible()) return false;
        }
        MenuItem* item = itemForTouch(touch);
        if (!item) return false;
        item->selected();
        selected_ = item->handle();
        return true;
    };
    listener_->onTouchEnded = [this](Touch& touch, Event&) {
        // The strong pointer keeps the item alive through its callback, and the stored selection
        // is cleared before that callback runs.
        const NodePtr selected = selected_.lock();
        selected_.reset();
        auto* item = dynamic_cast<MenuItem*>(selected.get());
        if (!item) return;
        item->unselected();
        if (itemForTouch(touch) == item) item->activate();
    };
    listener_->onTouchCancelled = [this](Touch&, Event&) {
        if (auto* item = dynamic_cast<MenuItem*>(selected_.lock().get())) item->unselected();
        selected_.reset();
    };
    Director::shared().eventDispatcher().addEventListenerWithSceneGraphPriority(listener_, this);
}

void Menu::cleanup() {
    Node::cleanup();
    listener_.reset();
    selected_.reset();
}

}  // namespace platform
