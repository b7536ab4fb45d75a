/*
 * Builds the whole mop-up list once in the constructor, with one DungeonMopupResultItem per
 * reward, and closes on its button.
 */
#include "views/dungeon/DungeonMopupResultView.h"

#include "lib/ScrollViewExt.h"
#include "platform/scene/ScrollView.h"
#include "views/common/helper.h"
#include "views/dungeon/DungeonMopupResultItem.h"

namespace qz {

DungeonMopupResultView::DungeonMopupResultView(const Json& options) : ViewStatic(options) {
    loadCCB(kLayout);
    setHandler("close_btn",
               [](BaseClass& self, platform::Node&) { static_cast<DungeonMopupResultView&>(self).remove(); });
    // Anything but an array counts as no fights, leaving the list empty.
    const Json infos =
        options.is_object() && options.value("infos", Json()).is_array() ? options["infos"] : Json::array();
    if (auto scroll = getNode<platform::ScrollView>("scroll")) {
        helper::fillYListView(*scroll, kGap, infos, [](const Json& info, int index) -> platform::NodePtr {
            return CCBLayer::create<DungeonMopupResultItem>(Json{{"info", info}, {"index", index}});
        });
        // Comes after the fill, because the top depends on the content's height.
        ScrollViewExt(scroll).scrollToTop();
    }
}

}  // namespace qz
