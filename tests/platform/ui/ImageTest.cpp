// Images: PNG and JPEG round trips through real files, bad data, a centred crop, scaling with
// and without interpolation, drawing one image into another, and captures of the stand-in
// screens and of a window's region.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Fixture.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

using namespace pf::ui;

namespace {

class ImageTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        dir = std::filesystem::temp_directory_path() / ("pf_ui_images_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        UiTest::TearDown();
    }
    // A 40 x 20 picture: left half red, right half blue, a transparent top-left pixel.
    static std::shared_ptr<Image> halves() {
        Bitmap b(40, 20);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x) b.setPixel(x, y, x < 20 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255});
        b.setPixel(0, 0, {10, 20, 30, 0});
        return Image::create(std::move(b));
    }
    std::filesystem::path dir;
};

TEST_F(ImageTest, PngRoundTripKeepsEveryPixelIncludingAlpha) {
    auto image = halves();
    ASSERT_TRUE(image->writePng(dir / "halves.png").ok());
    auto back = Image::fromFile(dir / "halves.png");
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(back.value()->bitmap(), image->bitmap());
    EXPECT_EQ(back.value()->size(), (Size{40, 20}));
}

TEST_F(ImageTest, JpegRoundTripIsCloseAndSmallerAtLowQuality) {
    auto image = halves();
    auto high = image->jpegData(0.9);
    auto low = image->jpegData(0.1);
    ASSERT_TRUE(high.ok() && low.ok());
    EXPECT_LT(low.value().size(), high.value().size());
    auto back = Image::fromData(high.value());
    ASSERT_TRUE(back.ok()) << back.error().message;
    Rgba red = back.value()->bitmap().pixel(5, 10), blue = back.value()->bitmap().pixel(35, 10);
    EXPECT_GT(red.r, 230);
    EXPECT_LT(red.b, 30);
    EXPECT_GT(blue.b, 230);
    EXPECT_EQ(red.a, 255);
    Rgba corner = back.value()->bitmap().pixel(0, 0);
    EXPECT_GT(corner.g, 150) << "the transparent pixel is composited on white, not black";
}

TEST_F(ImageTest, BadDataFailsWithTheLibrarysMessage) {
    struct Case {
        const char* name;
        pf::Data data;
        const char* prefix;
    };
    auto png = halves()->pngData().value();
    auto jpeg = halves()->jpegData(0.8).value();
    const Case cases[] = {
        {"empty", {}, "image data is neither PNG nor JPEG"},
        {"text", {'h', 'i'}, "image data is neither PNG nor JPEG"},
        {"truncated png", pf::Data(png.begin(), png.begin() + 40), "PNG: "},
        {"truncated jpeg", pf::Data(jpeg.begin(), jpeg.begin() + 20), "JPEG: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = Image::fromData(c.data);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().message.rfind(c.prefix, 0), 0u) << r.error().message;
    }
    auto missing = Image::fromFile(dir / "nope.png");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().message.find("nope.png: cannot be opened"), std::string::npos);
}

TEST_F(ImageTest, CentredSquareCropOfAWidePicture) {
    auto image = halves();
    auto rect = image->centeredRect(1.0);
    EXPECT_EQ(rect, (PixelRect{10, 0, 20, 20}));
    auto square = image->cropped(rect);
    ASSERT_TRUE(square.ok());
    EXPECT_EQ(square.value()->pixelsWide(), 20);
    EXPECT_EQ(square.value()->bitmap().pixel(9, 5), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(square.value()->bitmap().pixel(10, 5), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(image->cropped({35, 15, 100, 100}).value()->size(), (Size{5, 5})) << "clipped to the picture";
    EXPECT_FALSE(image->cropped({50, 0, 10, 10}).ok());
}

TEST_F(ImageTest, ScalingWithoutInterpolationKeepsHardEdgesAndWithItBlends) {
    auto image = halves();
    auto nearest = image->scaled(4, 2, Interpolation::none).value();
    EXPECT_EQ(nearest->bitmap().pixel(1, 1), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(nearest->bitmap().pixel(2, 1), (Rgba{0, 0, 255, 255}));
    auto smooth = image->scaled(3, 1, Interpolation::high).value();
    Rgba middle = smooth->bitmap().pixel(1, 0);
    EXPECT_GT(middle.r, 50);
    EXPECT_GT(middle.b, 50) << "the middle pixel mixes both halves";
    EXPECT_FALSE(image->scaled(0, 10, Interpolation::high).ok());
}

TEST_F(ImageTest, DrawingBlendsOverTheTarget) {
    auto target = Image::create(Bitmap(10, 10, {255, 255, 255, 255}));
    auto ink = Image::create(Bitmap(1, 1, {0, 0, 0, 255}));
    target->draw(*ink, {2, 2, 3, 3});
    target->draw(*ink, {6, 6, 2, 2}, 0.5);
    EXPECT_EQ(target->bitmap().pixel(3, 3), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(target->bitmap().pixel(6, 6), (Rgba{128, 128, 128, 255}));
    EXPECT_EQ(target->bitmap().pixel(0, 0), (Rgba{255, 255, 255, 255}));
    target->draw(*ink, {8, 8, 5, 5}); // partly outside: clipped
    EXPECT_EQ(target->bitmap().pixel(9, 9), (Rgba{0, 0, 0, 255}));
}

TEST_F(ImageTest, NamedImagesComeFromTheSearchDirectoriesButNeverFromOutside) {
    ASSERT_TRUE(halves()->writePng(dir / "delete.png").ok());
    Image::addSearchDirectory(dir);
    auto view = ImageView::create();
    EXPECT_TRUE(view->setImageNamed("delete"));
    EXPECT_EQ(view->image()->pixelsWide(), 40);
    EXPECT_EQ(Image::named("delete"), view->image()) << "loaded once";
    EXPECT_FALSE(view->setImageNamed("../delete"));
    EXPECT_EQ(view->imageName(), "../delete");
    EXPECT_EQ(Image::named("missing"), nullptr);
}

TEST_F(ImageTest, CapturesScreensAndWindowRegions) {
    auto picture = Image::create(Bitmap(200, 100, {0, 0, 0, 255}));
    Bitmap marked = picture->bitmap();
    marked.setPixel(20, 30, {255, 0, 0, 255}); // 20 right of the left edge, 30 below the top
    ScreenConfig first{{0, 0, 200, 100}, {}, 7, 1, "Left", Image::create(marked)};
    ScreenConfig second{{200, 0, 100, 50}, {}, 0, 2, "Right", nullptr};
    Screen::configure({first, second});
    auto screens = Screen::screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0]->displayId(), 7u);
    EXPECT_EQ(screens[0]->visibleFrame(), (Rect{0, 0, 200, 75})) << "menu bar on the first screen";
    EXPECT_EQ(screens[1]->displayId(), 2u);
    EXPECT_EQ(screens[1]->capture().value()->pixelsWide(), 200) << "test pattern at the scale factor";

    auto window = Window::create({10, 60, 50, 20}); // top edge at y 80: 20 points below the screen top
    window->orderFront();
    // Window points (5, 5)-(15, 10), y up, are screen pixels x 15-24, y 30-34 from the top.
    auto region = Screen::captureWindow(*window, {5, 5, 10, 5});
    ASSERT_TRUE(region.ok()) << region.error().message;
    EXPECT_EQ(region.value()->pixelsWide(), 10);
    EXPECT_EQ(region.value()->pixelsHigh(), 5);
    EXPECT_EQ(region.value()->bitmap().pixel(5, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(region.value()->bitmap().pixel(4, 0), (Rgba{0, 0, 0, 255}));
    auto whole = Screen::captureWindow(*window).value();
    EXPECT_EQ(whole->bitmap().pixel(10, 10), (Rgba{255, 0, 0, 255}));
    window->orderOut();
    EXPECT_FALSE(Screen::captureWindow(*window).ok());
    EXPECT_FALSE(screens[0]->capture({500, 500, 10, 10}).ok());
    EXPECT_EQ(Screen::testPattern(70, 30)->bitmap(), Screen::testPattern(70, 30)->bitmap());
}

} // namespace

namespace {

class ScreenListTest : public UiTest {};

// The program's --screens text: screens side by side, or an error naming the bad part.
TEST_F(ScreenListTest, PlacesScreensSideBySideOrNamesTheBadPart) {
    struct Case {
        const char* text;
        const char* error; // nullptr: accepted
    };
    const Case cases[] = {{"1440x900,1920x1080", nullptr},
                          {"1440x900", nullptr},
                          {"1440x", "screens: \"1440x\" is not WIDTHxHEIGHT with sizes from 1 to 16384 (as in 1440x900,1920x1080)"},
                          {"1440x900,", "screens: \"\" is not WIDTHxHEIGHT with sizes from 1 to 16384 (as in 1440x900,1920x1080)"},
                          {"0x900", "screens: \"0x900\" is not WIDTHxHEIGHT with sizes from 1 to 16384 (as in 1440x900,1920x1080)"},
                          {"99999x900", "screens: \"99999x900\" is not WIDTHxHEIGHT with sizes from 1 to 16384 (as in 1440x900,1920x1080)"},
                          {"-5x900", "screens: \"-5x900\" is not WIDTHxHEIGHT with sizes from 1 to 16384 (as in 1440x900,1920x1080)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = Screen::parseList(c.text);
        ASSERT_EQ(parsed.ok(), c.error == nullptr);
        if (!parsed.ok()) {
            EXPECT_EQ(parsed.error().message, c.error);
        }
    }
    Screen::configure(Screen::parseList("1440x900,1920x1080").value());
    auto screens = Screen::screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[1]->frame(), (Rect{1440, 0, 1920, 1080}));
    EXPECT_EQ(screens[0]->visibleFrame(), (Rect{0, 0, 1440, 875})) << "the menu bar is on the first";
    EXPECT_EQ(screens[1]->displayId(), 2u);
}

} // namespace
