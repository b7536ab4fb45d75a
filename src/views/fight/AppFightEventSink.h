#pragma once

#include <any>

#include "views/fight/FightEventSink.h"

namespace qz::fight {

// The client's sink: each event is triggered on the app bus with the battle view first and the
// event's record after. Without an application object the event goes nowhere.
class AppFightEventSink : public FightEventSink {
public:
    void trigger(const FightEvent& event) override;
    // The battle view the listeners get; the battle scene sets it when it opens.
    std::any view;
};

}  // namespace qz::fight
