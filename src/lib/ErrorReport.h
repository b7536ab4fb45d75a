#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace qz {

// What the error report sends of the account: the chosen game server's key and the channel account
// id. Empty until the account exists.
struct ReportAccount {
    std::string server;
    std::string uid;
};

// The error report: one POST of a form to "/reportError.php" of the report server (the build
// setting G_REPORTSERVER), sent once, its answer not read. A report server that cannot be reached
// is logged as a miss and nothing more, so a report can never raise another error.
//
// A flood of errors (a server sending bad frames) is not a flood of reports: within one interval
// each title is sent once, and at most kMaxPerInterval titles; what is held back is counted and
// sent at the interval's end, one report per title with its count.
class ErrorReport {
public:
    static constexpr const char* kPath = "/reportError.php";
    static constexpr double kTimeoutSeconds = 10;
    static constexpr double kIntervalSeconds = 60;
    static constexpr std::size_t kMaxPerInterval = 10;
    // The title of the count of what was held back beyond kMaxPerInterval titles.
    static constexpr const char* kOtherTitle = "further errors";

    // The account store puts its record behind this; without one the account fields are empty.
    using AccountHook = std::function<ReportAccount()>;
    static void setAccountHook(AccountHook hook);

    // The form body: version, device, title, msg, channelName, packageName, server, uid, in this
    // order, each value URL-encoded; a value not known yet is the empty text.
    static std::string body(const std::string& title, const std::string& message);
    // Sends the report (or counts it, see above) and returns at once.
    static void send(const std::string& title, const std::string& message);
    // Sends the counts held back now and starts a new interval (also run at the interval's end).
    static void flush();

private:
    static void post(const std::string& title, const std::string& message);
};

// The report module's one function.
inline void ReportError(const std::string& title, const std::string& message) {
    ErrorReport::send(title, message);
}

}  // namespace qz
