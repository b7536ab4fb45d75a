#pragma once

#include <memory>
#include <string>

#include "views/BaseScene.h"
#include "views/CCBLayer.h"

namespace platform {
class EditBox;
}

namespace qz {

class DragonBonesNode;

// Role creation: a male and a female figure to pick from, a name box with preset names and the
// create button. Entered by name when the account has no role on the chosen server.
class RoleScene : public BaseScene {
    QZ_CLASS(RoleScene, BaseScene)

    static constexpr const char* kName = "RoleScene";
    static constexpr const char* kLayout = "ccb/scenes/RoleScene.ccbi";
    static constexpr std::size_t kMaxNameLength = 6;
    // The figure attacks once per this many lengths of its "Stand" (plus one "Attack").
    static constexpr double kStandsPerAttack = 10;

    static void registerScene();
    static std::shared_ptr<RoleScene> make(const Json& options = Json::object());
    // Asks for the role list; with a role the loading screen opens, with none role creation.
    static void show();

    explicit RoleScene(const Json& options = Json::object());

    void setSex(int sex);
    void showSex();
    void dice();
    void onCreateClick();

    int sex() const { return sex_; }
    const std::shared_ptr<CCBLayer>& layout() const { return ccb_; }
    const std::shared_ptr<platform::EditBox>& nameBox() const { return nameBox_; }
    // The figure of that sex, null when its row has no skeleton.
    std::shared_ptr<DragonBonesNode> figure(int sex) const;

private:
    void build();
    void playFigure(DragonBonesNode& figure);

    std::shared_ptr<CCBLayer> ccb_;
    std::shared_ptr<platform::EditBox> nameBox_;
    std::shared_ptr<DragonBonesNode> boy_;
    std::shared_ptr<DragonBonesNode> girl_;
    int sex_ = 0;
};

}  // namespace qz
