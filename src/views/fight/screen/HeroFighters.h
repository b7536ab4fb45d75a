#pragma once

#include "views/fight/screen/FighterFactory.h"

namespace qz {

// The battle screen's fighters as the skeleton fighters (`Hero`): what the client's start-up
// gives every new view.
class HeroFighters {
public:
    static FighterFactory factory();
};

}  // namespace qz
