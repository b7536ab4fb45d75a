#pragma once

#include "views/fight/FightMapLayer.h"

namespace qz::fight {

// The nearest ring (frame 1, z-order 5), on its own layer above the fighters' ground.
class FightMapJinView : public FightMapLayer {
    QZ_CLASS(FightMapJinView, FightMapLayer)

    static std::shared_ptr<FightMapJinView> create(const Json& options = Json::object());
    explicit FightMapJinView(const Json& options = Json::object());

    // Turns the ring counter-clockwise by 2.5 a over `seconds`.
    void move(double seconds);

    platform::Node* ring() const { return ring_.get(); }

private:
    platform::NodePtr ring_;
};

}  // namespace qz::fight
