#pragma once

#include <string>

#include "views/fight/FighterNode.h"

namespace qz::fight {

class RecordingFightView;

// A headless fighter: keeps its shown hit points and writes each call to its view's log.
class RecordingFighterNode : public FighterNode {
public:
    RecordingFighterNode(RecordingFightView& view, std::string id, double hp);
    void showEffectInfo(const EffectInstance& shown) override;
    void addHp(double value) override;
    bool isDie() const override { return hp_ <= 0; }
    void play(const std::string& animation, std::function<void()> done) override;
    void hide() override;
    void showState(const std::string& attribute, double value) override;
    void playVfxBelow(const std::string& vfx, double below) override;
    bool hidden() const { return hidden_; }
    // As made for a unit of `hp` (the view serves the same id again).
    void reset(double hp) {
        hp_ = hp;
        hidden_ = false;
    }

private:
    RecordingFightView& view_;
    std::string id_;
    double hp_;
    bool hidden_ = false;
};

}  // namespace qz::fight
