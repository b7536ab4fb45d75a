#pragma once

#include <string>

#include "views/BaseView.h"

namespace qz::fight {

// What both background views share: the options (`scene_id`, `rotation_angle`, `rotation_time`),
// the scene's sprite sheets and the turning wheel of one frame.
class FightMapLayer : public BaseView {
    QZ_CLASS(FightMapLayer, BaseView)

    // Degrees and height of a ring: a wheel of 40-degree spokes centred far below the screen, so
    // only its top shows as ground and scenery.
    static constexpr int kSpokes = 9;
    static constexpr double kSpokeDegrees = 40;
    static constexpr double kRingSide = 5000;
    static constexpr double kRingCentreY = -1784;
    static constexpr int kMaxSheets = 99;

    explicit FightMapLayer(const Json& options);

    int sceneId() const;
    // The frame name of layer `layer` of this scene: "fight_%02d_%d.png".
    std::string frameName(int layer) const;
    // a = rotation_angle / rotation_time x seconds.
    double turnAngle(double seconds) const;
    // Adds "res/fight/%02d-%d.plist" for n = 1, 2, ... while its image "res/fight/%02d-%d.png" exists.
    static void addSceneSheets(int sceneId);
    // A ring of the frame, added at z-order `z` (named "ring_<z>").
    platform::NodePtr addRing(const std::string& frame, int z);
    // Turns `ring` counter-clockwise by `degrees` over `seconds` (the platform turns clockwise for
    // positive angles).
    static void turnCounterClockwise(platform::Node& ring, double seconds, double degrees);

private:
    static Json withDefaults(const Json& options);
};

}  // namespace qz::fight
