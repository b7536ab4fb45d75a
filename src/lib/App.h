#pragma once

#include <memory>
#include <optional>
#include <string>

#include "lib/Controller.h"
#include "lib/Display.h"
#include "lib/Events.h"
#include "lib/Record.h"
#include "lib/Session.h"
#include "platform/scene/Node.h"
#include "platform/scene/Scene.h"
#include "platform/touch/EventListenerCustom.h"

namespace qz {

// Where a badge goes within the box of the node it marks: one anchor type (the badge keeps its
// centre as anchor), two anchor types (the point of the first, the badge anchored at the second),
// or a point given as fractions of the box.
struct NotationAnchor {
    enum class Kind { Type, Types, Point };

    NotationAnchor(int type = display::TOP_RIGHT) : kind(Kind::Type), position(type) {}
    NotationAnchor(int positionType, int spriteType) : kind(Kind::Types), position(positionType), sprite(spriteType) {}
    NotationAnchor(platform::Vec2 fractions) : kind(Kind::Point), point(fractions) {}

    Kind kind;
    int position = display::TOP_RIGHT;
    int sprite = display::CENTER;
    platform::Vec2 point;
};

// The application object: the app-wide event bus, the busy-spinner count, the scene switch, the
// red-dot badges, the bridge from the platform's background, foreground and Back-key events to the
// bus, and the soft restart. Its one instance is `app()`, made by the application stage of the
// start-up and replaced by the next one after every `reset`.
class App : public BaseClass, public Events, public std::enable_shared_from_this<App> {
    QZ_CLASS(App, BaseClass)

    static constexpr const char* kEnterBackgroundEvent = "APP_ENTER_BACKGROUND_EVENT";
    static constexpr const char* kEnterForegroundEvent = "APP_ENTER_FOREGROUND_EVENT";
    static constexpr const char* kNotation = "notation";
    static constexpr const char* kNotationImage = "ui/lobby/lobby_prompt.png";
    static constexpr const char* kLoginScene = "LoginScene";
    // The soft restart waits this long before the hot update runs, so the empty scene runs first.
    static constexpr double kReloadDelay = 0.2;
    // The platform listeners of the application object (background, foreground, Back key).
    static constexpr int kListenerPriority = 1;

    // --- the application module --------------------------------------------------------------
    // Unless it is loaded already: makes the application object, then opens the login scene, once the account record
    // has a server list (asked for first when it has none; a failure shows the alert "错误" / "连接服务器失败" with
    // "好", and the client stays where it is).
    static void load();
    // Forgets the application object (dropping its platform listeners) and the cloud effect, so
    // that the next load makes new ones.
    static void unload();
    // A new application object, set up as the constructor does: the sound switches read and the
    // login track playing, the frame statistics shown with DEBUG, the platform listeners installed.
    static std::shared_ptr<App> create();
    // The application object in force, or null (before the first load; while a reset reloads).
    static std::shared_ptr<App> current();

    // --- the server configuration ----------------------------------------------------------------
    // `system_config` (table "system": paramKey -> value) and `points_config` (table "points":
    // anims -> row), class-level like the tables they come from. The models' set-up builds them
    // (GameConfig::load) and the soft restart forgets them; reading them before is an Error.
    static const Json& system_config();
    static const Json& points_config();
    static bool hasConfig();
    // GameConfig's: both maps at once, so nobody sees one without the other.
    static void setConfig(Json system, Json points);
    static void forgetConfig();

    App();
    ~App() override;

    // --- session-wide fields ---------------------------------------------------------------------
    int loading_count = 0;
    Session* socket = nullptr;  // the session controller, owned by its singleton
    bool is_auto = false;
    std::weak_ptr<platform::Scene> mainScene;
    // The sex picked in role creation (0 male, 1 female); none when no role was created in this run.
    std::optional<int> user_sex;

    // --- operations ------------------------------------------------------------------------------
    // Sets the count to 0 and replaces the running scene with a new login scene (a placeholder
    // scene, logged, while no login scene is part of the build).
    void run();
    // Replaces the running scene with a new scene of that name (see SceneFactory).
    void enterScene(const std::string& name, const Json& params = Json::object());
    // Ends the director and the process.
    void exit();

    // The account record as it was when this object was made; null without an account store.
    const RecordPtr& user() const { return user_; }
    RecordPtr curRole() const;
    bool hasLoginedRole() const;

    // Every showLoading is matched by one hideLoading; a surplus hideLoading leaves the count at 0.
    void showLoading();
    void hideLoading();
    void showMsg(const std::string& text);

    // The badge: on the node itself (child "notation"), or with `beside` on the node's parent
    // (child notationName(node)), placed in the node's box. Nothing changes when it is there already.
    void showNotation(const platform::NodePtr& node, const NotationAnchor& anchor = {}, bool beside = false);
    void hideNotation(const platform::NodePtr& node);
    // A flag that is false hides the badge; true or none shows it.
    void setNotationOf(const platform::NodePtr& node, std::optional<bool> flag, const NotationAnchor& anchor = {},
                       bool beside = false);
    // The name of the badge placed beside `node`: unique per live node.
    static std::string notationName(const platform::Node& node);

    // The cloud transition node of the design screen's size, made on the first call of each load
    // of the application module; its skeletal animation is the child "anim" (absent while no
    // skeleton node is part of the build). It swallows taps while it is shown.
    platform::NodePtr getCloudEffect();

    void onEnterBackground();
    void onEnterForeground();
    // The Back key going up calls exit of the channel bridge.
    void makeBackExit();

    // The soft restart: empties the registered stores, ends the session and the push controller,
    // releases the running skills, stops the guide, purges the caches, restores the time scale,
    // unloads the application module with the modules above it, and runs the hot update again
    // kReloadDelay later.
    void reset();

    // The platform listeners this object has installed and not removed yet.
    int installedListeners() const;

private:
    void installListeners();
    void removeListeners();

    RecordPtr user_;
    platform::CustomListenerPtr background_;
    platform::CustomListenerPtr foreground_;
    platform::CustomListenerPtr back_;
};

// The application object in force; an Error when there is none.
App& app();

}  // namespace qz
