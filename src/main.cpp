// The desktop client: the start-up chain in the desktop frame loop.
#include "lib/App.h"
#include "lib/Entry.h"
#include "lib/SceneFactory.h"
#include "platform/desktop/DesktopApp.h"
#include "scenes/Wiring.h"
#include "views/fight/BattleWiring.h"

int main(int argc, char** argv) {
    qz::Wiring::install();
    // The battle sits above the composition root's layer, so it wires itself here.
    qz::fight::BattleWiring::install();
    qz::Entry entry;  // lives for the whole run: it holds the key-value store it installed
    return platform::DesktopApp::run(argc, argv, [&entry] {
        // Past the chain's last stage, or at a stand-in login, the client has nothing to run but the
        // scene it shows.
        return entry.run() && qz::Entry::stoppedBefore().empty() && qz::SceneFactory::has(qz::App::kLoginScene);
    });
}
