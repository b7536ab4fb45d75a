#include "lib/ErrorReport.h"

#include <exception>
#include <utility>

#include "lib/Config.h"
#include "lib/Device.h"
#include "lib/Log.h"
#include "platform/HttpClient.h"
#include "sdk/ClientInfo.h"

namespace qz {

namespace {

ErrorReport::AccountHook& accountHook() {
    static ErrorReport::AccountHook hook;
    return hook;
}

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
    std::string server = config().G_REPORTSERVER;
    if (server.empty()) {
        printLog("REPORT", "error report not sent: no report server (G_REPORTSERVER) in this build");
        return;
    }
    while (!server.empty() && server.back() == '/') server.pop_back();
    platform::HttpRequest request;
    request.method = platform::HttpRequest::Method::Post;
    request.url = server + kPath;
    request.timeoutSeconds = kTimeoutSeconds;
    request.body = body(title, message);
    request.contentType = "application/x-www-form-urlencoded";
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
