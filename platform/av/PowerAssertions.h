// Power assertions, like the platform's power management: a program holds an assertion (for
// instance "no display sleep") until it releases it. Nothing here talks to the system's power
// manager; every assertion is recorded, logged, and can be listed, so tests and the console see
// whether the display is kept awake.
//
// Any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Result.h"

namespace pf::av {

using AssertionId = std::uint32_t; // 0 is never an assertion

inline constexpr const char* kIOPMAssertionTypeNoDisplaySleep = "NoDisplaySleepAssertion";
inline constexpr const char* kIOPMAssertionTypePreventUserIdleDisplaySleep = "PreventUserIdleDisplaySleep";
inline constexpr const char* kIOPMAssertionTypePreventUserIdleSystemSleep = "PreventUserIdleSystemSleep";
inline constexpr int kIOPMAssertionLevelOff = 0;
inline constexpr int kIOPMAssertionLevelOn = 255;

struct PowerAssertion {
    AssertionId id = 0;
    std::string type;
    int level = kIOPMAssertionLevelOn;
    std::string name; // what the program says it is doing
    bool held = true; // false once released
};

class PowerAssertions {
public:
    static PowerAssertions& shared();

    // Fails for a type not listed above or a level other than on or off.
    Result<AssertionId> createWithName(const std::string& type, int level, const std::string& name);
    // Fails for an id that is unknown or already released.
    Result<void> release(AssertionId id);

    std::vector<PowerAssertion> held() const;    // in creation order
    std::vector<PowerAssertion> history() const; // every assertion ever made, released or not
    // True while an assertion at level on keeps the display from sleeping.
    bool preventsDisplaySleep() const;

    void reset(); // forgets everything (tests)

private:
    PowerAssertions() = default;

    mutable std::mutex m_mutex; // guards the members below
    std::vector<PowerAssertion> m_assertions;
    AssertionId m_nextId = 1;
};

} // namespace pf::av
