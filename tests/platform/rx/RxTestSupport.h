// Shared by the reactive-layer tests: a fixture with a fresh process's state (the main run loop
// on its manual clock), and a
// recorder of everything a subscription receives.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/rx/Rx.h"
#include "tests/platform/foundation/ProcessStateScope.h"

namespace rxtest {

class RxTest : public ::testing::Test {
protected:
    static pf::RunLoop& loop() { return pf::RunLoop::main(); }

    pftest::ProcessStateScope m_processState; // the manual clock, nothing queued
};

// Records elements, the error message and the completion of one subscription.
template <class T> struct Recorder {
    std::vector<T> values;
    std::vector<std::string> errors;
    int completions = 0;

    pf::rx::Observer<T> observer() {
        return pf::rx::Observer<T>([this](const T& value) { values.push_back(value); },
                                   [this](const pf::rx::Error& error) { errors.push_back(error.message); },
                                   [this] { ++completions; });
    }
    bool ended() const { return completions > 0 || !errors.empty(); }
};

} // namespace rxtest
