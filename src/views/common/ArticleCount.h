#pragma once

#include "views/CCBView.h"

namespace qz {

// The material icon with the held and the needed counts. No tap of its own.
class ArticleCount : public CCBView {
    QZ_CLASS(ArticleCount, CCBView)

    static constexpr const char* kLayout = "ccb/common/ArticleCount.ccbi";
    static void registerClass();

    explicit ArticleCount(const Json& options = Json::object());

    // {id, count, need_count, quality}; the caller's record is not changed.
    ArticleCount& loadInfo(const Json& record);

    Json record;
    double width = 96;
    double height = 96;
};

}  // namespace qz
