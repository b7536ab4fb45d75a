/*
 * Fills the material icon from a completed copy of the record: the two counts as text, then the
 * picture and the quality frame.
 */
#include "views/common/ArticleCount.h"

#include "platform/scene/Sprite.h"
#include "views/CcbMap.h"
#include "views/common/WidgetArt.h"

namespace qz {

void ArticleCount::registerClass() {
    if (!ccb_map().has("ArticleCount")) ccb_map().add<ArticleCount>("ArticleCount");
}

ArticleCount::ArticleCount(const Json& options) : CCBView(options) {
    loadCCB(kLayout);
}

ArticleCount& ArticleCount::loadInfo(const Json& given) {
    // Materials carry their own quality: no default for it.
    record = WidgetArt::completed(given, {{"count", 0}, {"need_count", 0}});
    WidgetArt::setText(*this, "need_txt", WidgetArt::text(record["need_count"]));
    WidgetArt::setText(*this, "count_txt", WidgetArt::text(record["count"]));
    // The id has no default above, so it is read through field, as the quality is; the two counts
    // can be indexed directly because completed was given defaults for them.
    WidgetArt::showIcon(*this, "sp", WidgetArt::configIcon(WidgetArt::field(record, "id")));
    WidgetArt::show(*this, "bd", WidgetArt::frame("ui/bds/weaponbox_", "-abcd-", WidgetArt::field(record, "quality")));
    return *this;
}

}  // namespace qz
