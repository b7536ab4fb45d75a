#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

namespace testsupport {

// A virtual X server of a test's own: Xvfb picks a free display number itself and says it once
// it accepts connections. DISPLAY points at it for as long as the object lives.
class Xvfb {
public:
    // Null, with `why` saying what went wrong (no Xvfb installed, it did not come up within
    // `timeoutMs`), so a test can skip with that message.
    static std::unique_ptr<Xvfb> start(std::string* why, int width = 1280, int height = 800, int timeoutMs = 10000);
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    const std::string& display() const { return display_; }

private:
    Xvfb() = default;

    pid_t pid_ = -1;
    std::string display_;
    std::optional<std::string> previousDisplay_;
};

}  // namespace testsupport
