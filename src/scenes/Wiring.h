#pragma once

namespace qz {

// The client's composition root. The parts sit in layers that cannot call each other, so each
// lower part offers a hook, registry row or unloader and this fills every one that landed code
// has a filler for: the start-up stages, the account and role stores, the soft restart's
// unloaders, the spinner and toast, the reply-code texts, the session's alerts, the widget classes
// of ccb_map and the protocol dump switch. main calls it once before the start-up chain; tests
// that need the product's wiring call it too.
class Wiring {
public:
    static void install();
    // The pets' and the dungeon's share of install(): their stores, and the fighting pet's buffs
    // for the guard cards' pipeline (for tests that set up the collections alone).
    static void installPetsAndDungeon();
    // The item, fragment, treasure, refining and skill stores and their hooks (install() runs it).
    static void installBagModels();
};

}  // namespace qz
