#include "lib/ErrorReport.h"

#include <exception>
#include <map>
#include <set>
#include <utility>

#include "lib/Config.h"
#include "lib/Device.h"
#include "lib/Log.h"
#include "platform/Clock.h"
#include "platform/HttpClient.h"
#include "platform/Scheduler.h"
#include "sdk/ClientInfo.h"

namespace qz {

namespace {

ErrorReport::AccountHook& accountHook() {
    static ErrorReport::AccountHook hook;
    return hook;
}

// The current interval: what was sent in it and what was held back.
struct Interval {
    bool open = false;
    double startMs = 0;
    std::uint64_t number = 0;  // names the interval its end-of-interval timer belongs to
    std::set<std::string> sent;
    struct Held {
        std::size_t count = 0;
        std::string message;  // the latest traceback
    };
    std::map<std::string, Held> held;  // at most kMaxPerInterval titles, then kOtherTitle
};

Interval& interval() {
    static Interval state;
    return state;
}

// The answer to a report is not read: a small bound is plenty.
constexpr std::size_t kReplyBytes = 64 * 1024;

ReportAccount account() {
    if (!accountHook()) return {};
    // The report runs inside the error handler: a failing hook must not become a second error.
    try {
        return accountHook()();
    } catch (const std::exception& e) {
        printLog("REPORT", "account unknown for the report: %s", std::string(e.what()));
    } catch (...) {
        printLog("REPORT", "account unknown for the report");
    }
    return {};
}

}  // namespace

void ErrorReport::setAccountHook(AccountHook hook) {
    accountHook() = std::move(hook);
}

std::string ErrorReport::body(const std::string& title, const std::string& message) {
    const ClientInfo& info = ClientInfo::shared();
    const ReportAccount who = account();
    return platform::HttpClient::formEncode({
        {"version", config().G_VERSION},
        {"device", device::platform()},
        {"title", title},
        {"msg", message},
        {"channelName", info.channelName()},
        {"packageName", info.packageName()},
        {"server", who.server},
        {"uid", who.uid},
    });
}

void ErrorReport::send(const std::string& title, const std::string& message) {
    if (config().G_REPORTSERVER.empty()) {
        printLog("REPORT", "error report not sent: no report server (G_REPORTSERVER) in this build");
        return;
    }
    Interval& now = interval();
    const double nowMs = platform::wallClock().nowMs();
    const double lengthMs = kIntervalSeconds * 1000;
    // Also when the end-of-interval timer was lost, or the clock went back.
    if (now.open && (nowMs >= now.startMs + lengthMs || nowMs < now.startMs)) flush();
    if (!now.open) {
        now.open = true;
        now.startMs = nowMs;
        const std::uint64_t number = ++now.number;
        platform::Scheduler::shared().scheduleOnce(
            [number](double) {
                if (interval().open && interval().number == number) flush();
            },
            kIntervalSeconds);
    }
    if (now.sent.size() < kMaxPerInterval && now.sent.insert(title).second) return post(title, message);
    const bool known = now.sent.count(title) != 0 || now.held.count(title) != 0;
    Interval::Held& held = now.held[known || now.held.size() < kMaxPerInterval ? title : kOtherTitle];
    ++held.count;
    held.message = message;
}

void ErrorReport::flush() {
    Interval& now = interval();
    const auto held = std::move(now.held);
    now.held.clear();
    now.sent.clear();
    now.open = false;
    for (const auto& [title, entry] : held) {
        post(title, std::to_string(entry.count) + " more in " + std::to_string(static_cast<int>(kIntervalSeconds)) +
                        " s; the last:\n" + entry.message);
    }
}

void ErrorReport::post(const std::string& title, const std::string& message) {
    std::string server = config().G_REPORTSERVER;
    if (server.empty()) return;
    while (!server.empty() && server.back() == '/') server.pop_back();
    platform::HttpRequest request;
    request.method = platform::HttpRequest::Method::Post;
    request.url = server + kPath;
    request.timeoutSeconds = kTimeoutSeconds;
    request.body = body(title, message);
    request.contentType = "application/x-www-form-urlencoded";
    request.maxBodyBytes = kReplyBytes;
    try {
        platform::HttpClient::shared().send(std::move(request), [](const platform::HttpResponse& response) {
            // The answer is not read; only a report that never arrived is worth a line.
            if (response.status == 0) {
                printLog("REPORT", "error report not delivered: %s",
                         response.timedOut ? std::string("timed out") : response.error);
            }
        });
    } catch (const std::exception& e) {
        printLog("REPORT", "error report not sent: %s", std::string(e.what()));
    }
}

}  // namespace qz
