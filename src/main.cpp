// The desktop client: the start-up chain in the desktop frame loop.
#include "lib/Entry.h"
#include "platform/desktop/DesktopApp.h"

int main(int argc, char** argv) {
    qz::Entry entry;  // lives for the whole run: it holds the key-value store it installed
    return platform::DesktopApp::run(argc, argv, [&entry] {
        // A chain that stopped before a stage leaves nothing to run but the scene it showed.
        return entry.run() && qz::Entry::stoppedBefore().empty();
    });
}
