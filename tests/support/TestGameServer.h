#pragma once

// The game server's core lives in server/, shared with the development server; the tests know its
// TCP side under this name.
#include "server/GameServer.h"

namespace testsupport {
using TestGameServer = gameserver::GameServer;
}  // namespace testsupport
