#pragma once

#include <functional>
#include <string>
#include <vector>

#include "views/fight/FightEventSink.h"

namespace qz::fight {

// Keeps the app events a fight raised, typed, with the time `clock` gives (0 without one).
class RecordingEventSink : public FightEventSink {
public:
    class Event {
    public:
        FightEvent event;
        double at = 0;
        const std::string& name() const { return event.name(); }
        Json args() const { return event.args(); }
    };
    explicit RecordingEventSink(std::function<double()> clock = {}) : clock_(std::move(clock)) {}
    void trigger(const FightEvent& event) override;
    std::vector<Event> events;
    std::vector<std::string> names() const;

private:
    std::function<double()> clock_;
};

}  // namespace qz::fight
