/*
 * Keeps a list of pages in one content node and shows the newest. The add methods hide the listed
 * pages and push another, the set methods empty the node and restart the list with one page, and
 * onBack pops a page or, at the last one, takes the container down. The list and the node's
 * children change together, so pages should come and go through these methods. The counter setters
 * pass values on to the currency bar, and do nothing when the layout has none.
 */
#include "views/FeatureBgView.h"

#include "lib/Log.h"
#include "platform/ui/ControlButton.h"
#include "views/CcbMap.h"
#include "views/ScreenHooks.h"
#include "views/UserState.h"

namespace qz {

FeatureBgView::FeatureBgView(const Json& options) : ViewStatic(options) {
    loadCCB("ccb/views/FeatureBgView.ccbi");
    setHandler("back_btn", [](BaseClass& self, platform::Node&) { static_cast<FeatureBgView&>(self).onBack(); });
    if (auto corner = getNode("tr_corner")) corner->setVisible(false);
    adjustBg();
}

void FeatureBgView::adjustBg() {
    // An unset hook and a hook that returns null both leave the backgrounds where the layout put
    // them.
    const auto& hook = ScreenHooks::shared().mainCity;
    platform::Node* city = hook ? hook() : nullptr;
    if (!city) return;
    for (const char* name : {"bg_sp_1", "bg_sp_2"}) {
        if (auto sp = getNode(name)) sp->setPositionX(city->getPositionX());
    }
}

bool FeatureBgView::isMapInBackList() const {
    for (const auto& page : sub_views) {
        auto* object = dynamic_cast<const BaseClass*>(page.get());
        if (object && object->className() == "DungeonMapView") return true;
    }
    return false;
}

void FeatureBgView::onBack() {
    // With pages A and B, B is removed and A is shown again and told so; with A alone, or no page,
    // the container itself closes.
    if (sub_views.size() > 1) {
        // A copy, not a reference into the vector: pop_back would leave a reference dangling
        // before the next line uses it.
        platform::NodePtr top = sub_views.back();
        sub_views.pop_back();
        top->removeFromParent();
        const platform::NodePtr& below = sub_views.back();
        below->setVisible(true);
        if (auto* events = dynamic_cast<Events*>(below.get())) events->emit("back_show");
        return;
    }
    // Disabled and hidden at once, so a second press cannot schedule another removal during the
    // delay. The removal itself is a delayed action because this runs inside the handler of the
    // container's own button.
    if (auto back = getNode<platform::ControlButton>("back_btn")) back->setEnabled(false);
    setVisible(false);
    NodeExt(*this).performWithDelay([this] { NodeExt(*this).remove(); }, kRemoveDelay);
}

void FeatureBgView::place(const platform::NodePtr& view, bool top) {
    platform::NodePtr content = getNode("content_node");
    if (!content) throw Error("FeatureBgView: the layout has no content_node");
    const platform::Size& area = content->getContentSize();
    // Anchor and position go together. In an area 640 by 960, a top page has its upper edge's
    // middle at (320, 890), and a fill page its centre at (320, 480).
    if (top) {
        view->setAnchorPoint({0.5, 1});
        view->setPosition(area.width / 2, area.height - kPageTopGap);
    } else {
        view->setAnchorPoint({0.5, 0.5});
        view->setPosition(area.width / 2, area.height / 2);
    }
    content->addChild(view);
}

void FeatureBgView::addView(const platform::NodePtr& view) {
    for (const auto& page : sub_views) page->setVisible(false);
    place(view, true);
    sub_views.push_back(view);
}

void FeatureBgView::setView(const platform::NodePtr& view) {
    if (auto content = getNode("content_node")) content->removeAllChildren();
    place(view, true);
    sub_views = {view};
}

void FeatureBgView::setFillView(const platform::NodePtr& view) {
    if (auto content = getNode("content_node")) content->removeAllChildren();
    place(view, false);
    sub_views = {view};
}

void FeatureBgView::addFillView(const platform::NodePtr& view) {
    for (const auto& page : sub_views) page->setVisible(false);
    place(view, false);
    sub_views.push_back(view);
}

std::shared_ptr<UserState> FeatureBgView::userState() const {
    return getNode<UserState>("userstate");
}

void FeatureBgView::setUserState(const std::string& name) {
    if (auto bar = userState()) bar->runAnimation(name);
}

void FeatureBgView::setStars(long long n) {
    if (auto bar = userState()) bar->setStars(n);
}

void FeatureBgView::setToken(long long n) {
    if (auto bar = userState()) bar->setTokenNum("", n);
}

void FeatureBgView::setOutfitNum(long long n) {
    if (auto bar = userState()) bar->setOutfitNum("", n);
}

void FeatureBgView::setFunctionCorner(bool visible, const std::string& buttonName, std::function<void()> handler) {
    if (auto corner = getNode("tr_corner")) corner->setVisible(visible);
    // An empty name changes only the visibility; the images and handler of an earlier call stay.
    if (buttonName.empty()) return;
    auto button = getNode<platform::ControlButton>("tr_btn");
    if (!button) return;
    const std::string images = "ui/buttons/" + buttonName;
    button->setBackgroundForState(images + "_a.png", platform::ControlState::Normal);
    button->setBackgroundForState(images + "_b.png", platform::ControlState::Highlighted);
    cornerHandler_ = std::move(handler);
    // The action is looked up at press time, so a later call replaces it through the member alone.
    setHandler("tr_btn", [](BaseClass& self, platform::Node&) {
        auto& bg = static_cast<FeatureBgView&>(self);
        if (bg.cornerHandler_) bg.cornerHandler_();
    });
}

void FeatureBgView::onNodeCleanup() {
    // A page or handler that holds a shared pointer to this container would keep it alive in a
    // cycle; dropping both here breaks it.
    sub_views.clear();
    cornerHandler_ = nullptr;
    CCBView::onNodeCleanup();
}

}  // namespace qz
