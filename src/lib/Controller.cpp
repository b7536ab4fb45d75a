/*
 * Joins a Module with its events, and on release drops listeners before wiping the fields.
 */
#include "lib/Controller.h"

namespace qz {

Controller::Controller(const Json& options) : Module(options), Events(static_cast<BaseClass&>(*this)) {}

void Controller::release() {
    unbind();
    stopListening();
    fields_ = Json::object();
    clearOwnFields();
    released_ = true;
}

}  // namespace qz
