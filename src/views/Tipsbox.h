#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "views/CCBView.h"

namespace qz {

// The toast: a short text that removes itself 1.2 s after it reaches the scene, and the display
// of the server's reply codes.
class Tipsbox : public CCBView {
    QZ_CLASS(Tipsbox, CCBView)

    static constexpr double kLife = 1.2;
    // Codes above this are a silver shortage, above kGoldShortage a gold shortage; the amount is
    // the code's digits after the first.
    static constexpr std::int64_t kSilverShortage = 200000000;
    static constexpr std::int64_t kGoldShortage = 100000000;
    static constexpr int kSilverShopRow = 7;

    // Centred on the running scene at Tipsbox, not swallowing taps.
    static std::shared_ptr<Tipsbox> show(const std::string& text);
    // A reply code other than success; nothing when no code is given.
    static void message(std::optional<std::int64_t> code);
    // The amount a shortage code names.
    static std::int64_t shortageAmount(std::int64_t code);
    // Fills the application object's toast hook.
    static void installHooks();

    explicit Tipsbox(const std::string& text);

    void onNodeEnter() override;

private:
    bool timed_ = false;
};

}  // namespace qz
