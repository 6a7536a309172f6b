// The fixture of the common widgets' tests: the headless display's (a fresh process's state,
// the manual clock), a temporary main bundle whose picture folder holds the pictures the
// widgets name, the widgets area registered, and one visible key window.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "app/core/modifiedTextFieldBorderColor.h"
#include "app/widgets/WidgetsArea.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Image.h"
#include "platform/ui/Window.h"
#include "tests/platform/foundation/TempFolder.h"
#include "tests/platform/ui/Fixture.h"

namespace widgetstest {

class WidgetsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        writePicture("delete", {200, 200, 200, 255});
        writePicture("delete_hover", {67, 129, 255, 255});
        pf::ui::Image::addMainBundleSearchDirectory();
        registerWidgetsArea();
        m_window = pf::ui::Window::create({0, 0, 480, 320});
        m_window->makeKeyAndOrderFront();
    }

    // Adds the view to the window's content view.
    template <class V> std::shared_ptr<V> add(std::shared_ptr<V> view) {
        m_window->contentView()->addSubview(view);
        return view;
    }
    // Marks the view and lets the run loop draw it, as the screen would.
    static void redraw(pf::ui::View& view) {
        view.setNeedsDisplay();
        pf::RunLoop::main().runUntilIdle();
    }

    pftest::TempFolder m_bundle;
    pftest::ScopedEnv m_bundleEnv{"QUORVANE_BUNDLE", m_bundle.path().string()};
    std::shared_ptr<pf::ui::Window> m_window;

private:
    // A 16 x 16 picture of one colour in the bundle's picture folder.
    void writePicture(const std::string& name, pf::ui::Rgba colour) {
        const auto folder = m_bundle.path() / pf::ui::Image::kBundlePictureFolder;
        std::filesystem::create_directories(folder);
        auto written =
            pf::ui::Image::create(pf::ui::Bitmap(16, 16, colour))->writePng(folder / (name + ".png"));
        ASSERT_TRUE(written.ok()) << written.error().message;
    }
};

} // namespace widgetstest
