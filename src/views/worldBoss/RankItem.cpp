/*
 * Builds one ranking row from its record, with a crown or a number for the rank, and keeps the
 * record for the button.
 */
#include "views/worldBoss/RankItem.h"

#include "lib/App.h"
#include "lib/Log.h"
#include "models/ModelRequest.h"
#include "platform/scene/Label.h"
#include "platform/scene/Sprite.h"
#include "views/common/WidgetArt.h"

namespace qz {

// A record that is no object is replaced by an empty one, because value() on any other JSON type
// throws.
RankItem::RankItem(const Json& rowIn) : row(rowIn.is_object() ? rowIn : Json::object()) {
    loadCCB(kLayout);
    if (const auto name = getNode<platform::Label>("name_txt"))
        name->setString(WidgetArt::text(row.value("name", Json())));
    if (const auto damage = getNode<platform::Label>("damage_txt"))
        damage->setString(WidgetArt::text(row.value("harmValue", Json())));
    const int rank = static_cast<int>(ModelRequest::number(row.value("rank", Json())));
    const auto crown = getNode<platform::Sprite>("crown");
    const auto rankLabel = getNode<platform::Label>("rank_txt");
    // Crown and number exclude each other: rank 2 shows ui/icons/no2.png and hides the label, rank
    // 4 hides the crown and shows "4".
    const bool top = rank >= 1 && rank <= 3;
    if (crown) {
        crown->setVisible(top);
        if (top) crown->setTexture(format("ui/icons/no%d.png", rank));
    }
    if (rankLabel) {
        rankLabel->setVisible(!top);
        rankLabel->setString(std::to_string(rank));
    }
    setHandler("align_btn", [](BaseClass& self, platform::Node&) {
        const auto& item = static_cast<RankItem&>(self);
        // The id is read from the kept row at the time of the tap; a row without roleId sends 0.
        app().emit("viewTeam", item.row.value("roleId", Json(0)), false);
    });
}

}  // namespace qz
