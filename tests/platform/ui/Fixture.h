// The fixture every headless-display test uses: the process-wide state reset on entry and exit,
// so the main run loop is on its manual clock and the application has no windows, answers or
// registrations left over from another test.
#pragma once

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/ConsoleCommands.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "tests/platform/foundation/ProcessStateScope.h"

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        pf::RunLoop::main().useManualClock();
        pf::ui::Application::shared().reset();
        pf::ui::Screen::configure({});
    }
    void TearDown() override {
        pf::ui::Application::shared().reset();
        pf::ui::Storyboard::unregisterAll();
        pf::ui::Nib::unregisterAll();
        pf::ui::ConsoleCommands::removeAll();
        pf::ui::Image::resetNamed();
        pf::RunLoop::main().runUntilIdle();
        pf::RunLoop::main().reset();
    }
    static void drain() { pf::RunLoop::main().runUntilIdle(); }

    pftest::ProcessStateScope m_processState;
};
