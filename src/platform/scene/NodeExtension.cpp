/*
 * Defines the virtual destructor through which a derived extension is destroyed.
 */
#include "platform/scene/NodeExtension.h"

namespace platform {

NodeExtension::~NodeExtension() = default;

}  // namespace platform
