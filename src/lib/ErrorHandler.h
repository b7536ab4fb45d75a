#pragma once

#include <string>

#include "platform/ErrorGuard.h"

namespace qz {

// The global error handler: every error that escapes a guarded callback, the start-up chain, or a
// protected call of the session ends here. It logs the error between two lines of 40 "-" and sends
// an error report; the client goes on (only the callback that failed is abandoned).
class ErrorHandler {
public:
    static constexpr const char* kHeading = "C++ ERROR: ";

    // Makes handle() the platform's error handler.
    static void install();
    static void handle(const platform::EscapedError& error);
    // For callers that caught an error themselves: takes the caller's stack as the traceback.
    static void trackback(const std::string& message);
};

}  // namespace qz
