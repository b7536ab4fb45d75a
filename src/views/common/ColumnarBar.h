#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/scene/Scale9Sprite.h"
#include "views/CCBView.h"

namespace qz {

// A horizontal progress bar: a background (`bar_bg`), a fill (`columnar_bar`) and a shadow fill
// (`shadow_bar`, a preview of a gain), both fills nine-slice. An animated fill (`flow`) can run
// through several whole bars in waves, raising "startNextWave" (wave number) each time it
// starts again from 0.
class ColumnarBar : public CCBView {
    QZ_CLASS(ColumnarBar, CCBView)

    // Called with the ratio the flow ended at (nothing for a flow to 0 or below); a true answer
    // after a full bar empties it.
    using Done = std::function<bool(std::optional<double> end)>;
    static constexpr double kFlowInterval = 0.01;
    static constexpr double kFlowStep = 0.03;
    static constexpr double kMaxFlow = 50;
    static constexpr double kBlinkSeconds = 0.8;

    // Its row in ccb_map, so that layouts embedding "ColumnarBar" get the bar.
    static void registerClass();

    explicit ColumnarBar(const Json& options = Json::object());

    // A ratio, or {style, mode, ratio}: hides the shadow, stops every animation, then flows to the
    // ratio when animated, else sets it.
    ColumnarBar& loadInfo(double ratio, bool animate = false, Done done = {});
    ColumnarBar& loadInfo(const Json& info, bool animate = false, Done done = {});
    // Clamps to 0..1, sizes the fill and stores the ratio.
    void setBar(double ratio);
    // "blink" makes the shadow fade out and in, 0.8 s each, for ever.
    void setShadowBar(double ratio, const std::string& animation = "");
    void flow(double target, Done done = {}, int wave = 1);
    bool isFlowing() const { return flowing; }
    // An outlet's opacity back to 255 and its actions removed.
    void stopAnim(const std::string& outlet);
    // Every action of the bar removed (a flow among them).
    void stopAnim();
    void stopAllAnims();
    // The background "ui/bars/STYLE_a.png" and both fills "ui/bars/STYLE_b.png"; a style without
    // its images throws Error "image not exist:" and changes nothing.
    void setStyle(const std::string& name);

    std::string mode = "scale9";
    double ratio = 1;
    std::string style = "cardlv";
    bool flowing = false;

private:
    void sizeFill(platform::Scale9Sprite& fill, double r) const;
    platform::Size full_;  // the fills' unstretched size, as laid out
};

}  // namespace qz
