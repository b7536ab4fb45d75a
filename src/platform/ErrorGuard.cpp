/*
 * Turns an exception that escaped a callback into an EscapedError with a stack text and hands it
 * to one replaceable handler. guard() calls reportEscapedError from its catch blocks; that
 * collects the stack, runs the handler, and falls back to the console logger when the handler
 * itself throws.
 */
#include "platform/ErrorGuard.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/Console.h"

namespace platform {

namespace {

void logEscaped(const EscapedError& error) {
    Console& console = Console::shared();
    console.print(std::string(40, '-'));
    console.print("[ERR] " + error.where + ": " + error.message);
    console.print(error.traceback);
    console.print(std::string(40, '-'));
}

ErrorHandler& handler() {
    static ErrorHandler current = logEscaped;
    return current;
}

// "binary(mangled+0x12) [0x...]" -> "binary(demangled+0x12) [0x...]"
std::string demangleFrame(std::string_view frame) {
    const auto open = frame.find('(');
    const auto plus = frame.find('+', open == std::string_view::npos ? 0 : open);
    // A frame without a symbol, such as "app(+0x12)", has the plus right after the bracket and is
    // returned unchanged.
    if (open == std::string_view::npos || plus == std::string_view::npos || plus <= open + 1) {
        return std::string(frame);
    }
    // For "app(_Z3foov+0x12)" open is 3 and plus is 11, so the 7 characters from index 4 are the
    // mangled name.
    const std::string mangled(frame.substr(open + 1, plus - open - 1));
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), &std::free);
    if (status != 0 || !name) return std::string(frame);
    return std::string(frame.substr(0, open + 1)) + name.get() + std::string(frame.substr(plus));
}

}  // namespace

ErrorHandler setErrorHandler(ErrorHandler next) {
    ErrorHandler previous = std::move(handler());
    handler() = next ? std::move(next) : ErrorHandler(logEscaped);
    return previous;
}

void reportEscapedError(const std::string& where, const std::string& message) {
    // The two skipped frames stand for stackTraceback and this function.
    EscapedError error{message, stackTraceback(2), where};
    // A handler that throws must not take the frame loop down with it.
    try {
        handler()(error);
    } catch (const std::exception& e) {
        logEscaped({std::string("error handler failed: ") + e.what(), {}, where});
    } catch (...) {
        logEscaped({"error handler failed", {}, where});
    }
}

std::string stackTraceback(int skipFrames) {
    void* frames[48];
    const int count = backtrace(frames, 48);
    // backtrace_symbols returns one allocated block, so a single free releases all the strings;
    // when it returns null, each frame prints as "?".
    std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, count), &std::free);
    std::string text = "stack traceback:";
    for (int i = skipFrames; i < count; ++i) {
        text += "\n\t";
        text += symbols ? demangleFrame(symbols.get()[i]) : std::string("?");
    }
    return text;
}

}  // namespace platform
