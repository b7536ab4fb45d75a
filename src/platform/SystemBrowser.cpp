/*
 * Opens a web address by starting a helper program with the address as its argument. The address
 * has to pass isOpenableUrl first; then launcher_, when set, takes the place of spawn. Spawned
 * processes are remembered in children_ and collected at the next openUrl or in the destructor.
 */
#include "platform/SystemBrowser.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/Console.h"

extern char** environ;

namespace platform {

std::string SystemBrowser::defaultProgram() {
#if defined(__APPLE__)
    return "open";
#else
    return "xdg-open";
#endif
}

SystemBrowser::SystemBrowser(std::string program) : program_(std::move(program)) {}

SystemBrowser::~SystemBrowser() {
    reapChildren();
}

bool SystemBrowser::isOpenableUrl(const std::string& url) {
    std::string lower(url.substr(0, 8));
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    std::size_t rest = 0;
    if (lower.rfind("http://", 0) == 0) {
        rest = 7;
    } else if (lower.rfind("https://", 0) == 0) {
        rest = 8;
    } else {
        return false;
    }
    if (url.size() <= rest || url[rest] == '/') return false;  // no host
    // Spaces and control characters are refused anywhere in the address. Taking each byte as
    // unsigned lets those above 0x7f through.
    return std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

bool SystemBrowser::openUrl(const std::string& url) {
    reapChildren();
    if (!isOpenableUrl(url)) {
        Console::shared().print("[ERR] SystemBrowser: refused to open \"" + url + "\": only http and https addresses");
        return false;
    }
    const std::vector<std::string> arguments{program_, url};
    const bool started = launcher_ ? launcher_(arguments) : spawn(arguments);
    if (!started) Console::shared().print("[ERR] SystemBrowser: could not start " + program_ + " for " + url);
    return started;
}

bool SystemBrowser::spawn(const std::vector<std::string>& arguments) {
    // argv needs writable strings that last through the call, and a null pointer at its end.
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (auto& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // No shell is involved, so characters such as & stay part of the one argument. The error
    // number is returned, not left in errno.
    const int error = ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        Console::shared().print("[ERR] SystemBrowser: " + program_ + ": " + std::strerror(error));
        return false;
    }
    children_.push_back(pid);
    return true;
}

void SystemBrowser::reapChildren() {
    // Never waits: an opener that runs the browser itself may live on.
    std::erase_if(children_, [](pid_t pid) {
        int status = 0;
        // waitpid gives 0 while the child still runs, so it stays listed; a collected child or an
        // error removes it.
        return ::waitpid(pid, &status, WNOHANG) != 0;
    });
}

SystemBrowser& SystemBrowser::shared() {
    static SystemBrowser browser;
    return browser;
}

}  // namespace platform
