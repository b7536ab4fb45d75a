#pragma once

namespace testsupport {

// Undoes what qz::Wiring::install() filled, and ends what the wired client started (the session,
// the spinner, the hot update, the application object, the account): a test that ran the
// product's wiring leaves the next one a clean process.
class Unwiring {
public:
    static void undo();
};

}  // namespace testsupport
