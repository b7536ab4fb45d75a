#pragma once

// The game server's core lives in server/, shared with the development server.
#include "server/LoopbackHttpServer.h"

namespace testsupport {
using gameserver::LoopbackHttpServer;
}  // namespace testsupport
