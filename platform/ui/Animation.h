// Layer animations: basic (from and to values), key-frame (values at key times) and groups,
// with their timing (begin time, duration, repeats, autoreverse, speed, fill mode), the values
// they animate (scalars, points, sizes, rectangles, colours) and the delegate told when one
// stops. Nothing moves on screen: a layer evaluates its animations at the run-loop clock's time
// (Layer::presentationValue) and ends them with run-loop timers. Values change linearly; timing
// functions are not modelled. These are plain records: a layer keeps its own copy of what is
// added, so changing an animation after adding it changes nothing. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace pf::ui {

using AnimationValue = std::variant<double, Point, Size, Rect, Color>;

// What an animation shows outside its active time: nothing (removed), its end state after it
// (forwards), its start state before it (backwards), or both.
enum class FillMode { removed, forwards, backwards, both };

struct Animation;

class AnimationDelegate {
public:
    virtual ~AnimationDelegate() = default;
    // On the main run loop: `finished` is true when the animation ran its whole active time
    // (called at that clock time, also when it is kept afterwards), false when it was removed
    // or replaced before (called during the removal).
    virtual void animationDidStop(const Animation& animation, bool finished) {
        (void)animation;
        (void)finished;
    }
};

// Seconds on the main run loop's clock: the time base of begin times.
double currentMediaTime();

// Key paths animations use: "opacity", "position", "bounds", "bounds.size", "anchorPoint",
// "transform.scale", "transform.rotation.z" ("transform.rotation" is the same),
// "backgroundColor", "borderColor", "borderWidth", "cornerRadius", "shadowOpacity", "shadowRadius".
struct Animation {
    virtual ~Animation() = default;
    virtual std::shared_ptr<Animation> clone() const = 0;

    // Added to a layer: the media time it starts at (0: when added). In a group: seconds after
    // the group's start.
    double beginTime = 0;
    // One pass in seconds. 0: 0.25 s on its own; in a group, the group's duration.
    double duration = 0;
    double repeatCount = 1; // 0 counts as 1; a total over a year runs for the layer's life
    bool autoreverses = false;
    double speed = 1; // 0 or less counts as 1
    FillMode fillMode = FillMode::removed;
    bool removedOnCompletion = true;
    std::weak_ptr<AnimationDelegate> delegate;

    // The pass duration used: `duration`, else `inherited` (a group's), else 0.25 s.
    double effectiveDuration(double inherited = 0) const;
    // The active time in the parent's seconds: passes x duration (twice when reversing) / speed.
    double activeDuration(double inherited = 0) const;
    // The value given to `keyPath` at `time` seconds after the animation's start (negative:
    // before it); none when it does not animate the key path or has no effect then.
    // `underlying` is the value beneath it (the layer's own), used where from or to is unset.
    std::optional<AnimationValue> valueAt(const std::string& keyPath, double time,
                                          const std::optional<AnimationValue>& underlying,
                                          double inherited = 0) const;

protected:
    // The value at `progress` (0 to 1) of one pass lasting `passDuration` seconds.
    virtual std::optional<AnimationValue>
    valueInPass(const std::string& keyPath, double progress, double passDuration,
                const std::optional<AnimationValue>& underlying) const = 0;

private:
    std::optional<double> progressAt(double time, double passDuration) const;
};

struct PropertyAnimation : Animation {
    std::string keyPath;
};

struct BasicAnimation : PropertyAnimation {
    static std::shared_ptr<BasicAnimation> withKeyPath(std::string keyPath);
    std::shared_ptr<Animation> clone() const override { return std::make_shared<BasicAnimation>(*this); }
    std::optional<AnimationValue> fromValue; // none: the layer's own value
    std::optional<AnimationValue> toValue;

protected:
    std::optional<AnimationValue> valueInPass(const std::string& keyPath, double progress,
                                              double passDuration,
                                              const std::optional<AnimationValue>& underlying) const override;
};

// Values at key times (fractions of a pass, one per value, rising; without them, or with a
// different count, the values are spaced evenly). Before the first key time the first value
// holds; after the last, the last.
struct KeyframeAnimation : PropertyAnimation {
    static std::shared_ptr<KeyframeAnimation> withKeyPath(std::string keyPath);
    std::shared_ptr<Animation> clone() const override { return std::make_shared<KeyframeAnimation>(*this); }
    std::vector<AnimationValue> values;
    std::vector<double> keyTimes;

protected:
    std::optional<AnimationValue> valueInPass(const std::string& keyPath, double progress,
                                              double passDuration,
                                              const std::optional<AnimationValue>& underlying) const override;
};

// Member animations on the group's clock: each runs from its own beginTime within the group's
// pass and is cut off where the group's pass ends. Only the group's delegate is told.
struct AnimationGroup : Animation {
    static std::shared_ptr<AnimationGroup> create() { return std::make_shared<AnimationGroup>(); }
    std::shared_ptr<Animation> clone() const override;
    std::vector<std::shared_ptr<Animation>> animations;

protected:
    std::optional<AnimationValue> valueInPass(const std::string& keyPath, double progress,
                                              double passDuration,
                                              const std::optional<AnimationValue>& underlying) const override;
};

// The one name of a key path that has two ("transform.rotation" is "transform.rotation.z").
std::string canonicalKeyPath(const std::string& keyPath);
// Linear mix of two values of one kind; of different kinds, `from` until the end.
AnimationValue interpolate(const AnimationValue& from, const AnimationValue& to, double progress);

} // namespace pf::ui
