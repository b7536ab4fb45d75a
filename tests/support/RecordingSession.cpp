/*
 * Answers the requests that the session has queued, oldest first.
 */
#include "support/RecordingSession.h"

#include <gtest/gtest.h>

namespace testsupport {

RecordingSession::Sent RecordingSession::answer(const qz::Json& reply, const qz::Json& error) {
    if (sent.empty()) {
        ADD_FAILURE() << "no request to answer";
        return {};
    }
    // Taken off the queue before the reply runs, since the reply may send another request.
    Sent head = std::move(sent.front());
    sent.pop_front();
    if (head.reply) head.reply(error, reply);
    return head;
}

}  // namespace testsupport
