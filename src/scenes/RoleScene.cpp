/*
 * Lets a player without a role pick one of two figures and a name, then asks for the role to be
 * created. The role list is loaded first, and its reply decides between the loading screen and
 * this scene. A tap on a figure changes the chosen sex, which drives the preset name, the lights
 * and the animation loop. The create button checks the name locally before sending the request,
 * and the store's "create_role" event then opens the loading.
 */
#include "scenes/RoleScene.h"

#include "data/TableMetaHelper.h"
#include "lib/App.h"
#include "lib/Log.h"
#include "lib/NodeExt.h"
#include "lib/SceneFactory.h"
#include "models/BlockWord.h"
#include "models/RoleModels.h"
#include "platform/scene/EditBox.h"
#include "scenes/LoadingGame.h"
#include "scenes/TextRules.h"
#include "views/common/DragonBonesNode.h"

namespace qz {

namespace {

// Null when the table has no such row or its bone is not a non-empty string, so callers must test
// the result before using it.
std::shared_ptr<DragonBonesNode> figureOf(int row, double scale) {
    const auto found = TableMetaHelper::getRow("mercenary", Json(row));
    if (!found) return nullptr;
    const Json bone = found->value("bone", Json());
    if (!bone.is_string() || bone.get<std::string>().empty()) return nullptr;
    return DragonBonesNode::create("anims", bone.get<std::string>(), scale);
}

// The role list request's one "refresh" listener, so that a second show does not add another.
Callback& roleListListener() {
    static Callback listener;
    return listener;
}

}  // namespace

void RoleScene::registerScene() {
    SceneFactory::registerScene(kName, [](const Json& params) -> platform::ScenePtr { return make(params); });
}

// The building is a separate step after creation because build() calls shared_from_this(), which
// cannot work inside the constructor.
std::shared_ptr<RoleScene> RoleScene::make(const Json& options) {
    auto scene = BaseScene::create<RoleScene>(options);
    scene->build();
    return scene;
}

void RoleScene::show() {
    const auto& store = RoleModels::store();
    // A listener left by an earlier show whose reply has not come is dropped first; otherwise one
    // refresh would enter a scene twice.
    if (roleListListener()) store->unbind("refresh", roleListListener());
    roleListListener() = store->one("refresh", [] {
        // Clears the stored handle, so the next show() does not try to unbind a listener that has
        // already run.
        roleListListener() = nullptr;
        if (RoleModels::count() > 0) {
            LoadingGame::show();
        } else {
            app().enterScene(kName);
        }
    });
    // Requested only after the listener is bound, so a quick reply is not missed.
    RoleModels::load();
}

RoleScene::RoleScene(const Json& options) : BaseScene(options) {}

void RoleScene::build() {
    ccb_ = CCBLayer::create<CCBLayer>();
    ccb_->loadCCB(kLayout);
    addChild(ccb_);
    sex_ = 0;

    // Table row 1 is the figure for sex 0 and row 2 the one for sex 1. Either may stay null, and
    // the scene still works without it.
    if ((boy_ = figureOf(1, 1))) {
        if (auto place = ccb_->getNode("boy")) {
            boy_->setPosition(place->getContentSize().width / 2, 20);
            place->addChild(boy_);
        }
    }
    if ((girl_ = figureOf(2, 1.1))) {
        girl_->setScaleX(-1.1);  // mirrored, facing the male figure
        if (auto place = ccb_->getNode("girl")) {
            girl_->setPosition(place->getContentSize().width / 2, 20);
            place->addChild(girl_);
        }
    }

    const auto field = ccb_->getNode("name_field");
    // The layout's name_field only lends its size, anchor, position and z-order to the edit box.
    // Without it the box is 240 by 40 and goes straight onto the layer.
    nameBox_ = platform::EditBox::create(field ? field->getContentSize() : platform::Size{240, 40});
    nameBox_->setPlaceHolder("请输入昵称");
    nameBox_->setText(RoleModels::getPresetName(0));
    if (field && field->getParent()) {
        nameBox_->setAnchorPoint(field->getAnchorPoint());
        nameBox_->setPosition(field->getPosition());
        field->getParent()->addChild(nameBox_, field->getLocalZOrder());
    } else {
        ccb_->addChild(nameBox_);
    }

    // The handlers hold the scene weakly: they are kept by nodes under the scene, and a strong
    // pointer there would form a cycle that keeps it alive.
    const std::weak_ptr<RoleScene> self = std::static_pointer_cast<RoleScene>(shared_from_this());
    for (const int sex : {0, 1}) {
        if (auto node = ccb_->getNode(sex == 0 ? "boy" : "girl")) {
            NodeExt(node).listenTap([self, sex] {
                if (auto scene = self.lock()) scene->setSex(sex);
            });
        }
    }
    ccb_->setHandler("dice_btn", [self](BaseClass&, platform::Node&) {
        if (auto scene = self.lock()) scene->dice();
    });
    ccb_->setHandler("create_role_btn", [self](BaseClass&, platform::Node&) {
        if (auto scene = self.lock()) scene->onCreateClick();
    });
    // However many attempts were refused, the loading opens once.
    listenToOnce(*RoleModels::store(), "create_role", [] { LoadingGame::show(); });
    showSex();
}

std::shared_ptr<DragonBonesNode> RoleScene::figure(int sex) const {
    return sex == 0 ? boy_ : girl_;
}

// Any value other than 1 counts as 0. The name box is overwritten with a preset for the new sex,
// so a typed name is lost, even when the same figure is tapped again.
void RoleScene::setSex(int sex) {
    sex_ = sex == 1 ? 1 : 0;
    nameBox_->setText(RoleModels::getPresetName(sex_));
    showSex();
}

void RoleScene::dice() {
    nameBox_->setText(RoleModels::getPresetName(sex_));
}

// Brings the whole view in line with sex_. With sex_ 1, for example, boy_magic_dark and
// girl_magic_light show, and the male figure is hidden and stopped.
void RoleScene::showSex() {
    const bool boy = sex_ == 0;
    const auto show = [this](const char* name, bool visible) {
        if (auto node = ccb_->getNode(name)) node->setVisible(visible);
    };
    show("boy_magic_light", boy);
    show("girl_magic_dark", boy);
    show("boy_magic_dark", !boy);
    show("girl_magic_light", !boy);
    const auto chosen = figure(sex_);
    const auto hidden = figure(1 - sex_);
    if (hidden) {
        hidden->setVisible(false);
        // Cancels the pending delays and the repeating attack, which would otherwise start the
        // hidden figure playing again.
        hidden->stopAllActions();
        hidden->stop();
    }
    if (chosen) {
        chosen->setVisible(true);
        // Needed for the chosen figure too: tapping it twice would otherwise run two attack loops
        // on one node.
        chosen->stopAllActions();
        playFigure(*chosen);
    }
}

// Stand; after it Attack, then Stand again; from then on one Attack per period.
void RoleScene::playFigure(DragonBonesNode& figure) {
    // Without an armature there is nothing to time or play, so the figure is left still.
    if (!figure.armature()) return;
    const double stand = figure.getAnimationDuration("Stand");
    const double attack = figure.getAnimationDuration("Attack");
    // One period covers an attack plus the stands that follow it. If stand took 2 seconds, attack
    // 1 and the factor were 3, the period would be 7: 1 second of attack, then 6 of standing.
    const double period = kStandsPerAttack * stand + attack;
    DragonBonesNode* node = &figure;  // the actions are the figure's own and end with it
    const auto attackOnce = [node, attack] {
        node->gotoAndPlay("Attack");
        NodeExt(*node).performWithDelay([node] { node->gotoAndPlay("Stand"); }, attack);
    };
    node->gotoAndPlay("Stand");
    NodeExt(*node).performWithDelay(
        [node, attack, period, attackOnce] {
            node->gotoAndPlay("Attack");
            NodeExt(*node).performWithDelay(
                [node, period, attackOnce] {
                    node->gotoAndPlay("Stand");
                    NodeExt(*node).schedule(attackOnce, period);
                },
                attack);
        },
        stand);
}

// Checks run on the trimmed name, so one made only of blanks counts as empty. Each failed check
// shows its message and returns with nothing sent; a name of exactly kMaxNameLength passes.
void RoleScene::onCreateClick() {
    const std::string name = TextRules::trim(nameBox_->getText());
    const std::size_t length = TextRules::length(name);
    if (length == 0) {
        app().showMsg("请输入角色名称");
        return;
    }
    if (length > kMaxNameLength) {
        app().showMsg("角色名称不能超过6位");
        return;
    }
    if (BlockWord::check(name)) {
        app().showMsg("角色名称不可用，存在敏感信息.");
        return;
    }
    // Stored before the reply arrives, so a refused attempt leaves it set until the next one
    // overwrites it.
    app().user_sex = sex_;
    RoleModels::createRole(name, sex_);
}

}  // namespace qz
