/*
 * The login goes from an account id to a server key. The SDK path, the token check or the test box
 * sets the user id, then load() preselects a server into `serverKey_`, and onLogin() logs in with
 * that key. The server list is read through usableServers(), which filters and numbers the
 * entries, so the positions shown in the list are those changeServerInfo() accepts. Tap and
 * network callbacks hold the scene weakly and leave it alone once it is gone.
 */
#include "scenes/LoginScene.h"

#include <algorithm>

#include "data/GameConfig.h"
#include "lib/App.h"
#include "lib/Config.h"
#include "lib/Device.h"
#include "lib/Display.h"
#include "lib/Entry.h"
#include "lib/EventArgs.h"
#include "lib/Log.h"
#include "lib/NodeExt.h"
#include "lib/SceneFactory.h"
#include "lib/Utils.h"
#include "models/UserLogin.h"
#include "models/UserModels.h"
#include "platform/HttpClient.h"
#include "platform/UserDefault.h"
#include "platform/scene/EditBox.h"
#include "platform/scene/Label.h"
#include "platform/scene/LayerColor.h"
#include "platform/scene/ScrollView.h"
#include "platform/scene/Sprite.h"
#include "platform/touch/Touch.h"
#include "platform/ui/ControlButton.h"
#include "scenes/RoleScene.h"
#include "scenes/TextRules.h"
#include "sdk/ClientInfo.h"
#include "sdk/Utils.h"
#include "views/common/DragonBonesNode.h"
#include "views/common/helper.h"

namespace qz {

namespace {

// Gives an empty text while the user-default store does not exist, so callers see the same as when
// nothing was saved.
std::string storedText(const std::string& key) {
    if (!platform::UserDefault::hasShared()) return "";
    return platform::UserDefault::shared().getStringForKey(key);
}

// The saved order is kept, because onLoadServerList() takes the final key as the last server used.
// Empty pieces are dropped: "3,,7" gives 3 and 7, and an empty text gives no keys.
std::vector<std::string> loginedServers() {
    std::vector<std::string> keys;
    for (auto& key : split(storedText("logined_servers"), ",")) {
        if (!key.empty()) keys.push_back(key);
    }
    return keys;
}

// Text is returned as it is, since dump() would put quotes around it; the number 7 becomes "7".
// Keys of either kind can then be compared with the saved ones.
std::string keyText(const Json& key) {
    return key.is_string() ? key.get<std::string>() : key.dump();
}

// A number passes as text, because the key and the name are turned into text where they are used.
// A missing member, null or an empty string fails.
bool hasText(const Json& entry, const char* name) {
    const auto it = entry.find(name);
    return it != entry.end() && (it->is_string() ? !it->get<std::string>().empty() : it->is_number());
}

// Both limits are excluded, so the whole ports 1 to 65535 pass. A port written as text fails.
bool hasPort(const Json& entry, const char* name) {
    const auto it = entry.find(name);
    return it != entry.end() && it->is_number() && it->get<double>() > 0 && it->get<double>() < 65536;
}

// Throws instead of returning null, so the callers use the result without a check.
std::shared_ptr<UserModels> account() {
    auto user = UserModels::user();
    if (!user) throw Error("the login scene needs the account store");
    return user;
}

}  // namespace

void LoginScene::registerScene() {
    SceneFactory::registerScene(kName, [](const Json& params) -> platform::ScenePtr { return make(params); });
}

std::shared_ptr<LoginScene> LoginScene::make(const Json& options) {
    auto scene = BaseScene::create<LoginScene>(options);
    // Kept apart from the constructor because build() calls weak(), which needs the shared pointer
    // that create() returns.
    scene->build();
    return scene;
}

LoginScene::LoginScene(const Json& options) : BaseScene(options) {
    // The account-status events of the channel SDK, once for the run.
    static const bool initialised = (UserLogin::init(), true);
    (void)initialised;
}

std::weak_ptr<LoginScene> LoginScene::weak() {
    return std::static_pointer_cast<LoginScene>(shared_from_this());
}

void LoginScene::build() {
    if (!GameConfig::shared().isLoaded()) GameConfig::shared().load();
    DragonBonesNode::init();

    ccb_ = CCBLayer::create<CCBLayer>();
    ccb_->loadCCB(kLayout);
    addChild(ccb_);
    const auto self = weak();
    ccb_->setHandler("login_btn", [self](BaseClass&, platform::Node&) {
        if (auto scene = self.lock()) scene->onLogin();
    });
    ccb_->setHandler("svr_select_btn", [self](BaseClass&, platform::Node&) {
        if (auto scene = self.lock()) scene->showServerList();
    });
    if (auto field = ccb_->getNode("svr_field")) {
        NodeExt(field).listenTap([self] {
            if (auto scene = self.lock()) scene->showServerList();
        });
    }
    if (auto version = ccb_->getNode<platform::Label>("version_txt")) {
        version->setString(format("当前版本:%s", config().G_VERSION));
    }
    if (auto mask = ccb_->getNode("mask_layer")) {
        NodeExt(mask).listenTap([self](const platform::Touch* touch) {
            auto scene = self.lock();
            if (!scene) return;
            const auto box = scene->ccb_->getNode("svr_list_box");
            const auto maskNode = scene->ccb_->getNode("mask_layer");
            // Taps that arrive while the list is closed are ignored.
            if (!maskNode || !maskNode->isVisible()) return;
            // A drag that started on the list (a scroll) must not close it.
            if (touch && box && box->getParent()) {
                // getBoundingBox() is expressed in the parent's space, so the start of the touch
                // is converted to that space before the two are compared.
                const platform::Vec2 start = box->getParent()->convertToNodeSpace(touch->getStartLocation());
                if (box->getBoundingBox().containsPoint(start)) return;
            }
            scene->hideServerList();
        });
    }
    // No server is chosen yet; the label stays empty until changeServerInfo() fills it.
    if (auto info = ccb_->getNode<platform::Label>("svr_info_txt")) info->setString("");
    if (auto tag = ccb_->getNode("svr_tag_sp")) tag->setVisible(false);
}

void LoginScene::onNodeEnter() {
    const ClientInfo& info = ClientInfo::shared();
    if (info.needSdkLogin()) showSdkLogin();
    if (info.runintest()) showTestLogin();
}

// --- the channel SDK ---------------------------------------------------------------------------

void LoginScene::showSdkLogin() {
    Utils& sdk = Utils::shared();
    // With a session already open the account is taken at once, without a loading sign or a wait
    // for an event.
    if (Utils::truthy(sdk.isLogined())) {
        takeAccount(Json());
        return;
    }
    app().showLoading();
    const auto self = weak();
    // Registered before login() so that an answer during that call is caught. It serves one event
    // only, so a restart after a failure registers its own.
    UserLogin::events().one(UserLogin::CHANGE, [self](const Args& args) {
        // Done before the scene is looked up, so the loading sign goes away even if the scene no
        // longer exists.
        if (App* current = App::current().get()) current->hideLoading();
        const Json status = arg<Json>(args, 0);
        const Json code = status.is_object() && status.contains("code") ? status["code"] : Json();
        auto scene = self.lock();
        if (!scene) return;
        // Only the numeric code 0 is a success; an event without a code, or with the text "0",
        // starts the login again.
        if (!(code.is_number() && code.get<double>() == 0)) {
            printLog("LOGIN", "the SDK login ended with code %s: it starts again", code.dump());
            scene->showSdkLogin();
            return;
        }
        scene->takeAccount(Json());
    });
    sdk.login();
}

// The account id from the SDK, the account record or the verification servlet, in that order.
void LoginScene::takeAccount(const Json&) {
    Utils& sdk = Utils::shared();
    const auto user = account();
    Json uid;
    if (Utils::truthy(sdk.isSupportUserId())) {
        uid = sdk.getUserId();
    } else if (const Json& held = user->field("user_identify"); !held.is_null() && held != Json("")) {
        uid = held;
    } else {
        // The verification sets the id and goes on to load() itself when its reply arrives, so the
        // common ending below is skipped.
        verifyToken();
        return;
    }
    user->setUserIdentify(uid);
    const auto self = weak();
    // The server choice starts from this callback, not when the call returns.
    user->localFcm([self] {
        if (auto scene = self.lock()) scene->load();
    });
}

void LoginScene::verifyToken() {
    const Json token = Utils::shared().getUserToken();
    // A token that is not text is sent in its JSON form. The encoding below keeps characters such
    // as & and + from being read as part of the query.
    const std::string text = token.is_string() ? token.get<std::string>() : token.dump();
    const std::string url = ClientInfo::shared().loginVerifyUrl() + "?token=" + platform::HttpClient::urlEncode(text);
    app().showLoading();
    const auto self = weak();
    httpGetJson(url, [self](bool error, const Json& reply) {
        if (App* current = App::current().get()) current->hideLoading();
        // Kept as the channel has it: a refusal shows nothing and leaves the scene without a server.
        if (error || !reply.is_object() || reply.value("message", Json()) != Json(1) || !reply.contains("uid")) {
            // Reached unless the reply is an object with the number 1 as `message` and a `uid`;
            // the text "1" is refused as well.
            printLog("LOGIN", "the login verification failed: no account");
            return;
        }
        auto scene = self.lock();
        if (!scene) return;
        const auto user = account();
        user->setUserIdentify(reply["uid"]);
        user->localFcm([self] {
            if (auto again = self.lock()) again->load();
        });
    });
}

// --- the test account ----------------------------------------------------------------------------

void LoginScene::showTestLogin() {
    // Entering the scene again keeps the box that is already open, with whatever has been typed in
    // it.
    if (getChildByName(kAccountView)) return;
    auto dim = platform::LayerColor::create({0, 0, 0, 150}, display::width(), display::height());
    dim->setName(kAccountView);
    NodeExt(dim).makeTap();
    addChild(dim, 10);

    auto box = platform::Sprite::create("ui/creat/login_box.png");
    box->setPosition(display::cx(), display::cy());
    dim->addChild(box);
    auto fieldBg = platform::Sprite::create("ui/creat/login_infobox.png");
    fieldBg->setName("fieldBg");
    fieldBg->setPosition(display::cx(), display::cy() + 30);
    dim->addChild(fieldBg);

    auto edit = platform::EditBox::create({370, 45});
    edit->setName("account");
    edit->setFontSize(20);
    edit->setPlaceHolder("请输入账号");
    // Offers the name that onLoadServerList() saved when the box was last closed.
    edit->setText(storedText("username"));
    const auto bg = fieldBg->getContentSize();
    edit->setAnchorPoint({0.5, 0.5});
    // A child is placed in its parent's coordinates, so half the background's size puts the field
    // at its centre.
    edit->setPosition(bg.width / 2, bg.height / 2);
    fieldBg->addChild(edit);
    const auto self = weak();
    // Enter is the box's Done key: it ends editing, as the button does nothing until tapped.
    edit->setEventHandler([](platform::EditBox&, platform::EditBoxEvent) {});

    auto button = platform::ControlButton::create();
    button->setName("confirm");
    button->setBackgroundForState("ui/buttons/anniu_01.png", platform::ControlState::Normal);
    button->setTitleForState("确  定", platform::ControlState::Normal);
    button->setTitleBMFontForState("font/blue_button_font.fnt", platform::ControlState::Normal);
    button->setPreferredSize({160, 60});
    button->setPosition(display::cx(), display::cy() - 50);
    button->setTouchUpInsideHandler([self](platform::ControlButton&) {
        if (auto scene = self.lock()) scene->onTestLoginConfirm();
    });
    dim->addChild(button);
}

// Follows the names given in showTestLogin(): the dimming layer, `fieldBg`, then `account`. Null
// means that the box is not open, which is how onLoadServerList() tells whether there is a typed
// name to save.
std::shared_ptr<platform::EditBox> LoginScene::accountBox() const {
    const auto dim = getChildByName(kAccountView);
    if (!dim) return nullptr;
    const auto fieldBg = dim->getChildByName("fieldBg");
    return fieldBg ? std::dynamic_pointer_cast<platform::EditBox>(fieldBg->getChildByName("account")) : nullptr;
}

void LoginScene::onTestLoginConfirm() {
    const auto box = accountBox();
    // A missing box counts as an empty name, so both end in the same alert and neither sets an
    // account.
    const std::string text = box ? TextRules::trim(box->getText()) : "";
    if (text.empty()) {
        device::showAlert("", "账号不能为空", Json::array({"确定"}));
        return;
    }
    // Test mode takes any account: its flag comes only from the channel settings.
    account()->setUserIdentify(text);
    load();
}

// --- the server choice ---------------------------------------------------------------------------

void LoginScene::load() {
    onLoadServerList(G_serverInfo());
}

Json LoginScene::usableServers() {
    const auto user = account();
    const Json& list = user->field("serverList");
    Json kept = Json::array();
    // An account without a list gives an empty array, and the stored field is left untouched.
    if (!list.is_array()) return kept;
    bool dropped = false;
    for (const Json& entry : list) {
        if (!entry.is_object() || !hasText(entry, "serverKey") || !hasText(entry, "name") ||
            !hasText(entry, "domain") || !hasPort(entry, "port") || !hasPort(entry, "httpPort")) {
            printLog("LOGIN", "a server-list entry without serverKey, name, domain or ports is skipped: %s",
                     entry.is_object() && entry.contains("serverKey") ? entry["serverKey"].dump() : entry.dump());
            dropped = true;
            continue;
        }
        // The number goes on a copy and counts kept entries only: if the second of three is
        // dropped, the first gets 1 and the third gets 2.
        Json item = entry;
        item["index"] = kept.size() + 1;
        kept.push_back(std::move(item));
    }
    // Once the shorter list is stored, a later call finds nothing to drop and does not save again
    // until a new list brings in an unusable entry.
    if (dropped) {
        // The login looks the chosen key up in the account's list: only usable entries stay there.
        user->set("serverList", kept);
        user->save();
    }
    return kept;
}

void LoginScene::onLoadServerList(const Json&) {
    // The choice is made from the list held by the account, not from the argument.
    const Json servers = usableServers();
    if (servers.empty()) {
        printLog("LOGIN", "the server list is empty: no server is chosen");
    } else {
        // The last entry is the default. Of 5 servers that is position 5, but if the last used key
        // is found at offset 2, the position becomes 3.
        int choice = static_cast<int>(servers.size());
        if (const auto keys = loginedServers(); !keys.empty()) {
            const std::string& last = keys.back();
            const auto found = std::find_if(servers.begin(), servers.end(),
                                            [&last](const Json& entry) { return keyText(entry["serverKey"]) == last; });
            if (found != servers.end()) {
                choice = static_cast<int>(found - servers.begin()) + 1;
            } else {
                printLog("LOGIN", "lastServer not found in serverList:%s", last);
            }
        }
        changeServerInfo(choice);
    }
    // An open box means a test login. Its text has to be read before the box is removed, and the
    // box closes even when the list had no server to choose.
    if (auto box = accountBox()) {
        if (platform::UserDefault::hasShared()) {
            auto& store = platform::UserDefault::shared();
            store.setStringForKey("username", TextRules::trim(box->getText()));
            store.flush();
        }
        removeChildByName(kAccountView);
    }
}

void LoginScene::changeServerInfo(int position) {
    const Json servers = usableServers();
    // A position outside the list leaves both the label and the earlier choice as they were.
    if (position < 1 || position > static_cast<int>(servers.size())) return;
    const Json& entry = servers[position - 1];
    if (auto info = ccb_->getNode<platform::Label>("svr_info_txt")) {
        // The position is padded to two digits, so 3 is shown as 03.
        info->setString(format("%02d区  %s", position,
                               entry["name"].is_string() ? entry["name"].get<std::string>() : entry["name"].dump()));
    }
    // Set even when the layout has no label, since this is the key onLogin() uses.
    serverKey_ = keyText(entry["serverKey"]);
}

platform::NodePtr LoginScene::createServerItemNode(const Json& entry) {
    auto item = platform::Sprite::create(kItemImage);
    item->setName("svr_item");
    // Needs an entry from usableServers(), which adds `index`. The tap hands back this position
    // and not the key, so it relies on the account's list keeping its order after the items are
    // built.
    const int position = entry["index"].get<int>();
    const std::string name = entry["name"].is_string() ? entry["name"].get<std::string>() : entry["name"].dump();
    auto label = platform::Label::createWithSystemFont(format("%02d区    %s", position, name), device::font_name(), 22);
    label->setName("name");
    const auto size = item->getContentSize();
    label->setPosition(size.width / 2, size.height / 2);
    item->addChild(label);
    const auto self = weak();
    NodeExt(item).listenTap([self, position] {
        auto scene = self.lock();
        if (!scene) return;
        scene->changeServerInfo(position);
        scene->hideServerList();
    });
    return item;
}

platform::NodePtr LoginScene::section(const Json& entries, double emptyWidth, double emptyHeight) {
    Json conf = {{"spacing", {20, 10}}, {"size", {2, 0}}};
    const auto grid = helper::newGridBox(entries, conf, [this](const Json& entry, int, platform::Node&) {
        return helper::GridCell{createServerItemNode(entry), 0};
    });
    // A filled section is the grid plus a margin of 10 on each side, which matches the grid's
    // offset below: a grid of 500 by 100 gives 520 by 120. An empty one takes the size passed in,
    // so it still shows as a strip.
    platform::Size size = grid->getContentSize();
    size =
        entries.empty() ? platform::Size{emptyWidth, emptyHeight} : platform::Size{size.width + 20, size.height + 20};
    auto bg = platform::LayerColor::create({40, 40, 60, 160}, size.width, size.height);
    grid->setPosition(10, 10);
    bg->addChild(grid);
    return bg;
}

void LoginScene::showServerList() {
    ccb_->runAnimation("select_svr");
    // The opening animation runs on each call, but the items are built once and shown again
    // afterwards.
    if (listBuilt_) return;
    const auto scroll = ccb_->getNode<platform::ScrollView>("scrollview");
    if (!scroll) return;
    // Set only after the scroll view was found, so a call that finds none does not count as built.
    listBuilt_ = true;
    const Json servers = usableServers();
    const auto keys = loginedServers();
    Json recent = Json::array();
    for (const Json& entry : servers) {
        // The recent servers keep the order of the server list, not that of the logins, and a key
        // saved twice still gives one item.
        if (std::find(keys.begin(), keys.end(), keyText(entry["serverKey"])) != keys.end()) recent.push_back(entry);
    }
    const auto top = section(recent, 536, 76);
    top->setName("recent");
    const auto all = section(servers, 536, 76);
    all->setName("full");
    const auto topSize = top->getContentSize();
    const auto allSize = all->getContentSize();
    // At least as high as the view, so a short list sits at its top. With a view of 400 and
    // sections of 76 and 120, the 206 needed becomes 400, and the sections start at 324 and 194.
    const double height = std::max(scroll->getViewSize().height, topSize.height + allSize.height + 10);
    auto container = platform::Node::create();
    container->setContentSize({std::max(topSize.width, allSize.width), height});
    // Y grows upwards, so each section is placed by subtracting from the full height, with a gap
    // of 10 between the two.
    top->setPosition(0, height - topSize.height);
    all->setPosition(0, height - topSize.height - 10 - allSize.height);
    container->addChild(top);
    container->addChild(all);
    scroll->setContainer(container);
    // The lowest offset shows the upper end of the container, so the list opens at the recent
    // servers.
    scroll->setContentOffset(scroll->minContainerOffset());
}

void LoginScene::hideServerList() {
    ccb_->runAnimation("default");
}

// --- the login ---------------------------------------------------------------------------------

void LoginScene::onLogin() {
    // Without a chosen server the button does nothing.
    if (serverKey_.empty()) return;
    const auto user = account();
    // A handler left by an earlier tap that got no answer is removed first, so the role scene
    // opens once however often the button was tapped.
    user->unbind("user_login");
    user->one("user_login", [] { RoleScene::show(); });
    // Comes after the handler is bound, so that a "user_login" sent during the call still opens
    // the role scene.
    user->loginToServer(serverKey_);
}

}  // namespace qz
