#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lib/BaseClass.h"
#include "support/RecordingSession.h"

namespace testsupport {

// A recording session that also keeps push listeners, so a test can push a record to them.
class PushSession : public RecordingSession {
public:
    qz::Callback listenServiceEvent(const std::string& service, PushListener listener) override;
    void stopListenServiceEvent(const std::string& service, const qz::Callback& listener) override;

    // Calls every listener of the service with the record.
    void push(const std::string& service, const qz::Json& record);
    std::size_t listeners(const std::string& service) const;

private:
    std::map<std::string, std::vector<std::pair<qz::Callback, PushListener>>> listeners_;
};

}  // namespace testsupport
