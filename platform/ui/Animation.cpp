// Animation timing and values.
#include "platform/ui/Animation.h"

#include <cmath>

#include "platform/foundation/RunLoop.h"

namespace pf::ui {

namespace {

// Computes what an animation shows at a given moment, as a pure function of time and its settings.
// valueAt settles the length of one pass, turns the time into a fraction of that pass or into
// nothing, and hands the fraction to the kind-specific valueInPass. Basic and key-frame animations
// mix their values from it, while a group converts it back to seconds and asks its members through
// the same valueAt. Later members build on the results of earlier ones.
double mix(double a, double b, double p) {
    return a + (b - a) * p;
}

struct Mixer {
    double p;
    AnimationValue operator()(double a, double b) const { return mix(a, b, p); }
    AnimationValue operator()(Point a, Point b) const { return Point{mix(a.x, b.x, p), mix(a.y, b.y, p)}; }
    AnimationValue operator()(Size a, Size b) const {
        return Size{mix(a.width, b.width, p), mix(a.height, b.height, p)};
    }
    AnimationValue operator()(Rect a, Rect b) const {
        return Rect{mix(a.minX(), b.minX(), p), mix(a.minY(), b.minY(), p), mix(a.width(), b.width(), p),
                    mix(a.height(), b.height(), p)};
    }
    AnimationValue operator()(Color a, Color b) const {
        return Color{mix(a.red, b.red, p), mix(a.green, b.green, p), mix(a.blue, b.blue, p),
                     mix(a.alpha, b.alpha, p)};
    }
    // Chosen when the two values differ in kind, since the exact overloads above win for matching
    // kinds. Nothing can be mixed, so the value switches once p reaches 1.
    template <typename A, typename B> AnimationValue operator()(A a, B b) const {
        if (p < 1) return a;
        return b;
    }
};

bool fillsBackwards(FillMode m) {
    return m == FillMode::backwards || m == FillMode::both;
}
bool fillsForwards(FillMode m) {
    return m == FillMode::forwards || m == FillMode::both;
}

} // namespace

double currentMediaTime() {
    // The conversion comes before the division to keep fractions: 1500 ms gives 1.5.
    return static_cast<double>(RunLoop::main().nowMs()) / 1000;
}

std::string canonicalKeyPath(const std::string& keyPath) {
    return keyPath == "transform.rotation" ? "transform.rotation.z" : keyPath;
}

AnimationValue interpolate(const AnimationValue& from, const AnimationValue& to, double progress) {
    // Visiting both variants together selects the Mixer overload by the pair of kinds they hold.
    return std::visit(Mixer{progress}, from, to);
}

double Animation::effectiveDuration(double inherited) const {
    if (duration > 0) return duration;
    return inherited > 0 ? inherited : 0.25;
}

double Animation::activeDuration(double inherited) const {
    double repeats = repeatCount > 0 ? repeatCount : 1;
    double rate = speed > 0 ? speed : 1;
    // For example, a 2 s duration with 3 repeats, autoreverse and speed 2 gives 2 * 3 * 2 / 2 = 6
    // s.
    return effectiveDuration(inherited) * repeats * (autoreverses ? 2 : 1) / rate;
}

// The fraction of one pass shown `time` seconds after the start; none outside the active
// time unless the fill mode holds a state there.
std::optional<double> Animation::progressAt(double time, double passDuration) const {
    // Speed scales the elapsed time here, so the total below is not divided by it as in
    // activeDuration.
    double local = time * (speed > 0 ? speed : 1);
    double cycle = autoreverses ? 2 * passDuration : passDuration;
    double total = passDuration * (repeatCount > 0 ? repeatCount : 1) * (autoreverses ? 2 : 1);
    auto inPass = [&](double t) {
        double c = std::fmod(t, cycle);
        // On the way back the fraction falls again: with a 2 s pass and a 4 s cycle, t = 3 gives
        // (4 - 3) / 2 = 0.5.
        return autoreverses && c > passDuration ? (cycle - c) / passDuration : c / passDuration;
    };
    if (local < 0) return fillsBackwards(fillMode) ? std::optional<double>(0) : std::nullopt;
    if (local < total) return inPass(local);
    if (!fillsForwards(fillMode)) return std::nullopt;
    // At a whole number of cycles fmod wraps to 0, which would show the start of a pass. The end
    // state is therefore given directly: 1, or 0 when the last cycle has reversed.
    if (std::fmod(total, cycle) < 1e-9) return autoreverses ? 0.0 : 1.0; // whole passes end at their end
    // A partial repeat holds where it stopped: 1.5 repeats of a 2 s pass total 3 s, which leaves
    // 0.5.
    return inPass(total);
}

std::optional<AnimationValue> Animation::valueAt(const std::string& keyPath, double time,
                                                 const std::optional<AnimationValue>& underlying,
                                                 double inherited) const {
    double pass = effectiveDuration(inherited);
    auto progress = progressAt(time, pass);
    if (!progress) return std::nullopt;
    return valueInPass(keyPath, *progress, pass, underlying);
}

std::shared_ptr<BasicAnimation> BasicAnimation::withKeyPath(std::string keyPath) {
    auto a = std::make_shared<BasicAnimation>();
    a->keyPath = std::move(keyPath);
    return a;
}

std::optional<AnimationValue>
BasicAnimation::valueInPass(const std::string& path, double progress, double,
                            const std::optional<AnimationValue>& underlying) const {
    // Both sides are made canonical, so either spelling of the rotation path matches the other.
    if (canonicalKeyPath(path) != canonicalKeyPath(keyPath)) return std::nullopt;
    auto from = fromValue ? fromValue : underlying;
    auto to = toValue ? toValue : underlying;
    // With one end still missing after the fallback, the other is shown unchanged; with neither,
    // the result is empty.
    if (!from || !to) return from ? from : to;
    return interpolate(*from, *to, progress);
}

std::shared_ptr<KeyframeAnimation> KeyframeAnimation::withKeyPath(std::string keyPath) {
    auto a = std::make_shared<KeyframeAnimation>();
    a->keyPath = std::move(keyPath);
    return a;
}

std::optional<AnimationValue> KeyframeAnimation::valueInPass(const std::string& path, double progress, double,
                                                             const std::optional<AnimationValue>&) const {
    if (canonicalKeyPath(path) != canonicalKeyPath(keyPath) || values.empty()) return std::nullopt;
    std::vector<double> times = keyTimes;
    // Missing or mismatched times are replaced by even spacing, so three values fall at 0, 0.5 and
    // 1. A single value gets 0, which avoids dividing by zero.
    if (times.size() != values.size()) {
        times.clear();
        for (std::size_t i = 0; i < values.size(); ++i)
            times.push_back(
                values.size() == 1 ? 0 : static_cast<double>(i) / static_cast<double>(values.size() - 1));
    }
    if (progress <= times.front()) return values.front();
    for (std::size_t i = 0; i + 1 < values.size(); ++i)
        if (progress < times[i + 1]) {
            double span = times[i + 1] - times[i];
            return span > 0 ? interpolate(values[i], values[i + 1], (progress - times[i]) / span)
                            : values[i + 1];
        }
    return values.back();
}

std::shared_ptr<Animation> AnimationGroup::clone() const {
    // The copy constructor duplicates just the pointers, so each member is cloned as well;
    // otherwise the copy would share its members with the original. Nested groups recurse through
    // the same virtual call.
    auto copy = std::make_shared<AnimationGroup>(*this);
    for (auto& member : copy->animations)
        if (member) member = member->clone();
    return copy;
}

std::optional<AnimationValue>
AnimationGroup::valueInPass(const std::string& keyPath, double progress, double passDuration,
                            const std::optional<AnimationValue>& underlying) const {
    double time = progress * passDuration;
    std::optional<AnimationValue> result;
    for (auto& member : animations) {
        if (!member) continue;
        // At progress 0.5 of a 4 s pass, a member beginning at 1.5 is evaluated at 0.5 s. Passing
        // passDuration lets a member without its own duration last the group's pass. A member that
        // yields nothing leaves the earlier result in place.
        if (auto v = member->valueAt(keyPath, time - member->beginTime, result ? result : underlying,
                                     passDuration))
            result = v;
    }
    return result;
}

} // namespace pf::ui
