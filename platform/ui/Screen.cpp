// The configurable screen list and captures of it.
#include "platform/ui/Screen.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/ResetHooks.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/Window.h"

namespace pf::ui {

namespace {

// Keeps one process-wide list of screens and answers captures by cropping the picture each screen
// holds. configure() replaces the whole list and fills in what a config leaves out; the list is
// filled with the default screen when it is first asked for while empty. A screen's picture is
// made on first use and then kept. Captures take points with y up and turn them into pixels with y
// down, and window captures go through the screen the window is on.
std::vector<std::shared_ptr<Screen>>& list() {
    static std::vector<std::shared_ptr<Screen>> screens;
    static const ResetHook hook(ResetStage::registries, "screens", [] { Screen::configure({}); });
    return screens;
}

} // namespace

// Builds new Screen objects, so a Screen a caller still holds keeps its old settings but is no
// longer in the list. The list is never left empty, which mainScreen() relies on when it takes the
// front.
void Screen::configure(const std::vector<ScreenConfig>& configs) {
    PF_UI_MAIN_THREAD();
    std::vector<ScreenConfig> all = configs;
    if (all.empty()) all.push_back({{0, 0, 1440, 900}, {}, 1, 1, "Built-in Display", nullptr});
    list().clear();
    unsigned number = 1;
    for (auto& c : all) {
        // The number is the position in the list, counting screens with explicit ids too: an id of
        // 0 in second place becomes 2.
        if (c.displayId == 0) c.displayId = number;
        if (c.visibleFrame.isEmpty()) {
            c.visibleFrame = c.frame;
            // With y up, a smaller height at the same origin takes the strip off the top: 1440 x
            // 900 becomes 1440 x 875.
            if (number == 1) c.visibleFrame.size.height -= 25; // the menu bar
        }
        if (c.name.empty()) c.name = "Display " + std::to_string(c.displayId);
        list().push_back(std::shared_ptr<Screen>(new Screen(c)));
        ++number;
    }
}

// Display number, name and visible frame stay unset for configure() to fill in.
// "1440x900,1920x1080" gives frames at x 0 and x 1440. Empty text or a trailing comma leaves an
// empty part, which is an error.
Result<std::vector<ScreenConfig>> Screen::parseList(const std::string& text) {
    std::vector<ScreenConfig> configs;
    double x = 0;
    std::size_t start = 0;
    while (true) {
        std::size_t comma = text.find(',', start);
        std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // Returns 0 for anything invalid, so one test below covers bad digits, zero and sizes too
        // large. The limit of five digits keeps std::stoi in range.
        auto size = [](const std::string& digits) {
            if (digits.empty() || digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return 0;
            int value = std::stoi(digits);
            return value <= 16384 ? value : 0;
        };
        // Splits at the first x only, so in "1x2x3" the height text "2x3" fails the digit check.
        std::size_t times = part.find('x');
        int width = times == std::string::npos ? 0 : size(part.substr(0, times));
        int height = times == std::string::npos ? 0 : size(part.substr(times + 1));
        if (width == 0 || height == 0)
            return Error{1, "screens: \"" + part + "\" is not WIDTHxHEIGHT with sizes from 1 to 16384 (as in 1440x900,1920x1080)"};
        configs.push_back({{x, 0, double(width), double(height)}, {}, 0, 1, {}, nullptr});
        x += width;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return configs;
}

// Returns a copy of the list, so a caller can go on iterating while configure() replaces the
// screens.
std::vector<std::shared_ptr<Screen>> Screen::screens() {
    if (list().empty()) configure({});
    return list();
}

std::shared_ptr<Screen> Screen::mainScreen() {
    if (auto key = Application::shared().keyWindow())
        if (auto s = key->screen()) return s;
    return screens().front();
}

// If two screens share a number, the earlier one in the list is returned.
std::shared_ptr<Screen> Screen::withDisplayId(unsigned displayId) {
    for (auto& s : screens())
        if (s->displayId() == displayId) return s;
    return nullptr;
}

// A 1440 x 900 frame at scale 2 gets a pattern of 2880 x 1800 pixels.
std::shared_ptr<Image> Screen::picture() {
    if (!m_config.picture) {
        int w = static_cast<int>(std::lround(m_config.frame.width() * m_config.backingScaleFactor));
        int h = static_cast<int>(std::lround(m_config.frame.height() * m_config.backingScaleFactor));
        m_config.picture = testPattern(w, h);
    }
    return m_config.picture;
}

// After a null picture, the next picture() call makes the test pattern again.
void Screen::setPicture(std::shared_ptr<Image> picture) { m_config.picture = std::move(picture); }

std::shared_ptr<Image> Screen::testPattern(int width, int height) {
    static const Rgba bars[] = {{192, 192, 192, 255}, {192, 192, 0, 255}, {0, 192, 192, 255}, {0, 192, 0, 255},
                                {192, 0, 192, 255},   {192, 0, 0, 255},   {0, 0, 192, 255}};
    Bitmap b(width, height);
    int barsBottom = height * 2 / 3;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (y < barsBottom) {
                // Integer division picks the bar: at width 1440, x 205 gives 0 and x 206 gives 1.
                b.setPixel(x, y, bars[std::min(6, x * 7 / std::max(1, width))]);
            } else {
                // Dividing by width - 1 lets the last column reach 255; the lower bound of 1
                // avoids dividing by zero for a one-pixel width.
                auto level = static_cast<std::uint8_t>(x * 255 / std::max(1, width - 1));
                b.setPixel(x, y, {level, level, level, 255});
            }
        }
    return Image::create(std::move(b), {static_cast<double>(width), static_cast<double>(height)});
}

Result<std::shared_ptr<Image>> Screen::capture() {
    auto p = picture();
    return Image::create(p->bitmap(), m_config.frame.size);
}

Result<std::shared_ptr<Image>> Screen::capture(Rect globalRect) {
    Rect part = globalRect.intersection(m_config.frame);
    // Past this check the frame has a width and a height, so the divisions below are not by zero.
    if (part.isEmpty()) return Error{1, "the rectangle lies outside display " + std::to_string(m_config.displayId)};
    auto p = picture();
    // The scale comes from the picture's real size, not backingScaleFactor, because setPicture()
    // accepts one of another size.
    double sx = p->pixelsWide() / m_config.frame.width(), sy = p->pixelsHigh() / m_config.frame.height();
    // Global points have y up; pixels have y down from the screen's top edge.
    int x = static_cast<int>(std::floor((part.minX() - m_config.frame.minX()) * sx));
    // For a 900-point-high frame at y 0 and scale 2, a part whose top is at 800 starts at pixel
    // row 200.
    int y = static_cast<int>(std::floor((m_config.frame.maxY() - part.maxY()) * sy));
    int w = static_cast<int>(std::lround(part.width() * sx)), h = static_cast<int>(std::lround(part.height() * sy));
    auto cropped = p->cropped({x, y, w, h});
    if (cropped) cropped.value()->setSize(part.size);
    return cropped;
}

Result<std::shared_ptr<Image>> Screen::captureWindow(const Window& window) {
    return captureWindow(window, {0, 0, window.frame().width(), window.frame().height()});
}

// Reads the screen's picture under the window, not the window's own drawing. The region moves by
// the window's origin: (10, 20) in a window at (300, 200) becomes (310, 220). What falls beyond
// that one screen is cut off.
Result<std::shared_ptr<Image>> Screen::captureWindow(const Window& window, Rect region) {
    if (!window.isVisible()) return Error{2, "window \"" + window.title() + "\" is not on screen"};
    auto s = window.screen();
    if (!s) return Error{3, "no screen"};
    return s->capture(region.offsetBy(window.frame().minX(), window.frame().minY()));
}

} // namespace pf::ui
