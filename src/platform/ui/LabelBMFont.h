#pragma once

#include <memory>
#include <string>

#include "platform/scene/Label.h"

namespace platform {

// A label drawn with a bitmap font (its .fnt file). Metrics are the label's fixed ones.
class LabelBMFont : public Label {
public:
    static std::shared_ptr<LabelBMFont> create(const std::string& text = "", const std::string& fntFile = "");
    const char* kindName() const override { return "LabelBMFont"; }
};

}  // namespace platform
