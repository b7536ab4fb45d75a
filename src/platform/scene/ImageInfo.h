#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The size of a PNG or JPEG image, read from its header alone (nothing is decoded).
struct ImageInfo {
    enum class Format { Png, Jpeg };
    Format format = Format::Png;
    int width = 0;
    int height = 0;

    // Null for anything that is not a well-formed PNG or JPEG header with a non-zero size; `error`
    // then says why. Never reads past the bytes given.
    static std::optional<ImageInfo> read(std::string_view bytes, std::string* error = nullptr);
};

}  // namespace platform
