/*
 * Shows another role's line-up: a list of card heads and the details of the card picked in it. The
 * constructor loads the layout, binds the pane's selection and then asks for the team through the
 * screen hooks. The answer comes back as the "gotTeamInfo" event and fills the pane, whose
 * "on_select" event hands a card to showCard. That method redraws texts, stars, outfits, figure
 * and relations, clearing what the card before left behind.
 */
#include "views/common/TeamView.h"

#include <array>
#include <string>
#include <utility>

#include "lib/Display.h"
#include "lib/EventArgs.h"
#include "lib/Log.h"
#include "platform/scene/Label.h"
#include "views/ScreenHooks.h"
#include "views/common/CardHead.h"
#include "views/common/DragonBonesNode.h"
#include "views/common/EquipBox.h"
#include "views/common/ScrollListPane.h"
#include "views/common/StarRating.h"
#include "views/common/WidgetArt.h"
#include "views/common/helper.h"

namespace qz {

namespace {

// The slot of each outfit type.
constexpr std::array<std::pair<int, const char*>, 6> kSlots = {{{2, "box_cloth"},
                                                                {3, "box_helmet"},
                                                                {4, "box_necklet"},
                                                                {5, "box_weapon"},
                                                                {6, "box_treasure"},
                                                                {7, "box_rider"}}};

// Null for a type outside the table; showOutfits logs such an outfit and skips it.
const char* slotOf(int type) {
    for (const auto& [t, outlet] : kSlots)
        if (t == type) return outlet;
    return nullptr;
}

}  // namespace

TeamView::TeamView(const Json& options) : ViewStatic(options) {
    // The layout embeds the list pane and a star rating.
    ScrollListPane::registerClass();
    // Both classes are registered before loadCCB, which has to build them from the layout.
    StarRating::registerClass();
    loadCCB(kLayout);
    setHandler("close_btn", [](BaseClass& self, platform::Node&) { static_cast<TeamView&>(self).remove(); });
    if (const auto pane = getNode<ScrollListPane>("scroll_pane")) {
        pane->bind("on_select", [this](BaseClass&, const Args& a) { showCard(arg<Json>(a, 1)); });
    }
    // Comes last: without the hooks it fills the list at once, and for that the pane must be
    // loaded and bound.
    askTeam();
}

void TeamView::askTeam() {
    auto& hooks = ScreenHooks::shared();
    // Both hooks are needed, the event source and the request; with either one unset the list is
    // shown empty.
    EventSource* events = hooks.teamInfoEvents ? hooks.teamInfoEvents() : nullptr;
    if (!events || !hooks.getTeamInfo) {
        printLog("VIEW",
                 "the line-up of another role (GuardModels.getTeamInfo) is not available yet: the list is empty");
        loadTeam(Json::array());
        return;
    }
    // Listening starts before the request, so an answer raised during the call itself is not
    // missed.
    listenTo(*events, "gotTeamInfo", [this](BaseClass&, const Args& a) { loadTeam(arg<Json>(a, 0)); });
    hooks.getTeamInfo(WidgetArt::field(fields(), "roleId"));
}

void TeamView::loadTeam(const Json& cards) {
    // Anything but an array counts as an empty team, which also empties the pane.
    team = cards.is_array() ? cards : Json::array();
    const auto pane = getNode<ScrollListPane>("scroll_pane");
    if (!pane) return;
    pane->loadInfo({{"listData", team}}, [](const Json& card, int) -> platform::NodePtr {
        auto head = CCBLayer::create<CardHead>();
        head->loadInfo(card);
        return head;
    });
}

void TeamView::showCard(const Json& card) {
    const auto field = [&card](const char* key) { return WidgetArt::text(WidgetArt::field(card, key)); };
    WidgetArt::setText(*this, "Level_text", "LV." + field("level"));
    WidgetArt::setText(*this, "nickname_text", field("name"));
    const auto realm = WidgetArt::whole(WidgetArt::field(card, "realm"));
    // A realm of 3 shows "+3"; zero, a negative or a value that is no whole number clears the
    // text, so the last card's realm does not linger.
    WidgetArt::setText(*this, "Up_text", realm && *realm > 0 ? "+" + std::to_string(*realm) : "");
    if (const auto stars = getNode<StarRating>("stars"))
        stars->setStars(WidgetArt::whole(WidgetArt::field(card, "quality")).value_or(0));
    WidgetArt::show(*this, "job_icon_sp", WidgetArt::careerIcon(WidgetArt::field(card, "career")));
    for (const auto& [outlet, key] :
         {std::pair{"Aptitude_text", "grow"}, std::pair{"HP_text", "hp"}, std::pair{"Damage_text", "attack"},
          std::pair{"DEF_text", "defense"}, std::pair{"MDEF_text", "magicDefense"}, std::pair{"Speed_text", "sp"}})
        WidgetArt::setText(*this, outlet, field(key));
    showOutfits(WidgetArt::field(card, "outfits"));

    if (const auto point = getNode("Role_point")) {
        // Done before the bone is looked at, so a card without one leaves the point empty instead
        // of showing the previous figure.
        point->removeAllChildren();
        const Json bone = WidgetArt::field(card, "bone");
        if (bone.is_string() && !bone.get<std::string>().empty()) {
            auto figure = DragonBonesNode::create("anims", bone.get<std::string>(), 1, WidgetArt::field(card, "rgb"));
            point->addChild(figure);
            figure->gotoAndPlay("Stand");
        }
    }
    showRelations(WidgetArt::field(card, "relations"));
}

void TeamView::showOutfits(const Json& outfits) {
    // The icons of the card shown before go first, found by their type as the tag.
    for (const auto& [type, outlet] : kSlots) {
        const auto slot = getNode(outlet);
        if (!slot || !slot->getParent()) continue;
        if (const auto old = slot->getParent()->getChildByTag(type)) old->removeFromParent();
    }
    if (!outfits.is_array()) return;
    for (const Json& outfit : outfits) {
        const auto type = WidgetArt::whole(WidgetArt::field(outfit, "type"));
        // Type 5 leads to "box_weapon". A missing type or one without a slot gives null, and
        // getNode is then not called.
        const char* outlet = type ? slotOf(*type) : nullptr;
        const auto slot = outlet ? getNode(outlet) : nullptr;
        if (!slot || !slot->getParent()) {
            printLog("VIEW", "TeamView: an outfit of type %s has no slot and is not shown",
                     WidgetArt::field(outfit, "type").dump());
            continue;
        }
        auto box = CCBLayer::create<EquipBox>();
        box->loadInfo(outfit);
        // The box takes over the slot's placement and is added beside it, with the slot itself
        // left in the layout for the next card.
        display::copyNodeInfo(*box, *slot);
        // The tag is how the loop above finds this icon when another card is shown; untagged icons
        // would pile up.
        box->setTag(*type);
        slot->getParent()->addChild(box, box->getLocalZOrder());
    }
}

void TeamView::showRelations(const Json& relations) {
    const auto layer = getNode("relation_layer");
    if (!layer) return;
    // The grid is built anew for each card, so the old one must go even when there are no
    // relations.
    layer->removeAllChildren();
    Json conf = {{"size", {2, 0}}, {"spacing", {10, 5}}};
    auto grid = helper::newGridBox(
        relations.is_array() ? relations : Json::array(), conf, [](const Json& relation, int, platform::Node&) {
            auto label = helper::newLabel(WidgetArt::text(WidgetArt::field(relation, "name")), 20);
            const Json active = WidgetArt::field(relation, "active");
            // Takes a boolean or a number: true or 1 gives the yellow label, while false, 0 or a
            // missing value gives the grey one.
            const bool on = active.is_boolean() ? active.get<bool>() : WidgetArt::whole(active).value_or(0) != 0;
            label->setColor(on ? platform::Color3B{255, 234, 0} : display::COLOR_GRAY);
            return helper::GridCell{label, 0};
        });
    // Makes the anchor count in setPosition. With the anchor at the top centre, a layer of 200 by
    // 80 puts that point at (100, 80), so the grid is centred and hangs down from the layer's
    // upper edge.
    grid->ignoreAnchorPointForPosition(false);
    grid->setAnchorPoint({0.5, 1});
    const auto size = layer->getContentSize();
    grid->setPosition(size.width / 2, size.height);
    layer->addChild(grid);
}

}  // namespace qz
