#pragma once

#include <memory>
#include <string>

#include "views/CCBView.h"

namespace qz {

class DragonBonesNode;

// The hero card: quality frames, race and career icons, a star per quality, the name in the
// card's own colour and the hero's animated figure.
class GuardCard : public CCBView {
    QZ_CLASS(GuardCard, CCBView)

    static constexpr const char* kLayout = "ccb/common/GuardCard.ccbi";
    static constexpr double kFigureY = 40;
    static void registerClass();

    explicit GuardCard(const Json& options = Json::object());

    // {bone, rgb, quality, race, career, name}; kind "human" or "fairy" (no race icon, the career
    // icon left as it is). The figure of an earlier load goes first.
    GuardCard& loadInfo(const Json& record, const std::string& kind = "human");

    Json record;
    std::shared_ptr<DragonBonesNode> figure;
};

}  // namespace qz
