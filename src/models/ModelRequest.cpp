/*
 * Sends requests and binds push listeners through the current session. A slot remembers the
 * session, service and handle of its listener, so that stop can undo what listen did.
 */
#include "models/ModelRequest.h"

#include <utility>

#include "lib/Log.h"
#include "data/TableMetaHelper.h"

namespace qz {

void ModelRequest::send(const std::string& service, const Json& args, Session::Reply reply) {
    Session* session = Session::current();
    if (!session) {
        printLog("MODELS", "no session: %s is not sent", service);
        return;
    }
    session->send(service, args, std::move(reply));
}

bool ModelRequest::failed(const Json& error) {
    return !(error.is_boolean() && !error.get<bool>());
}

double ModelRequest::number(const Json& value) {
    return TableMetaHelper::numberOf(value).value_or(0);
}

void ModelRequest::stop(Listener& slot) {
    // Only on the session it was bound on: a new session has no old listeners.
    if (slot.handle && slot.session && slot.session == Session::current())
        slot.session->stopListenServiceEvent(slot.service, slot.handle);
    // Cleared even when the session has changed. The old pointer is only compared in that case,
    // not followed.
    slot = {};
}

void ModelRequest::listen(Listener& slot, const std::string& service, Session::PushListener listener) {
    // Runs before the session test, so a call without a session leaves the slot empty instead of
    // keeping the former listener.
    stop(slot);
    Session* session = Session::current();
    if (!session) {
        printLog("MODELS", "no session: %s is not heard", service);
        return;
    }
    slot.session = session;
    slot.service = service;
    slot.handle = session->listenServiceEvent(service, std::move(listener));
}

}  // namespace qz
