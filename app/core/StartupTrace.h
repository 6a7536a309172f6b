// A seam of the start-up routine: when set, `onStep` hears the name of each step just after it
// ran ("canClickBackBtn", "engine set-up", "isFirstLaunchApp", ...), so a test can see what the
// routine had done by then (settings written, engine calls made). Nothing listens in the
// program. Main thread only.
#pragma once

#include <functional>
#include <string_view>

class StartupTrace {
public:
    static inline std::function<void(std::string_view step)> onStep;

    static void step(std::string_view name) {
        if (onStep) onStep(name);
    }
};
