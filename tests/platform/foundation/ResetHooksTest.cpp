// The reset hooks of process-wide state: the order they run in, a hook added while they run, a
// hook held beside its state added once, and the test scope that runs them on entry and exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/ResetHooks.h"
#include "platform/foundation/RunLoop.h"
#include "tests/platform/foundation/ProcessStateScope.h"

namespace {

using Ran = std::shared_ptr<std::vector<std::string>>; // hooks outlive the test: they share it

// The entries of `names` that start with `tag`, in order.
std::vector<std::string> tagged(const std::vector<std::string>& names, const std::string& tag) {
    std::vector<std::string> found;
    std::copy_if(names.begin(), names.end(), std::back_inserter(found),
                 [&](const std::string& name) { return name.starts_with(tag); });
    return found;
}

TEST(ResetHooks, RunStageByStageAndWithinAStageInTheOrderAdded) {
    static int s_runs = 0; // hooks stay added: a repeated run tags its own
    const std::string tag = "order" + std::to_string(++s_runs) + ".";
    struct Case {
        pf::ResetStage stage;
        const char* name;
    };
    const Case added[] = {{pf::ResetStage::values, "values-1"}, {pf::ResetStage::runLoop, "runLoop"},
                          {pf::ResetStage::threads, "threads"}, {pf::ResetStage::owners, "owners"},
                          {pf::ResetStage::values, "values-2"}, {pf::ResetStage::registries, "registries"}};
    auto ran = std::make_shared<std::vector<std::string>>();
    for (const Case& c : added)
        pf::addResetHook(c.stage, tag + c.name, [ran, name = tag + c.name] { ran->push_back(name); });

    std::vector<std::string> expected;
    for (const char* name : {"threads", "owners", "registries", "values-1", "values-2", "runLoop"})
        expected.push_back(tag + name);
    EXPECT_EQ(tagged(pf::resetHookNames(), tag), expected);
    pf::runResetHooks();
    EXPECT_EQ(*ran, expected);
}

TEST(ResetHooks, AHookAddedWhileTheyRunWaitsForTheNextRun) {
    auto ran = std::make_shared<std::vector<std::string>>();
    auto added = std::make_shared<bool>(false);
    pf::addResetHook(pf::ResetStage::owners, "adds.outer", [ran, added] {
        ran->push_back("outer");
        // Made during a reset, like a singleton a hook makes; added once.
        if (!std::exchange(*added, true))
            pf::addResetHook(pf::ResetStage::owners, "adds.inner", [ran] { ran->push_back("inner"); });
    });
    pf::runResetHooks();
    EXPECT_EQ(*ran, std::vector<std::string>{"outer"});
    pf::runResetHooks();
    EXPECT_EQ(*ran, (std::vector<std::string>{"outer", "outer", "inner"}));
}

// State of the kind a singleton keeps: its hook is held beside it and added at the first use.
std::vector<int>& keptList() {
    static std::vector<int> list;
    static const pf::ResetHook hook(pf::ResetStage::registries, "kept.list", [] { list.clear(); });
    return list;
}

TEST(ResetHooks, TheScopeResetsOnEntryAndOnExitWhatWasMadeBefore) {
    keptList().push_back(1);
    keptList().push_back(2);
    EXPECT_EQ(tagged(pf::resetHookNames(), "kept."), std::vector<std::string>{"kept.list"});
    {
        pftest::ProcessStateScope scope;
        EXPECT_TRUE(keptList().empty()) << "entering resets";
        keptList().push_back(3);
        pf::RunLoop::main().useRealClock();
        pf::dispatchMain([] { FAIL() << "a task posted in the scope ran after it"; });
    }
    EXPECT_TRUE(keptList().empty()) << "leaving resets";
    EXPECT_EQ(tagged(pf::resetHookNames(), "kept."), std::vector<std::string>{"kept.list"}) << "added once";
    EXPECT_EQ(pf::RunLoop::main().clockMode(), pf::ClockMode::manual);
    EXPECT_EQ(pf::RunLoop::main().runUntilIdle(), 0u);
}

} // namespace
