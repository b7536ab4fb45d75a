/*
 * Builds the victory dialog entirely in its constructor: the layout is loaded and its outlets are
 * checked, the role and the award are read, then the labels, the experience bar and the prize
 * widgets are filled. The prizes stay hidden until the title's scale action ends and its callback
 * starts one drop per widget. From then on the two buttons drive the dialog, and both go through
 * choose, which emits an event and then removes the view. A missing outlet throws, while a missing
 * award field shows as 0.
 */
#include "views/fight/FightWin.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "data/TableMetaHelper.h"
#include "lib/App.h"
#include "lib/Music.h"
#include "models/DestinyModels.h"
#include "models/ModelReply.h"
#include "models/RoleModels.h"
#include "platform/actions/CallFunc.h"
#include "platform/actions/DelayTime.h"
#include "platform/actions/RepeatForever.h"
#include "platform/actions/RotateBy.h"
#include "platform/actions/ScaleTo.h"
#include "platform/actions/Sequence.h"
#include "platform/actions/Show.h"
#include "platform/scene/Label.h"
#include "views/common/Article.h"

namespace qz {

namespace {

double num(const Json& record, const char* name) {
    return record.is_object() && record.contains(name) ? ModelReply::numberOr(record[name]) : 0;
}

// The cumulative experience that ends a level (0 below level 1).
double expOfLevel(double level) {
    // Level 1 starts from zero experience: expRatio asks for level 0 as its base and gets 0 here
    // without a table lookup.
    if (level < 1) return 0;
    const auto row = TableMetaHelper::getRow("role", ModelReply::numberJson(level));
    return row ? ModelReply::numberOr(row->value("exp", Json())) : 0;
}

}  // namespace

// If level 2 ends at 200 and level 3 at 500, a level 3 role with 350 gives (350 - 200) / 300 =
// 0.5. Experience outside the level's range is clamped to an empty or a full bar.
double FightWin::expRatio(double level, double exp) {
    const double base = expOfLevel(level - 1);
    const double top = expOfLevel(level);
    // A repeated row (the top level) spans nothing: the bar is full.
    if (top - base <= 0) return 1;
    return std::clamp((exp - base) / (top - base), 0.0, 1.0);
}

FightWin::FightWin(const Json& options) : ViewStatic(options) {
    Article::registerClass();  // the layout embeds the prizes
    loadCCB(kLayout);
    // The code below uses most of these nodes without a null test, so a layout that lacks one has
    // to fail here, by name.
    for (const char* outlet : {"effect_sp", "win_sp", "coin_text", "lingqi_text", "exp_text", "lv_text", "exp_bar_bg",
                               "exp_bar", "confirm_btn", "again_btn"})
        if (!getNode(outlet)) throw Error(std::string("FightWin: outlet ") + outlet + " missing from " + kLayout);
    for (int i = 1; i <= kMaxItems; ++i)
        if (!getNode<Article>("reward" + std::to_string(i)))
            throw Error("FightWin: outlet reward" + std::to_string(i) + " missing from " + std::string(kLayout));

    const auto role = RoleModels::curRole();
    const double level = role ? ModelReply::numberOr(role->field("level")) : 0;
    const double exp = role ? ModelReply::numberOr(role->field("exp")) : 0;
    // Destiny data is requested only once the role's level has reached the row's "locked" value;
    // without the row nothing is requested.
    if (const auto row = TableMetaHelper::getRowByField("zhucheng", "ShowDestiny", "system");
        row && level >= ModelReply::numberOr(row->value("locked", Json())))
        DestinyModels::getData();

    getNode("effect_sp")->runAction(platform::RepeatForever::create(platform::RotateBy::create(2, 360)));
    setHandler("confirm_btn", [](BaseClass& self, platform::Node&) { static_cast<FightWin&>(self).choose("close"); });
    setHandler("again_btn", [](BaseClass& self, platform::Node&) { static_cast<FightWin&>(self).choose("again"); });

    const Json award = fields().value("award_info", Json::object());
    const auto text = [this](const char* outlet, const std::string& value) {
        if (auto label = getNode<platform::Label>(outlet)) label->setString(value);
    };
    const auto whole = [](double v) { return std::to_string(static_cast<long long>(std::floor(v))); };
    text("coin_text", whole(num(award, "coin")));
    text("lingqi_text", whole(num(award, "reiki")));
    text("exp_text", whole(num(award, "exp")));
    text("lv_text", "Lv." + whole(level));

    const auto bg = getNode("exp_bar_bg");
    const auto bar = getNode("exp_bar");
    // Only the width follows the ratio, so a ratio of 0.5 on a background 300 wide gives a bar of
    // 150.
    bar->setContentSize({expRatio(level, exp) * bg->getContentSize().width, bar->getContentSize().height});

    const Json items = award.is_object() ? award.value("items", Json::array()) : Json::array();
    for (int i = 1; i <= kMaxItems; ++i) {
        const auto widget = getNode<Article>("reward" + std::to_string(i));
        // Each slot is hidden first, so with two items reward3 to reward9 stay hidden. Items
        // beyond kMaxItems are not shown.
        widget->setVisible(false);
        if (!items.is_array() || items.size() < static_cast<std::size_t>(i)) continue;
        widget->loadInfo(items[i - 1]);
        // The oversized start of the drop: the widget appears at scale 3 and shrinks to 1.
        widget->setScale(3);
        rewards.push_back(widget);
    }

    // The title settles, then the prizes drop in 0.2 s apart.
    std::vector<platform::NodePtr> drops = rewards;
    getNode("win_sp")->runAction(
        platform::Sequence::create({platform::ScaleTo::create(0.4, 1), platform::CallFunc::create([drops] {
                                        // Runs when the title's 0.4 s are over, so the third prize
                                        // (k = 2) appears 0.4 + 0.4 = 0.8 s after the start. Show
                                        // precedes ScaleTo, or the shrink would run unseen.
                                        for (std::size_t k = 0; k < drops.size(); ++k)
                                            drops[k]->runAction(platform::Sequence::create(
                                                {platform::DelayTime::create(0.2 * static_cast<double>(k)),
                                                 platform::Show::create(), platform::ScaleTo::create(0.3, 1)}));
                                    })}));

    if (fields().value("no_again", false)) getNode("again_btn")->setVisible(false);
    if (const auto app = App::current()) app->trigger("win_a_fight");
    Music::play("win");
}

// `keep` holds the dialog alive in case a listener of the event drops the last other reference;
// without it remove() could run on a destroyed object.
void FightWin::choose(const char* event) {
    auto keep = shared_from_this();
    emit(event);
    remove();
}

}  // namespace qz
