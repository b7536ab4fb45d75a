/*
 * Computes the easing curves from their arguments alone, with no stored state. Callers use a curve
 * directly or pick one at run time through apply(), with a Kind that fromName() can read from
 * text.
 */
#include "platform/actions/Easing.h"

#include <cmath>
#include <numbers>

namespace platform {

namespace {
constexpr double kBack = 1.70158;

// The default rate 2 is by far the most used; pow costs many times a product.
double power(double t, double rate) {
    return rate == 2 ? t * t : std::pow(t, rate);
}
}  // namespace

double Easing::in(double t, double rate) {
    return power(t, rate);
}

double Easing::out(double t, double rate) {
    return rate == 2 ? std::sqrt(t) : std::pow(t, 1.0 / rate);
}

double Easing::inOut(double t, double rate) {
    // Each half gets its own power curve: at rate 2, t = 0.25 gives 0.5 * 0.25 = 0.125 and t =
    // 0.75 gives 1 - 0.125 = 0.875.
    t *= 2;
    if (t < 1) return 0.5 * power(t, rate);
    return 1.0 - 0.5 * power(2 - t, rate);
}

double Easing::backIn(double t) {
    // Negative until t is about 0.63, so callers must accept values outside 0..1.
    return t * t * ((kBack + 1) * t - kBack);
}

double Easing::backOut(double t) {
    // Shifted to -1..0, so the product is 0 at the end and the result exactly 1.
    t -= 1;
    return t * t * ((kBack + 1) * t + kBack) + 1;
}

double Easing::sineOut(double t) {
    return std::sin(t * std::numbers::pi / 2);
}

double Easing::apply(Kind kind, double rate, double t) {
    switch (kind) {
        case Kind::Linear:
            return t;
        case Kind::In:
            return in(t, rate);
        case Kind::Out:
            return out(t, rate);
        case Kind::InOut:
            return inOut(t, rate);
        case Kind::BackIn:
            return backIn(t);
        case Kind::BackOut:
            return backOut(t);
        case Kind::SineOut:
            return sineOut(t);
        case Kind::Instant:
            return t >= 1 ? 1 : 0;
    }
    // Reached only by a value outside the enum, which is treated as linear.
    return t;
}

std::optional<Easing::Kind> Easing::fromName(const std::string& name) {
    // Names must match exactly, case included: "In" gives nothing.
    if (name == "linear") return Kind::Linear;
    if (name == "in") return Kind::In;
    if (name == "out") return Kind::Out;
    if (name == "inout") return Kind::InOut;
    if (name == "backin") return Kind::BackIn;
    if (name == "backout") return Kind::BackOut;
    if (name == "sineout") return Kind::SineOut;
    if (name == "instant") return Kind::Instant;
    return std::nullopt;
}

}  // namespace platform
