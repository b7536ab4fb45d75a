/*
 * Draws a hero card from a record and stands an animated figure on it. The constructor registers
 * `StarRating` before loading the layout that embeds it. Each `loadInfo` replaces `record` and
 * `figure`, then sets the frames, icons, stars and name, so one card can serve several heroes in
 * turn.
 */
#include "views/common/GuardCard.h"

#include "platform/scene/Label.h"
#include "views/CcbMap.h"
#include "views/common/DragonBonesNode.h"
#include "views/common/StarRating.h"
#include "views/common/WidgetArt.h"

namespace qz {

namespace {

// The card's own name colours, not the server's.
std::optional<platform::Color3B> cardNameColor(const Json& quality) {
    // A quality that is not a whole number counts as 0 and gets no colour; `loadInfo` then leaves
    // the label's colour as it is.
    switch (WidgetArt::whole(quality).value_or(0)) {
        case 2:
            return platform::Color3B{0, 0, 0};
        case 3:
            return platform::Color3B{0, 255, 0};
        case 4:
            return platform::Color3B{0, 0, 255};
        case 5:
        case 6:
            return platform::Color3B{127, 0, 255};
        default:
            return std::nullopt;
    }
}

}  // namespace

void GuardCard::registerClass() {
    if (!ccb_map().has("GuardCard")) ccb_map().add<GuardCard>("GuardCard");
}

GuardCard::GuardCard(const Json& options) : CCBView(options) {
    StarRating::registerClass();  // the layout embeds one
    loadCCB(kLayout);
}

GuardCard& GuardCard::loadInfo(const Json& given, const std::string& kind) {
    record = WidgetArt::completed(given, {{"quality", 2}, {"career", 1}, {"race", 1}, {"name", ""}});
    // Without this a second load would leave the old figure standing under the new one, and a
    // record without a bone would keep showing it.
    if (figure) {
        figure->removeFromParent();
        figure.reset();
    }
    const Json bone = WidgetArt::field(record, "bone");
    if (bone.is_string() && !bone.get<std::string>().empty() && pRootNode) {
        // The record's `rgb` is passed on as it is: null means no tint, and a malformed one throws
        // out of `loadInfo`, before the frames and the name are drawn.
        figure = DragonBonesNode::create("anims", bone.get<std::string>(), 1, WidgetArt::field(record, "rgb"));
        figure->setPosition(getContentSize().width / 2, kFigureY);
        pRootNode->addChild(figure, 1);
        // A skeleton that failed to load, or one without "Stand", does not stop the card; the
        // figure just does not play.
        figure->gotoAndPlay("Stand");
    }
    WidgetArt::show(*this, "bg_sp", WidgetArt::frame("ui/bds/cardwin_", "-abcd-", record["quality"]));
    WidgetArt::show(*this, "bd_sp", WidgetArt::frame("ui/bds/cardbox_", "-abcd-", record["quality"]));
    if (kind == "fairy") {
        WidgetArt::setVisible(*this, "sort_sp", false);
    } else {
        WidgetArt::show(*this, "sort_sp", WidgetArt::raceIcon(record["race"]));
        WidgetArt::show(*this, "icon_sp", WidgetArt::careerIcon(record["career"]));
    }
    if (const auto stars = getNode<StarRating>("stars"))
        stars->setStars(WidgetArt::whole(record["quality"]).value_or(0));
    if (const auto name = getNode<platform::Label>("name")) {
        name->setString(WidgetArt::text(record["name"]));
        if (const auto color = cardNameColor(record["quality"])) name->setColor(*color);
    }
    return *this;
}

}  // namespace qz
