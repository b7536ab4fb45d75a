/*
 * Builds a column of tabs beside a page area and switches between them. A tap goes through onTab
 * to a delayed change, which swaps the open and closed art, slides the tabs and announces the
 * name; the page itself is put in by setView or loadCCB. On entering a scene, makePrompts adds a
 * dot to each tab when the class gives promptState, and model changes refresh the dots after a
 * delay. The tab name is the key that links taps, tabs and dots.
 */
#include "views/common/TabView.h"

#include <utility>

#include "lib/Display.h"
#include "lib/Error.h"
#include "lib/Log.h"
#include "lib/NodeExt.h"
#include "lib/SpriteExt.h"
#include "platform/FileUtils.h"
#include "platform/actions/MoveTo.h"
#include "views/common/ColorUtil.h"

namespace qz {

namespace {

const char* const kLeftBorder = "ui/tabs/yeqian_01.png";
const char* const kOpenBackground = "ui/tabs/yeqian_02.png";
const char* const kClosedBackground = "ui/tabs/yeqian_03.png";
// Lets a running slide be stopped without touching other actions of the tab's node.
constexpr int kSlideTag = 0x7AB;
// The tab dot's centre, inside the open background's top-right corner.
constexpr double kDotInsetX = 10;
constexpr double kDotInsetY = 4;

platform::SpritePtr sprite(const std::string& file) {
    return SpriteExt::extend(platform::Sprite::create(file));
}

std::string labelFile(const std::string& tab, const char* suffix) {
    return "ui/tabs/" + tab + suffix;
}

// Throws unless there is at least one name and each is text, so the constructor can open
// names.front().
std::vector<std::string> tabNames(const Json& fields) {
    const Json tabs = fields.is_object() ? fields.value("tabs", Json()) : Json();
    if (!tabs.is_array() || tabs.empty()) throw Error("TabView: the option tabs gives no tab names");
    std::vector<std::string> names;
    for (const Json& name : tabs) {
        if (!name.is_string()) throw Error("TabView: a tab name is no text: " + name.dump());
        names.push_back(name.get<std::string>());
    }
    return names;
}

// The anchor type the option names (text or number); 0 for anything else. None means RIGHT_TOP.
int alignmentType(const Json& value) {
    if (value.is_null()) return display::RIGHT_TOP;
    if (value.is_string() && display::isAnchorName(value.get<std::string>()))
        return display::anchorType(value.get<std::string>());
    if (value.is_number_integer()) {
        const auto type = value.get<long long>();
        // Numbers outside 1 to 9 fall through to 0, the value setView treats as unsupported.
        if (type >= 1 && type <= 9) return static_cast<int>(type);
    }
    return 0;
}

}  // namespace

TabView::TabView(const Json& options) : ViewStatic(options) {
    const std::vector<std::string> names = tabNames(fields());
    setContentSize(kWidth, kHeight);

    content_node = display::warpNode(platform::Node::create());
    content_node->setContentSize(kPageWidth, kHeight);
    // Anchored at its right edge, so the page's left edge is its x less kPageWidth; setView relies
    // on this.
    content_node->setAnchorPoint({1, 0});
    content_node->setPosition(kWidth - kPageRightGap, 0);
    addChild(content_node, kPageZ);

    for (std::size_t i = 0; i < names.size(); ++i) {
        Tab tab;
        tab.name = names[i];
        tab.open_bg_sp = sprite(kOpenBackground);
        const platform::Size size = tab.open_bg_sp->getContentSize();
        // With a background 60 high, a gap of 10 and tab_y at 400, the tabs' tops are 400, 330 and
        // 260.
        const double top = tab_y - (size.height + kTabGap) * static_cast<double>(i);

        tab.node = display::warpNode(platform::Node::create());
        tab.node->setContentSize(size);
        tab.node->setAnchorPoint({0, 1});
        tab.node->setPosition(tab_x - kClosedOffset, top);
        addChild(tab.node, kHolderZ);

        // The border belongs to the view and not to the tab's node, so it stays in place while the
        // tab slides.
        tab.left_bd_sp = sprite(kLeftBorder);
        tab.left_bd_sp->setAnchorPoint({0, 1});
        tab.left_bd_sp->setPosition(tab_x, top + kBorderRise);
        addChild(tab.left_bd_sp, kBorderZ);

        tab.close_bg_sp = sprite(kClosedBackground);
        for (const platform::SpritePtr& background : {tab.open_bg_sp, tab.close_bg_sp}) {
            background->setAnchorPoint({1, 0});
            background->setPosition(size.width, 0);
            tab.node->addChild(background);
        }
        tab.text1_sp = sprite(labelFile(tab.name, "_a.png"));
        // A tab may have no closed label; its absence is no error.
        const std::string closed = labelFile(tab.name, "_b.png");
        if (platform::FileUtils::shared().isFileExist(closed)) tab.text2_sp = sprite(closed);
        for (const platform::SpritePtr& label : {tab.text1_sp, tab.text2_sp}) {
            if (!label) continue;
            label->setAnchorPoint({0.5, 0.5});
            label->setPosition(size.width / 2, size.height / 2);
            tab.node->addChild(label);
        }

        // Only a closed tab's background is shown, so only a closed tab claims taps.
        NodeExt(tab.close_bg_sp).makeTap([this, name = tab.name] {
            if (Tab* tapped = findTab(name)) onTab(*tapped);
        });
        tabs_list.push_back(std::move(tab));
    }
    // Opens the first tab without a slide. Listeners bound after construction do not hear this
    // first announcement.
    change(names.front());
}

// The pointer is good only while tabs_list is unchanged; of two equal names the first is found.
TabView::Tab* TabView::findTab(const std::string& name) {
    for (Tab& tab : tabs_list) {
        if (tab.name == name) return &tab;
    }
    return nullptr;
}

// Sets every tab, not just the two that differ, so the result does not depend on the earlier
// state. A name that matches no tab closes them all and is still stored and announced.
void TabView::change(const std::string& name, bool animated) {
    for (Tab& tab : tabs_list) {
        const bool open = tab.name == name;
        tab.open_bg_sp->setVisible(open);
        tab.text1_sp->setVisible(open);
        tab.close_bg_sp->setVisible(!open);
        if (tab.text2_sp) tab.text2_sp->setVisible(!open);
        const double x = tab_x - (open ? kOpenOffset : kClosedOffset);
        // A slide still running would go on moving the tab towards its old place.
        tab.node->stopActionByTag(kSlideTag);
        if (animated) {
            auto slide = platform::MoveTo::create(kSlide, {x, tab.node->getPositionY()});
            slide->setTag(kSlideTag);
            tab.node->runAction(slide);
        } else {
            tab.node->setPositionX(x);
        }
    }
    // Stored before the announcements, so a handler that reads _curTab gets the new tab.
    _curTab = name;
    emit("on_change", name);
    trigger(name);
}

// The disabled state has no flag of its own: onTab reads it back from the gray of the closed
// background. Calling change directly is not blocked by it.
void TabView::setTabEnabled(const std::string& name, bool enabled) {
    Tab* tab = findTab(name);
    if (!tab) {
        printError("TabView:setTabEnabled: there is no tab %s", name);
        return;
    }
    if (enabled) {
        ColorUtil::removeGrays(*tab->node);
    } else {
        ColorUtil::addGrays(*tab->node);
    }
}

void TabView::onTab(const Tab& tab) {
    if (ColorUtil::isGray(*tab.close_bg_sp)) return;
    // The name is copied because the callback runs after this call has returned.
    NodeExt(*this).performWithDelay([this, name = tab.name] { change(name, true); }, kTapDelay);
}

// No hooks are given here, so makePrompts ends without creating dots.
PromptHelper::ScreenClass TabView::promptClass() const {
    return {className(), {}, {}, {}};
}

void TabView::onNodeEnter() {
    // By the time the view enters a scene its derived part is constructed, so promptState can be
    // called on it.
    makePrompts();
    ViewStatic::onNodeEnter();
}

void TabView::makePrompts() {
    // A view can enter more than once; a second pass would add further dots and listeners.
    if (promptsMade_) return;
    promptsMade_ = true;
    prompt_ = promptClass();
    if (!prompt_.promptState) return;
    if (!prompt_.promptModelsChange) throw Error(prompt_.name + ":promptModelsChange() not implement");

    for (Tab& tab : tabs_list) {
        const platform::Size size = tab.open_bg_sp->getContentSize();
        platform::SpritePtr dot = sprite(PromptHelper::kPromptImage);
        dot->setAnchorPoint({0.5, 0.5});
        // On a background of 100 x 60 the dot's centre is at (90, 56). As a child of the tab's
        // node it slides along with the tab.
        dot->setPosition(size.width - kDotInsetX, size.height - kDotInsetY);
        dot->setVisible(false);
        tab.node->addChild(dot);
        prompts[tab.name] = dot;
    }
    // Changes while a refresh is pending fold into it; the listeners go at the frame's clean-up.
    for (EventSource* model : prompt_.promptModelsChange()) {
        if (!model) continue;
        listenTo(*model, "change", [this] {
            if (refreshPending_) return;
            refreshPending_ = true;
            NodeExt(*this).performWithDelay(
                [this] {
                    // Cleared before the update, so a change raised by promptState schedules
                    // another one.
                    refreshPending_ = false;
                    updatePrompts();
                },
                kRefreshDelay);
        });
    }
    // Independent of refreshPending_, so a change in the meantime still gets its own refresh.
    NodeExt(*this).performWithDelay([this] { updatePrompts(); }, kFirstCheck);
}

void TabView::updatePrompts() {
    if (!prompt_.promptState) return;
    for (const Tab& tab : tabs_list) {
        auto dot = prompts.find(tab.name);
        if (dot != prompts.end()) dot->second->setVisible(prompt_.promptState(*this, tab.name));
    }
}

// Aligns the view by the alignment option, then makes it the only page. With CENTER_TOP the page
// and the tab column move as well.
void TabView::setView(const platform::NodePtr& view) {
    if (!view) throw Error("TabView:setView: there is no view");
    const Json alignment = fields().is_object() ? fields().value("alignment", Json()) : Json();
    const int type = alignmentType(alignment);
    if (type == display::CENTER_TOP) {
        NodeExt(view).align(type, kPageWidth / 2, kHeight);
        // With kWidth 1000 and kPageWidth 600 the page's right edge goes to 800 and its left edge
        // to 200. If the view then ends at 500 within the page and kTabInset is 10, tab_x is 690.
        // The view has to be aligned first, since its bounding box is used here.
        content_node->setPositionX(kWidth / 2 + kPageWidth / 2);
        const double pageLeft = content_node->getPositionX() - kPageWidth;
        tab_x = pageLeft + view->getBoundingBox().getMaxX() - kTabInset;
        for (Tab& tab : tabs_list) {
            tab.left_bd_sp->setPositionX(tab_x);
            // A slide in progress aims at a place worked out from the old tab_x and would carry
            // the tab back there.
            tab.node->stopActionByTag(kSlideTag);
            tab.node->setPositionX(tab_x - kOpenOffset);
        }
    } else if (type == display::RIGHT_TOP) {
        NodeExt(view).align(type, kPageWidth, kHeight);
    } else {
        // The view is still shown with any other anchor, and the problem is only logged; type 0
        // leaves its position alone.
        if (type != 0) NodeExt(view).align(type);
        printError("the alignment is unsupport:%s",
                   alignment.is_string() ? alignment.get<std::string>() : alignment.dump());
    }
    // The page may be the one shown already: it is kept, not cleaned up.
    if (view->getParent() == content_node.get()) view->removeFromParentAndCleanup(false);
    content_node->removeAllChildren();
    content_node->addChild(view, kPageZ);
}

// Makes the layout's root the page instead of a direct child of this view.
void TabView::loadCCB(const std::string& path) {
    ViewStatic::loadCCB(path);
    // Holds the root while it has no parent between the two calls.
    const platform::NodePtr root = pRootNode;
    if (!root) return;
    root->removeFromParentAndCleanup(false);
    setView(root);
    // Restores the frame's fixed size, whatever size loading has set.
    setContentSize(kWidth, kHeight);
}

}  // namespace qz
