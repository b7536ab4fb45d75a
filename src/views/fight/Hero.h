#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/scene/Node.h"
#include "views/BaseView.h"
#include "views/common/DragonBonesNode.h"
#include "views/fight/FighterNode.h"
#include "views/fight/HeroButton.h"

namespace qz::fight {

// One fighter on the battle screen: its skeleton, the bar widget above it, state words, number
// pop-ups and effect icons. Options become fields (the unit's attributes, or a replay's row). The
// node is 400 x 400, anchored at its bottom centre, where the skeleton stands; the scale calls act
// on the skeleton only, so the bar and the pop-ups are never mirrored.
class Hero : public BaseView, public FighterNode {
    QZ_CLASS(Hero, BaseView)

    static constexpr double kSize = 400;
    static constexpr double kFaceGap = 160;
    static constexpr double kPopUpTime = 0.8;

    static std::shared_ptr<Hero> create(const Json& options);
    explicit Hero(const Json& options);

    const char* kindName() const override { return "Hero"; }

    // --- FighterNode ---------------------------------------------------------------------------
    void showEffectInfo(const EffectInstance& shown) override;
    void addHp(double value) override;
    bool isDie() const override { return hp() <= 0; }
    void play(const std::string& animation, std::function<void()> done) override;
    void hide() override { setVisible(false); }
    void showState(const std::string& word, double value) override;
    // The effect of the vfx id under a system_config key, once, on the parent below the feet.
    void playVfxBelow(const std::string& key, double below) override;

    void play(const std::string& animation) { play(animation, {}); }
    // A replay's effect record: impact_attribute, impact_value and the row id as baseId.
    void showEffectInfo(const Json& shown);
    void setHp(double value);
    void setTotalHp(double value);
    void setEnergy(double value);
    void setTotalEnergy(double value);
    double getActionTime(const std::string& animation) const;

    void moveToFace(const Hero& target);
    void backToOrigin();
    void toBig(std::function<void()> done = {});
    void toNormal();
    void showSkillDialog(const std::string& text);
    void yetMiss(double value) { showState("c", value); }
    void yetCrit(double value) { showState("d", value); }
    void yetBlock(double value) { showState("a", value); }
    void yetGod(double value) { showState("b", value); }
    void showDamage(double value = 1);

    bool hasEffectType(int type) const;
    void setEffect(const std::string& instanceId, long effectRowId, const platform::NodePtr& icon);
    void removeEffect(const std::string& instanceId);
    std::size_t effectCount() const { return effects_.size(); }
    platform::NodePtr effectIcon(const std::string& instanceId) const;

    // The skeleton's scales (the node's own stay 1).
    void setScale(double s) { setScaleX(s), setScaleY(s); }
    void setScaleX(double sx) { anim->setScaleX(sx); }
    void setScaleY(double sy) { anim->setScaleY(sy); }
    double getScale() const { return anim->getScaleX(); }
    double getScaleX() const { return anim->getScaleX(); }
    double getScaleY() const { return anim->getScaleY(); }
    bool mirrored() const { return anim->getScaleX() < 0; }

    // A column of the skeleton's "points" row as a point; (0, 0) without the row or the column.
    platform::Vec2 point(const std::string& column) const;
    // A text column of the "points" row ("" without one).
    std::string pointsText(const std::string& column) const;

    const std::string& id() const { return id_; }
    bool enemy() const { return enemy_; }
    bool isFairy() const { return isFairy_; }
    double hp() const { return hp_; }
    double totalHp() const { return totalHp_; }
    double energy() const { return energy_; }
    const std::string& bone() const { return bone_; }

    void onNodeCleanup() override;

    std::shared_ptr<DragonBonesNode> anim;
    std::shared_ptr<HeroButton> button;
    std::string play_name;
    bool _special_playing = false;
    std::optional<platform::Vec2> origin_pos;
    std::optional<int> origin_zorder;
    std::optional<platform::Vec2> saved_scale;

private:
    struct Icon {
        platform::NodeHandle node;
        int effect_type = 0;
    };
    // The duration of an animation the skeleton has; 0 (logged once per bone and name) otherwise.
    double duration(const std::string& animation) const;
    void popUp(const platform::NodePtr& group);
    void after(double seconds, std::function<void()> fn);

    std::string id_;
    std::string bone_;
    bool enemy_ = false;
    bool isFairy_ = false;
    double hp_ = 0;
    double totalHp_ = 0;
    double energy_ = 0;
    double totalEnergy_ = 100;
    Json points_;  // the skeleton's "points" row, null without one
    std::map<std::string, Icon> effects_;
};

}  // namespace qz::fight
