#pragma once

#include "views/fight/FightEvent.h"

namespace qz::fight {

// Where the fight's app events go; the client's sink triggers them on the app bus with the view.
class FightEventSink {
public:
    virtual ~FightEventSink() = default;
    virtual void trigger(const FightEvent& event) = 0;
};

}  // namespace qz::fight
