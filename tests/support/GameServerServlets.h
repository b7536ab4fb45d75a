#pragma once

// The game server's core lives in server/, shared with the development server.
#include "server/GameServerServlets.h"

namespace testsupport {
using gameserver::GameServerServlets;
}  // namespace testsupport
