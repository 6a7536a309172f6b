// The stand-in screens: frames, visible frames (without menu bar and Dock), display numbers,
// scale factors, and a picture each shows (a test pattern unless configured) so screen and
// window captures return real pixels. One 1440 x 900 screen by default; tests configure others.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/ui/Forward.h"
#include "platform/ui/Geometry.h"

namespace pf::ui {

struct ScreenConfig {
    Rect frame;                     // points, global coordinates (y up)
    Rect visibleFrame;              // empty: the frame less a 25-point menu bar on the first screen
    unsigned displayId = 0;         // 0: numbered from 1 in list order
    double backingScaleFactor = 1;
    std::string name;
    std::shared_ptr<Image> picture; // null: a test pattern of the frame's pixel size
};

class Screen {
public:
    static std::vector<std::shared_ptr<Screen>> screens();
    // The screen of the key window, else the first.
    static std::shared_ptr<Screen> mainScreen();
    static void configure(const std::vector<ScreenConfig>& configs); // an empty list restores the default
    // Screens from text such as "1440x900,1920x1080" (the program's --screens option): sizes
    // in points, placed side by side from the left, the first one at the origin. An error
    // naming the bad part for anything else (sizes from 1 to 16384).
    static Result<std::vector<ScreenConfig>> parseList(const std::string& text);
    static std::shared_ptr<Screen> withDisplayId(unsigned displayId);

    Rect frame() const { return m_config.frame; }
    Rect visibleFrame() const { return m_config.visibleFrame; }
    unsigned displayId() const { return m_config.displayId; }
    double backingScaleFactor() const { return m_config.backingScaleFactor; }
    const std::string& localizedName() const { return m_config.name; }

    // What the screen shows; the test pattern is made on first use.
    std::shared_ptr<Image> picture();
    void setPicture(std::shared_ptr<Image> picture);

    // A copy of the whole screen, or of a rectangle in global points (clipped to the screen).
    // A rectangle of a screen showing the test pattern is made alone, without the whole pattern.
    Result<std::shared_ptr<Image>> capture();
    Result<std::shared_ptr<Image>> capture(Rect globalRect);
    // The pixels under a window (or a rectangle of it, in window points), from the screen that
    // holds the window's centre.
    static Result<std::shared_ptr<Image>> captureWindow(const Window& window);
    static Result<std::shared_ptr<Image>> captureWindow(const Window& window, Rect regionInWindow);

    // Deterministic colour bars above a grey ramp: the same pixels for the same size.
    static std::shared_ptr<Image> testPattern(int width, int height);

private:
    explicit Screen(ScreenConfig config) : m_config(std::move(config)) {}
    // The picture's size in pixels: the configured picture's, else the frame at the scale factor.
    std::pair<int, int> pixelSize() const;
    ScreenConfig m_config;
};

} // namespace pf::ui
