#pragma once

#include <functional>
#include <map>
#include <string>

#include "lib/Error.h"
#include "net/ServiceMeta.h"
#include "server/GameServer.h"

namespace gameserver {

// The fixed replies of the development server: one JSON file per service in a folder, named after
// the service ("ANIMAL.openAnimalUI.json") and holding its reply record. A file answers only a
// service that no scripted handler serves; a request that neither serves is logged and refused
// with kNoFixture, never left silent (a silent request holds the client's spinner up).
class FixtureFiles {
public:
    static constexpr int kNoFixture = 404;
    static constexpr const char* kFolder = "server/fixtures";

    // The reply record of each file, by service (none when there is no such folder). A file that is not JSON, not a
    // record with `message`, names no request service of the schema, or holds a field the service does not send or a
    // currency field (fixed replies change no currency) is a qz::Error naming the file.
    static std::map<std::string, qz::Json> read(const std::string& folder, const qz::ServiceMeta& schema);
    // Answers the services with files that have no handler yet, and refuses every other request.
    static void install(GameServer& game, const std::string& folder, std::function<void(const std::string&)> log);
};

}  // namespace gameserver
