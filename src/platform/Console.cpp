/*
 * Sends each line to the installed sink, or to standard output, flushed after every line, when
 * there is none.
 */
#include "platform/Console.h"

#include <cstdio>

namespace platform {

Console& Console::shared() {
    static Console console;
    return console;
}

void Console::print(std::string_view line) {
    if (sink_) {
        sink_(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

Console::Sink Console::setSink(Sink sink) {
    Sink previous = std::move(sink_);
    sink_ = std::move(sink);
    return previous;
}

ConsoleCapture::ConsoleCapture() {
    previous_ = Console::shared().setSink([this](std::string_view line) {
        text_.append(line);
        text_.push_back('\n');
    });
}

// Puts back the sink it replaced, so nested captures must end in the reverse order of their start.
ConsoleCapture::~ConsoleCapture() { Console::shared().setSink(std::move(previous_)); }

}  // namespace platform
