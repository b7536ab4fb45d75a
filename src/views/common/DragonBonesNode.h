#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/skeleton/Armature.h"
#include "views/BaseView.h"

namespace qz {

// One skeletal animation as a view: the skeleton "F/N/skeleton.xml" and its atlas "F/N/N.plist".
// Nodes are counted per skeleton name from construction to clean-up (or destruction, for a node
// never added), so that removeAllUnUsedBone drops only data no node is built from. The armature
// is on the world clock only between enter and exit.
class DragonBonesNode : public BaseView {
    QZ_CLASS(DragonBonesNode, BaseView)

    // The per-frame callback that advances the world clock by scheduler time; a second call
    // replaces the first. `destroy` stops it.
    static void init();
    static void destroy();

    // `color` is a text "r,g,b", three numbers, or null for no tint.
    static std::shared_ptr<DragonBonesNode> create(const std::string& folder, const std::string& name, double scale = 1,
                                                   const Json& color = nullptr);
    // The same with frames that are already in the sprite-frame cache.
    static std::shared_ptr<DragonBonesNode> createWithoutTexture(const std::string& folder, const std::string& name,
                                                                 double scale = 1, const Json& color = nullptr);
    // The unit's row of "mercenary", else of "npc"; an id in neither is a qz::Error naming it.
    static std::shared_ptr<DragonBonesNode> createWidthUnitId(const Json& unitId);
    // Forgets every skeleton name no live node uses and drops its data from the factory.
    static void removeAllUnUsedBone();
    // Live nodes of that skeleton name (0 for an unknown one).
    static int liveCount(const std::string& bone);

    // Options: skeletonPath (the skeleton document), texturePath (optional atlas), bone (the name).
    explicit DragonBonesNode(const Json& options);
    ~DragonBonesNode() override;

    const char* kindName() const override { return "DragonBonesNode"; }

    // Null when the skeleton could not be loaded (the node then plays nothing).
    const platform::ArmaturePtr& armature() const { return armature_; }

    using platform::Node::setColor;
    // A text "r,g,b" or three numbers 0..255 multiply every display's red, green and blue by
    // r/255, g/255, b/255; null changes nothing. Anything else is a qz::Error, the tint unchanged.
    void setColor(const Json& color);
    const Json& color() const;

    double getAnimationDuration(const std::string& name) const;
    void gotoAndPlay(const std::string& name);
    void gotoAndStop(const std::string& name);
    void stop();
    void play();
    bool hasAnimation(const std::string& name) const;
    double getTimeScale() const;
    void setTimeScale(double scale);

private:
    static std::shared_ptr<DragonBonesNode> make(const std::string& folder, const std::string& name, double scale,
                                                 const Json& color, bool withTexture);
    static std::map<std::string, int>& liveCounts();
    // False (and one "[WARN]") when the armature lacks the animation.
    bool knows(const std::string& name) const;
    // Leaves the clock, disposes the armature and counts the node down; only the first call counts.
    void release();

    platform::ArmaturePtr armature_;
    std::string bone_;
    bool released_ = false;
};

}  // namespace qz
