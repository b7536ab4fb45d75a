#pragma once

#include <string>
#include <string_view>

namespace platform {

// The MD5 digest of the bytes of `text`, as 32 lower-case hexadecimal digits. The login token is
// made of these; the server compares the digests as text.
std::string md5Hex(std::string_view text);

}  // namespace platform
