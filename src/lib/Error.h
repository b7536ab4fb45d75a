#pragma once

#include <stdexcept>
#include <string>

#include "platform/Json.h"

namespace qz {

using Json = platform::Json;

// A programming error of the client (a failed check, a record that cannot be found). It ends the
// current callback and reaches the global error handler unless a caller catches it.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace qz
