// VideoWC: the in-call window. windowCenter makes it once (videoHomeWindow) from the storyboard
// "Video", scene "VideoWC", and keeps it; the connecting window titles it and the bridge shows
// it when a call connects. Its content is the in-call view, the scene "VideoHomeViewController"
// of the same storyboard, which fills it and sets up everything inside; while the in-call
// view is not in the build the window holds an empty view controller. Main thread only.
#pragma once

#include <memory>

#include "platform/ui/WindowController.h"

class VideoWC : public pf::ui::WindowController {
public:
    static constexpr const char* kStoryboard = "Video";
    static constexpr const char* kIdentifier = "VideoWC";
    static constexpr const char* kContentIdentifier = "VideoHomeViewController";

    static std::shared_ptr<VideoWC> create();
    // Registers the scene "VideoWC" of the storyboard "Video".
    static void registerScene();

    // The window moves when dragged by its background.
    void windowDidLoad() override;

protected:
    VideoWC() = default;
    // The window with its content view controller.
    std::shared_ptr<pf::ui::Window> makeWindow() override;
};
