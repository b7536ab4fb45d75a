#pragma once

#include <string>

#include "platform/Json.h"
#include "platform/touch/Event.h"

namespace platform {

// A named event with a record of data (the Back key, the application lifecycle).
class EventCustom : public Event {
public:
    explicit EventCustom(std::string name, Json data = {})
        : Event(Type::Custom), name_(std::move(name)), data_(std::move(data)) {}
    const std::string& getEventName() const { return name_; }
    const Json& getData() const { return data_; }

private:
    std::string name_;
    Json data_;
};

}  // namespace platform
