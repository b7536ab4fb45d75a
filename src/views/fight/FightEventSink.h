#pragma once

#include <string>

#include "lib/Error.h"

namespace qz::fight {

// The app events the fight raises ("fight_fairy_can_skill", "fairy_skill_before"/"_after",
// "boss_skill_before"/"_after"); the client's sink triggers them on the app bus with the view.
class FightEventSink {
public:
    virtual ~FightEventSink() = default;
    virtual void trigger(const std::string& name, const Json& args) = 0;
};

}  // namespace qz::fight
