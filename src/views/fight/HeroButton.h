#pragma once

#include <memory>

#include "platform/scene/ProgressTimer.h"
#include "views/CCBView.h"

namespace qz::fight {

// The bar widget over a fighter: the hp bar of its side with a trailing strip, and the energy pips.
class HeroButton : public CCBView {
    QZ_CLASS(HeroButton, CCBView)

    static constexpr int kPips = 8;
    static constexpr double kEnergyPerPip = 25;
    static constexpr double kTrailTime = 0.3;

    // Options: enemy (false), energy (0), hp (0), totalEnergy (100), totalHp (0).
    explicit HeroButton(const Json& options = Json::object());
    static std::shared_ptr<HeroButton> create(const Json& options = Json::object());

    void setHp(double hp);
    void setTotalHp(double totalHp);
    void setEnergy(double energy);
    void setTotalEnergy(double totalEnergy);

    double hp() const { return hp_; }
    double energy() const { return energy_; }
    // How many pips an energy shows.
    static int pipsFor(double energy);
    const std::shared_ptr<platform::ProgressTimer>& trail() const { return trail_; }

private:
    void drawHp();
    void drawEnergy();

    bool enemy_ = false;
    double hp_ = 0;
    double totalHp_ = 0;
    double energy_ = 0;
    double totalEnergy_ = 100;
    platform::NodePtr bg_;
    platform::NodePtr fill_;
    platform::Size fillSize_;
    std::shared_ptr<platform::ProgressTimer> trail_;
};

}  // namespace qz::fight
