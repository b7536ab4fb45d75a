#pragma once

#include <optional>
#include <string>

namespace platform {

// The easing curves of the easing actions and of every keyframe format (layout timelines,
// skeleton tracks): progress t in 0..1 in, eased progress out (0 -> 0, 1 -> 1).
class Easing {
public:
    // linear, in, out, inout (with a rate), backin, backout, sineout; instant holds the start
    // value until the next keyframe.
    enum class Kind { Linear, In, Out, InOut, BackIn, BackOut, SineOut, Instant };

    static double in(double t, double rate);
    static double out(double t, double rate);
    static double inOut(double t, double rate);
    static double backIn(double t);
    static double backOut(double t);
    static double sineOut(double t);
    // Instant gives 0 before the end.
    static double apply(Kind kind, double rate, double t);

    // The keyframe name of a kind ("linear", "in", ...); nothing for an unknown name.
    static std::optional<Kind> fromName(const std::string& name);
};

}  // namespace platform
