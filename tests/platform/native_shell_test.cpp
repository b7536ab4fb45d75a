/*
 * Tests the layer between the program and the operating system: calls to native classes, platform
 * names, opening addresses, alerts and leaving the process. Real effects are mostly replaced by
 * recorders or hooks, so that a test can read back what was asked for; one browser test does start
 * a process. Bridge, alert, platform kind and exit hook are process-wide, so a test that replaces
 * one puts it back at its end. Alerts answer on the virtual clock, not inside the call that shows
 * them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/NativeAlert.h"
#include "platform/NativeBridge.h"
#include "platform/PlatformKind.h"
#include "platform/ProcessExit.h"
#include "platform/RecordingNativeBridge.h"
#include "platform/SystemBrowser.h"
#include "support/ClientTest.h"

namespace {

using platform::Json;
using platform::NativeCallback;
using platform::NativeResult;
using platform::RecordingNativeBridge;

using NativeShellTest = testsupport::ClientTest;

TEST_F(NativeShellTest, RecordingBridgeRecordsBothStylesAndAnswersAsScripted) {
    RecordingNativeBridge bridge;
    platform::NativeBridge::setShared(&bridge);
    const std::string channel = "com/drolm/channelapi/ChannelUtils";
    bridge.answer(channel, "getUserToken", NativeResult{true, "tok-1"});
    // An answer is either a fixed result, as above, or a function of the recorded call. This one
    // yields true as long as no named arguments are passed.
    bridge.answer("ChannelUtils", "isLogined", [](const RecordingNativeBridge::Call& call) {
        return NativeResult{true, call.namedArguments.empty()};
    });

    std::vector<std::vector<Json>> answers;
    const NativeCallback status = [&](const std::vector<Json>& values) { answers.push_back(values); };
    auto& shared = platform::NativeBridge::shared();
    EXPECT_EQ(shared.callStaticMethod(channel, "getUserToken", {}, "()Ljava/lang/String;").value, "tok-1");
    const NativeResult none = shared.callStaticMethod(
        channel, "antiAddiction", {std::string(R"({"sdk_uid":"7"})"), status}, "(Ljava/lang/String;I)V");
    EXPECT_FALSE(none.ok);  // not scripted: the native side has no such method
    EXPECT_TRUE(none.value.is_null());
    const NativeResult logined = shared.callClassMethod("ChannelUtils", "isLogined", {});
    EXPECT_TRUE(logined.ok);
    EXPECT_EQ(logined.value, true);
    shared.callClassMethod("ChannelUtils", "setAccountStatusCallback", {{"handler", status}});

    // The unscripted antiAddiction call is recorded too, so it has index 1, between the token
    // request and isLogined.
    ASSERT_EQ(bridge.calls().size(), 4u);
    const auto& anti = bridge.calls()[1];
    EXPECT_EQ(anti.style, RecordingNativeBridge::Style::Android);
    EXPECT_EQ(anti.className, channel);
    EXPECT_EQ(anti.signature, "(Ljava/lang/String;I)V");
    EXPECT_EQ(std::get<std::string>(anti.arguments[0]), R"({"sdk_uid":"7"})");
    // Here the test plays the native side and calls back later. The Android-style call finds its
    // callback among the positional arguments without a name, while the iOS-style one below is
    // asked for it by the argument's name, "handler".
    anti.callback()({Json("0|ok")});
    const auto ios = bridge.callsOf("setAccountStatusCallback");
    ASSERT_EQ(ios.size(), 1u);
    EXPECT_EQ(ios[0].style, RecordingNativeBridge::Style::Ios);
    ios[0].callback("handler")({Json(1), Json("logout")});
    EXPECT_EQ(answers, (std::vector<std::vector<Json>>{{"0|ok"}, {1, "logout"}}));
    EXPECT_THROW(bridge.calls()[0].callback(), std::logic_error);

    // The bridge lives on this stack frame, so it is withdrawn before the frame ends. What serves
    // afterwards is a default that knows no such native class: it logs the call and returns a
    // result that is not ok.
    platform::NativeBridge::setShared(nullptr);
    console.clear();
    EXPECT_FALSE(platform::NativeBridge::shared().callClassMethod("ClientInfo", "data", {}).ok);
    EXPECT_TRUE(console.contains("no native class here: ClientInfo.data"));
}

TEST_F(NativeShellTest, PlatformKindNamesAndPhones) {
    const struct {
        platform::PlatformKind kind;
        const char* kindName;
        const char* device;
        bool phone;
    } cases[] = {
        {platform::PlatformKind::Windows, "windows", "windows", false},
        {platform::PlatformKind::Mac, "mac", "mac", false},
        {platform::PlatformKind::Linux, "linux", "unknown", false},
        {platform::PlatformKind::Android, "android", "android", true},
        {platform::PlatformKind::IPhone, "iphone", "ios", true},
        {platform::PlatformKind::IPad, "ipad", "ios", true},
        {platform::PlatformKind::Unknown, "unknown", "unknown", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::kindName(c.kind), c.kindName);
        EXPECT_EQ(platform::devicePlatformName(c.kind), c.device) << c.kindName;
        EXPECT_EQ(platform::isPhone(c.kind), c.phone) << c.kindName;
    }
    const auto builtIn = platform::platformKind();
    platform::setPlatformKind(platform::PlatformKind::IPad);
    EXPECT_EQ(platform::platformKind(), platform::PlatformKind::IPad);
    platform::resetPlatformKind();
    EXPECT_EQ(platform::platformKind(), builtIn);
#if defined(__linux__)
    EXPECT_EQ(builtIn, platform::PlatformKind::Linux);
#endif
}

TEST_F(NativeShellTest, BrowserOpensOnlyHttpAddressesAsOneArgument) {
    platform::SystemBrowser browser("xdg-open");
    std::vector<std::vector<std::string>> launched;
    browser.setLauncher([&](const std::vector<std::string>& arguments) {
        launched.push_back(arguments);
        return true;
    });
    for (const std::string& refused :
         {std::string("file:///etc/passwd"), std::string("javascript:alert(1)"), std::string("ftp://host/x"),
          std::string("http://"), std::string("https:///x"), std::string("http://host/a b"),
          std::string("http://host/\n--x"), std::string("-http://host"), std::string("")}) {
        EXPECT_FALSE(browser.openUrl(refused)) << refused;
    }
    EXPECT_TRUE(launched.empty());
    EXPECT_TRUE(console.contains("refused to open \"file:///etc/passwd\""));

    // The characters that a shell would interpret pass through unchanged: the opener gets a list
    // of arguments, and the whole address is a single one.
    const std::string store = "https://store.example/app?id=1&x=$(reboot);`id`";
    EXPECT_TRUE(browser.openUrl(store));
    EXPECT_TRUE(browser.openUrl("HTTP://Host:8080/"));
    EXPECT_EQ(launched,
              (std::vector<std::vector<std::string>>{{"xdg-open", store}, {"xdg-open", "HTTP://Host:8080/"}}));
}

TEST_F(NativeShellTest, BrowserStartsTheOpenerAndReportsOneThatIsMissing) {
    // No launcher is set, so a process is really started; `true` is the standard command that
    // exits at once with success.
    platform::SystemBrowser started("true");
    EXPECT_TRUE(started.openUrl("http://127.0.0.1/"));
    platform::SystemBrowser missing("qz-no-such-opener");
    EXPECT_FALSE(missing.openUrl("http://127.0.0.1/"));
    EXPECT_TRUE(console.contains("could not start qz-no-such-opener"));
}

TEST_F(NativeShellTest, HeadlessAlertLogsAndPressesTheChosenButtonOnTheNextFrame) {
    platform::NativeAlert alert;
    std::vector<int> pressed;
    alert.show("错误", "连接服务器失败", {"好"}, [&](int index) { pressed.push_back(index); });
    EXPECT_TRUE(pressed.empty());
    EXPECT_TRUE(console.contains("[ALERT] 错误: 连接服务器失败 [好]"));
    clock.advance(1.0 / 60);
    EXPECT_EQ(pressed, std::vector<int>{0});

    alert.setAnswer(1);
    alert.show("t", "m", {"1", "2"}, [&](int index) { pressed.push_back(index); });
    alert.show("no listener", "m", {});
    // The answer is fixed when an alert is shown: the one titled "t" still gets 1 although the
    // answer is cleared before the clock moves. An alert shown without an answer stays open, and
    // its callback is not called in the 0.5 s.
    alert.setAnswer(std::nullopt);
    alert.show("stays open", "m", {"ok"}, [&](int index) { pressed.push_back(index); });
    clock.advance(0.5);
    EXPECT_EQ(pressed, (std::vector<int>{0, 1}));
    ASSERT_EQ(alert.shown().size(), 4u);
    // An empty button list is turned into one button without a title.
    EXPECT_EQ(alert.shown()[2].buttons, std::vector<std::string>{""});

    platform::NativeAlert::setShared(&alert);
    EXPECT_EQ(&platform::NativeAlert::shared(), &alert);
    platform::NativeAlert::setShared(nullptr);
    EXPECT_NE(&platform::NativeAlert::shared(), &alert);
}

TEST_F(NativeShellTest, ProcessExitGoesThroughTheHook) {
    std::vector<int> codes;
    // `setHook` returns the hook it replaces, which is put back below. With the recorder in place
    // `exit` returns and the process goes on; called without an argument it passes the code 0.
    auto previous = platform::ProcessExit::setHook([&](int code) { codes.push_back(code); });
    platform::ProcessExit::exit();
    platform::ProcessExit::exit(3);
    EXPECT_EQ(codes, (std::vector<int>{0, 3}));
    platform::ProcessExit::setHook(std::move(previous));
}

}  // namespace
