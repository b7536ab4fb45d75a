// The desktop client: the start-up chain in the desktop frame loop.
#include "lib/App.h"
#include "lib/Entry.h"
#include "lib/SceneFactory.h"
#include "platform/desktop/DesktopApp.h"
#include "views/dungeon/AdventureWiring.h"

int main(int argc, char** argv) {
    qz::AdventureWiring::install();  // every hook and registry the client fills, in one place
    qz::Entry entry;                 // lives for the whole run: it holds the key-value store it installed
    return platform::DesktopApp::run(argc, argv, [&entry] {
        // Past the chain's last stage, or at a stand-in login, the client has nothing to run but the
        // scene it shows.
        return entry.run() && qz::Entry::stoppedBefore().empty() && qz::SceneFactory::has(qz::App::kLoginScene);
    });
}
