#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace platform {

// Opens an address in the system's browser (the store page of a store update). Only http and https
// addresses without spaces or control characters are opened. The opener program is started
// directly with the address as its one argument, never through a shell.
class SystemBrowser {
public:
    // Starts a program with these arguments (the program first); true when it started.
    using Launcher = std::function<bool(const std::vector<std::string>& arguments)>;

    // "xdg-open" on Linux, "open" on the Mac.
    static std::string defaultProgram();

    explicit SystemBrowser(std::string program = defaultProgram());
    ~SystemBrowser();
    SystemBrowser(const SystemBrowser&) = delete;
    SystemBrowser& operator=(const SystemBrowser&) = delete;

    // False (and logged) when the address is refused or the opener could not be started.
    bool openUrl(const std::string& url);
    static bool isOpenableUrl(const std::string& url);

    // Replaces the real start of the program (tests).
    void setLauncher(Launcher launcher) { launcher_ = std::move(launcher); }

    static SystemBrowser& shared();

private:
    bool spawn(const std::vector<std::string>& arguments);
    void reapChildren();

    std::string program_;
    Launcher launcher_;
    std::vector<pid_t> children_;  // openers started and not yet reaped
};

}  // namespace platform
