#pragma once

namespace qz {

// Joins the session and the screens, which sit in layers that cannot call each other: the app's
// spinner and toast, the reply-code texts of the "message" table, and the session's alerts and
// reply-code display. The client calls it once at start.
class ScreenWiring {
public:
    static void install();
};

}  // namespace qz
