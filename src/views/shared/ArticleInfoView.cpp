/*
 * Fills the item popup from its options: the layout is loaded first, then the icon, name and
 * description are set on the nodes found in it, and a node that is absent is skipped.
 */
#include "views/shared/ArticleInfoView.h"

#include "platform/scene/Label.h"
#include "views/common/Article.h"
#include "views/common/helper.h"

namespace qz {

ArticleInfoView::ArticleInfoView(const Json& options) : ViewStatic(options) {
    Article::registerClass();  // the layout embeds the icon
    loadCCB("ccb/views/ArticleInfoView.ccbi");
    setHandler("ok_btn", [](BaseClass& self, platform::Node&) { static_cast<ArticleInfoView&>(self).close(); });
    const Json item = options.is_object() ? options : Json::object();
    if (const auto icon = getNode<Article>("icon_box")) icon->loadInfo(item);
    // A missing or non-text field gives an empty string, so the label does not keep the layout's
    // text.
    const auto text = [&item](const char* field) {
        const auto it = item.find(field);
        return it != item.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    if (const auto name = getNode<platform::Label>("name_txt")) {
        name->setString(text("name"));
        const auto quality = item.find("quality");
        // Without a numeric quality the name keeps its colour from the layout.
        if (quality != item.end() && quality->is_number()) helper::updateNameColor(*name, quality->get<int>());
    }
    if (const auto intro = getNode<platform::Label>("intro_txt")) intro->setString(text("intro"));
}

}  // namespace qz
