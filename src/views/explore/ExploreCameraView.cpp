/*
 * Runs the camera hunt from the first preview frame to the call for a fight. openCamera() passes
 * frames on as the app event "camera_texture2d", and the view that start() pushes listens for it
 * and draws them behind its layout. The explore button leads to onExplore(), which sets `scanned`,
 * freezes the picture and, after the scan animation, lets showTarget() fill in the npc and the
 * fight button. onFight() then hands the view and the last frame to whoever bound "start_fight".
 * `scanned` and `closed_` are the gates: late frames, ghost dashes and repeated closes stop at
 * them.
 */
#include "views/explore/ExploreCameraView.h"

#include <algorithm>

#include "data/TableMetaHelper.h"
#include "lib/App.h"
#include "lib/Display.h"
#include "lib/Log.h"
#include "lib/Utils.h"
#include "platform/Camera.h"
#include "platform/PlatformKind.h"
#include "platform/actions/CallFunc.h"
#include "platform/actions/DelayTime.h"
#include "platform/actions/EaseBackOut.h"
#include "platform/actions/FadeIn.h"
#include "platform/actions/FadeOut.h"
#include "platform/actions/MoveTo.h"
#include "platform/actions/RemoveSelf.h"
#include "platform/actions/RepeatForever.h"
#include "platform/actions/RotateBy.h"
#include "platform/actions/ScaleTo.h"
#include "platform/actions/Sequence.h"
#include "platform/scene/Director.h"
#include "platform/scene/Label.h"
#include "views/DialogView.h"
#include "views/common/DragonBonesNode.h"
#include "views/common/WidgetArt.h"
#include "views/common/helper.h"
#include "views/fight/NpcTeamModels.h"
#include "views/fight/StaticFightTables.h"

namespace qz {

namespace {

using platform::RepeatForever;
using platform::Sequence;

platform::Size screenSize() {
    return {display::width(), display::height()};
}

}  // namespace

// The result arrives later, in the first callback, so the spinner stays up until then. `done` may
// be empty and is tested before each use.
void ExploreCameraView::openCamera(std::function<void(bool opened)> done) {
    app().showLoading();
    const bool made = platform::Camera::show(
        [done](int result) {
            app().hideLoading();
            if (result == platform::Camera::Opened) {
                if (done) done(true);
                return;
            }
            // The camera is closed on failure too, before the alert. `done(false)` waits for the
            // player's confirm, so the caller goes on only after the message was read.
            platform::Camera::close();
            const auto alert = DialogView::alert(result == platform::Camera::NoCamera ? kNoCamera : kNoPermission);
            alert->one("confirm", [done] {
                if (done) done(false);
            });
        },
        [](const platform::TexturePtr& texture, double number) { app().emit("camera_texture2d", texture, number); });
    // The spinner was raised before the call, so a refused request has to take it down here.
    if (!made) {
        app().hideLoading();
        printLog("EXPLORE", "the camera could not be asked to open");
    }
}

void ExploreCameraView::closeCamera() {
    platform::Camera::close();
}

// The view is returned after the push, so the caller can still bind "start_fight" to it. Pushing
// keeps the earlier scene underneath, and close() pops back to it.
std::shared_ptr<ExploreCameraView> ExploreCameraView::start(const Json& options) {
    auto [scene, view] = createScene(options);
    platform::Director::shared().pushScene(scene);
    return view;
}

ExploreCameraView::ExploreCameraView(const Json& options) : ViewStatic(options) {
    explore_id = fields().value("explore_id", Json(0));
    random = [] { return random_in(0, 1); };
    loadCCB(kLayout);
    setHandler("close_btn", [](BaseClass& self, platform::Node&) { static_cast<ExploreCameraView&>(self).onClose(); });
    setHandler("explore_btn",
               [](BaseClass& self, platform::Node&) { static_cast<ExploreCameraView&>(self).onExplore(); });
    setHandler("fight_btn", [](BaseClass& self, platform::Node&) { static_cast<ExploreCameraView&>(self).onFight(); });
    // These start hidden whatever the layout says: showExploreButton() reveals the explore button
    // and the tip, showTarget() the fight button and the npc layer.
    for (const char* name : {"explore_btn", "fight_btn", "npc_layer", "tips_txt"})
        WidgetArt::setVisible(*this, name, false);
    // The sprite has no picture until onFrame() gives it one. The z order of -100 keeps it behind
    // the layout and the ghost.
    preview = platform::Sprite::create();
    preview->setName("preview");
    preview->setAnchorPoint({0.5, 0.5});
    preview->setPosition({display::cx(), display::cy()});
    addChild(preview, -100);
    listenTo(app(), "camera_texture2d", [this](const Args& args) {
        // The scan keeps the last frame as the picture; later frames are not heard.
        if (scanned || closed_) return;
        // The argument order must match the emit in openCamera(): texture first, number second.
        onFrame(arg<platform::TexturePtr>(args, 0, "camera_texture2d", "texture"),
                arg<double>(args, 1, "camera_texture2d", "number"));
    });
}

void ExploreCameraView::onNodeEnter() {
    // A node can enter its stage again, for example when a scene pushed above it is popped. The
    // flag keeps the decoration and the timer from being set up twice.
    if (!started_) {
        started_ = true;
        decorate();
        // A phone finds the spirit after 4 s of looking; a desktop build at once, and once only.
        if (!platform::isPhone(platform::platformKind())) {
            showExploreButton();
        } else {
            WidgetArt::setText(*this, "tips_txt", kMoveTip);
        }
        // The timer is set on a desktop build as well, where the button is already out;
        // showExploreButton() then returns at `exploreShown`.
        NodeExt(*this).performWithDelay([this] { showExploreButton(); }, kExploreDelay);
    }
    ViewStatic::onNodeEnter();
}

void ExploreCameraView::onFrame(const platform::TexturePtr& texture, double number) {
    // A frame without pixels is dropped before it replaces the last good one, and the scale below
    // would divide by zero with it.
    if (!texture || texture->getPixelsWide() <= 0 || texture->getPixelsHigh() <= 0) return;
    camera_texture2d = texture;
    preview->setTexture(texture);
    // The sprite was created empty, so its rect and size are taken from the frame each time; this
    // also follows a change of frame size.
    preview->setTextureRect(
        {0, 0, static_cast<double>(texture->getPixelsWide()), static_cast<double>(texture->getPixelsHigh())});
    preview->setContentSize(
        {static_cast<double>(texture->getPixelsWide()), static_cast<double>(texture->getPixelsHigh())});
    const auto screen = screenSize();
    // The larger ratio covers the screen without distortion, at the price of cropping. A 1280x720
    // frame on a 960x640 screen gives 0.75 and 0.889; 0.889 makes it about 1138x640, with 89 cut
    // off at each side.
    preview->setScale(std::max(screen.width / texture->getPixelsWide(), screen.height / texture->getPixelsHigh()));
    // The readout is decoration made from one random share of `number`. With number 1200 and
    // random 0.5, x is 600 and the lines read @3.00, 2.00, 1.50 and 600.
    const double x = std::floor(number * random());
    WidgetArt::setText(*this, "status_txt",
                       format("@%.2f\n%.2f\n%.2f\n%d", x / 200, x / 300, x / 400, static_cast<long long>(x)));
}

void ExploreCameraView::decorate() {
    // A name the layout lacks is skipped. The cast is unchecked, so what is passed in must really
    // be an interval action, as RepeatForever needs a duration to repeat.
    const auto forever = [this](const char* name, platform::ActionPtr action) {
        if (const auto node = getNode(name))
            node->runAction(RepeatForever::create(std::static_pointer_cast<platform::ActionInterval>(action)));
    };
    for (const char* name : {"e_0", "lvseshanguang", "dingbushanguang"})
        forever(name, Sequence::create({platform::FadeOut::create(0.8), platform::FadeIn::create(0.8)}));
    // Seconds per turn and degrees; the sign sets the direction. 360 in 10 s makes e_7 turn at 36
    // degrees a second, half the speed of e_2.
    const struct {
        const char* name;
        double seconds;
        double degrees;
    } turns[] = {{"e_2", 5, 360},  {"e_3", 5, -360}, {"e_5", 4, 360}, {"e_4", 8, -360},
                 {"e_6", 5, -360}, {"e_7", 10, 360}, {"e_8", 5, -360}};
    for (const auto& turn : turns) forever(turn.name, platform::RotateBy::create(turn.seconds, turn.degrees));
    // e_3 and e_8 pulse while they turn: scale and rotation are separate properties, so the two
    // endless actions run side by side.
    forever("e_3", Sequence::create({platform::ScaleTo::create(2, 0.8), platform::ScaleTo::create(2, 1)}));
    forever("e_8", Sequence::create({platform::ScaleTo::create(2, 0.8), platform::ScaleTo::create(2, 1.1)}));
    ghost = platform::Sprite::create(kGhost);
    ghost->setName("ghost");
    ghost->setScale(0.7);
    ghost->setVisible(false);
    addChild(ghost, 5);
    // The dash comes first in the sequence, so the ghost appears without waiting a period. A dash
    // takes 0.6 s of the 2.1 s, which leaves it out of sight for about 1.5 s between two.
    ghost->runAction(RepeatForever::create(Sequence::create(
        {platform::CallFunc::create([this] { dashGhost(); }), platform::DelayTime::create(kGhostPeriod)})));
}

void ExploreCameraView::dashGhost() {
    if (!ghost || scanned) return;
    const auto screen = screenSize();
    // Half the scaled width puts both ends of the path just outside the screen. A 200 wide picture
    // at scale 0.7 gives 70, so on a 960 wide screen it travels between -70 and 1030.
    const double half = ghost->getContentSize().width * ghost->getScale() / 2;
    // The draws come in a fixed order: side, start height, end height. A replaced `random` that
    // returns a set sequence depends on it.
    const bool fromLeft = random() < 0.5;
    const double startY = random() * screen.height;
    const double endY = random() * screen.height;
    const double left = -half;
    const double right = screen.width + half;
    // Tag 1 marks the move alone. Stopping all actions here would also end the endless sequence
    // that calls this method.
    ghost->stopActionByTag(1);
    ghost->setVisible(true);
    ghost->setPosition({fromLeft ? left : right, startY});
    auto move = platform::EaseBackOut::create(platform::MoveTo::create(kGhostMove, {fromLeft ? right : left, endY}));
    move->setTag(1);
    ghost->runAction(move);
}

// Reached from the desktop path and from the timer, and possibly after the scan has begun; the two
// flags let it act once and never bring the button back.
void ExploreCameraView::showExploreButton() {
    if (exploreShown || scanned) return;
    exploreShown = true;
    const auto button = getNode("explore_btn");
    if (button) {
        button->setVisible(true);
        button->runAction(RepeatForever::create(
            Sequence::create({platform::ScaleTo::create(0.2, 1.6), platform::ScaleTo::create(0.2, 1.5)})));
    }
    WidgetArt::setText(*this, "tips_txt", kFoundTip);
    WidgetArt::setVisible(*this, "tips_txt", true);
}

void ExploreCameraView::onExplore() {
    if (scanned) return;
    // Set before the camera closes, so a frame still on its way is ignored and `camera_texture2d`
    // stays the picture handed to the fight.
    scanned = true;
    closeCamera();
    if (ghost) {
        // This ends the repeating dash as well as a move in progress.
        ghost->stopAllActions();
        ghost->setVisible(false);
    }
    WidgetArt::setVisible(*this, "explore_btn", false);
    WidgetArt::setVisible(*this, "status_txt", false);
    // Stays 0 when the animation cannot be created, so showTarget() still follows, just without
    // the wait.
    double scan = 0;
    try {
        auto anim = DragonBonesNode::create("anims", "kaichangcanying", 2);
        anim->setPosition({display::cx(), display::cy()});
        addChild(anim, 10);
        anim->gotoAndPlay("Move");
        scan = anim->getAnimationDuration("Move");
        // The timer belongs to the animation node itself; a strong pointer in its callback would
        // make the node hold itself alive.
        NodeExt(*anim).performWithDelay(
            [weak = std::weak_ptr<DragonBonesNode>(anim)] {
                if (const auto a = weak.lock()) a->removeFromParent();
            },
            scan);
    } catch (const Error& e) {
        printLog("EXPLORE", "the scan is not shown: %s", std::string(e.what()));
    }
    NodeExt(*this).performWithDelay([this] { showTarget(); }, scan);
}

void ExploreCameraView::showTarget() {
    // Shown before the lookups, so the fight can be reached even when the target's row or figure
    // is missing.
    WidgetArt::setVisible(*this, "fight_btn", true);
    const auto row = TableMetaHelper::getRow("explore_npc", explore_id);
    if (!row) {
        printLog("EXPLORE", "explore_npc %s not found: no target shown", logText(explore_id));
        return;
    }
    const fight::StaticFightTables tables;
    const Json teamId = row->value("npc_id", Json());
    // The chain goes from npc_id to the team row to its first member. A gap in it leaves a null
    // pointer, and the texts below fall back to empty strings.
    const Json* team = teamId.is_number() ? tables.row("npc_team", teamId.get<long>()) : nullptr;
    const Json* member = team ? fight::NpcTeamModels::find(tables, teamId.get<long>()).getFirstMember(tables) : nullptr;
    const std::string name = member ? WidgetArt::text(member->value("name", Json(""))) : "";
    WidgetArt::setText(*this, "tips_txt", format(kTargetTip, name));
    const auto layer = getNode("npc_layer");
    if (!layer) return;
    layer->setVisible(true);
    WidgetArt::setText(*this, "name_txt", name);
    WidgetArt::setText(*this, "lv_txt", member ? WidgetArt::text(member->value("level", Json())) : "");
    WidgetArt::setText(*this, "combat_txt", team ? WidgetArt::text(team->value("combat", Json())) : "");
    const auto size = layer->getContentSize();
    const platform::Vec2 foot{size.width / 2, 0};
    // A figure that fails to load costs only the picture: the texts are already set and the flash
    // still follows.
    try {
        target = DragonBonesNode::create("anims", row->value("anims", std::string()));
        const Json scale = row->value("scale", Json(1));
        if (scale.is_number()) target->setScale(scale.get<double>());
        target->setAnchorPoint({0.5, 0});
        target->setPosition(foot);
        layer->addChild(target);
        target->gotoAndPlay("Stand");
    } catch (const Error& e) {
        printLog("EXPLORE", "the target's figure is not shown: %s", std::string(e.what()));
    }
    // Drawn above the figure at the same foot point, and removed by its own sequence once played.
    // If the animation cannot be built there is no such sequence, so the catch removes the sprite.
    auto flash = platform::Sprite::create();
    flash->setName("event_01");
    flash->setAnchorPoint({0.5, 0.21});
    flash->setScale(1.5);
    flash->setPosition(foot);
    layer->addChild(flash, 2);
    try {
        flash->runAction(Sequence::create(
            {std::static_pointer_cast<platform::FiniteTimeAction>(helper::getAnimate("vfx/", 8, "event_01", 0.15)),
             platform::RemoveSelf::create()}));
    } catch (const Error& e) {
        printLog("EXPLORE", "event_01 not played: %s", std::string(e.what()));
        flash->removeFromParent();
    }
}

void ExploreCameraView::onFight() {
    // The view stays open under the fight; ExploreView closes it when the fight has ended.
    emit("start_fight", std::static_pointer_cast<ExploreCameraView>(shared_from_this()), camera_texture2d);
}

void ExploreCameraView::onClose() {
    const auto dialog = DialogView::confirm(kLeaveText);
    // The dialog gets a weak pointer, so an open question does not keep the view alive.
    std::weak_ptr<ExploreCameraView> weak = std::static_pointer_cast<ExploreCameraView>(shared_from_this());
    dialog->one("confirm", [weak] {
        if (const auto view = weak.lock()) view->close();
    });
}

// Called from the leave dialog and by ExploreView after a fight, so a second call must not pop
// another scene. The count check keeps the last scene on the stack.
void ExploreCameraView::close() {
    if (closed_) return;
    closed_ = true;
    closeCamera();
    auto& director = platform::Director::shared();
    if (director.getSceneCount() > 1) director.popScene();
}

void ExploreCameraView::onNodeCleanup() {
    // Once the node is cleaned up its scene is already going, so a later close() must find the
    // flag set and pop nothing.
    closed_ = true;
    ViewStatic::onNodeCleanup();
}

}  // namespace qz
