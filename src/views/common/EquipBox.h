#pragma once

#include <optional>
#include <string>

#include "views/CCBView.h"

namespace qz {

// The equipment icon: picture, quality frames, enhance level and slot mark. The slot mark is that
// of the record's `type`, else of the `base_outfit_type` the widget was made with.
class EquipBox : public CCBView {
    QZ_CLASS(EquipBox, CCBView)

    static constexpr const char* kLayout = "ccb/common/EquipBox.ccbi";
    static void registerClass();

    explicit EquipBox(const Json& options = Json::object());

    // {icon, quality, strongNum, type}; the caller's record is not changed.
    EquipBox& loadInfo(const Json& record);
    // The frame "box_sp" alone, for a quality given as a number or its text.
    void setQuality(const Json& quality);

    // "res/ui/icons/mark_cloth.png" .. for types 2..7; nothing for any other.
    static std::optional<std::string> typeMark(const Json& type);

    Json record;
};

}  // namespace qz
