// Arbitrary bytes as the server's receive stream of a GameSocket that has no socket: the frame
// reader, inflate, AMF3 decode, parseOut and the dispatch all see them. Run from the repository
// root (the schema is read from res/protocol/services.json), or set QZ_ROOT to it.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>

#include "net/GameSocket.h"
#include "net/ServiceMeta.h"
#include "platform/Console.h"
#include "platform/ErrorGuard.h"
#include "platform/Scheduler.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* root = std::getenv("QZ_ROOT");
    const std::string path = std::string(root ? root : ".") + "/" + qz::ServiceMeta::DEFAULT_PATH;
    qz::ServiceMeta::setShared(qz::ServiceMeta::load(path));
    platform::Console::shared().setSink([](std::string_view) {});
    platform::setErrorHandler([](const platform::EscapedError&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    qz::GameSocket game;
    game.listenServiceEvent("ROLE.callFromServer101", [](qz::GameSocket&, const qz::Json&) {});
    // A request at the head (its write fails without a socket, but it stays queued in flight), so
    // frames of its service take the reply road.
    try {
        game.send("BAG.openBag", {{"bagType", 1}}, [](qz::GameSocket&, const qz::Json&) {});
    } catch (const std::exception&) {
    }
    // The first byte picks the chunk size, so frames get split at every place.
    const std::size_t chunk = 1 + data[0] % 64;
    std::span<const std::uint8_t> rest(data + 1, size - 1);
    while (!rest.empty()) {
        const std::size_t n = std::min(chunk, rest.size());
        game.onData(rest.first(n));
        rest = rest.subspan(n);
    }
    // Frames beyond one frame's share are handled in the frames that follow.
    while (game.framesLeftOver()) platform::Scheduler::shared().update(1.0 / 60);
    game.release();
    return 0;
}
