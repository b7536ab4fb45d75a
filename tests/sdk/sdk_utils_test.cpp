/*
 * Checks what the SDK layer sends to the native side on each kind of platform, and what it makes
 * of the answers. A test picks a platform, calls Utils or AnalyticsUtil, then reads the recorded
 * bridge calls and fires their callbacks by hand. Android calls carry a signature and positional
 * arguments, iOS calls carry named ones. On the desktop UtilsPlayer answers by itself and sends
 * purchases through a session function that the test supplies. Callbacks on both phone systems
 * deliver the same record of code and msg.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lib/Config.h"
#include "platform/NativeBridge.h"
#include "platform/PlatformKind.h"
#include "platform/ProcessExit.h"
#include "platform/RecordingNativeBridge.h"
#include "platform/scene/Director.h"
#include "sdk/AnalyticsUtil.h"
#include "sdk/Utils.h"
#include "sdk/UtilsPlayer.h"
#include "support/ClientTest.h"

namespace {

using platform::PlatformKind;
using platform::RecordingNativeBridge;
using qz::Json;
using qz::Utils;

struct SdkTest : testsupport::ClientTest {
    SdkTest() {
        platform::NativeBridge::setShared(&bridge);
        // With the hook in place, exit() adds its code to a list and the test process goes on.
        previousExit = platform::ProcessExit::setHook([this](int code) { exitCodes.push_back(code); });
    }
    // The session function and the exit hook may refer to a test's locals or to this fixture, so
    // both are replaced here before they could be called again.
    ~SdkTest() override {
        Utils::reset();
        qz::UtilsPlayer::setSendOrign({});
        qz::Config::current() = qz::Config{};
        platform::NativeBridge::setShared(nullptr);
        platform::resetPlatformKind();
        platform::ProcessExit::setHook(std::move(previousExit));
        platform::Director::shared().reset();
    }

    // The kind has to be set before the instance is renewed, because the variant of Utils is
    // chosen from it. Treat a reference from an earlier on() as stale after the next call.
    Utils& on(PlatformKind kind) {
        platform::setPlatformKind(kind);
        Utils::reset();
        return Utils::shared();
    }

    // std::get throws when the argument is not a string, so reading an argument this way also
    // checks its type.
    static std::string text(const platform::NativeArgument& argument) { return std::get<std::string>(argument); }

    RecordingNativeBridge bridge;
    std::vector<int> exitCodes;
    platform::ProcessExit::Hook previousExit;
};

TEST_F(SdkTest, StatusTextParse) {
    struct Case {
        Json status;
        Json record;
    };
    // The text is split at "|": the first part becomes the code, the second the msg, and further
    // parts are dropped, so "1|bye|dropped" gives code 1 and msg "bye". An empty or absent second
    // part leaves msg out. A code that is no number, or a status that is no text, gives a null
    // code.
    const std::vector<Case> cases = {
        {"0|ok", {{"code", 0}, {"msg", "ok"}}},
        {"2", {{"code", 2}}},
        {"1|bye|dropped", {{"code", 1}, {"msg", "bye"}}},
        {" 7 |", {{"code", 7}}},
        {"-3|neg", {{"code", -3}, {"msg", "neg"}}},
        {"1.5|half", {{"code", 1.5}, {"msg", "half"}}},
        {"x|m", {{"code", nullptr}, {"msg", "m"}}},
        {"", {{"code", nullptr}}},
        {42, {{"code", nullptr}}},
    };
    for (const auto& c : cases) {
        const Json record = Utils::parseStatusText(c.status);
        EXPECT_EQ(record, c.record) << c.status.dump();
        // Json treats 0 and 0.0 as equal, so the comparison above would not notice a code stored
        // as a floating-point number.
        if (c.status == "0|ok") {
            EXPECT_TRUE(record["code"].is_number_integer());
        }
    }
}

TEST_F(SdkTest, VariantFollowsThePlatformKind) {
    EXPECT_NE(dynamic_cast<qz::UtilsPlayer*>(&on(PlatformKind::Linux)), nullptr);
    EXPECT_NE(dynamic_cast<qz::UtilsPlayer*>(&on(PlatformKind::Windows)), nullptr);
    // The two phone variants are told apart by the style of the call they make. The bridge keeps
    // its calls across on(), so the iPad's login is entry 0 and Android's is entry 1.
    on(PlatformKind::IPad).login();
    on(PlatformKind::Android).login();
    ASSERT_EQ(bridge.calls().size(), 2u);
    EXPECT_EQ(bridge.calls()[0].style, RecordingNativeBridge::Style::Ios);
    EXPECT_EQ(bridge.calls()[1].style, RecordingNativeBridge::Style::Android);
}

TEST_F(SdkTest, AndroidCallsNameClassMethodAndSignature) {
    Utils& utils = on(PlatformKind::Android);
    const std::string cls = "com/drolm/channelapi/ChannelUtils";
    // Only these two methods have scripted answers; the others show which call goes out, whatever
    // comes back.
    bridge.answer(cls, "getUserToken", platform::NativeResult{true, "tok"});
    bridge.answer(cls, "isLogined", platform::NativeResult{true, true});

    EXPECT_EQ(utils.getUserToken(), "tok");
    EXPECT_EQ(utils.isLogined(), true);
    EXPECT_TRUE(utils.isSupportUserId().is_null());  // unscripted: handed on as the bridge gave it
    utils.getUserId();
    utils.login();
    utils.logout();
    utils.showFloatBar();
    utils.hideFloatBar();
    utils.submitExtendData({{"roleId", "9"}, {"roleLevel", "3"}});

    // The entries follow the order of the calls above. JNI finds a method by name and signature
    // together: "()Z" takes nothing and returns a boolean, "(Ljava/lang/String;)V" takes one
    // String and returns nothing.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"getUserToken", "()Ljava/lang/String;"},
        {"isLogined", "()Z"},
        {"isSupportUserId", "()Z"},
        {"getUserId", "()Ljava/lang/String;"},
        {"login", "()V"},
        {"logout", "()V"},
        {"showFloatBar", "()V"},
        {"hideFloatBar", "()V"},
        {"submitExtendData", "(Ljava/lang/String;)V"},
    };
    ASSERT_EQ(bridge.calls().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(bridge.calls()[i].className, cls);
        EXPECT_EQ(bridge.calls()[i].method, expected[i].first);
        EXPECT_EQ(bridge.calls()[i].signature, expected[i].second);
    }
    // The record crosses as JSON text and is parsed before comparing, so key order and spacing do
    // not matter.
    EXPECT_EQ(Json::parse(text(bridge.calls().back().arguments.at(0))), (Json{{"roleId", "9"}, {"roleLevel", "3"}}));
}

TEST_F(SdkTest, AndroidCallbacksGetTheParsedRecordAndMissingOnesDoNothing) {
    Utils& utils = on(PlatformKind::Android);
    std::vector<Json> got;
    utils.setAccountStatusCallback([&](const Json& record) { got.push_back(record); });
    utils.buy({{"productId", "p1"}, {"gold", 60}}, {});  // no callback given
    ASSERT_EQ(bridge.calls().size(), 2u);
    // The callback takes the int's place in the signature. setAccountStatusCallback passes it
    // alone, and buy puts the JSON text in front of it.
    EXPECT_EQ(bridge.calls()[0].signature, "(I)V");
    EXPECT_EQ(bridge.calls()[1].signature, "(Ljava/lang/String;I)V");
    EXPECT_EQ(Json::parse(text(bridge.calls()[1].arguments.at(0)))["gold"], 60);

    bridge.calls()[0].callback()({Json("0|ok")});
    // A call without any value still reaches the listener, with a null code. The purchase callback
    // below has no listener and must simply do nothing, which leaves two records in the list.
    bridge.calls()[0].callback()({});
    bridge.calls()[1].callback()({Json("0|paid")});
    EXPECT_EQ(got, (std::vector<Json>{{{"code", 0}, {"msg", "ok"}}, {{"code", nullptr}}}));

    // A callback that throws is reported, not carried into the native side.
    utils.setAccountStatusCallback([](const Json&) { throw qz::Error("listener failed"); });
    // Setting a listener again makes a new native call, so the newest callback is the last entry.
    bridge.calls().back().callback()({Json("1|out")});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, "listener failed");
}

TEST_F(SdkTest, GatedOperationsAskTheSdkFirst) {
    struct Case {
        PlatformKind kind;
        std::string cls;
    };
    for (const Case& c : {Case{PlatformKind::Android, "com/drolm/channelapi/ChannelUtils"},
                          Case{PlatformKind::IPhone, "ChannelUtils"}}) {
        SCOPED_TRACE(platform::kindName(c.kind));
        Utils& utils = on(c.kind);
        // The recorded calls start afresh for this platform, so the counts below cover one round
        // of the loop.
        bridge.clear();
        // Nothing supported: only the questions go out.
        bridge.answer(c.cls, "isSupportAdultd", platform::NativeResult{true, false});
        bridge.answer(c.cls, "isSupportToolBar", platform::NativeResult{true, 1});  // not exactly true
        bridge.answer(c.cls, "isSupportUserCenter", platform::NativeResult{true, false});
        // The callback fails the test if it runs: an unsupported operation neither goes out nor
        // reports back.
        utils.antiAddiction({{"sdk_uid", "u1"}}, [](const Json&) { FAIL() << "no callback expected"; });
        // Without support the answer is false, and the native isAdultd is not asked.
        EXPECT_EQ(utils.isAdultd(), false);
        utils.createToolBar();
        utils.showUserCenter();
        EXPECT_TRUE(bridge.callsOf("antiAddiction").empty());
        EXPECT_TRUE(bridge.callsOf("isAdultd").empty());
        EXPECT_TRUE(bridge.callsOf("createToolBar").empty());
        EXPECT_TRUE(bridge.callsOf("showUserCenter").empty());

        // The same questions now get a real true, and the same operations go through. Nothing went
        // out before, so a count of one belongs to this half.
        bridge.answer(c.cls, "isSupportAdultd", platform::NativeResult{true, true});
        bridge.answer(c.cls, "isSupportToolBar", platform::NativeResult{true, true});
        bridge.answer(c.cls, "isSupportUserCenter", platform::NativeResult{true, true});
        bridge.answer(c.cls, "isAdultd", platform::NativeResult{true, true});
        utils.antiAddiction({{"sdk_uid", "u1"}}, {});
        EXPECT_EQ(utils.isAdultd(), true);
        utils.createToolBar();
        utils.showUserCenter();
        ASSERT_EQ(bridge.callsOf("antiAddiction").size(), 1u);
        EXPECT_EQ(bridge.callsOf("createToolBar").size(), 1u);
        const auto anti = bridge.callsOf("antiAddiction")[0];
        // Android takes the JSON text as its first positional argument, iOS under the name "json".
        const std::string json =
            c.kind == PlatformKind::Android ? text(anti.arguments.at(0)) : text(anti.namedArguments.at("json"));
        EXPECT_EQ(Json::parse(json), (Json{{"sdk_uid", "u1"}}));
    }
    // Android never has a user centre, and is not asked.
    EXPECT_TRUE(bridge.callsOf("isSupportUserCenter").size() == 2u);  // the two iOS questions only
    on(PlatformKind::Android);
    bridge.clear();
    EXPECT_EQ(Utils::shared().isSupportUserCenter(), false);
    Utils::shared().showUserCenter();
    EXPECT_TRUE(bridge.calls().empty());
}

TEST_F(SdkTest, IosUsesNamedArgumentsAndHandsCodeAndMessageOn) {
    Utils& utils = on(PlatformKind::IPhone);
    // The iOS methods are called userToken and userId, without the "get" of the Android ones.
    bridge.answer("ChannelUtils", "userToken", platform::NativeResult{true, "t"});
    bridge.answer("ChannelUtils", "userId", platform::NativeResult{true, "id7"});
    EXPECT_EQ(utils.getUserToken(), "t");
    EXPECT_EQ(utils.getUserId(), "id7");
    // An empty optional means the callback did not run, which a null record could not show.
    std::optional<Json> got;
    utils.buy({{"gold", 6}}, [&](const Json& record) { got = record; });
    const auto buy = bridge.callsOf("buy").at(0);
    EXPECT_EQ(Json::parse(text(buy.namedArguments.at("json"))), (Json{{"gold", 6}}));
    // iOS hands over code and message as two values where Android sends one text such as "0|paid".
    // Both end up as the same record, so a listener need not know the platform.
    buy.callback("handler")({Json(0), Json("paid")});
    EXPECT_EQ(got, (Json{{"code", 0}, {"msg", "paid"}}));
    EXPECT_TRUE(console.contains("code:\t0\tmsg:\tpaid"));
}

TEST_F(SdkTest, ExitEndsTheAppAtOnceOrFromTheAndroidCallback) {
    on(PlatformKind::IPad).exit();
    on(PlatformKind::Linux).exit();
    EXPECT_EQ(exitCodes, (std::vector<int>{0, 0}));
    // On Android the request goes out with a callback and the exit list stays at two. The app ends
    // when the native side answers, here with "0|".
    on(PlatformKind::Android).exit();
    EXPECT_EQ(exitCodes.size(), 2u);
    const auto call = bridge.callsOf("exit").at(0);
    EXPECT_EQ(call.signature, "(I)V");
    call.callback()({Json("0|")});
    EXPECT_EQ(exitCodes.size(), 3u);
}

TEST_F(SdkTest, DesktopStubAnswersAndRefusesWhatItDoesNotOffer) {
    Utils& utils = on(PlatformKind::Mac);
    EXPECT_EQ(utils.getUserToken(), "");
    EXPECT_EQ(utils.isLogined(), true);
    EXPECT_EQ(utils.isSupportUserCenter(), false);
    EXPECT_EQ(utils.isSupportAdultd(), false);
    EXPECT_EQ(utils.isAdultd(), true);
    // Only the truth value is checked, because an answer to a support question need not be a
    // boolean.
    EXPECT_FALSE(Utils::truthy(utils.isSupportToolBar()));
    bool called = false;
    // Both functions accept the callback without running it; login and createToolBar likewise do
    // nothing visible.
    utils.antiAddiction({}, [&](const Json&) { called = true; });
    utils.setAccountStatusCallback([&](const Json&) { called = true; });
    utils.login();
    utils.createToolBar();
    EXPECT_FALSE(called);
    // These three throw instead of returning a made-up answer, so a caller relying on them on the
    // desktop notices at once.
    EXPECT_THROW(utils.logout(), qz::Error);
    EXPECT_THROW(utils.getUserId(), qz::Error);
    EXPECT_THROW(utils.isSupportUserId(), qz::Error);
    EXPECT_TRUE(bridge.calls().empty());
}

TEST_F(SdkTest, DesktopBuySendsTheGoldGrantThroughTheSession) {
    // The amount of gold replaces "%b": 300 gives "ets:8797:300:2:68817".
    qz::config().DEV_GOLD_COMMAND = "ets:8797:%b:2:68817";
    Utils& utils = on(PlatformKind::Linux);
    struct Sent {
        int service, event;
        Json args;
    };
    std::vector<Sent> sent;
    // No session function is set yet, so the purchase ends in a console message and nothing is
    // sent.
    utils.buy({{"gold", 300}}, {});
    EXPECT_TRUE(console.contains("no session"));
    // The function keeps a reference to the local list, which is why the fixture's destructor
    // takes it away again.
    qz::UtilsPlayer::setSendOrign([&](int s, int e, const Json& a) { sent.push_back({s, e, a}); });

    bool called = false;
    utils.buy({{"gold", 300}, {"productId", "p"}}, [&](const Json&) { called = true; });
    // Digits given as text and a whole floating-point number count as amounts too; 60.0 is written
    // as 60, without a decimal point.
    utils.buy({{"gold", "120"}}, {});
    utils.buy({{"gold", 60.0}}, {});
    // Refused are a fraction, numbers beyond the integer range, text that is not wholly a number,
    // null and an array. The range has to be checked before converting, since turning 1e300 into
    // an integer is undefined in C++.
    for (const Json& bad :
         {Json(1.5), Json(1e300), Json(-1e300), Json("12%s"), Json("-"), Json(nullptr), Json::array()}) {
        utils.buy({{"gold", bad}}, {});
    }
    utils.buy(Json("not a record"), {});
    // The purchase callback does not run on the desktop, even when the command was sent.
    EXPECT_FALSE(called);
    // Eleven purchases were made with a session and three had a usable amount. ASSERT stops the
    // test here if fewer arrived, because the entries are read by index next.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].service, 3);
    EXPECT_EQ(sent[0].event, 0);
    EXPECT_EQ(sent[0].args, (Json{1, "ets:8797:300:2:68817"}));
    EXPECT_EQ(sent[1].args[1], "ets:8797:120:2:68817");
    EXPECT_EQ(sent[2].args[1], "ets:8797:60:2:68817");

    // An empty command switches the grant off, so the count stays at three although the amount is
    // good.
    qz::config().DEV_GOLD_COMMAND.clear();
    utils.buy({{"gold", 300}}, {});
    EXPECT_EQ(sent.size(), 3u);
}

TEST_F(SdkTest, AnalyticsPerPlatform) {
    // The package path is the first part of the Android class name, giving
    // "org/x/app/AnalyticsUtil" below.
    qz::config().ANDROID_PACKAGE = "org/x/app";
    // AnalyticsUtil is used through static functions that follow the current kind, so the kind is
    // set directly and there is no instance to renew as in on().
    platform::setPlatformKind(PlatformKind::Linux);
    qz::AnalyticsUtil::startLevel(3);
    qz::AnalyticsUtil::pay(6, "50", 60);
    EXPECT_TRUE(bridge.calls().empty());

    platform::setPlatformKind(PlatformKind::Android);
    // Left without an argument, the level is sent as "0".
    qz::AnalyticsUtil::startLevel();
    qz::AnalyticsUtil::finishLevel(10203);
    qz::AnalyticsUtil::failLevel("7");
    // Numbers and texts may be mixed in the arguments, and each one crosses as text: 1.5 becomes
    // "1.5" and 3001 becomes "3001".
    qz::AnalyticsUtil::buy(3001, 2, 1.5);
    qz::AnalyticsUtil::use("3001", 1, 0);
    qz::AnalyticsUtil::pay(6, "50", 60);
    qz::AnalyticsUtil::reportError("boom");
    struct Expected {
        std::string method, signature;
        std::vector<std::string> args;
    };
    const std::string three = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";
    const std::vector<Expected> expected = {
        {"startLevel", "(Ljava/lang/String;)V", {"0"}},
        {"finishLevel", "(Ljava/lang/String;)V", {"10203"}},
        {"failLevel", "(Ljava/lang/String;)V", {"7"}},
        {"buy", three, {"3001", "2", "1.5"}},
        {"use", three, {"3001", "1", "0"}},
        {"pay", three, {"6", "50", "60"}},
        {"reportError", "(Ljava/lang/String;)V", {"boom"}},
    };
    ASSERT_EQ(bridge.calls().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& call = bridge.calls()[i];
        EXPECT_EQ(call.className, "org/x/app/AnalyticsUtil");
        EXPECT_EQ(call.method, expected[i].method);
        EXPECT_EQ(call.signature, expected[i].signature);
        std::vector<std::string> args;
        for (const auto& a : call.arguments) args.push_back(text(a));
        EXPECT_EQ(args, expected[i].args) << call.method;
    }

    // The Android calls are dropped so that the iOS ones can be read from index 0.
    bridge.clear();
    platform::setPlatformKind(PlatformKind::IPhone);
    qz::AnalyticsUtil::reportError("boom");  // not sent on iOS
    qz::AnalyticsUtil::startLevel();
    qz::AnalyticsUtil::pay(6, 50, 60);
    ASSERT_EQ(bridge.calls().size(), 2u);
    EXPECT_EQ(bridge.calls()[0].className, "AnalyticsUtil");
    EXPECT_EQ(text(bridge.calls()[0].namedArguments.at("levelId")), "0");
    // On iOS the values are found by name, not by position, so a changed name breaks the call even
    // when the order is kept. The channel was passed as the number 50 here and still arrives as
    // text.
    const auto& pay = bridge.calls()[1].namedArguments;
    EXPECT_EQ(text(pay.at("real_amount")), "6");
    EXPECT_EQ(text(pay.at("channelId")), "50");
    EXPECT_EQ(text(pay.at("gold")), "60");
}

}  // namespace
