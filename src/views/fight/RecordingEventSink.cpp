/*
 * Appends a copy of each event with the clock's time, so the list keeps the order of triggering.
 */
#include "views/fight/RecordingEventSink.h"

namespace qz::fight {

void RecordingEventSink::trigger(const FightEvent& event) {
    events.push_back(Event{event, clock_ ? clock_() : 0});
}

std::vector<std::string> RecordingEventSink::names() const {
    std::vector<std::string> out;
    for (const Event& e : events) out.push_back(e.name());
    return out;
}

}  // namespace qz::fight
