#pragma once

#include "lib/Events.h"
#include "lib/Module.h"

namespace qz {

// The base of the session, push and fight controllers: a Module with events, released by wiping.
class Controller : public Module, public Events {
    QZ_CLASS(Controller, Module)

    explicit Controller(const Json& options = Json::object());

    // Drops every listener it has and everything it listens to, then its own fields; the object is
    // not used again afterwards. Virtual: a scene releases its controller through this base, and a
    // subclass with more to end (sockets, timers, shares of the spinner) ends it there, calling
    // this one last.
    virtual void release();
    bool released() const { return released_; }

    virtual void onEnter() {}
    virtual void onExit() {}

protected:
    // Subclasses drop their own state here (the C++ side of wiping the object's fields).
    virtual void clearOwnFields() {}

private:
    bool released_ = false;
};

}  // namespace qz
