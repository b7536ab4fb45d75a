#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Where every log line of the client goes: standard output unless a sink was installed.
class Console {
public:
    using Sink = std::function<void(std::string_view line)>;

    static Console& shared();

    // Writes one line (the newline is added here).
    void print(std::string_view line);
    // Installs a sink (an empty one goes back to standard output); returns the previous one.
    Sink setSink(Sink sink);

private:
    Sink sink_;
};

// Captures the console's lines for as long as it lives (tests read what was logged).
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    const std::string& text() const { return text_; }
    bool contains(std::string_view part) const { return text_.find(part) != std::string::npos; }
    void clear() { text_.clear(); }

private:
    std::string text_;
    Console::Sink previous_;
};

}  // namespace platform
