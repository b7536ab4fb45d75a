#pragma once

#include <string>

#include "views/CCBView.h"

namespace qz {

// The hero head: picture, quality frames, career icon, level and name.
class CardHead : public CCBView {
    QZ_CLASS(CardHead, CCBView)

    static constexpr const char* kLayout = "ccb/common/CardHead.ccbi";
    static void registerClass();

    // Options holding an `icon_head` are loaded at once.
    explicit CardHead(const Json& options = Json::object());

    // {icon_head, quality, career, level, name}; the caller's record is not changed.
    CardHead& loadInfo(const Json& record);
    // The head picture `path` + ".png"; an empty path changes nothing.
    void setHead(const std::string& path);
    void hideLv();
    void showName();

    Json record;
    double width = 82;
    double height = 82;
};

}  // namespace qz
