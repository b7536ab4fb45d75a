#pragma once

#include <functional>
#include <memory>
#include <string>

#include "lib/Error.h"
#include "platform/Scheduler.h"

namespace qz {

class UpdateDialog;

// The hot update's helpers: its dialog, a one-shot delay and the GET requests to the update server.
class UpdateUtil {
public:
    static constexpr double kHttpTimeoutSeconds = 3;
    static constexpr double kServerListDelaySeconds = 0.1;

    // Called with true on any failure (no reply, a status other than 200, a 200 body that is not
    // JSON), otherwise with false and the decoded reply.
    using HttpCallback = std::function<void(bool failed, const Json& data)>;

    // The update dialog on the running scene; OK runs `onOk` (nothing when empty).
    static std::shared_ptr<UpdateDialog> alert(const std::string& text, std::function<void()> onOk = {});
    static platform::ScheduleId performWithDelay(std::function<void()> action, double seconds);
    // GET of ClientInfo's updateServer followed by `path`, logged.
    static void httpGet(const std::string& path, HttpCallback callback);
    // "serverListServlet?versionNo=...&operator=...", both values percent-encoded: the path of the
    // server-list request on the update server (the account store asks the same).
    static std::string serverListPath(const std::string& version, const std::string& channelName);
    // The server-list request, sent kServerListDelaySeconds after the call.
    static void getServerList(const std::string& version, const std::string& channelName, HttpCallback callback);
};

}  // namespace qz
