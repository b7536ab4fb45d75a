#pragma once

#include "views/CCBView.h"

namespace qz {

// The equipment card: picture, quality frames, a star per quality, aptitude and name.
class EquipCard : public CCBView {
    QZ_CLASS(EquipCard, CCBView)

    static constexpr const char* kLayout = "ccb/common/EquipCard.ccbi";
    static void registerClass();

    explicit EquipCard(const Json& options = Json::object());

    // {card, quality, grow, name}; the caller's record is not changed.
    EquipCard& loadInfo(const Json& record);

    Json record;
};

}  // namespace qz
