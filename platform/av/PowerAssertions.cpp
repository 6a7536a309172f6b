// The record of power assertions, under one mutex.
#include "platform/av/PowerAssertions.h"

#include "platform/foundation/ResetHooks.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace pf::av {
namespace {

// Assertions are kept in one list in creation order, and releasing one only clears its held flag,
// so the same list answers both what is held now and what was ever made. Creation checks its
// arguments, then assigns an id and appends under the mutex. Queries scan the list under that
// mutex and return copies or a plain answer, so callers need no lock of their own.
bool isKnownType(const std::string& type) {
    return type == kIOPMAssertionTypeNoDisplaySleep ||
           type == kIOPMAssertionTypePreventUserIdleDisplaySleep ||
           type == kIOPMAssertionTypePreventUserIdleSystemSleep;
}

} // namespace

PowerAssertions& PowerAssertions::shared() {
    static PowerAssertions assertions;
    static const ResetHook hook(ResetStage::values, "power assertions", [] { assertions.reset(); });
    return assertions;
}

Result<AssertionId> PowerAssertions::createWithName(const std::string& type, int level,
                                                    const std::string& name) {
    // Both checks come before an id is taken, so a failed call leaves no entry and uses up no
    // number.
    if (!isKnownType(type)) return Error{-1, "power assertion: unknown type \"" + type + "\""};
    if (level != kIOPMAssertionLevelOn && level != kIOPMAssertionLevelOff)
        return Error{-1, "power assertion: level must be 0 or 255, got " + std::to_string(level)};
    AssertionId id = 0;
    {
        std::lock_guard lock(m_mutex);
        // Counting starts at 1, which keeps 0 free to mean no assertion.
        id = m_nextId++;
        m_assertions.push_back({id, type, level, name, true});
    }
    // Logged outside the lock, from the arguments and the local id, so other threads do not wait
    // on the log.
    spdlog::info("Power assertion {} held: {} level {} \"{}\"", id, type, level, name);
    return id;
}

Result<void> PowerAssertions::release(AssertionId id) {
    {
        std::lock_guard lock(m_mutex);
        // Matching on held as well as id makes a second release of the same id fail just as an
        // unknown id does.
        auto it = std::find_if(m_assertions.begin(), m_assertions.end(),
                               [id](const PowerAssertion& a) { return a.id == id && a.held; });
        if (it == m_assertions.end())
            return Error{-1, "power assertion " + std::to_string(id) + " is not held"};
        it->held = false;
    }
    spdlog::info("Power assertion {} released", id);
    return {};
}

std::vector<PowerAssertion> PowerAssertions::held() const {
    std::lock_guard lock(m_mutex);
    std::vector<PowerAssertion> result;
    std::copy_if(m_assertions.begin(), m_assertions.end(), std::back_inserter(result),
                 [](const PowerAssertion& a) { return a.held; });
    return result;
}

std::vector<PowerAssertion> PowerAssertions::history() const {
    std::lock_guard lock(m_mutex);
    return m_assertions;
}

bool PowerAssertions::preventsDisplaySleep() const {
    std::lock_guard lock(m_mutex);
    return std::any_of(m_assertions.begin(), m_assertions.end(), [](const PowerAssertion& a) {
        // An assertion held at level off does not count, nor does the system-sleep type, which
        // leaves the display free to sleep.
        return a.held && a.level == kIOPMAssertionLevelOn &&
               (a.type == kIOPMAssertionTypeNoDisplaySleep ||
                a.type == kIOPMAssertionTypePreventUserIdleDisplaySleep);
    });
}

void PowerAssertions::reset() {
    std::lock_guard lock(m_mutex);
    m_assertions.clear();
    // Numbering restarts, so an id obtained before a reset must not be used after it: it may name
    // a new assertion.
    m_nextId = 1;
}

} // namespace pf::av
