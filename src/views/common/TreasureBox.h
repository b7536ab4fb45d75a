#pragma once

#include <string>

#include "views/CCBView.h"

namespace qz {

// The generic reward icon: picture, count, quality frames and, in the "info" sequence, the
// enhance level and the kind mark. Its configuration fields are copied onto the widget and stay
// there: a later configuration without a field keeps the earlier value.
class TreasureBox : public CCBView {
    QZ_CLASS(TreasureBox, CCBView)

    static constexpr const char* kLayout = "ccb/common/TreasureBox.ccbi";
    static constexpr double kWidth = 90;
    static constexpr double kHeight = 90;
    static void registerClass();

    // Options holding an `icon` are loaded at once, in the "count" sequence.
    explicit TreasureBox(const Json& options = Json::object());

    // {icon, count, quality, strongNum, "baseOutfit.id"}. Throws Error, changing nothing, when the
    // configuration is no table, has no icon, its picture is missing or its quality has no frame.
    TreasureBox& loadInfo(const Json& config, const std::string& sequence = "count");
    void hideLv();

    double width = kWidth;
    double height = kHeight;
};

}  // namespace qz
