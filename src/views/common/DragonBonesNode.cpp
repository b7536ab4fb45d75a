/*
 * Loads a named skeleton, and optionally its atlas, when the node is constructed and plays it as a
 * child armature driven by the world clock. The static creators funnel into `make`, which builds
 * the option record, constructs the node and then applies scale and tint. A failed load leaves
 * `armature_` null, and the playback methods test for that, so callers still get a usable node.
 * The constructor, `release` and `removeAllUnUsedBone` share one map of counts by skeleton name:
 * the first raises, the second lowers, the third purges the zeros.
 */
#include "views/common/DragonBonesNode.h"

#include <cmath>

#include "data/Common.h"
#include "data/TableMetaHelper.h"
#include "lib/Log.h"
#include "platform/scene/SpriteFrameCache.h"
#include "platform/skeleton/SkeletonError.h"
#include "platform/skeleton/SkeletonFactory.h"
#include "platform/skeleton/WorldClock.h"

namespace qz {

namespace {

// A missing key and a value that is not text both give an empty string, so the constructor needs
// no type checks; an empty `texturePath` is how it knows to load no atlas.
std::string optionText(const Json& options, const char* key) {
    const auto it = options.find(key);
    return it != options.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Three channel values 0..255 from "r,g,b" or [r, g, b].
std::array<double, 3> readColor(const Json& color) {
    std::vector<double> channels;
    if (color.is_string()) {
        channels = common::string2NumberList(color, ",");
    } else if (color.is_array()) {
        for (const auto& c : color) {
            if (!c.is_number()) break;
            channels.push_back(c.get<double>());
        }
        // Tells an array cut short by a non-number from a good one: [1, 2, 3, "x"] collects three
        // channels from four elements and would otherwise pass the count check below.
        if (channels.size() != color.size()) channels.clear();
    }
    if (channels.size() != 3) throw Error("skeleton colour " + color.dump() + " is not three numbers");
    for (double c : channels) {
        // NaN compares false against both bounds, so it needs the finite test to be refused.
        if (!std::isfinite(c) || c < 0 || c > 255)
            throw Error("skeleton colour " + color.dump() + " has a channel outside 0..255");
    }
    return {channels[0], channels[1], channels[2]};
}

}  // namespace

std::map<std::string, int>& DragonBonesNode::liveCounts() {
    // Never destroyed: a node a static keeps (the application's cloud effect) is released at exit,
    // in no set order against the statics of this file.
    static auto* counts = new std::map<std::string, int>;
    return *counts;
}

void DragonBonesNode::init() {
    platform::WorldClock::shared().startTicking();
}

void DragonBonesNode::destroy() {
    platform::WorldClock::shared().stopTicking();
}

// The colour goes through `setColor` after construction and not into the options, because the tint
// needs the armature and a malformed value has to be refused before it is stored.
std::shared_ptr<DragonBonesNode> DragonBonesNode::make(const std::string& folder, const std::string& name, double scale,
                                                       const Json& color, bool withTexture) {
    const std::string dir = format("%s/%s/", folder, name);
    Json options = {{"skeletonPath", dir + "skeleton.xml"}, {"bone", name}};
    if (withTexture) options["texturePath"] = dir + name + ".plist";
    auto node = BaseView::create<DragonBonesNode>(options);
    node->setScale(scale);
    node->setColor(color);
    return node;
}

std::shared_ptr<DragonBonesNode> DragonBonesNode::create(const std::string& folder, const std::string& name,
                                                         double scale, const Json& color) {
    return make(folder, name, scale, color, true);
}

std::shared_ptr<DragonBonesNode> DragonBonesNode::createWithoutTexture(const std::string& folder,
                                                                       const std::string& name, double scale,
                                                                       const Json& color) {
    return make(folder, name, scale, color, false);
}

// "mercenary" wins when both tables hold the id. A row without a usable bone name is an error,
// since there would be nothing to load, while a missing scale falls back to 1 and a missing rgb
// becomes null, which means no tint.
std::shared_ptr<DragonBonesNode> DragonBonesNode::createWidthUnitId(const Json& unitId) {
    auto row = TableMetaHelper::getRow("mercenary", unitId);
    if (!row) row = TableMetaHelper::getRow("npc", unitId);
    if (!row) throw Error("unit " + unitId.dump() + " is in neither mercenary nor npc");
    const auto bone = row->find("bone");
    if (bone == row->end() || !bone->is_string() || bone->get<std::string>().empty())
        throw Error("unit " + unitId.dump() + " has no bone");
    double scale = 1;
    if (const auto s = row->find("scale"); s != row->end() && s->is_number()) scale = s->get<double>();
    const auto rgb = row->find("rgb");
    return create("anims", bone->get<std::string>(), scale, rgb == row->end() ? Json() : *rgb);
}

void DragonBonesNode::removeAllUnUsedBone() {
    auto& counts = liveCounts();
    // The iterator moves on either by increment or by the result of `erase`, never both. The name
    // is handed to the factory before its entry goes, as `it->first` dies with the entry.
    for (auto it = counts.begin(); it != counts.end();) {
        if (it->second > 0) {
            ++it;
            continue;
        }
        platform::SkeletonFactory::shared().removeSkeleton(it->first);
        it = counts.erase(it);
    }
}

int DragonBonesNode::liveCount(const std::string& bone) {
    const auto it = liveCounts().find(bone);
    return it == liveCounts().end() ? 0 : it->second;
}

// A skeleton that fails to load is logged and not thrown. `bone_` is set first because the load,
// the log line and the later count all use it.
DragonBonesNode::DragonBonesNode(const Json& options) : BaseView(options) {
    bone_ = optionText(fields(), "bone");
    const std::string texturePath = optionText(fields(), "texturePath");
    auto& factory = platform::SkeletonFactory::shared();
    try {
        factory.loadSkeleton(optionText(fields(), "skeletonPath"), bone_);
        // The atlas only once the skeleton stands, so a missing figure is one error line. A sheet
        // that cannot be read logs itself; its frames show as placeholders.
        if (!texturePath.empty()) platform::SpriteFrameCache::shared().addSpriteFramesWithFile(texturePath);
        armature_ = factory.buildArmature(bone_);
    } catch (const platform::SkeletonError& e) {
        printLog("ERR", "skeleton %s: %s", bone_, e.what());
    }
    if (armature_) addChild(armature_);
    // Counted even when the load failed, because `release` lowers the count for such a node too;
    // otherwise it would take one away from another live node of the same name.
    ++liveCounts()[bone_];

    bind("node_onEnter", [this] {
        if (armature_) platform::WorldClock::shared().add(armature_);
    });
    bind("node_onExit", [this] {
        if (armature_) platform::WorldClock::shared().remove(armature_.get());
    });
    // Clean-up and the destructor both end in `release`, so a node that was never added to a scene
    // is still counted down.
    bind("node_cleanup", [this] { release(); });
    setAnchorPoint({0.5, 0});
    setPosition(0, 0);
}

DragonBonesNode::~DragonBonesNode() {
    release();
}

// The flag is set before any work, so a second call returns at once and the count drops once per
// node. An entry that reaches 0 stays in the map until `removeAllUnUsedBone` erases it.
void DragonBonesNode::release() {
    if (released_) return;
    released_ = true;
    if (armature_) armature_->dispose();
    if (auto it = liveCounts().find(bone_); it != liveCounts().end() && it->second > 0) --it->second;
}

void DragonBonesNode::setColor(const Json& color) {
    if (color.is_null()) return;
    // Parsed before anything is written, so a throw leaves the stored colour and the tint in
    // agreement. "255,51,0" becomes the multipliers 1, 0.2 and 0. The colour is stored even
    // without an armature.
    const auto rgb = readColor(color);
    fields()["color"] = color;
    if (armature_) armature_->setColorMultiplier(rgb[0] / 255, rgb[1] / 255, rgb[2] / 255);
}

const Json& DragonBonesNode::color() const {
    // A static null, so that the returned reference stays valid when no colour was set.
    static const Json none;
    const auto it = fields().find("color");
    return it == fields().end() ? none : *it;
}

bool DragonBonesNode::knows(const std::string& name) const {
    // No warning here: the constructor has already logged the failed load.
    if (!armature_) return false;
    if (armature_->hasAnimation(name)) return true;
    printLog("WARN", "skeleton %s has no animation %s", bone_, name);
    return false;
}

// An unknown animation lasts 0, after the warning from `knows`.
double DragonBonesNode::getAnimationDuration(const std::string& name) const {
    return knows(name) ? armature_->getAnimationDuration(name) : 0;
}

void DragonBonesNode::gotoAndPlay(const std::string& name) {
    if (knows(name)) armature_->gotoAndPlay(name);
}

void DragonBonesNode::gotoAndStop(const std::string& name) {
    if (knows(name)) armature_->gotoAndStop(name);
}

void DragonBonesNode::stop() {
    if (armature_) armature_->stop();
}

void DragonBonesNode::play() {
    if (armature_) armature_->play();
}

// Silent, unlike `knows`, so it suits a caller that only asks whether an animation exists.
bool DragonBonesNode::hasAnimation(const std::string& name) const {
    return armature_ && armature_->hasAnimation(name);
}

double DragonBonesNode::getTimeScale() const {
    return armature_ ? armature_->getTimeScale() : 1;
}

void DragonBonesNode::setTimeScale(double scale) {
    if (armature_) armature_->setTimeScale(scale);
}

}  // namespace qz
