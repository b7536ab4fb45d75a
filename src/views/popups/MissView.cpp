/*
 * Fills the purchase popup from its options and turns its two buttons into events. The constructor
 * does the work in a fixed order: the layout is loaded first, because the outlets used afterwards
 * come from it.
 */
#include "views/popups/MissView.h"

#include "lib/Log.h"
#include "platform/scene/Label.h"

namespace qz {

namespace {

// A missing key or a value that is not text gives an empty string, where a plain get would throw.
std::string textOption(const Json& options, const char* name) {
    const auto it = options.find(name);
    return it != options.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// One set for the whole process; loadItem has to be filled before a popup is built, as only the
// constructor reads it.
MissView::Hooks& MissView::hooks() {
    static Hooks h;
    return h;
}

MissView::MissView(const Json& options) : ViewStatic(options) {
    loadCCB("ccb/views/MissView.ccbi");
    for (const auto& [outlet, event] : {std::pair{"confirm_btn", "confirm"}, std::pair{"cancel_btn", "cancel"}}) {
        setHandler(outlet, [event = std::string(event)](BaseClass& self, platform::Node&) {
            auto& view = static_cast<MissView&>(self);
            view.emit(event);
            view.close();
        });
    }
    const Json& f = fields();
    // Outlet and option names differ: the option "txt2" lands in "count_txt". An outlet that is
    // not in the layout is skipped.
    for (const auto& [outlet, option] :
         {std::pair{"txt1", "txt1"}, std::pair{"tip1_txt", "tip1"}, std::pair{"count_txt", "txt2"}})
        if (auto label = getNode<platform::Label>(outlet)) label->setString(textOption(f, option));
    if (auto item = getNode("item")) {
        if (hooks().loadItem) {
            hooks().loadItem(*item, f.value("iteminfo", Json()));
        } else {
            printLog("VIEW", "Article is not available yet: the goods are not drawn");
        }
    }
}

}  // namespace qz
