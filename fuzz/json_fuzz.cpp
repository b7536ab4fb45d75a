// Arbitrary bytes through the one reader of outside JSON: a text is refused or read, and what is
// read can be copied, printed and freed (all recursive) without running out of stack.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/JsonReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const platform::Json value =
        platform::JsonReader::parse(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz", &error);
    if (value.is_discarded()) {
        if (error.rfind("fuzz", 0) != 0) __builtin_trap();  // every refusal names its source
        return 0;
    }
    const platform::Json copy = value;
    if (copy != value) __builtin_trap();
    (void)copy.dump(-1, ' ', false, platform::Json::error_handler_t::replace);
    return 0;
}
