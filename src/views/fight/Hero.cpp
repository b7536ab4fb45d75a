/*
 * Shows one fighter: the constructor reads the unit's values from the fields and puts the skeleton
 * and the bar widget together, and later calls change values or start animations. The hp and
 * energy setters keep three copies in step: the member, the field and the bar widget. The end of
 * an animation is timed by a delay on this node, as long as the skeleton's animation, and not by
 * an event from the skeleton. Numbers and state words are built as nodes and handed to popUp,
 * which animates and removes them; showEffectInfo chooses between the two.
 */
#include "views/fight/Hero.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "data/TableMetaHelper.h"
#include "lib/App.h"
#include "lib/Log.h"
#include "lib/Music.h"
#include "platform/actions/Actions.h"
#include "platform/scene/Label.h"
#include "platform/scene/Sprite.h"
#include "platform/ui/LabelBMFont.h"
#include "views/common/helper.h"
#include "views/fight/RowValue.h"
#include "views/fight/VfxHelper.h"

namespace qz::fight {

using platform::Vec2;

namespace {

// Drawing order inside the fighter: skeleton, bar, effect icons, then pop-ups. The skill balloon
// uses kFrontZ too, but among the parent's children.
constexpr int kSkeletonZ = 1;
constexpr int kButtonZ = 2;
constexpr int kIconZ = 3;
constexpr int kFrontZ = 100;

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2, where std::round would give -3.
double rounded(double v) {
    return std::floor(v + 0.5);
}

// The cast cuts off the fraction, so callers round first.
std::string integer(double v) {
    return std::to_string(static_cast<long long>(v));
}

// Once per text, for the whole run.
bool firstTime(const std::string& what) {
    static std::set<std::string> told;
    return told.insert(what).second;
}

}  // namespace

std::shared_ptr<Hero> Hero::create(const Json& options) {
    return BaseView::create<Hero>(options);
}

Hero::Hero(const Json& options) : BaseView(options) {
    const Json& f = fields();
    id_ = RowValue::text(f, "id");
    bone_ = RowValue::text(f, "bone");
    enemy_ = RowValue::number(f, "enemy") != 0;
    isFairy_ = RowValue::number(f, "isFairy") != 0;
    totalHp_ = RowValue::number(f, "totalHp", 0);
    hp_ = RowValue::number(f, "hp", 0);
    energy_ = RowValue::number(f, "energy", 0);
    totalEnergy_ = RowValue::number(f, "totalEnergy", 100);
    setContentSize(kSize, kSize);
    setAnchorPoint({0.5, 0});

    const Json& points = App::points_config();
    // A skeleton without a row still works: points_ stays null, every offset is (0, 0), and the
    // bar then sits at the skeleton's feet.
    if (points.is_object() && points.contains(bone_)) {
        points_ = points[bone_];
    } else if (firstTime("points:" + bone_)) {
        printLog("WARN", "no points row for skeleton %s", bone_);
    }

    const auto rgb = f.find("rgb");
    anim = DragonBonesNode::create("anims", bone_, 1, rgb == f.end() ? Json(nullptr) : *rgb);
    // Children are placed from the node's lower left corner, so (200, 0) is the node's own anchor
    // point.
    anim->setPosition(kSize / 2, 0);
    addChild(anim, kSkeletonZ);

    button = HeroButton::create(
        {{"enemy", enemy_}, {"hp", hp_}, {"totalHp", totalHp_}, {"energy", energy_}, {"totalEnergy", totalEnergy_}});
    // With the anchor honoured and set to the middle, the position below is that of the widget's
    // centre.
    button->ignoreAnchorPointForPosition(false);
    button->setAnchorPoint({0.5, 0.5});
    const Vec2 p = point("hp_points");
    button->setPosition(kSize / 2 + p.x, p.y);
    addChild(button, kButtonZ);

    if (anim->armature() && anim->hasAnimation("Stand")) anim->gotoAndPlay("Stand");
}

// A result of 0 still lets play() finish: its callback is then scheduled with no delay, so a
// missing animation cannot stall the caller's sequence.
double Hero::duration(const std::string& animation) const {
    if (!anim->armature()) return 0;
    if (!anim->hasAnimation(animation)) {
        if (firstTime("anim:" + bone_ + "/" + animation))
            printLog("WARN", "skeleton %s has no animation %s", bone_, animation);
        return 0;
    }
    return anim->getAnimationDuration(animation);
}

Vec2 Hero::point(const std::string& column) const {
    if (!points_.is_object()) return {0, 0};
    const auto it = points_.find(column);
    if (it == points_.end() || !it->is_string() || it->get<std::string>().empty()) return {0, 0};
    return helper::getPoint(it->get<std::string>());
}

std::string Hero::pointsText(const std::string& column) const {
    return points_.is_object() ? RowValue::text(points_, column) : std::string();
}

// The delay is an action of this node, so it stops with the node's actions. play() relies on this
// when its callback captures a bare `this`.
void Hero::after(double seconds, std::function<void()> fn) {
    runAction(
        platform::Sequence::create({platform::DelayTime::create(seconds), platform::CallFunc::create(std::move(fn))}));
}

double Hero::getActionTime(const std::string& animation) const {
    return duration(animation);
}

void Hero::play(const std::string& animation, std::function<void()> done) {
    const double d = duration(animation);
    // A dead fighter that is no fairy accepts only "Dead". While an Attack or Skill is running
    // every request is refused, "Dead" included. An Attack asked for 0.5 s into a Skill is not
    // shown, yet its `done` runs after the Attack's own duration.
    const bool refused = (!isFairy_ && isDie() && animation != "Dead") ||
                         ((play_name == "Attack" || play_name == "Skill") && _special_playing);
    if (refused) {
        // The caller's chain still goes on after the time it asked for.
        after(d, [done = std::move(done)] {
            if (done) done();
        });
        return;
    }
    const bool special = animation == "Attack" || animation == "Skill";
    if (special) _special_playing = true;
    after(d, [this, special, animation, done = std::move(done)] {
        const platform::NodePtr keep = shared_from_this();  // done may remove the fighter
        // Cleared before done(), because done() may start the next animation at once and play()
        // would refuse it while the flag is set.
        if (special) _special_playing = false;
        if (done) done();
        trigger(animation + "_after");
    });
    // Without the animation only the movement is skipped: play_name, both triggers and `done` work
    // as usual.
    if (anim->armature() && anim->hasAnimation(animation)) anim->gotoAndPlay(animation);
    play_name = animation;
    trigger(animation + "_before");
    if (animation == "Dead") {
        // An icon may already have left the scene, in which case its handle gives null and only
        // the entry is dropped.
        for (auto& [key, icon] : effects_)
            if (auto node = icon.node.lock()) node->removeFromParent();
        effects_.clear();
    }
}

void Hero::addHp(double value) {
    setHp(hp_ + value);
}

void Hero::setHp(double value) {
    // The inner max keeps the upper bound from falling below 0, since std::clamp needs ordered
    // bounds. With 30 hp left, addHp(-50) ends at 0 and isDie() turns true.
    hp_ = std::clamp(value, 0.0, std::max(0.0, totalHp_));
    fields()["hp"] = hp_;
    button->setHp(hp_);
}

void Hero::setTotalHp(double value) {
    totalHp_ = value;
    fields()["totalHp"] = value;
    button->setTotalHp(value);
    // The widget clamps hp to the new total, so its value is read back: 80 hp under a total
    // lowered to 50 becomes 50.
    hp_ = button->hp();
    fields()["hp"] = hp_;
}

void Hero::setEnergy(double value) {
    // Only the lower end is bounded; energy above the total is kept as it is.
    energy_ = std::max(0.0, value);
    fields()["energy"] = energy_;
    button->setEnergy(energy_);
}

void Hero::setTotalEnergy(double value) {
    totalEnergy_ = value;
    fields()["totalEnergy"] = value;
    button->setTotalEnergy(value);
}

// Stands kFaceGap short of the target on the side the fighter comes from: for a target at x = 600,
// one at 200 goes to 440 and one at 900 to 760. Both must share a parent, as the positions are
// compared directly. Call backToOrigin before the next move, since each call overwrites the saved
// place.
void Hero::moveToFace(const Hero& target) {
    origin_pos = getPosition();
    origin_zorder = getLocalZOrder();
    setLocalZOrder(target.getLocalZOrder() + 1);
    const Vec2 to = target.getPosition();
    setPosition(to.x > getPositionX() ? to.x - kFaceGap : to.x + kFaceGap, to.y);
}

void Hero::backToOrigin() {
    if (origin_pos) setPosition(*origin_pos);
    if (origin_zorder) setLocalZOrder(*origin_zorder);
    // Emptying the saved values makes a second call do nothing, rather than return the fighter to
    // an outdated place.
    origin_pos.reset();
    origin_zorder.reset();
}

void Hero::toBig(std::function<void()> done) {
    // Both signed scales are saved, so a mirrored skeleton grows from -1 to -1.2 without turning
    // round, and toNormal can restore it exactly.
    saved_scale = Vec2(anim->getScaleX(), anim->getScaleY());
    anim->runAction(
        platform::Sequence::create({platform::ScaleTo::create(0.3, saved_scale->x * 1.2, saved_scale->y * 1.2),
                                    platform::CallFunc::create([done = std::move(done)] {
                                        if (done) done();
                                    })}));
}

void Hero::toNormal() {
    if (!saved_scale) return;
    anim->runAction(platform::ScaleTo::create(0.2, saved_scale->x, saved_scale->y));
    saved_scale.reset();
}

void Hero::showSkillDialog(const std::string& text) {
    Node* parent = getParent();
    if (!parent) return;
    auto balloon = platform::Sprite::create("ui/battle/dialog_skill.png");
    balloon->setAnchorPoint({0, 0});
    Vec2 at = parent->convertToWorldSpace(getPosition());
    // The lift follows the skeleton's size: about 133 units at scale 1, 80 at scale 0.6.
    at.y += kSize * anim->getScaleY() / 3;
    balloon->setPosition(at);
    auto label = platform::Label::createWithSystemFont(text, "", 30, {150, 75}, platform::TextHAlignment::Center,
                                                       platform::TextVAlignment::Center);
    label->setTextColor({0, 0, 0, 255});
    label->setPosition(115, 64);
    label->setRotation(10);
    balloon->addChild(label);
    if (mirrored()) {
        // Mirrored twice, so the text still reads left to right.
        balloon->setScaleX(-balloon->getScaleX());
        label->setScaleX(-label->getScaleX());
    }
    parent->addChild(balloon, kFrontZ);
    balloon->runAction(platform::Sequence::create({platform::DelayTime::create(0.5), platform::RemoveSelf::create()}));
}

void Hero::showState(const std::string& word, double value) {
    auto picture = platform::Sprite::create("ui/words/battlewords_" + word + ".png");
    const platform::Size wordSize = picture->getContentSize();
    auto group = platform::Node::create();
    // Lets the fade that popUp runs on the group reach the picture and the number inside it.
    group->setCascadeOpacityEnabled(true);
    picture->setAnchorPoint({0, 0.5});
    picture->setPosition(0, wordSize.height / 2);
    group->addChild(picture);
    double width = wordSize.width;
    // A value of 0 shows the word alone. Values strictly between -1 and 1 are read as shares, so
    // 0.25 gives "+25%" and -0.1 gives "-10%"; others are whole amounts, so 40 gives "+40".
    if (value != 0) {
        std::string text;
        const double r = rounded(value);
        if (value > -1 && value < 1) {
            const double share = rounded(value * 100);
            text = (share >= 0 ? "+" : "") + integer(share) + "%";
        } else {
            text = value > 0 ? "+" + integer(r) : integer(r);
        }
        // The word "g" is yellow whatever the sign; for other words the sign picks blue or red.
        const char* font = word == "g" ? "font/battle_yellow.fnt"
                           : value > 0 ? "font/battle_blue.fnt"
                                       : "font/battle_red.fnt";
        auto number = platform::LabelBMFont::create(text, font);
        number->setName("number");
        number->setAnchorPoint({0, 0.5});
        number->setPosition(width, wordSize.height / 2);
        group->addChild(number);
        width += number->getContentSize().width;
    }
    // popUp centres the group and sets its height from this size, which a plain node does not work
    // out from its children.
    group->setContentSize(width, wordSize.height);
    popUp(group);
}

// A gain gets a plus sign and the blue font, so 12.6 shows "+13"; zero and losses are red, and
// -35.4 shows "-35".
void Hero::showDamage(double value) {
    const double r = rounded(value);
    auto number = value > 0 ? platform::LabelBMFont::create("+" + integer(r), "font/battle_blue.fnt")
                            : platform::LabelBMFont::create(integer(r), "font/battle_red.fnt");
    number->setName("number");
    popUp(number);
}

void Hero::popUp(const platform::NodePtr& group) {
    using namespace platform;
    group->setName(group->getName().empty() ? "popup" : group->getName());
    group->setAnchorPoint({0.5, 0.5});
    // The group's own height is added, so taller groups start higher above the feet.
    group->setPosition(anim->getPositionX(), kSize / 3 + group->getContentSize().height);
    group->setScale(0.15);
    group->fields()["popup"] = true;
    addChild(group, kFrontZ);
    // The steps take 0.15 + 0.15 + 0.5 = 0.8 s, the value of kPopUpTime. RemoveSelf must come
    // last, as it ends the node's life in the scene.
    group->runAction(Sequence::create(
        {EaseBackOut::create(ScaleTo::create(0.15, 1.5)), EaseBackOut::create(ScaleTo::create(0.15, 1)),
         Spawn::create({MoveBy::create(0.5, Vec2(0, 100)), FadeOut::create(0.5)}), RemoveSelf::create()}));
}

void Hero::showEffectInfo(const EffectInstance& shown) {
    if (!shown.hasImpact || shown.impact_attribute.empty()) return;
    // Turned into the record form a replay uses, so both sources share one display path. Without
    // an effect row there is no baseId, hence no font, and the value shows as a plain number.
    Json record = {{"impact_attribute", shown.impact_attribute}, {"impact_value", shown.impact_value}};
    if (shown.effect) record["baseId"] = shown.effect->id;
    showEffectInfo(record);
}

void Hero::showEffectInfo(const Json& shown) {
    const std::string attribute = RowValue::text(shown, "impact_attribute");
    if (attribute.empty()) return;
    const double value = RowValue::number(shown, "impact_value", 0);
    std::string font = RowValue::text(shown, "font");
    // The record's own font wins; the skill_effect row is consulted only when the record has none.
    if (font.empty() && shown.contains("baseId")) {
        if (auto row = TableMetaHelper::getRow("skill_effect", shown["baseId"])) font = RowValue::text(*row, "font");
    }
    if (font.empty()) {
        showDamage(value);
    } else {
        showState(font, value);
    }
}

bool Hero::hasEffectType(int type) const {
    return std::any_of(effects_.begin(), effects_.end(),
                       [type](const auto& entry) { return entry.second.effect_type == type; });
}

void Hero::setEffect(const std::string& instanceId, long effectRowId, const platform::NodePtr& icon) {
    // For an id already present the first icon stays and the new one is ignored; a dead fighter
    // takes no icons.
    if (!icon || isDie() || effects_.count(instanceId)) return;
    const auto row = TableMetaHelper::getRow("skill_effect", effectRowId);
    const int type = row ? static_cast<int>(RowValue::number(*row, "effect_type", 0)) : 0;
    // Two lookups: the effect row's buff_points holds a column name, and that column of the
    // skeleton's points row holds the offset.
    const Vec2 offset = row ? point(RowValue::text(*row, "buff_points")) : Vec2(0, 0);
    icon->setPosition(anim->getPositionX() + offset.x, anim->getPositionY() + offset.y);
    if (mirrored()) icon->setScaleX(-icon->getScaleX());
    icon->fields()["effect_type"] = type;
    addChild(icon, kIconZ);
    // The entry keeps only a handle that must be locked before use; the scene tree holds the icon.
    effects_[instanceId] = Icon{icon, type};
}

void Hero::removeEffect(const std::string& instanceId) {
    const auto it = effects_.find(instanceId);
    if (it == effects_.end()) return;
    if (auto node = it->second.node.lock()) node->removeFromParent();
    effects_.erase(it);
}

platform::NodePtr Hero::effectIcon(const std::string& instanceId) const {
    const auto it = effects_.find(instanceId);
    return it == effects_.end() ? nullptr : it->second.node.lock();
}

void Hero::playVfxBelow(const std::string& key, double below) {
    Node* parent = getParent();
    const long id = VfxHelper::configVfx(key);
    // An id of 0 means the key has no effect configured and is logged once per key; a fighter
    // without a parent is skipped silently.
    if (!parent || id == 0) {
        if (id == 0 && firstTime("vfxkey:" + key)) printLog("WARN", "no vfx id under %s", key);
        return;
    }
    auto node = VfxHelper::getVFXNode(id);
    node->setAnchorPoint({0.5, 0});
    node->setPosition(getPositionX(), getPositionY() - below);
    parent->addChild(node, getLocalZOrder() - 1);
}

void Hero::onNodeCleanup() {
    // Clears only the bookkeeping; the icons are children and leave with the node.
    effects_.clear();
    BaseView::onNodeCleanup();
}

}  // namespace qz::fight
