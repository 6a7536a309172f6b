// SignalWindowController and its window SignalWindow: the in-call statistics window, a
// transparent floating window (level 3, no zoom or miniaturise buttons) whose content is the
// statistics table SignalViewController. Scenes "SignalWindowController" and
// "SignalViewController" of the storyboard "Video"; the registry makes the controller once
// (windowCenter::Window::signalWindow) and keeps it. Closing only hides the window. Main thread
// only.
#pragma once

#include <memory>

#include "platform/ui/Window.h"
#include "platform/ui/WindowController.h"

class SignalWindow : public pf::ui::Window, public pf::ui::WindowDelegate {
public:
    static std::shared_ptr<SignalWindow> create(pf::ui::Rect frame);

    bool canBecomeKeyWindow() const override { return true; }
    bool canBecomeMainWindow() const override { return true; }
    // Asked to close: orders itself out and answers yes.
    bool windowShouldClose(pf::ui::Window& window) override;
    // Installs the content as a layer-backed view clipped to its bounds.
    void setContentViewControllerClipped(std::shared_ptr<pf::ui::ViewController> controller);

protected:
    SignalWindow(pf::ui::Rect frame, unsigned styleMask) : pf::ui::Window(frame, styleMask) {}
};

class SignalWindowController : public pf::ui::WindowController {
public:
    static constexpr const char* kStoryboard = "Video";
    static constexpr const char* kIdentifier = "SignalWindowController";
    static constexpr const char* kContentIdentifier = "SignalViewController";
    static constexpr int kDocumentWindowAnimation = 3;

    // The controller of the storyboard scene, its window animating as a document window; what
    // the registry's factory calls.
    static std::shared_ptr<SignalWindowController> windowController();
    // Registers both scenes of the storyboard "Video".
    static void registerScenes();

    void windowDidLoad() override; // centres the window

protected:
    SignalWindowController() = default;
    std::shared_ptr<pf::ui::Window> makeWindow() override;
};
