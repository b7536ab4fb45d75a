/*
 * Connects the update flow to the scheduler, the HTTP client and the dialog. A server-list request
 * builds its path, waits out a short delay and then goes through the general GET, which logs the
 * outcome and reduces it to a failure flag plus parsed JSON. The callbacks travel inside the
 * closures, so callers needn't keep them alive.
 */
#include "update/UpdateUtil.h"

#include "lib/Log.h"
#include "platform/HttpClient.h"
#include "platform/JsonReader.h"
#include "sdk/ClientInfo.h"
#include "update/UpdateDialog.h"

namespace qz {

namespace {

// A reply body is logged as a bounded prefix: the server decides how long it is.
constexpr std::size_t kLoggedBodyBytes = 512;

std::string logPrefix(const std::string& body) {
    if (body.size() <= kLoggedBodyBytes) return body;
    // Byte 512 is the first one left out. If it continues a UTF-8 character, the cut moves back to
    // that character's first byte: with a three-byte character at 511 to 513 the cut becomes 511
    // and the character is dropped whole.
    std::size_t cut = kLoggedBodyBytes;
    while (cut > 0 && (static_cast<unsigned char>(body[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    return body.substr(0, cut) + "... (" + std::to_string(body.size()) + " bytes)";
}

}  // namespace

std::shared_ptr<UpdateDialog> UpdateUtil::alert(const std::string& text, std::function<void()> onOk) {
    return UpdateDialog::show(text, std::move(onOk));
}

platform::ScheduleId UpdateUtil::performWithDelay(std::function<void()> action, double seconds) {
    // The action must not be empty, since calling an empty std::function throws. The scheduler's
    // time argument is ignored.
    return platform::Scheduler::shared().scheduleOnce([action = std::move(action)](double) { action(); }, seconds);
}

void UpdateUtil::httpGet(const std::string& path, HttpCallback callback) {
    // Nothing is inserted between the two parts, so a slash needed there has to come from one of
    // them.
    const std::string url = ClientInfo::shared().updateServer() + path;
    printLog("UPDATE", "GET %s", url);
    platform::HttpClient::shared().get(url, kHttpTimeoutSeconds,
                                       [url, callback = std::move(callback)](const platform::HttpResponse& response) {
                                           // Other success codes such as 204 count as failures
                                           // too. Each branch calls the callback once, and on
                                           // failure it gets a null Json.
                                           if (response.status != 200) {
                                               printLog("UPDATE", "GET %s failed: status %d %s", url, response.status,
                                                        response.timedOut ? "(timed out)" : response.error);
                                               callback(true, Json());
                                               return;
                                           }
                                           printLog("UPDATE", "GET %s: %s", url, logPrefix(response.body));
                                           std::string why;
                                           Json data = platform::JsonReader::parse(response.body, url, &why);
                                           if (data.is_discarded()) {
                                               // A 200 that is not JSON (a proxy's page, a cut-off body) is no usable
                                               // reply.
                                               printLog("UPDATE", "GET %s: the reply is refused: %s", url, why);
                                               callback(true, Json());
                                               return;
                                           }
                                           callback(false, data);
                                       });
}

std::string UpdateUtil::serverListPath(const std::string& version, const std::string& channelName) {
    return "serverListServlet?" + platform::HttpClient::formEncode({{"versionNo", version}, {"operator", channelName}});
}

void UpdateUtil::getServerList(const std::string& version, const std::string& channelName, HttpCallback callback) {
    const std::string path = serverListPath(version, channelName);
    // The path is fixed when the request is made, but the server address is read only when the
    // delay has passed and httpGet runs. The schedule id is discarded, so the caller gets no
    // handle to the pending request.
    performWithDelay([path, callback = std::move(callback)] { httpGet(path, callback); }, kServerListDelaySeconds);
}

}  // namespace qz
