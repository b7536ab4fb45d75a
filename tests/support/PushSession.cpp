/*
 * Keeps push listeners by service in the order they were added, each paired with a new empty
 * callback that serves only as its handle for removal.
 */
#include "support/PushSession.h"

#include <memory>

#include "lib/Events.h"

namespace testsupport {

namespace {

// The client handed to push listeners.
class PushClient : public qz::BaseClass {};

}  // namespace

qz::Callback PushSession::listenServiceEvent(const std::string& service, PushListener listener) {
    auto handle = qz::callback([] {});
    listeners_[service].emplace_back(handle, std::move(listener));
    return handle;
}

void PushSession::stopListenServiceEvent(const std::string& service, const qz::Callback& listener) {
    auto& list = listeners_[service];
    // A null handle removes every listener of the service.
    if (!listener) {
        list.clear();
        return;
    }
    std::erase_if(list, [&](const auto& entry) { return entry.first == listener; });
}

void PushSession::push(const std::string& service, const qz::Json& record) {
    PushClient client;
    // Iterates over a copy, so a listener may add or stop listeners while it runs; one stopped
    // meanwhile is still called in this round.
    const auto list = listeners_[service];
    for (const auto& [handle, listener] : list) listener(client, record);
}

std::size_t PushSession::listeners(const std::string& service) const {
    const auto it = listeners_.find(service);
    return it == listeners_.end() ? 0 : it->second.size();
}

}  // namespace testsupport
