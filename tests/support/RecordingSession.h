#pragma once

#include <deque>
#include <string>

#include "lib/Session.h"

namespace testsupport {

// A session that keeps each request for the test to answer, in the order sent; it is connected
// and logged in, and hears no pushes.
class RecordingSession : public qz::Session {
public:
    struct Sent {
        std::string service;
        qz::Json args;
        Reply reply;
    };

    // Answers the oldest request with the error value (false on success) and the reply record.
    Sent answer(const qz::Json& reply, const qz::Json& error = false);

    void sendOrign(const qz::Json& array) override { orign.push_back(array); }
    qz::Callback listenServiceEvent(const std::string&, PushListener) override { return nullptr; }
    void stopListenServiceEvent(const std::string&, const qz::Callback&) override {}
    bool isConnected() const override { return true; }
    bool isLoggedIn() const override { return true; }

    std::deque<Sent> sent;
    std::deque<qz::Json> orign;

protected:
    void request(const std::string& service, const qz::Json& args, Reply reply) override {
        sent.push_back({service, args, std::move(reply)});
    }
};

}  // namespace testsupport
