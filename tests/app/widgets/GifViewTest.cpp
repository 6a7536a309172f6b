// The animated picture view in a visible window on the manual clock: frames step on its timer
// and wrap, still pictures start nothing, pictures are centred and scaled down to fit, very
// short frame durations get a floor, and pictures fetched from a loopback server are set, or
// logged and refused when they are no pictures.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WidgetsFixture.h"
#include "app/widgets/GifView.h"
#include "platform/foundation/RunLoop.h"
#include "tests/app/core/LoopbackServer.h"

namespace {

using pf::ui::DrawingKind;
using pf::ui::Rect;

// The encoder's write callback: UserData is the pointer given to EGifOpen, here the pf::Data being
// filled. Returning the full length reports that every byte was taken; giflib treats a smaller
// count as a write error.
int appendToData(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* out = static_cast<pf::Data*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + length);
    return length;
}

// A 4 x 4 GIF of three whole frames (red, green, blue), each shown `delayCentiseconds`.
pf::Data threeFrameGif(int delayCentiseconds) {
    // The encoder keeps a pointer to this buffer, so it has to stay in place until the file is
    // closed.
    pf::Data out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, appendToData, &error);
    const GifColorType colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}};
    // giflib makes a colour map only for a power of two of entries, so a fourth colour, which no
    // frame uses, pads the three to 4.
    ColorMapObject* map = GifMakeMapObject(4, colours);
    // Graphics control blocks belong to GIF89, and the version goes out with the header, so it is
    // chosen before the screen description is written.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, 4, 4, 8, 0, map);
    for (GifPixelType colour = 0; colour < 3; ++colour) {
        GraphicsControlBlock control{DISPOSE_DO_NOT, false, delayCentiseconds, NO_TRANSPARENT_COLOR};
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        // A control block applies to the image that follows it, so each frame's delay is written
        // just before that frame.
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
        EGifPutImageDesc(gif, 0, 0, 4, 4, false, nullptr);
        // Every pixel of a frame holds the same colour index, which is also the frame's number: 0
        // red, 1 green, 2 blue.
        std::vector<GifPixelType> row(4, colour);
        for (int y = 0; y < 4; ++y)
            EGifPutLine(gif, row.data(), 4);
    }
    // Closing writes the end of the file and frees the encoder, so the data is complete only from
    // here on. The colour map is still ours, because giflib copied it into the encoder.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

// Makes one blank frame per duration, in seconds, so {0.1, 0.1} gives a picture of two frames.
std::shared_ptr<pf::ui::Image> animated(pf::ui::Size size, std::vector<double> durations) {
    std::vector<pf::ui::ImageFrame> frames;
    for (double d : durations)
        frames.push_back({pf::ui::Bitmap(static_cast<int>(size.width), static_cast<int>(size.height)), d});
    return pf::ui::Image::createAnimated(std::move(frames));
}

std::shared_ptr<pf::ui::Image> still(pf::ui::Size size) {
    return pf::ui::Image::create(pf::ui::Bitmap(static_cast<int>(size.width), static_cast<int>(size.height)));
}

class GifViewTest : public widgetstest::WidgetsTest {
protected:
    void TearDown() override {
        // A still picture stops the timer, which holds the view while it animates.
        if (m_view) m_view->setImage(still({1, 1}));
        m_view.reset();
        WidgetsTest::TearDown();
    }
    // The frames the view's draws showed, in order.
    std::vector<int> shownFrames() const {
        std::vector<int> frames;
        for (auto& op : m_view->drawing().operations())
            if (op.kind == DrawingKind::image) frames.push_back(op.imageFrame);
        return frames;
    }

    std::shared_ptr<GifView> m_view = GifView::create({10, 10, 100, 100});
};

TEST_F(GifViewTest, FramesStepOnTheTimerAndWrapToTheFirst) {
    // 20 hundredths of a second are the 200 milliseconds expected of the timer below.
    auto gif = pf::ui::Image::fromData(threeFrameGif(20));
    ASSERT_TRUE(gif.ok()) << gif.error().message;
    m_view->setImage(gif.value());
    add(m_view);
    drain();
    ASSERT_NE(m_view->giftimer(), nullptr);
    EXPECT_EQ(m_view->giftimer()->interval(), 200);
    EXPECT_EQ(m_view->gifbitmapRep(), gif.value());
    EXPECT_EQ(shownFrames(), std::vector<int>{0});

    std::vector<int> shown;
    auto& loop = pf::RunLoop::main();
    loop.advance(199);
    EXPECT_EQ(shownFrames(), std::vector<int>{0}) << "no tick before the frame's duration";
    for (int tick = 0; tick < 4; ++tick) {
        // The clock already stands at 199, so 1 more reaches the first tick at 200; each later
        // tick needs the full 200.
        loop.advance(tick == 0 ? 1 : 200);
        shown.push_back(shownFrames().at(0));
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 0, 1}));
    // One draw for the first frame and one for each of the four ticks.
    EXPECT_EQ(m_view->drawCount(), 5);
}

TEST_F(GifViewTest, StillPictureStartsNoTimerAndIsNotDrawn) {
    // Starts with an animated picture, so that the still one has a running timer and a frame
    // source to clear.
    m_view->setImage(animated({4, 4}, {0.1, 0.1}));
    add(m_view);
    drain();
    auto picture = still({4, 4});
    m_view->setImage(picture);
    EXPECT_EQ(m_view->giftimer(), nullptr);
    EXPECT_EQ(m_view->gifbitmapRep(), nullptr);
    EXPECT_EQ(m_view->image(), picture);
    redraw(*m_view);
    EXPECT_TRUE(m_view->drawing().empty());
    m_view->setImage(nullptr);
    EXPECT_EQ(m_view->image(), picture) << "no picture changes nothing";
}

TEST_F(GifViewTest, PictureIsCentredAndScaledDownToFit) {
    struct Case {
        pf::ui::Size picture;
        Rect drawn;
    };
    // The view is 100 x 100. A 200 x 100 picture is scaled by 0.5 to 100 x 50 and starts at y =
    // (100 - 50) / 2 = 25; 100 x 400 is scaled by 0.25 to 25 x 100 and starts at x = 37.5. The 50
    // x 50 picture is centred but not enlarged.
    const Case cases[] = {{{200, 100}, {0, 25, 100, 50}},
                          {{50, 50}, {25, 25, 50, 50}},
                          {{100, 400}, {37.5, 0, 25, 100}},
                          {{100, 100}, {0, 0, 100, 100}}};
    add(m_view);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.width << " x " << c.picture.height);
        // A single frame made as an animation, because the view does not draw still pictures.
        m_view->setImage(animated(c.picture, {0.1}));
        redraw(*m_view);
        ASSERT_EQ(m_view->drawing().size(), 1u);
        EXPECT_EQ(m_view->drawing().operations()[0].rect, c.drawn);
    }
}

TEST_F(GifViewTest, VeryShortFrameDurationsTickEveryTenthOfASecond) {
    struct Case {
        double seconds;
        pf::Millis interval;
    };
    // 0 and 10 milliseconds become 100, while 20 is already long enough to be kept.
    for (const Case& c : {Case{0, 100}, Case{0.01, 100}, Case{0.02, 20}, Case{0.5, 500}}) {
        SCOPED_TRACE(c.seconds);
        // The second frame lasts a whole second, so the interval expected can only come from the
        // first.
        m_view->setImage(animated({4, 4}, {c.seconds, 1}));
        ASSERT_NE(m_view->giftimer(), nullptr);
        EXPECT_EQ(m_view->giftimer()->interval(), c.interval);
    }
}

TEST_F(GifViewTest, PictureFromAURLIsSetOnlyWhenItIsAPicture) {
    coretest::LoopbackServer server;
    const pf::Data gifData = threeFrameGif(10);
    server.route("/loading.gif", std::string(gifData.begin(), gifData.end()));
    server.route("/page", "<html>not a picture</html>");
    // Lets the background work finish before draining, so that the checks after it see the outcome
    // of the request.
    auto fetch = [this](const std::string& url) {
        m_view->setImageURL(url);
        pf::waitForGlobalIdle();
        drain();
    };

    fetch(server.url("/loading.gif"));
    ASSERT_NE(m_view->image(), nullptr);
    EXPECT_EQ(m_view->image()->frameCount(), 3);
    EXPECT_NE(server.lastRequest().find("Accept: image/*\r\n"), std::string::npos) << server.lastRequest();
    // Kept to show that neither failed fetch below replaces the picture.
    auto shown = m_view->image();

    testing::internal::CaptureStderr();
    fetch(server.url("/page"));
    fetch("http://127.0.0.1:1/closed");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Error:not Image data\n"), std::string::npos) << log;
    const auto failure = log.find("Error description :");
    ASSERT_NE(failure, std::string::npos) << log;
    // The search begins at the heading found above, so the reason has to come after it in the log.
    EXPECT_NE(log.find("Couldn't connect to server ,errorCode = 7 \n", failure), std::string::npos) << log;
    EXPECT_EQ(m_view->image(), shown);
}

} // namespace
