// Images: PNG and JPEG round trips through real files, animated GIFs with their frames and
// durations, bad data, pictures over the pixel budget, a centred crop, scaling with and without
// interpolation, drawing one image into another, named images from the bundle, and captures of
// the stand-in screens and of a window's region.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "Fixture.h"
#include "PictureBombs.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

using namespace pf::ui;

namespace {

// A GIF written with giflib: frames of colour indexes into red, green, blue and black.
struct GifFrame {
    // The frame's place on the GIF's screen; a frame may cover only part of it.
    int left, top, width, height;
    std::vector<GifPixelType> pixels; // rows from the top, as stored (interlaced order when interlaced)
    int delayCentiseconds;
    // What a viewer does with this frame's area before it shows the next one.
    int disposal;
    // The colour index that lets the picture beneath show through; by default no index does.
    int transparent = NO_TRANSPARENT_COLOR;
    bool interlaced = false;
};

// The output callback for giflib. UserData is the pointer that was handed to EGifOpen, here the
// byte vector to append to. The full length must be returned, since giflib takes a different count
// as a failed write.
int appendToData(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* out = static_cast<pf::Data*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + length);
    return length;
}

// Builds the GIF in memory, in the order the format demands: screen and colour map, then for each
// frame its control block, its descriptor and its rows. An empty frame list gives a file with a
// screen and no picture, which the bad data test uses.
pf::Data writeGif(int width, int height, const std::vector<GifFrame>& frames) {
    pf::Data out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, appendToData, &error);
    // Pixel values index this table: 0 red, 1 green, 2 blue, 3 black. giflib wants the number of
    // colours to be a power of two.
    const GifColorType colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    // True selects GIF89a, the version that has the graphics control blocks written below.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, width, height, 8, 0, map);
    for (auto& f : frames) {
        GraphicsControlBlock control{f.disposal, false, f.delayCentiseconds, f.transparent};
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        // A control block applies to the image that follows it, so it has to be written before the
        // descriptor.
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
        // The null map means that the frame has no colours of its own and uses the screen's.
        EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlaced, nullptr);
        // EGifPutLine takes a pointer to mutable pixels, while the frame is const, so it works on
        // a copy.
        auto pixels = f.pixels;
        // Rows go out in the order they are stored. The interlace flag only marks the image and
        // giflib does not reorder anything, which is why an interlaced frame must list its rows in
        // pass order.
        for (int y = 0; y < f.height; ++y) EGifPutLine(gif, &pixels[static_cast<std::size_t>(y) * f.width], f.width);
    }
    // Closing writes the trailer through the callback, so it must happen before out is returned.
    // The screen took its own copy of the map, and this one is freed separately.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

// Three frames on a 4 x 5 screen: all red for 0.1 s; a green pixel at (1, 0) beside a
// transparent one for "0" s (shown 0.1 s), then that area cleared; a column at x 3 of blue and
// green rows in turn, stored interlaced (rows 0, 4, 2, 1, 3), for 0.25 s.
pf::Data threeFrames() {
    // In the last frame the stored values 2, 2, 2, 1, 1 belong to rows 0, 4, 2, 1, 3, so blue
    // lands on the even rows and green on the odd ones. Decoding without undoing the interlace
    // would give blue on rows 0 to 2.
    return writeGif(4, 5, {{0, 0, 4, 5, std::vector<GifPixelType>(20, 0), 10, DISPOSE_DO_NOT},
                           {1, 0, 2, 1, {1, 3}, 0, DISPOSE_BACKGROUND, 3},
                           {3, 0, 1, 5, {2, 2, 2, 1, 1}, 25, DISPOSAL_UNSPECIFIED, NO_TRANSPARENT_COLOR, true}});
}

class ImageTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The process id keeps test processes that run at the same time out of each other's files.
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
        // The colour under the zero alpha is deliberately not black: the PNG test compares it too,
        // and the JPEG test sees how a transparent pixel is flattened.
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
    // JPEG is lossy, so the samples are taken well away from the edge at x 20 and from the
    // transparent corner, and are compared with limits instead of exact values.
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
    auto gif = threeFrames();
    // The cut files keep their opening signatures, so they are still recognised and fail in their
    // own decoder, as the prefix shows. For the PNG, 40 bytes hold the 8-byte signature and the
    // 25-byte header chunk and stop inside the start of the next chunk.
    const Case cases[] = {
        {"empty", {}, "image data is neither PNG, JPEG nor GIF"},
        {"text", {'h', 'i'}, "image data is neither PNG, JPEG nor GIF"},
        {"truncated png", pf::Data(png.begin(), png.begin() + 40), "PNG: "},
        {"truncated jpeg", pf::Data(jpeg.begin(), jpeg.begin() + 20), "JPEG: "},
        {"truncated gif", pf::Data(gif.begin(), gif.begin() + 40), "GIF: "},
        {"gif without a picture", writeGif(4, 4, {}), "GIF: the file holds no picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = Image::fromData(c.data);
        ASSERT_FALSE(r.ok());
        // Finding the prefix at position 0 means that the message starts with it. What follows is
        // the library's own wording, which the test leaves open and only prints on failure.
        EXPECT_EQ(r.error().message.rfind(c.prefix, 0), 0u) << r.error().message;
    }
    auto missing = Image::fromFile(dir / "nope.png");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().message.find("nope.png: cannot be opened"), std::string::npos);
}

TEST(PixelBudget, CountsEveryFrameAndNeverOverflows) {
    // A product of two kBig sides is 2 to the power 64, which wraps to 0 in 64 bits and would look
    // like an empty picture that fits. The check therefore has to refuse it without trusting a
    // plain multiplication.
    constexpr std::uint64_t kSide = 8192, kBig = std::uint64_t{1} << 32;
    struct Case {
        std::uint64_t width, height, frames;
        bool fits;
    };
    // 8192 x 8192 is 67,108,864 pixels and fits; one more row or column does not. Frames count in
    // full: four of 4096 x 4096 make the same total and fit, and a fifth goes over.
    const Case cases[] = {
        {kSide, kSide, 1, true},
        {kSide, kSide + 1, 1, false},
        {kSide + 1, kSide, 1, false},
        {1, kMaxDecodedPixels, 1, true},
        {kMaxDecodedPixels + 1, 1, 1, false},
        {4096, 4096, 4, true},
        {4096, 4096, 5, false},
        {kBig, kBig, kBig, false},
        {kBig, 2, 1, false},
        {0, kBig, 1, true} /* nothing to allocate */,
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " x " +
                     std::to_string(c.frames));
        EXPECT_EQ(fitsPixelBudget(c.width, c.height, c.frames), c.fits);
    }
}

// A few bytes may declare a picture of gigabytes: over the budget it is refused from its header,
// with a log line, before a pixel is allocated; within it, it decodes at its declared size.
TEST_F(ImageTest, PicturesOverThePixelBudgetAreRefusedWithALogLine) {
    std::ostringstream logged;
    // The default logger belongs to the whole process, so the old one is kept here and put back
    // after the loop.
    auto previous = spdlog::default_logger();
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(logged);
    // Level and message only, so that a refusal's line begins with "warning Image: ", the text
    // counted at the end.
    sink->set_pattern("%l %v");
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("capture", sink));
    struct Case {
        const char* name;
        pf::Data data;
        const char* refusal; // nullptr: decodes
        int width, height;
    };
    // The refused sizes are one column or one row too many, apart from 32768 x 32768. At 4 bytes a
    // pixel that one needs 2 to the power 32 bytes, which would wrap to 0 in a 32-bit size.
    const Case cases[] = {
        {"png over", picturebombs::png(8193, 8192), "PNG: a picture of 8193 x 8192 pixels is over the budget",
         0, 0},
        {"jpeg over", picturebombs::jpeg(8192, 8193),
         "JPEG: a picture of 8192 x 8193 pixels is over the budget", 0, 0},
        {"jpeg of 32768 x 32768, 4 GiB", picturebombs::jpeg(32768, 32768), "JPEG: a picture of 32768 x 32768",
         0, 0},
        {"gif screen over", picturebombs::gif(8193, 8192), "GIF: a picture of 8193 x 8192 pixels is over", 0,
         0},
        {"png within", picturebombs::png(3000, 2000), nullptr, 3000, 2000},
        {"jpeg within", picturebombs::jpeg(640, 480), nullptr, 640, 480},
        {"gif within", picturebombs::gif(300, 200), nullptr, 300, 200},
    };
    int refused = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.data.empty());
        // The declared size has nothing to do with the file's length, so the length cannot serve
        // as a guard.
        EXPECT_LT(c.data.size(), 16u * 1024) << "a small file";
        auto image = Image::fromData(c.data);
        if (c.refusal) {
            ++refused;
            ASSERT_FALSE(image.ok());
            EXPECT_EQ(image.error().message.rfind(c.refusal, 0), 0u) << image.error().message;
            // The log must carry the same text as the returned error.
            EXPECT_NE(logged.str().find(c.refusal), std::string::npos) << logged.str();
        } else {
            ASSERT_TRUE(image.ok()) << image.error().message;
            EXPECT_EQ(image.value()->pixelsWide(), c.width);
            EXPECT_EQ(image.value()->pixelsHigh(), c.height);
        }
    }
    spdlog::set_default_logger(previous);
    std::size_t lines = 0;
    // Counts the warnings by searching on from just past the start of the last match. The total
    // must equal the number of refusals, so a refusal logged twice fails the test, and so does a
    // warning for a picture that decodes.
    for (auto at = logged.str().find("warning Image: "); at != std::string::npos;
         at = logged.str().find("warning Image: ", at + 1))
        ++lines;
    EXPECT_EQ(lines, static_cast<std::size_t>(refused)) << logged.str();
}

TEST_F(ImageTest, ThreeFrameGifDecodesWithItsDurationsAsAViewerShowsIt) {
    auto image = Image::fromData(threeFrames());
    ASSERT_TRUE(image.ok()) << image.error().message;
    auto& gif = *image.value();
    ASSERT_EQ(gif.frameCount(), 3);
    EXPECT_EQ(gif.size(), (Size{4, 5}));
    std::vector<double> durations;
    for (auto& f : gif.frames()) durations.push_back(f.duration);
    // Delays are stored in hundredths of a second: 10 gives 0.1 and 25 gives 0.25. The middle
    // frame stores 0 and is given 0.1 instead.
    EXPECT_EQ(durations, (std::vector<double>{0.1, 0.1, 0.25}));
    const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, none{};
    struct Case {
        int frame, x, y;
        Rgba colour;
    };
    // Each decoded frame is the whole 4 x 5 screen as composed so far, not just the stored
    // rectangle. The third frame stores only column 3, yet (0, 0) is still red from the first,
    // while (1, 0) was emptied when the second was disposed of.
    const Case cases[] = {
        {0, 1, 0, red},   {1, 1, 0, green}, {1, 2, 0, red} /* transparent: the frame beneath */,
        {2, 1, 0, none} /* cleared to the background */, {2, 0, 0, red},
        {2, 3, 0, blue},  {2, 3, 1, green}, {2, 3, 2, blue}, {2, 3, 3, green}, {2, 3, 4, blue} /* de-interlaced rows */,
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("frame " + std::to_string(c.frame) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(gif.frames()[static_cast<std::size_t>(c.frame)].bitmap.pixel(c.x, c.y), c.colour);
    }
    EXPECT_EQ(gif.currentFrame(), 0);
    gif.setCurrentFrame(2);
    gif.setCurrentFrame(3); // no such frame: ignored
    EXPECT_EQ(gif.currentFrame(), 2);
    EXPECT_EQ(gif.currentFrameDuration(), 0.25);
    EXPECT_EQ(gif.bitmap().pixel(3, 1), green);
    // A still picture reports 0 frames, not 1, so a count above 0 is what marks an animation.
    EXPECT_EQ(halves()->frameCount(), 0) << "a still picture";
}

TEST_F(ImageTest, NamedImagesFindTheBundlesGifs) {
    // The main bundle's path is shared by the whole process. It is put back right after the lookup
    // and before the first assertion, so a failing check does not leave it pointing at the test's
    // directory.
    auto previous = pf::Bundle::main()->path();
    pf::Bundle::setMainPath(dir);
    std::filesystem::create_directories(dir / Image::kBundlePictureFolder);
    {
        // The inner block closes the stream at its end, so the bytes are on disk before the
        // picture is looked up.
        auto data = threeFrames();
        std::ofstream out(dir / Image::kBundlePictureFolder / "loading.gif", std::ios::binary);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }
    Image::addMainBundleSearchDirectory();
    auto loading = Image::named("loading");
    pf::Bundle::setMainPath(previous);
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->frameCount(), 3);
    EXPECT_EQ(loading->name(), "loading");
}

TEST_F(ImageTest, CentredSquareCropOfAWidePicture) {
    auto image = halves();
    // A ratio of 1 on a 40 x 20 picture gives the largest square, 20 x 20, with the spare 20
    // columns split evenly: it starts at x 10.
    auto rect = image->centeredRect(1.0);
    EXPECT_EQ(rect, (PixelRect{10, 0, 20, 20}));
    auto square = image->cropped(rect);
    ASSERT_TRUE(square.ok());
    EXPECT_EQ(square.value()->pixelsWide(), 20);
    // Columns 9 and 10 of the crop are columns 19 and 20 of the source, the last red one and the
    // first blue one, so a shift by a single pixel would show.
    EXPECT_EQ(square.value()->bitmap().pixel(9, 5), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(square.value()->bitmap().pixel(10, 5), (Rgba{0, 0, 255, 255}));
    // The rectangle runs past the right and bottom edges; columns 35 to 39 and rows 15 to 19
    // remain.
    EXPECT_EQ(image->cropped({35, 15, 100, 100}).value()->size(), (Size{5, 5})) << "clipped to the picture";
    // This one starts at x 50, beyond the width of 40, so nothing is left to crop and the result
    // is an error.
    EXPECT_FALSE(image->cropped({50, 0, 10, 10}).ok());
}

TEST_F(ImageTest, ScalingWithoutInterpolationKeepsHardEdgesAndWithItBlends) {
    auto image = halves();
    // Each target pixel stands for a 10 x 10 block. Column 1 covers source columns 10 to 19, all
    // red, and column 2 covers 20 to 29, all blue.
    auto nearest = image->scaled(4, 2, Interpolation::none).value();
    EXPECT_EQ(nearest->bitmap().pixel(1, 1), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(nearest->bitmap().pixel(2, 1), (Rgba{0, 0, 255, 255}));
    // With three columns the middle one covers about 13.3 to 26.7 of the source and so straddles
    // the colour edge at 20.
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
    // Black at half strength over white leaves 255 x 0.5 = 127.5, which is rounded up to 128.
    target->draw(*ink, {6, 6, 2, 2}, 0.5);
    EXPECT_EQ(target->bitmap().pixel(3, 3), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(target->bitmap().pixel(6, 6), (Rgba{128, 128, 128, 255}));
    EXPECT_EQ(target->bitmap().pixel(0, 0), (Rgba{255, 255, 255, 255}));
    // The rectangle reaches from 8 to 13 on a 10 x 10 target; only pixels 8 and 9 on each axis are
    // written.
    target->draw(*ink, {8, 8, 5, 5}); // partly outside: clipped
    EXPECT_EQ(target->bitmap().pixel(9, 9), (Rgba{0, 0, 0, 255}));
}

TEST_F(ImageTest, NamedImagesComeFromTheSearchDirectoriesButNeverFromOutside) {
    ASSERT_TRUE(halves()->writePng(dir / "delete.png").ok());
    Image::addSearchDirectory(dir);
    auto view = ImageView::create();
    EXPECT_TRUE(view->setImageNamed("delete"));
    EXPECT_EQ(view->image()->pixelsWide(), 40);
    // Compares pointers, not pixels: the second lookup must return the very image the view holds.
    EXPECT_EQ(Image::named("delete"), view->image()) << "loaded once";
    EXPECT_FALSE(view->setImageNamed("../delete"));
    // The view keeps the requested name even though no image was set for it.
    EXPECT_EQ(view->imageName(), "../delete");
    EXPECT_EQ(Image::named("missing"), nullptr);
}

// A named PNG is decoded when its pixels are first asked for: its size comes from the header,
// its pixels are those of the file, and a body that does not decode leaves no pixels.
TEST_F(ImageTest, NamedPngsAreDecodedAtFirstUse) {
    auto png = halves()->pngData().value();
    pf::Data broken = png;
    // Finds the first byte after the IDAT chunk's type, where the compressed pixels begin. The
    // string is built from iterators, so zero bytes in the file do not end the search early.
    const std::size_t body = std::string(png.begin(), png.end()).find("IDAT") + 4;
    ASSERT_LT(body, png.size() - 16);
    // The last 16 bytes stay as they are: the 4-byte checksum of the image data and the 12-byte
    // IEND chunk. Exclusive or with a non-zero value changes each byte in between.
    for (std::size_t i = body; i < broken.size() - 16; ++i)
        broken[i] ^= 0x5A; // header intact, image data garbled
    for (const auto& [name, bytes] : {std::pair{"whole", png}, std::pair{"garbled", broken}}) {
        std::ofstream out(dir / (std::string(name) + ".png"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    Image::addSearchDirectory(dir);
    auto whole = Image::named("whole");
    ASSERT_NE(whole, nullptr);
    // The width must be asked for before bitmap(), because asking for the pixels is what triggers
    // the decoding; the same goes for the garbled picture below.
    EXPECT_EQ(whole->pixelsWide(), 40);
    EXPECT_EQ(whole->size(), (Size{40, 20}));
    EXPECT_EQ(whole->bitmap().data(), halves()->bitmap().data());
    EXPECT_EQ(whole->pixelsWide(), 40) << "the same after decoding";
    auto garbled = Image::named("garbled");
    ASSERT_NE(garbled, nullptr);
    EXPECT_EQ(garbled->pixelsWide(), 40) << "known from the header";
    EXPECT_TRUE(garbled->bitmap().empty());
    // The failed decode replaces the width of 40 known from the header with 0, so a size read
    // earlier no longer holds once the pixels have been asked for.
    EXPECT_EQ(garbled->pixelsWide(), 0);
    EXPECT_FALSE(garbled->scaled(4, 4, Interpolation::high).ok());
}

TEST_F(ImageTest, CapturesScreensAndWindowRegions) {
    auto picture = Image::create(Bitmap(200, 100, {0, 0, 0, 255}));
    Bitmap marked = picture->bitmap();
    marked.setPixel(20, 30, {255, 0, 0, 255}); // 20 right of the left edge, 30 below the top
    // The first screen has an id and a picture of its own. The second gives id 0 and is expected
    // to report 2, and with no picture it shows the test pattern.
    ScreenConfig first{{0, 0, 200, 100}, {}, 7, 1, "Left", Image::create(marked)};
    ScreenConfig second{{200, 0, 100, 50}, {}, 0, 2, "Right", nullptr};
    Screen::configure({first, second});
    auto screens = Screen::screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0]->displayId(), 7u);
    // The menu bar takes 25 points off the top. With y pointing up, that lowers the height from
    // 100 to 75 and leaves the origin alone.
    EXPECT_EQ(screens[0]->visibleFrame(), (Rect{0, 0, 200, 75})) << "menu bar on the first screen";
    EXPECT_EQ(screens[1]->displayId(), 2u);
    // The screen is 100 points wide at scale 2, hence 200 pixels.
    EXPECT_EQ(screens[1]->capture().value()->pixelsWide(), 200) << "test pattern at the scale factor";

    auto window = Window::create({10, 60, 50, 20}); // top edge at y 80: 20 points below the screen top
    window->orderFront();
    // Window points (5, 5)-(15, 10), y up, are screen pixels x 15-24, y 30-34 from the top.
    auto region = Screen::captureWindow(*window, {5, 5, 10, 5});
    ASSERT_TRUE(region.ok()) << region.error().message;
    EXPECT_EQ(region.value()->pixelsWide(), 10);
    EXPECT_EQ(region.value()->pixelsHigh(), 5);
    // The marked screen pixel (20, 30) less the region's start at (15, 30) is (5, 0). The black
    // neighbour at (4, 0) shows that the offset is exact.
    EXPECT_EQ(region.value()->bitmap().pixel(5, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(region.value()->bitmap().pixel(4, 0), (Rgba{0, 0, 0, 255}));
    auto whole = Screen::captureWindow(*window).value();
    // The whole window starts at screen pixel (10, 20), counted from the top, so the same mark is
    // now at (10, 10).
    EXPECT_EQ(whole->bitmap().pixel(10, 10), (Rgba{255, 0, 0, 255}));
    window->orderOut();
    // A window that has been ordered out is no longer on a screen, and capturing it is an error.
    EXPECT_FALSE(Screen::captureWindow(*window).ok());
    EXPECT_FALSE(screens[0]->capture({500, 500, 10, 10}).ok());
    // The pattern depends only on its size, so two of the same size are identical; the next test
    // relies on this.
    EXPECT_EQ(Screen::testPattern(70, 30)->bitmap(), Screen::testPattern(70, 30)->bitmap());
}

// A rectangle of a screen showing the test pattern is cut without making the whole pattern: it
// must hold the pixels a crop of the whole pattern holds, at the edges, across the bars' lower
// edge, partly off the screen and at another scale.
TEST_F(ImageTest, PartOfTheTestPatternEqualsTheSameCropOfTheWholePattern) {
    struct Case {
        const char* name;
        Rect frame;
        double scale;
        Rect captured; // global points
    };
    // Two cases need care with edges. The rectangle at (-20, -20) keeps only 30 x 30 of its 50 x
    // 50 points, and at scale 2 a width of 200.25 points is 400.5 pixels, so both ways of cutting
    // must round alike.
    const Case cases[] = {
        {"one point at the origin", {0, 0, 1440, 900}, 1, {0, 0, 1, 1}},
        {"top right corner", {0, 0, 1440, 900}, 1, {1430, 890, 10, 10}},
        {"across the bars' lower edge", {0, 0, 1440, 900}, 1, {100, 280, 300, 40}},
        {"partly off the screen", {0, 0, 1440, 900}, 1, {-20, -20, 50, 50}},
        {"odd size, scale 2", {0, 0, 333, 77}, 2, {10.5, 3, 200.25, 70}},
        {"whole screen", {0, 0, 71, 29}, 1, {0, 0, 71, 29}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int w = static_cast<int>(c.frame.width() * c.scale), h = static_cast<int>(c.frame.height() * c.scale);
        // Without a picture the screen cuts the rectangle from the pattern directly. The second
        // configuration supplies the full pattern as an ordinary picture and crops that, which
        // gives the reference result.
        Screen::configure({{c.frame, {}, 1, c.scale, "pattern", nullptr}});
        auto part = Screen::screens().front()->capture(c.captured);
        Screen::configure({{c.frame, {}, 1, c.scale, "picture", Screen::testPattern(w, h)}});
        auto cropped = Screen::screens().front()->capture(c.captured);
        ASSERT_TRUE(part.ok()) << part.error().message;
        ASSERT_TRUE(cropped.ok()) << cropped.error().message;
        EXPECT_EQ(part.value()->bitmap(), cropped.value()->bitmap());
        EXPECT_EQ(part.value()->size().width, cropped.value()->size().width);
        EXPECT_EQ(part.value()->size().height, cropped.value()->size().height);
    }
    // The fixture's TearDown does not reset the screens, so the last case's screen is removed
    // here.
    Screen::configure({});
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
    // The message quotes only the part that failed: the trailing comma in "1440x900," leaves an
    // empty second part, and that is what is named. Zero and 99999 fall outside the range from 1
    // to 16384.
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
    // The second screen starts where the first one ends, at x 1440.
    EXPECT_EQ(screens[1]->frame(), (Rect{1440, 0, 1920, 1080}));
    EXPECT_EQ(screens[0]->visibleFrame(), (Rect{0, 0, 1440, 875})) << "the menu bar is on the first";
    EXPECT_EQ(screens[1]->displayId(), 2u);
}

} // namespace
