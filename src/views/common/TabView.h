#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/scene/Sprite.h"
#include "views/ViewStatic.h"
#include "views/common/PromptHelper.h"

namespace qz {

// The frame of a tabbed screen: a page area (`content_node`) with a column of tabs at its right
// edge, one of them open. Options: `tabs` (the tab names, in order) and `alignment` ("RIGHT_TOP",
// the default, or "CENTER_TOP"), where the page sits. `change` raises "on_change" (name), then the
// event named after the tab, on which a screen fills the page. A screen derives it with its openers:
//   class GuardsView : public ViewStatic<GuardsView, TabView> { QZ_CLASS(GuardsView, TabView) ... };
// binds its tab events after the frame's constructor (which opens the first tab) and then calls
// `change` with its own first tab.
class TabView : public ViewStatic<TabView> {
    QZ_CLASS(TabView, CCBView)

    static constexpr double kWidth = 862;
    static constexpr double kHeight = 564;
    static constexpr double kPageWidth = 762;
    static constexpr double kPageRightGap = 100;  // the tab column's room right of the page
    static constexpr double kTabInset = 20;       // the column's x inside the page's right edge
    static constexpr double kTabTopGap = 60;
    static constexpr double kTabGap = 20;
    static constexpr double kOpenOffset = 10;
    static constexpr double kClosedOffset = 35;
    static constexpr double kBorderRise = 9;
    static constexpr double kSlide = 0.15;
    static constexpr double kTapDelay = 0.1;
    static constexpr double kFirstCheck = 1;
    static constexpr double kRefreshDelay = 3;
    static constexpr int kPageZ = 2;
    static constexpr int kHolderZ = 1;
    static constexpr int kBorderZ = 3;

    // One tab: its holder (the open background's size) with both backgrounds and labels in it, and
    // its left border on the frame. `text2_sp` is null for a tab without a closed label.
    struct Tab {
        std::string name;
        platform::NodePtr node;
        platform::SpritePtr left_bd_sp;
        platform::SpritePtr open_bg_sp;
        platform::SpritePtr close_bg_sp;
        platform::SpritePtr text1_sp;
        platform::SpritePtr text2_sp;
    };

    // A frame without a list of tab names in `tabs` is an Error.
    explicit TabView(const Json& options);

    // Opens the named tab (the others close), sliding the holders 0.15 s when animated, then raises
    // "on_change" and the tab's own event. A name that is no tab closes them all and raises both.
    void change(const std::string& name, bool animated = false);
    const std::string& getCurTab() const { return _curTab; }
    // A disabled tab is drawn grey, with everything in it, and ignores taps.
    void setTabEnabled(const std::string& name, bool enabled);
    // Each tab's dot from promptState (classes with promptState only).
    void updatePrompts();
    // The dots and the model listeners of a class with promptState; see promptClass.
    void makePrompts();
    // A tap on the tab's closed background: 0.1 s later the tab opens, animated; nothing when grey.
    void onTab(const Tab& tab);
    // The page: anchored and placed by `alignment`, the only child of the page area.
    void setView(const platform::NodePtr& view);
    // The screen's layout, loaded as a layer does, becomes the page; the frame keeps its size.
    void loadCCB(const std::string& path) override;

    // The class's red-dot hooks. A screen whose tabs carry dots gives its own, with promptState and
    // promptModelsChange: `return PromptHelper::classOf<GuardsView>();`. The frame reads them when
    // it first enters a scene, when the screen is whole (its timers, actions of the frame, run
    // from then on anyway).
    virtual PromptHelper::ScreenClass promptClass() const;

    void onNodeEnter() override;

    std::vector<Tab> tabs_list;
    std::string _curTab;
    std::map<std::string, platform::SpritePtr> prompts;
    platform::NodePtr content_node;
    double tab_x = kWidth - kTabInset - kPageRightGap;
    double tab_y = kHeight - kTabTopGap;

private:
    Tab* findTab(const std::string& name);

    PromptHelper::ScreenClass prompt_;
    bool promptsMade_ = false;
    bool refreshPending_ = false;
};

}  // namespace qz
