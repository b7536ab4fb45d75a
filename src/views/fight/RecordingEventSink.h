#pragma once

#include <functional>
#include <string>
#include <vector>

#include "views/fight/FightEventSink.h"

namespace qz::fight {

// Keeps the app events a fight raised, with the time `clock` gives (0 without one).
class RecordingEventSink : public FightEventSink {
public:
    class Event {
    public:
        std::string name;
        Json args;
        double at = 0;
    };
    explicit RecordingEventSink(std::function<double()> clock = {}) : clock_(std::move(clock)) {}
    void trigger(const std::string& name, const Json& args) override;
    std::vector<Event> events;
    std::vector<std::string> names() const;

private:
    std::function<double()> clock_;
};

}  // namespace qz::fight
