#pragma once

#include <exception>
#include <functional>
#include <string>
#include <utility>

namespace platform {

// What the global error handler receives for an exception that escaped a callback.
struct EscapedError {
    std::string message;    // what() of the exception
    std::string traceback;  // the stack where it was caught, as text
    std::string where;      // which kind of callback it escaped from ("timer", "touch", ...)
};

using ErrorHandler = std::function<void(const EscapedError&)>;

// The handler that guard() hands escaped exceptions to. Until the start-up installs its own, the
// default one logs the error. Returns the previous handler.
ErrorHandler setErrorHandler(ErrorHandler handler);
void reportEscapedError(const std::string& where, const std::string& message);

// The stack of the caller as text, one frame a line (best effort: symbol names where known).
std::string stackTraceback(int skipFrames = 1);

// Runs a callback from the platform into client code; an exception that escapes it goes to the
// error handler and the caller carries on. Returns false when the callback threw.
template <class F>
bool guard(const char* where, F&& f) {
    try {
        std::forward<F>(f)();
        return true;
    } catch (const std::exception& e) {
        reportEscapedError(where, e.what());
    } catch (...) {
        reportEscapedError(where, "unknown exception");
    }
    return false;
}

}  // namespace platform
