// The fixture of an application with its windows: the application core's (a fresh process's
// state, temporary Documents, the real resources as the main bundle and its pictures, the manual
// clock, the headless display with no windows left over), the UI language English, the widgets
// area registered, one visible key window, and the program's SDK facade with the stand-in's
// built-in devices, the first of each kind in use, and an empty call record. The lists, pickers,
// call windows and in-call tests build on it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/bridge/kpsdk.h"
#include "app/core/LanguageTool.h"
#include "app/core/modifiedTextFieldBorderColor.h"
#include "app/widgets/WidgetsArea.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kpsdk/KPEngineProbe.h"
#include "platform/kpsdk/KPServiceConfig.h"
#include "platform/ui/Application.h"
#include "platform/ui/ConsoleCommands.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "tests/app/core/CoreFixture.h"

namespace applicationtest {

using DeviceLists = std::map<KPDeviceType, std::vector<KPDevice>>;

inline KPDevice device(std::uint32_t id, std::string name, std::int32_t category = 0) {
    KPDevice d;
    d.id = id;
    d.name = std::move(name);
    d.category = category;
    return d;
}

class ApplicationWindowsTest : public coretest::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        pf::ui::Image::addMainBundleSearchDirectory();
        LanguageTool::setUserlanguage("en");
        registerWidgetsArea();
        m_window = pf::ui::Window::create({0, 0, 480, 400});
        m_window->makeKeyAndOrderFront();
        useDevices(KPServiceConfig::defaults().devices);
    }

    // The engine behind kpsdk::shared(), which the lists and pickers use.
    static KPEngineProbe& probe() { return kpsdk::shared().getKPEngine()->probe(); }

    // Programs the SDK's device lists (every kind given), puts the first of each kind in use and
    // forgets the calls made so far.
    static void useDevices(const DeviceLists& devices) {
        probe().configure([&](KPServiceConfig& config) {
            for (const auto& [kind, list] : devices)
                config.devices[kind] = list;
        });
        auto engine = kpsdk::shared().getKPEngine();
        for (const auto& [kind, list] : devices)
            if (!list.empty()) engine->setDevice(kind, list.front().id);
        probe().clearCalls();
    }

    // The arguments of the engine's calls of `selector`, in order.
    static std::vector<std::vector<std::string>> callsOf(const std::string& selector) {
        std::vector<std::vector<std::string>> found;
        for (const auto& call : probe().calls())
            if (call.selector == selector) found.push_back(call.arguments);
        return found;
    }

    template <class V> std::shared_ptr<V> add(std::shared_ptr<V> view) {
        m_window->contentView()->addSubview(view);
        return view;
    }
    static void drain() { pf::RunLoop::main().runUntilIdle(); }

    std::shared_ptr<pf::ui::Window> m_window;
};

} // namespace applicationtest
