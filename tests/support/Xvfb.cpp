/*
 * Runs an X server as a child process for the life of one object and points DISPLAY at it
 * meanwhile. The parent looks the program up on PATH, forks, and reads the display number that the
 * server writes into a pipe; only a complete number within the time limit yields an object. When
 * startup fails after the fork, the child is stopped and reaped before null is returned. DISPLAY
 * belongs to the whole process, so objects whose lives overlap have to be destroyed in reverse
 * order of creation.
 */
#include "support/Xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace testsupport {

namespace {

// Empty PATH entries are skipped, not read as the current folder. For "/a::/b" the ends found are
// 2, 3 and 6: the middle entry has no length, and the step to 7 ends the loop.
std::string findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/bin:/bin";
    std::size_t at = 0;
    while (at <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', at), dirs.size());
        const std::string candidate = dirs.substr(at, end - at) + "/" + name;
        if (end > at && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        at = end + 1;
    }
    return "";
}

// Waits without a limit until the child has exited, so no zombie stays. The guard matters because
// kill() takes 0 and negative numbers as groups of processes.
void stop(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

}  // namespace

std::unique_ptr<Xvfb> Xvfb::start(std::string* why, int width, int height, int timeoutMs) {
    auto fail = [&](const std::string& what) -> std::unique_ptr<Xvfb> {
        if (why) *why = what;
        return nullptr;
    };
    const std::string program = findProgram("Xvfb");
    if (program.empty()) return fail("Xvfb is not installed (apt-get install xvfb)");
    int fds[2];
    if (::pipe(fds) != 0) return fail("cannot make a pipe for Xvfb");
    // Everything the child needs is made before the fork: it only duplicates and execs.
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> args = {program, "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
    // These pointers lead into the strings of `args`, which must stay unchanged until the exec.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return fail("cannot fork for Xvfb");
    }
    if (pid == 0) {
        ::close(fds[0]);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // a crashed test leaves no server behind
        // The death signal covers only a parent that dies after the prctl call; a changed parent
        // id shows that it was gone before.
        if (::getppid() != parent) ::_exit(127);
        const int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            ::dup2(devnull, 0);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    // The parent's write end is closed by now, so a server that exits early shows up as end of
    // file instead of a wait for the whole timeout.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool done = false;
    while (!done) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        // A timeout and an interrupted poll both return to the deadline check, which works out the
        // remaining time afresh.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char c;
        const ssize_t n = ::read(fds[0], &c, 1);
        if (n <= 0) break;  // it exited without a display
        if (c == '\n') {
            done = true;
        } else if (c >= '0' && c <= '9' && number.size() < 8) {
            number += c;
        }
    }
    ::close(fds[0]);
    // Digits without the closing newline may be half a number, so they count as failure.
    if (!done || number.empty()) {
        stop(pid);
        return fail("Xvfb did not come up within " + std::to_string(timeoutMs) + " ms");
    }
    std::unique_ptr<Xvfb> self(new Xvfb());
    self->pid_ = pid;
    self->display_ = ":" + number;
    // Copied before setenv, which may invalidate the pointer getenv gave.
    if (const char* old = std::getenv("DISPLAY")) self->previousDisplay_ = old;
    ::setenv("DISPLAY", self->display_.c_str(), 1);
    return self;
}

Xvfb::~Xvfb() {
    stop(pid_);
    if (previousDisplay_) {
        ::setenv("DISPLAY", previousDisplay_->c_str(), 1);
    } else {
        ::unsetenv("DISPLAY");
    }
}

}  // namespace testsupport

// SDL's X11 video connects to D-Bus, whose library keeps its global state until a dbus_shutdown()
// that SDL leaves to the application; the leak checker is told so for every program that runs
// against this X server.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
