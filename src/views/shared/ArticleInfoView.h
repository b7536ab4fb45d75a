#pragma once

#include "views/CCBView.h"
#include "views/ViewStatic.h"

namespace qz {

// An item's icon, its name in its quality colour and its description.
class ArticleInfoView : public ViewStatic<ArticleInfoView> {
    QZ_CLASS(ArticleInfoView, CCBView)

    // Options: the item record (`name`, `quality`, `intro` and the icon's fields).
    explicit ArticleInfoView(const Json& options = Json::object());

    void close() { remove(); }
};

}  // namespace qz
